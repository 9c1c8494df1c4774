// The firmware records of a controller's configuration, laid out with the
// tool's own record definitions.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimBgOps.h"
#include "sim/corbelix/SimPeriodic.h"
#include "sim/corbelix/SimVdOps.h"

namespace corbelixsim {

namespace {

// Device types here are the SCSI peripheral codes, so one value serves both the first byte of the
// inquiry and VPD pages and the scsiDevType fields.
constexpr U8 kDiskDevice = 0x00;
constexpr U8 kTapeDevice = 0x01;
constexpr U8 kEnclosureDevice = 0x0D;  // SCSI enclosure services
constexpr U8 kNoConnector = 0xFF;
constexpr U8 kIntfSas = 2, kIntfSata = 3, kIntfNvme = 5;
// Virtual drives carry a creation time; every simulated one was made on
// 2024-03-18 00:00 (seconds since 2000-01-01).
constexpr U32 kCreationTime = 764035200;

// Writes the raw bytes of value into an already sized record. There is no bounds check: offset
// plus sizeof(T) must fit in out, and T must be a plain structure that can be copied bytewise.
template <typename T>
void put(std::vector<U8>& out, size_t offset, const T& value) {
    // memcpy rather than a cast and assignment, because offset need not suit the alignment of T.
    std::memcpy(out.data() + offset, &value, sizeof(value));
}

// Big-endian whatever the host order, as SCSI pages need. With width 4, 0x12345678 is stored as 12
// 34 56 78. The width may be at most 8, since a wider field would shift a 64-bit value by 64 or
// more bits, which is undefined.
void putBe(U8* at, size_t width, U64 value) {
    for (size_t i = 0; i < width; ++i)
        at[i] = static_cast<U8>(value >> (8 * (width - 1 - i)));
}

// SCSI text fields are left-aligned, filled with spaces and have no terminating NUL. A value
// longer than width is cut at the end.
void putPadded(U8* at, size_t width, const std::string& value) {
    for (size_t i = 0; i < width; ++i)
        at[i] = i < value.size() ? static_cast<U8>(value[i]) : ' ';
}

std::string lastChars(const std::string& s, size_t n) {
    return s.size() > n ? s.substr(s.size() - n) : s;
}

// Standard inquiry data as the controller reports it for the device: SATA and
// NVMe drives through its SCSI translation.
void putInquiry(U8 (&inq)[96], U8 devType, const Json& doc, U8 intf) {
    std::string vendor = text(doc, "vendor"), product = text(doc, "product");
    std::string revision = text(doc, "revision");
    // The two translations cut the firmware revision differently: "ABCD1234" is reported as "1234"
    // for SATA and "ABCD" for NVMe. Other interfaces keep the vendor from the document, and
    // putPadded trims their fields.
    if (intf == kIntfSata) {
        vendor = "ATA";
        product = product.substr(0, 16);
        revision = lastChars(revision, 4);
    } else if (intf == kIntfNvme) {
        vendor = "NVMe";
        product = product.substr(0, 16);
        revision = revision.substr(0, 4);
    }
    // Clears the page first, so the bytes not set below read as zero. sizeof is the full 96 here
    // because inq is a reference to the array; a plain pointer parameter would give the pointer's
    // size instead.
    std::memset(inq, 0, sizeof(inq));
    inq[0] = devType;
    inq[2] = 0x06;  // SPC-4
    inq[3] = 0x02;
    // The additional length counts the bytes after byte 4, so 96 - 5 = 91.
    inq[4] = sizeof(inq) - 5;
    inq[7] = 0x02;  // command queuing
    putPadded(inq + 8, 8, vendor);
    putPadded(inq + 16, 16, product);
    putPadded(inq + 32, 4, revision);
    putPadded(inq + 36, 20, text(doc, "serial"));
}

// Device identification page with one NAA designator.
void putVpd83(U8 (&page)[64], U8 devType, U64 wwn) {
    std::memset(page, 0, sizeof(page));
    page[0] = devType;
    page[1] = 0x83;
    // Page length without the 4-byte page header: a 4-byte designator header plus the 8-byte NAA
    // value. putScsiName relies on this byte to find where to append.
    page[3] = 12;
    page[4] = 0x01;  // binary
    page[5] = 0x03;  // NAA, of the logical unit
    page[7] = 8;
    putBe(page + 8, 8, wwn);
}

// SAS drives also name themselves by a SCSI name string ("naa." and the
// address in hexadecimal), the designator hosts show as their world-wide name.
void putScsiName(U8 (&page)[64], U64 wwn) {
    // The free space starts after the page header and the designators already there, so putVpd83
    // must run first. After it the length is 12 and the new designator starts at byte 16.
    const size_t at = 4 + page[3];
    char name[24] = {};
    // "naa." and 16 hexadecimal digits make 20 characters. The remaining 4 of the 24 bytes stay
    // zero from the clearing in putVpd83.
    std::snprintf(name, sizeof(name), "naa.%016llX", static_cast<unsigned long long>(wwn));
    const size_t len = 24;  // the text, its NUL and padding to a multiple of four
    // Leaves the page unchanged when the designator does not fit. On a fresh page 16 + 4 + 24 = 44
    // bytes fit in 64; a second call would need 72 and adds nothing.
    if (at + 4 + len > sizeof(page))
        return;
    page[at] = 0x03;      // UTF-8
    page[at + 1] = 0x08;  // SCSI name string, of the logical unit
    page[at + 3] = static_cast<U8>(len);
    std::memcpy(page + at + 4, name, std::strlen(name));
    // The page length grows by the designator header and its text, here from 12 to 40.
    page[3] = static_cast<U8>(page[3] + 4 + len);
}

// The link speed follows from the interface alone; whatever is neither SATA nor NVMe counts as 12G
// SAS.
U8 speedOf(U8 intf) {
    switch (intf) {
        case kIntfSata:
            return KX_PD_SPEED_6G;
        case kIntfNvme:
            return KX_PD_SPEED_PCIE_16GT;
    }
    return KX_PD_SPEED_12G;
}

KX_PD_ADDRESS addressOf(const Configuration& cfg, const CfgDrive& d) {
    KX_PD_ADDRESS a;
    // The entry is later copied bytewise into a reply, so padding and the fields not set below
    // have to be zero rather than stack contents.
    std::memset(&a, 0, sizeof(a));
    a.deviceId = d.deviceId;
    // d.enclosure is an index into cfg.enclosures, not a device id. A drive outside any enclosure
    // has kNone and is reported with kNoDevice and index 0xFF.
    const CfgEnclosure* e = d.enclosure == kNone ? nullptr : &cfg.enclosures[size_t(d.enclosure)];
    a.enclDeviceId = e ? e->deviceId : kNoDevice;
    a.enclIndex = e ? e->index : 0xFF;
    a.slotNumber = d.slot;
    a.scsiDevType = flag(*d.doc, "tape") ? kTapeDevice : kDiskDevice;
    a.sasAddr[0] = d.sasAddr[0];
    a.sasAddr[1] = d.sasAddr[1];
    return a;
}

KX_PD_ADDRESS addressOf(const CfgEnclosure& e) {
    KX_PD_ADDRESS a;
    std::memset(&a, 0, sizeof(a));
    a.deviceId = e.deviceId;
    // An enclosure names itself as its own enclosure, so its two ids are equal.
    a.enclDeviceId = e.deviceId;
    a.enclPosition = e.position;
    a.enclConnectorIndex = e.connector;
    a.scsiDevType = kEnclosureDevice;
    a.sasAddr[0] = e.sasAddress;
    return a;
}

// Sets fields in a record that must already be zeroed, as fillPdInfo does; bits that do not apply
// are simply not written. d.doc must not be null.
void fillDriveInfo(const Configuration& cfg, const CfgDrive& d, KX_PD_INFO& out) {
    const Json& doc = *d.doc;
    const CfgEnclosure* e = d.enclosure == kNone ? nullptr : &cfg.enclosures[size_t(d.enclosure)];
    // Unlike d.enclosure, the partner is stored as a device id, so it takes a lookup that may find
    // nothing.
    const CfgEnclosure* partner =
        e && e->partner != kNoDevice ? cfg.enclosure(e->partner) : nullptr;
    out.ref.deviceId = d.deviceId;
    out.ref.seqNum = d.seqNum;
    const U8 devType = flag(doc, "tape") ? kTapeDevice : kDiskDevice;
    putInquiry(out.inquiryData, devType, doc, d.intf);
    // A drive without a SAS address gets a name made from its device id, so names still differ: id
    // 10 gives 0x5000C500F000000A. The same fallback is repeated for the SCSI name string, and the
    // two must stay equal for both designators to name one drive.
    putVpd83(out.vpdPage83, devType,
             d.sasAddr[0] ? d.sasAddr[0] : 0x5000C500F0000000ULL + d.deviceId);
    if (d.intf == kIntfSas)
        putScsiName(out.vpdPage83, d.sasAddr[0] ? d.sasAddr[0] : 0x5000C500F0000000ULL + d.deviceId);
    out.scsiDevType = devType;
    out.deviceSpeed = out.linkSpeed = out.linkSpeedPhysical = speedOf(d.intf);
    out.mediaErrCount = static_cast<U32>(num(doc, "mediaErrors"));
    out.otherErrCount = static_cast<U32>(num(doc, "otherErrors"));
    out.predFailCount = static_cast<U32>(num(doc, "predictiveFailures"));
    out.fwState = d.fwState;
    out.disabledForRemoval = flag(doc, "preparedForRemoval");
    out.state.inVD = d.inVd;
    out.state.isForeign = d.foreign;
    // A locked foreign drive gets the whole set of security bits together; for other drives they
    // stay zero.
    if (d.foreignLocked) {
        out.security.fdeCapable = 1;
        out.security.fdeEnabled = 1;
        out.security.secured = 1;
        out.security.locked = 1;
        out.security.foreign = 1;
    }
    // The firmware tells the two kinds of spare apart by which bit it sets:
    // isSpare for a dedicated spare, isGlobalSpare for a global one.
    const bool spare = d.spare != kNone;
    // d.spare indexes cfg.spares, so the lookup must come after the test for kNone; the
    // short-circuit && ensures that.
    const bool dedicatedSpare = spare && cfg.spares[size_t(d.spare)].dedicated;
    out.state.isSpare = dedicatedSpare;
    out.state.isGlobalSpare = spare && !dedicatedSpare;
    out.state.intf = d.intf;
    out.pathInfo.count = d.paths;
    out.pathInfo.connectorIndex[0] = e ? e->connector : 0;
    // The second path runs through the partner enclosure. Without a partner the connector is 0xFF,
    // because a zero would read as connector 0.
    out.pathInfo.connectorIndex[1] = partner ? partner->connector : kNoConnector;
    out.pathInfo.sasAddr[0] = d.sasAddr[0];
    out.pathInfo.sasAddr[1] = d.sasAddr[1];
    out.pathInfo.widePortCapable = d.paths > 1;
    // The controller port of each path; controllers of 9 to 16 PHYs carry
    // them as the two nibbles of the port byte.
    for (int i = 0; i < 2; ++i)
        out.pathInfo.connectedPortNumbers[i] = static_cast<U8>(d.ports[i] < 0 ? 0 : d.ports[i]);
    // First path in the low nibble, second in the high one: ports 1 and 5 give 0x51. Negative
    // ports have already become 0 in the loop above, so they cannot spill sign bits into the other
    // nibble.
    out.connectedPortBitmap = static_cast<U8>((out.pathInfo.connectedPortNumbers[0] & 0x0F) |
                                              (out.pathInfo.connectedPortNumbers[1] << 4));
    out.linkSpeedOther = d.paths > 1 ? out.linkSpeed : U8(KX_PD_SPEED_UNKNOWN);
    out.rawSize = d.rawBlocks;
    out.nonCoercedSize = d.nonCoercedBlocks;
    out.coercedSize = d.coercedBlocks;
    out.enclDeviceId = e ? e->deviceId : kNoDevice;
    out.enclIndex = e ? e->index : 0xFF;
    out.slotNumber = d.slot;
    out.powerState = d.powerState;
    out.enclPosition = e ? e->position : 0;
    out.allowedOps = pdAllowedOps(d);
    // Has to be written out, because the zero left by clearing the record would read as device id
    // 0 instead of no device.
    out.copyBackPartnerId = kNoDevice;
    out.enclPartnerDeviceId = kNoDevice;
    out.mediaType = d.ssd ? KX_PD_MEDIA_TYPE_SSD : KX_PD_MEDIA_TYPE_ROTATIONAL;
    out.interfaceType = d.intf;
    // A temperature in the document comes first; otherwise an SSD reports 38 and other drives 32.
    out.temperature = static_cast<U8>(num(doc, "temperature", d.ssd ? 38 : 32));
    out.userDataBlockSize = d.blockSize;
    if (d.intf == kIntfNvme)
        out.maxWidth = out.negotiatedWidth = KX_PD_WIDTH_PCIE_4;
    out.properties.NCQ = d.intf == kIntfSata;
    // The drive of an EPD volume is itself marked an EPD.
    for (const CfgVirtualDrive& vd : cfg.virtualDrives)
        if (vd.epd && d.diskGroup != kNone && vd.diskGroup == size_t(d.diskGroup))
            out.properties.isEPD = 1;
    // A SATA drive reached through a SAS-to-SATA bridge (an interposer).
    out.satBridgeExists = d.intf == kIntfSata && flag(doc, "satBridge") ? 1 : 0;
}

// Counterpart of fillDriveInfo for enclosures, which are devices with an id of their own. It too
// expects a zeroed record and a non-null e.doc.
void fillEnclosureInfo(const CfgEnclosure& e, KX_PD_INFO& out) {
    out.ref.deviceId = e.deviceId;
    putInquiry(out.inquiryData, kEnclosureDevice, *e.doc, kIntfSas);
    putVpd83(out.vpdPage83, kEnclosureDevice, e.sasAddress);
    out.scsiDevType = kEnclosureDevice;
    out.deviceSpeed = out.linkSpeed = KX_PD_SPEED_12G;
    out.state.intf = kIntfSas;
    out.pathInfo.count = 1;
    out.pathInfo.connectorIndex[0] = e.connector;
    out.pathInfo.connectorIndex[1] = kNoConnector;
    out.pathInfo.sasAddr[0] = e.sasAddress;
    // The logical identifier its SES configuration page gives, byte 0 first.
    putBe(reinterpret_cast<U8*>(&out.pathInfo.enclLogicalID), 8, e.sasAddress);
    out.enclDeviceId = e.deviceId;
    out.enclIndex = e.index;
    out.enclConnectorIndex = e.connector;
    // Backplanes that manage their own bays (Smart Carrier, UBM, subtype 14)
    // report the bay count in the byte that otherwise names the connector.
    const U64 type = num(*e.doc, "type", 2);
    const U64 subtype = num(*e.doc, "subtype", 0);
    // For instance, type 2 with subtype 8 reports its bay count while type 2 with subtype 7 leaves
    // totalslots at zero. Subtype 14 counts whatever the type is.
    if ((type == 4 && (subtype == 1 || subtype == 4)) ||
        (type == 2 && subtype >= 8 && subtype <= 13) || subtype == 14)
        out.totalslots = static_cast<U8>(e.slots);
    out.enclPosition = e.position;
    out.copyBackPartnerId = kNoDevice;
    out.enclPartnerDeviceId = e.partner;
    out.mediaType = KX_PD_MEDIA_TYPE_UNKNOWN;
    out.interfaceType = kIntfSas;
}

void fillLdConfig(const Configuration& cfg, const CfgVirtualDrive& vd, KX_LD_CONFIG& out) {
    // Clears the record itself, so callers may pass an uninitialised one, unlike the drive and
    // enclosure fillers.
    std::memset(&out, 0, sizeof(out));
    const CfgDiskGroup& dg = cfg.diskGroups[vd.diskGroup];
    KX_LD_PROPERTIES& p = out.properties;
    // The 16-bit target id is split over two bytes: 0x0102 gives targetId 0x02 and targetIdMsb
    // 0x01. fillLdList splits it the same way.
    p.ldRef.targetId = static_cast<U8>(vd.targetId);
    p.ldRef.targetIdMsb = static_cast<U8>(vd.targetId >> 8);
    p.ldRef.seqNum = vd.seqNum;
    putText(p.name, sizeof(p.name), vd.name);
    p.defaultCachePolicy = vd.cache;
    p.currentCachePolicy = vd.currentCache;
    p.accessPolicy = vd.access;
    p.diskCachePolicy = vd.diskCache;
    p.noBGI = vd.noBgi;
    // Sets the whole byte that follows noBGI in one go, located through its named neighbour. This
    // depends on the layout of KX_LD_PROPERTIES, as does the byte after currentPSPolicy below.
    std::memcpy(reinterpret_cast<U8*>(&p) + offsetof(KX_LD_PROPERTIES, noBGI) + 1, &vd.flags, 1);
    p.defaultPSPolicy = p.currentPSPolicy = vd.powerPolicy;
    std::memcpy(reinterpret_cast<U8*>(&p) + offsetof(KX_LD_PROPERTIES, currentPSPolicy) + 1,
                &vd.bypassBits, 1);
    KX_LD_PARAMETERS& q = out.params;
    q.PRL = dg.prl;
    q.RLQ = dg.rlq;
    q.stripeSize = vd.stripeCode;
    // Drives of one span, not of the whole volume: a RAID 10 of three mirrored pairs has numDrives
    // 2 and spanDepth 3, six drives in total.
    q.numDrives = dg.drivesPerSpan;
    q.spanDepth = static_cast<U8>(dg.arrays.size());
    q.state = vd.state;
    q.isConsistent = vd.consistent;
    // Worked out from the clock at each call, so the flag can change between two records of the
    // same configuration. A volume without a document is never morphing.
    q.isMorphing = vd.doc && bgOpState(*vd.doc, BgOp::Reconstruction, firmwareNowSeconds()).active;
    q.encryptionType = vd.secured ? KX_LD_ENCRYPTION_TYPE_FDE : KX_LD_ENCRYPTION_TYPE_NONE;
    q.badBlocksExist = vd.badBlocks != 0;
    q.piType = vd.piType;
    q.currentAccessPolicy = vd.access;
    q.characteristics.isEPD = vd.epd;
    q.SSCDType = vd.sscdType;
    // A volume takes the same block range on each of its arrays, so the spans differ only in
    // arrayRef. dg.arrays holds indexes into cfg.arrays, while the record wants the array's ref.
    for (size_t s = 0; s < dg.arrays.size() && s < 8; ++s) {
        out.span[s].startBlock = vd.startBlock;
        out.span[s].numBlocks = vd.spanBlocks;
        out.span[s].arrayRef = cfg.arrays[dg.arrays[s]].ref;
    }
}

// A template because the normal and the extended array records have their own entry types;
// decltype adapts the values to the width of each field.
template <typename Entry>
void fillArrayEntry(const Configuration& cfg, int member, Entry& e) {
    // A missing member keeps its place in the array, as an offline entry without a device. Casting
    // ~0u sets all bits at any unsigned width: 0xFF in one byte, 0xFFFF in two.
    if (member == kNone) {
        e.ref.deviceId = kNoDevice;
        e.fwState = KX_PD_STATE_OFFLINE;
        e.encl.pd = static_cast<decltype(e.encl.pd)>(~0u);
        e.encl.slot = static_cast<decltype(e.encl.slot)>(~0u);
        return;
    }
    const CfgDrive& d = cfg.drives[size_t(member)];
    e.ref.deviceId = d.deviceId;
    e.ref.seqNum = d.seqNum;
    e.fwState = d.fwState;
    e.encl.pd = d.enclosure == kNone ? static_cast<decltype(e.encl.pd)>(~0u)
                                     : cfg.enclosures[size_t(d.enclosure)].index;
    e.encl.slot = d.slot;
}

template <typename Array>
void fillArray(const Configuration& cfg, const CfgArray& a, Array& out) {
    std::memset(&out, 0, sizeof(out));
    out.size = a.blocks;
    out.numDrives = static_cast<decltype(out.numDrives)>(a.members.size());
    out.arrayRef = a.ref;
    // Members keep their order, so the position in pd[] is the drive's row in the array. Entries
    // past the last member stay zero.
    for (size_t m = 0; m < a.members.size() && m < 32; ++m)
        fillArrayEntry(cfg, a.members[m], out.pd[m]);
}

}  // namespace

std::vector<U8> pdListRecord(const Configuration& cfg, bool drivesOnly) {
    std::vector<KX_PD_ADDRESS> entries;
    // Only an upper bound, since powered-off drives are skipped below; the counts and sizes in the
    // record come from entries.size().
    entries.reserve(cfg.drives.size() + (drivesOnly ? 0 : cfg.enclosures.size()));
    if (!drivesOnly) {
        for (const CfgEnclosure& e : cfg.enclosures)
            entries.push_back(addressOf(e));
    }
    for (const CfgDrive& d : cfg.drives) {
        // fillPdInfo refuses powered-off drives too, so the list offers no drive whose details
        // cannot be read.
        if (!d.poweredOff)
            entries.push_back(addressOf(cfg, d));
    }
    // Merges enclosures and drives into one ascending order of device id. Being stable, the sort
    // leaves entries with equal ids in the order they were added, enclosures first.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const KX_PD_ADDRESS& a, const KX_PD_ADDRESS& b) { return a.deviceId < b.deviceId; });
    std::vector<U8> out(static_cast<size_t>(kxPdListSize(entries.size())), 0);
    put(out, offsetof(KX_PD_LIST, size), static_cast<U32>(out.size()));
    put(out, offsetof(KX_PD_LIST, count), static_cast<U32>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        put(out, offsetof(KX_PD_LIST, addr) + i * sizeof(KX_PD_ADDRESS), entries[i]);
    return out;
}

// Builds each of the two lists on first use and keeps it inside the configuration. The returned
// reference lives as long as that configuration, and once made is set, later changes to the drives
// do not show up in the list.
const std::vector<U8>& cachedPdListRecord(const ConfigRef& cfg, bool drivesOnly) {
    Configuration::ListAnswers& answers = cfg->pdListAnswers;
    const int which = drivesOnly ? 1 : 0;
    if (!answers.made[which]) {
        answers.record[which] = pdListRecord(*cfg, drivesOnly);
        // Set after the record is stored, so a build that throws is tried again at the next call.
        answers.made[which] = true;
    }
    return answers.record[which];
}

bool fillPdInfo(const Configuration& cfg, U16 deviceId, KX_PD_INFO& out) {
    // Clears the record before the lookup: the fillers depend on it, and on failure the caller
    // gets all zeros.
    std::memset(&out, 0, sizeof(out));
    if (const CfgDrive* d = cfg.drive(deviceId)) {
        // Returns at once instead of falling through, so the id of a powered-off drive is not
        // looked up among the enclosures.
        if (d->poweredOff)
            return false;
        fillDriveInfo(cfg, *d, out);
        return true;
    }
    if (const CfgEnclosure* e = cfg.enclosure(deviceId)) {
        fillEnclosureInfo(*e, out);
        return true;
    }
    return false;
}

std::vector<U8> configRecord(const Configuration& cfg, bool extendedArrays) {
    // Missing arrays are left out of the record. Volumes and spares name arrays by ref and not by
    // position, so the gaps do not shift their references.
    std::vector<const CfgArray*> arrays;
    for (const CfgArray& a : cfg.arrays) {
        if (!a.missing)
            arrays.push_back(&a);
    }
    KX_CONFIG_DATA head;
    std::memset(&head, 0, sizeof(head));
    head.arrayCount = static_cast<U16>(arrays.size());
    head.arraySize = extendedArrays ? sizeof(KX_ARRAY_EXT) : sizeof(KX_ARRAY);
    head.logDrvCount = static_cast<U16>(cfg.virtualDrives.size());
    head.logDrvSize = sizeof(KX_LD_CONFIG);
    head.sparesCount = static_cast<U16>(cfg.spares.size());
    head.sparesSize = sizeof(KX_SPARE);
    // The size is computed from the counts and element sizes in head, so these must be set before
    // this call.
    head.size = static_cast<U32>(kxConfigDataSize(head));
    // The blocks the SSD cache drives hold.
    for (const CfgVirtualDrive& vd : cfg.virtualDrives)
        head.currentSSCSize += vd.sscdType != 0 ? vd.blocks : 0;

    std::vector<U8> out(head.size, 0);
    // Copies just the header part, after the loop above has completed currentSSCSize; a field of
    // head changed later would not reach the record.
    std::memcpy(out.data(), &head, KX_CONFIG_HEADER_SIZE);
    for (size_t i = 0; i < arrays.size(); ++i) {
        // Arrays come first and their stride depends on the record type, so extendedArrays must
        // agree with the arraySize put in head.
        const size_t at = kxConfigArrayOffset(static_cast<U32>(i), extendedArrays);
        if (extendedArrays) {
            KX_ARRAY_EXT a;
            fillArray(cfg, *arrays[i], a);
            put(out, at, a);
        } else {
            KX_ARRAY a;
            fillArray(cfg, *arrays[i], a);
            put(out, at, a);
        }
    }
    for (size_t i = 0; i < cfg.virtualDrives.size(); ++i) {
        KX_LD_CONFIG ld;
        fillLdConfig(cfg, cfg.virtualDrives[i], ld);
        // Volumes and spares lie behind sections of variable length, so their offsets are derived
        // from the counts and sizes in head.
        put(out, kxConfigLdOffset(head, static_cast<U32>(i)), ld);
    }
    for (size_t i = 0; i < cfg.spares.size(); ++i) {
        const CfgSpare& s = cfg.spares[i];
        // s.drive is an index into cfg.drives; the record carries the drive's device id and
        // sequence number instead.
        const CfgDrive& d = cfg.drives[s.drive];
        KX_SPARE spare;
        std::memset(&spare, 0, sizeof(spare));
        spare.ref.deviceId = d.deviceId;
        spare.ref.seqNum = d.seqNum;
        spare.spareType.isDedicated = s.dedicated;
        spare.spareType.isRevertible = s.revertible;
        spare.spareType.isEnclAffinity = s.enclosureAffinity;
        spare.arrayCount = static_cast<U8>(s.arrayRefs.size());
        for (size_t r = 0; r < s.arrayRefs.size() && r < 16; ++r)
            spare.arrayRef[r] = s.arrayRefs[r];
        put(out, kxConfigSpareOffset(head, static_cast<U32>(i)), spare);
    }
    return out;
}

void fillLdList(const Configuration& cfg, KX_LD_LIST& out) {
    std::memset(&out, 0, sizeof(out));
    // The list has a fixed size, so volumes past the 256th are dropped and ldCount gives the
    // number actually listed.
    const size_t n = std::min<size_t>(cfg.virtualDrives.size(), 256);
    out.ldCount = static_cast<U32>(n);
    for (size_t i = 0; i < n; ++i) {
        const CfgVirtualDrive& vd = cfg.virtualDrives[i];
        out.ldList[i].ref.targetId = static_cast<U8>(vd.targetId);
        out.ldList[i].ref.targetIdMsb = static_cast<U8>(vd.targetId >> 8);
        out.ldList[i].ref.seqNum = vd.seqNum;
        out.ldList[i].state = vd.state;
        out.ldList[i].size = vd.blocks;
    }
}

bool fillLdInfo(const Configuration& cfg, U16 targetId, KX_LD_INFO& out) {
    // Cleared even when the target is unknown, so a false result comes with an all-zero record.
    std::memset(&out, 0, sizeof(out));
    const CfgVirtualDrive* vd = cfg.virtualDrive(targetId);
    if (!vd)
        return false;
    fillLdConfig(cfg, *vd, out.ldConfig);
    out.size = vd->blocks;
    U8* page = out.logicalVPDPage83;
    page[1] = 0x83;
    // A 4-byte designator header plus a 16-byte NAA value, built from three parts: 8 fixed bytes,
    // 4 of creation time and 4 of target id.
    page[3] = 20;
    page[4] = 0x01;
    page[5] = 0x03;
    page[7] = 16;
    putBe(page + 8, 8, 0x6000C50000000000ULL);  // NAA 6
    putBe(page + 16, 4, kCreationTime);
    // The part that tells volumes apart, as the other 12 bytes are the same for all: target 5 ends
    // in 00 00 00 05.
    putBe(page + 20, 4, vd->targetId);
    out.allowedOpsExt = ldAllowedOps(cfg, *vd);
    // Taken from the configuration just filled rather than asked again, so both flags agree even
    // if a reconstruction ends meanwhile.
    out.reconstructActive = out.ldConfig.params.isMorphing;
    return true;
}

void fillEnclList(const Configuration& cfg, KX_ENCL_LIST& out) {
    std::memset(&out, 0, sizeof(out));
    // Fixed-size list: at most 32 enclosures here and 64 drive ids in each, with the counts
    // limited to match. enclListExtRecord has neither limit.
    const size_t n = std::min<size_t>(cfg.enclosures.size(), 32);
    out.count = static_cast<U32>(n);
    for (size_t i = 0; i < n; ++i) {
        const CfgEnclosure& e = cfg.enclosures[i];
        const Json& doc = *e.doc;
        KX_ENCL_INFO& o = out.encl[i];
        o.deviceId = e.deviceId;
        o.index = e.index;
        // Saturates rather than wraps: 300 slots are reported as 255, where a bare cast would give
        // 44.
        o.slotCount = static_cast<U8>(std::min<U16>(e.slots, 0xFF));
        o.psCount = static_cast<U8>(num(doc, "powerSupplies", 2));
        o.fanCount = static_cast<U8>(num(doc, "fans", 4));
        o.tempSensorCount = static_cast<U8>(num(doc, "temperatureSensors", 1));
        o.alarmCount = static_cast<U8>(num(doc, "alarms"));
        o.SIMCount = static_cast<U8>(num(doc, "sims", 1));
        o.isFault = flag(doc, "fault");
        o.type = static_cast<U8>(num(doc, "type", 2));
        o.pdCountSpinup60 = 2;
        o.enclPosition = e.position;
        o.enclConnectorIndex = e.connector;
        o.slotOffset = static_cast<U8>(e.slotOffset);
        const size_t drives = std::min<size_t>(e.drives.size(), 64);
        o.pdCount = static_cast<U8>(drives);
        for (size_t d = 0; d < drives; ++d)
            o.pdId[d] = cfg.drives[e.drives[d]].deviceId;
    }
}

// Each entry is a fixed part followed by its own drive ids, so entries differ in length and are
// appended one after another instead of being indexed as an array.
std::vector<U8> enclListExtRecord(const Configuration& cfg) {
    const size_t head = offsetof(KX_ENCL_LIST_EXT, encl);
    const size_t fixed = offsetof(KX_ENCL_INFO_EXT, pdIdList);
    std::vector<U8> out(head, 0);
    for (const CfgEnclosure& e : cfg.enclosures) {
        const Json& doc = *e.doc;
        // An entry always has room for one drive id.
        const size_t size = fixed + 2 * std::max<size_t>(e.drives.size(), 1);
        std::vector<U8> entry(size, 0);
        KX_ENCL_INFO_EXT o;
        std::memset(&o, 0, sizeof(o));
        // The reader steps to the next entry by this size. With 24 drives it is fixed + 48, and
        // with none fixed + 2, while pdCount still says 0.
        o.sizeOfThisEnclInfo = static_cast<U32>(size);
        o.offsetOfPdList = static_cast<U16>(fixed);
        o.deviceId = e.deviceId;
        o.slotCount = e.slots;
        o.index = e.index;
        o.psCount = static_cast<U8>(num(doc, "powerSupplies", 2));
        o.fanCount = static_cast<U8>(num(doc, "fans", 4));
        o.tempSensorCount = static_cast<U8>(num(doc, "temperatureSensors", 1));
        o.alarmCount = static_cast<U8>(num(doc, "alarms"));
        o.SIMCount = static_cast<U8>(num(doc, "sims", 1));
        o.isFault = flag(doc, "fault");
        o.type = static_cast<U8>(num(doc, "type", 2));
        o.pdCountSpinup60 = 2;
        o.enclPosition = e.position;
        o.enclConnectorIndex = e.connector;
        o.subtype = static_cast<U8>(num(doc, "subtype"));
        o.slotOffset = e.slotOffset;
        o.pdCount = static_cast<U16>(e.drives.size());
        // Stops before pdIdList; the ids go behind the fixed part in the byte buffer, which has
        // room for more than the structure declares.
        std::memcpy(entry.data(), &o, fixed);
        for (size_t d = 0; d < e.drives.size(); ++d) {
            const U16 id = cfg.drives[e.drives[d]].deviceId;
            std::memcpy(entry.data() + fixed + 2 * d, &id, sizeof(id));
        }
        out.insert(out.end(), entry.begin(), entry.end());
    }
    // Written last, as the total is known only once all entries are appended. It covers the
    // entries without the list header.
    put(out, offsetof(KX_ENCL_LIST_EXT, totalSize), static_cast<U32>(out.size() - head));
    put(out, offsetof(KX_ENCL_LIST_EXT, count), static_cast<U32>(cfg.enclosures.size()));
    return out;
}

std::vector<U8> targetIdListRecord(const std::vector<U8>& targetIds) {
    const size_t first = offsetof(KX_LD_TARGETID_LIST, targetId);
    // The record is never smaller than the declared structure, even for an empty or short list.
    // Its size field gives the full length and count the ids, one byte each.
    std::vector<U8> out(std::max(sizeof(KX_LD_TARGETID_LIST), first + targetIds.size()), 0);
    put(out, offsetof(KX_LD_TARGETID_LIST, size), static_cast<U32>(out.size()));
    put(out, offsetof(KX_LD_TARGETID_LIST, count), static_cast<U32>(targetIds.size()));
    std::copy(targetIds.begin(), targetIds.end(), out.begin() + first);
    return out;
}

// The operations follow from the drive's state. A state not listed in the switch allows just
// locating the drive and SMART.
KX_PD_ALLOWED_OPS pdAllowedOps(const CfgDrive& d) {
    KX_PD_ALLOWED_OPS ops;
    std::memset(&ops, 0, sizeof(ops));
    ops.locate = 1;
    ops.SMARTSupported = 1;
    switch (d.fwState) {
        case KX_PD_STATE_UNCONFIGURED_GOOD:
            ops.makeBad = ops.makeSpare = ops.pdClear = ops.makeSystem = 1;
            ops.startSecureEraseNonSED = ops.prepareForRemoval = 1;
            ops.replaceMissing = 1;
            break;
        case KX_PD_STATE_UNCONFIGURED_BAD:
            ops.makeUnconfigured = 1;
            break;
        case KX_PD_STATE_HOT_SPARE:
            ops.removeSpare = ops.prepareForRemoval = 1;
            break;
        case KX_PD_STATE_OFFLINE:
            // An offline drive can go straight back online, which the failed state below does not
            // offer; both can be rebuilt or marked missing.
            ops.makeOnline = ops.markMissing = ops.startRebuild = 1;
            break;
        case KX_PD_STATE_FAILED:
            ops.markMissing = ops.startRebuild = 1;
            break;
        case KX_PD_STATE_REBUILD:
            ops.stopRebuild = ops.suspendRebuild = 1;
            break;
        case KX_PD_STATE_ONLINE:
            ops.makeOffline = ops.makeFailed = ops.startCopyBack = 1;
            break;
        case KX_PD_STATE_COPYBACK:
            ops.stopCopyBack = ops.suspendCopyback = 1;
            break;
        case KX_PD_STATE_SYSTEM:
            ops.makeUnconfigured = ops.prepareForRemoval = 1;
            break;
    }
    // Comes after the switch because it adjusts the operations that the state has already allowed.
    if (d.doc)
        pdOpsWhilePaused(*d.doc, ops);
    return ops;
}

KX_LD_ALLOWED_OPS_EXT ldAllowedOps(const Configuration& cfg, const CfgVirtualDrive& vd) {
    KX_LD_ALLOWED_OPS_EXT ops;
    std::memset(&ops, 0, sizeof(ops));
    ops.deleteLD = ops.forceDeleteLD = 1;
    const std::string& raid = cfg.diskGroups[vd.diskGroup].raid;
    const CfgDiskGroup& dg = cfg.diskGroups[vd.diskGroup];
    // The count includes vd itself, so a volume alone on its group gives 1. This expects vd to be
    // one of cfg.virtualDrives.
    size_t onGroup = 0;
    for (const CfgVirtualDrive& v : cfg.virtualDrives)
        onGroup += v.diskGroup == vd.diskGroup;
    // Reconstruction and mirror splits reshape the whole disk group, so they
    // need the drive alone on it.
    const bool alone = onGroup == 1;
    // In any other state these four operations stay off, since ops starts out zeroed.
    if (vd.state == KX_LD_STATE_OPTIMAL) {
        ops.startFGI = 1;
        ops.startRecon = alone && dg.arrays.size() == 1 && raid != "1E";
        // Plain striping has no redundant data to compare, so a consistency check has nothing to
        // work on.
        ops.startCC = raid != "0" && raid != "00";
        ops.breakMirror = alone && (raid == "1" || raid == "10") && dg.brokenMirror.empty();
    }
    ops.joinMirror = !dg.brokenMirror.empty();
    // A single member that is missing or not self-encrypting rules out securing the volume. The
    // test for kNone must come before the drive is looked up, as kNone is no valid index.
    bool selfEncrypting = true;
    for (size_t a : dg.arrays) {
        for (int m : cfg.arrays[a].members)
            selfEncrypting = selfEncrypting && m != kNone && cfg.drives[size_t(m)].selfEncrypting;
    }
    ops.secure = !vd.secured && selfEncrypting;
    ops.disablePI = vd.piType != 0;
    // Hide and unhide are exact opposites, so one of them is on at any time; the same goes for the
    // transport-ready pair.
    ops.hideLD = vd.access != KX_LD_ACCESS_HIDDEN;
    ops.unhideLD = vd.access == KX_LD_ACCESS_HIDDEN;
    ops.setTransportReady = vd.access != KX_LD_ACCESS_TRANSPORT_READY;
    ops.clearTransportReady = vd.access == KX_LD_ACCESS_TRANSPORT_READY;
    // Once there is an SSD cache, any ordinary volume may join its pool; a
    // cache drive never.
    const bool cacheThere =
        std::any_of(cfg.virtualDrives.begin(), cfg.virtualDrives.end(),
                    [](const CfgVirtualDrive& v) { return v.sscdType != 0; });
    ops.SSCCacheable = cacheThere && vd.sscdType == 0 && !vd.epd;
    // Runs last so that work in progress on the volume can adjust the finished set; a volume
    // without a document keeps it as it is.
    if (vd.doc)
        vdOpsAllowed(*vd.doc, firmwareNowSeconds(), ops);
    return ops;
}

}  // namespace corbelixsim
