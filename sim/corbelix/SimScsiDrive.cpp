// The SCSI device of a simulated drive (SPC, SBC, SAT): inquiry data and VPD
// pages, log and mode pages, capacity, sense data, the self-test and the
// blocks that hold its partition table. SATA and NVMe drives answer through
// the controller's translation; SATA drives also take ATA PASS-THROUGH.
#include <algorithm>
#include <cstring>

#include "sim/common/SimDiskLayout.h"
#include "sim/corbelix/SimBgOps.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimDrive.h"
#include "sim/corbelix/SimPeriodic.h"

namespace corbelixsim {

namespace {

// Codes compared with interfaceType and state.intf. A drive that is neither SAS nor SATA gets the
// shorter log page list and is refused both ATA PASS-THROUGH and READ DEFECT DATA.
constexpr U8 kIntfSas = 2, kIntfSata = 3;
constexpr U8 kCheckCondition = 0x02;
constexpr U8 kIllegalRequest = 0x05, kNotReady = 0x02, kAbortedCommand = 0x0B;
// One limit for three places: the trimming in logSelfTest, the fixed number of parameters in log
// page 0x10, and the longest selfTestLog a scenario may give. Change them together.
constexpr size_t kSelfTestLogEntries = 20;
// Each list at most this long, so both together fit the 16-bit list length.
constexpr U64 kMaxDefects = 4095;
constexpr U8 kDefectFormatPhysicalSector = 5;
// A short self-test of a real drive takes one to two minutes.
constexpr U64 kDefaultSelfTestSeconds = 120;
constexpr U64 kDefaultExtendedSelfTestSeconds = 3600;
// Caps one READ at 256 blocks, which is 128 KiB with 512-byte blocks; longer requests are refused,
// not shortened.
constexpr U32 kMaxTransferBlocks = 256;

// Stores the value most significant byte first, so width 2 and value 0x1234 give 12 34. The buffer
// must already reach at + width, and bits above the width are dropped, so callers clamp where a
// cut value would mislead.
void putBe(Bytes& out, size_t at, size_t width, U64 value) {
    for (size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<U8>(value >> (8 * (width - 1 - i)));
}

// Little-endian twin of putBe, needed because MBR and GPT fields are stored low byte first while
// SCSI fields are not. The same precondition on the buffer size holds.
void putLe(Bytes& out, size_t at, size_t width, U64 value) {
    for (size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<U8>(value >> (8 * i));
}

// Reads a big-endian field of up to 8 bytes; the caller must know that the CDB is long enough.
U64 be(const U8* p, size_t width) {
    U64 v = 0;
    for (size_t i = 0; i < width; ++i)
        v = v << 8 | p[i];
    return v;
}

// ---- the self-test, run by the background-operation engine ----

U32 powerOnHoursOf(const Json& doc) {
    // Drives of the built-in host have run between one and four years.
    return static_cast<U32>(num(doc, "powerOnHours", 9000 + (num(doc, "deviceId") * 2713) % 26000));
}

// Adds one result to the drive's log. The document passed in must be the writable one, since a
// missing or malformed log is replaced by an empty array here.
void logSelfTest(Session& s, Json& doc, U8 code, U8 result) {
    Json& log = doc["selfTestLog"];
    if (!log.is_array())
        log = Json::array();
    // The newest result goes to the front because page 0x10 reports log[0] as parameter 1. Hours
    // are capped at 0xFFFF to fit the two-byte field instead of wrapping round.
    log.insert(log.begin(), Json{{"code", code},
                                 {"result", result},
                                 {"hours", std::min<U32>(powerOnHoursOf(doc), 0xFFFF)}});
    // Drops the oldest results, which sit at the end.
    while (log.size() > kSelfTestLogEntries)
        log.erase(log.end() - 1);
    s.dirty = true;
}

// A finished self-test leaves its result in the drive's log.
void selfTestDone(Session& s, Json&, Json& device, BgOp, const Json& entry) {
    // The code was stored in the operation's entry by startSelfTest. The result is read from the
    // drive only now, so a selfTestResult changed during the test still counts.
    logSelfTest(s, device, static_cast<U8>(num(entry, "code", 1)),
                static_cast<U8>(num(device, "selfTestResult", 0)));
}

// Pairs the SelfTest operation with its handler for a normal end. An aborted test is logged by
// abortSelfTest itself.
const BgOpCompletion kSelfTestCompletion{BgOp::SelfTest, selfTestDone};

// ---- log pages ----

void logParameter(Bytes& page, U16 code, U8 control, const Bytes& value) {
    // Appends one parameter: two-byte code, control byte, one-byte length, then the value. The
    // start is taken before the page grows, and the value must not exceed 255 bytes for its length
    // to fit.
    const size_t at = page.size();
    page.resize(at + 4 + value.size());
    putBe(page, at, 2, code);
    page[at + 2] = control;
    page[at + 3] = static_cast<U8>(value.size());
    std::copy(value.begin(), value.end(), page.begin() + static_cast<long>(at + 4));
}

// Gives a counter a fixed width with leading zeros, since the parameter length is taken from the
// size of the value.
Bytes counter(U64 value, size_t width) {
    Bytes b(width, 0);
    putBe(b, 0, width, value);
    return b;
}

// These lists are both the payload of page 0x00 and the gate in logPageListed, so a page added
// here also needs a case in logPage. Page 0x18 describes a SAS port and is therefore listed for
// SAS only.
const U8 kLogPagesSas[] = {0x00, 0x02, 0x03, 0x0D, 0x10, 0x18, 0x2F};
const U8 kLogPagesOther[] = {0x00, 0x02, 0x03, 0x0D, 0x10, 0x2F};

// LOG SENSE asks this before it calls logPage, which has no error path of its own.
bool logPageListed(U8 intf, U8 page) {
    if (intf == kIntfSas)
        return std::find(std::begin(kLogPagesSas), std::end(kLogPagesSas), page) !=
               std::end(kLogPagesSas);
    return std::find(std::begin(kLogPagesOther), std::end(kLogPagesOther), page) !=
           std::end(kLogPagesOther);
}

const Json& phyErrors(const Json& doc) {
    return member(doc, "phyErrors");
}

// Starts with a four-byte header, lets the case append its parameters and fills in the length
// last. A page without a case would come back as a bare header, so callers check logPageListed
// first.
Bytes logPage(DriveContext& d, U8 page) {
    const U8 intf = d.info.interfaceType;
    Bytes p(4, 0);
    p[0] = page;
    switch (page) {
        case 0x00:
            if (intf == kIntfSas)
                p.insert(p.end(), std::begin(kLogPagesSas), std::end(kLogPagesSas));
            else
                p.insert(p.end(), std::begin(kLogPagesOther), std::end(kLogPagesOther));
            break;
        case 0x02:    // write error counters
        case 0x03: {  // read error counters
            // Media errors count as uncorrected reads; the write page reports zero here.
            const U64 uncorrected = page == 0x03 ? d.info.mediaErrCount : 0;
            const U64 corrected = num(d.doc, page == 0x03 ? "correctedReads" : "correctedWrites");
            // Derives the traffic from the drive's age so that it grows with the hours. 9000 hours
            // give 25,200,000 for reads, which times 10^9 is 2.52 * 10^16 bytes and explains the
            // eight-byte counter below.
            const U64 processed =
                page == 0x03 ? drivePowerOnHours(d) * 2800ULL : drivePowerOnHours(d) * 1900ULL;
            // Every corrected error is counted as corrected without delay, so parameters 0, 3 and
            // 4 carry the same number while 1 and 2 stay zero.
            logParameter(p, 0x0000, 0x02, counter(corrected, 4));
            logParameter(p, 0x0001, 0x02, counter(0, 4));
            logParameter(p, 0x0002, 0x02, counter(0, 4));
            logParameter(p, 0x0003, 0x02, counter(corrected, 4));
            logParameter(p, 0x0004, 0x02, counter(corrected, 4));
            logParameter(p, 0x0005, 0x02, counter(processed * 1000000000ULL, 8));
            logParameter(p, 0x0006, 0x02, counter(uncorrected, 4));
            break;
        }
        case 0x0D: {  // temperature
            // The value is two bytes, a zero followed by the degrees in one byte.
            logParameter(p, 0x0000, 0x03, Bytes{0x00, driveTemperature(d)});
            logParameter(p, 0x0001, 0x03,
                         Bytes{0x00, static_cast<U8>(num(d.doc, "referenceTemperature", 65))});
            break;
        }
        case 0x10: {  // self-test results
            const Json& log = member(d.doc, "selfTestLog");
            // The page has a fixed shape: 20 parameters of 4 + 16 bytes, 404 bytes with the
            // header. Slots without a result stay zero instead of being left out.
            for (size_t i = 0; i < kSelfTestLogEntries; ++i) {
                Bytes e(16, 0);
                if (log.is_array() && i < log.size()) {
                    const Json& entry = log[i];
                    // The self-test code takes the top three bits and the result the low four, so
                    // an extended test (2) that ended with result 7 gives 0x47.
                    e[0] = static_cast<U8>((num(entry, "code") & 0x07) << 5 |
                                           (num(entry, "result") & 0x0F));
                    e[1] = 0;
                    putBe(e, 2, 2, num(entry, "hours"));
                    // All ones means that there is no failing address, as after a test that
                    // passed. logSelfTest stores no lba, so an address can only come from a log
                    // entry that was given one.
                    putBe(e, 4, 8, num(entry, "result") == 0 ? ~0ULL : num(entry, "lba"));
                }
                logParameter(p, static_cast<U16>(i + 1), 0x03, e);
            }
            break;
        }
        case 0x18: {  // protocol-specific port, one SAS phy
            const Json& errs = phyErrors(d.doc);
            // Four bytes of port header, then one phy descriptor of 52 bytes: 4 up to its length
            // byte and the 48 (0x30) which that byte announces.
            Bytes port(4 + 52, 0);
            port[0] = 0x06;  // SAS
            port[2] = 0;     // generation code
            port[3] = 1;     // number of phys
            // Points into port, so port must not be resized while phy is in use. The offsets below
            // count from the start of the descriptor.
            U8* phy = &port[4];
            phy[1] = 0;                                                // phy identifier
            phy[3] = 0x30;                                             // descriptor length
            phy[4] = 0x10;                                             // attached: end device
            phy[5] = static_cast<U8>(intf == kIntfSas ? 0x0B : 0x0A);  // 12 / 6 Gbit/s
            phy[6] = 0x02;                                             // SSP initiator
            Bytes addr(8, 0);
            putBe(addr, 0, 8, d.info.pathInfo.sasAddr[0]);
            std::copy(addr.begin(), addr.end(), phy + 8);
            // The address of the attached device is a fixed upper part with the device id in the
            // low bits, which keeps it distinct for each drive: id 5 gives 0x500062B200000005.
            putBe(addr, 0, 8, 0x500062B200000000ULL | d.info.ref.deviceId);
            std::copy(addr.begin(), addr.end(), phy + 16);
            Bytes c(16, 0);
            // The four counters are laid out in a scratch buffer first, then copied as one block
            // to bytes 32 to 47 of the descriptor.
            putBe(c, 0, 4, num(errs, "invalidDwords"));
            putBe(c, 4, 4, num(errs, "disparityErrors"));
            putBe(c, 8, 4, num(errs, "lossOfDwordSync"));
            putBe(c, 12, 4, num(errs, "phyResets"));
            std::copy(c.begin(), c.end(), phy + 32);
            logParameter(p, 0x0001, 0x03, port);
            break;
        }
        case 0x2F: {  // informational exceptions
            // A single predicted failure is enough to report additional sense code 0x5D; otherwise
            // the code is zero. The third byte repeats the temperature of page 0x0D.
            const bool predicted = d.info.predFailCount != 0;
            logParameter(
                p, 0x0000, 0x03,
                Bytes{static_cast<U8>(predicted ? 0x5D : 0x00), 0x00, driveTemperature(d)});
            break;
        }
    }
    // The length leaves out the four header bytes and can only be known once all parameters are
    // in.
    putBe(p, 2, 2, p.size() - 4);
    return p;
}

// ---- mode pages ----

Bytes modePage(const DriveContext& d, U8 page, bool changeable) {
    // Returns either the values or, for changeable, a mask in which set bits mark what a host may
    // change. An unknown page stays empty, which modeSense turns into an error.
    Bytes p;
    switch (page) {
        case 0x08:  // caching
            p.assign(20, 0);
            // The page length does not count the first two bytes, hence 18 for a page of 20. The
            // 12-byte pages below hold 10 for the same reason.
            p[1] = 18;
            if (!changeable) {
                // Without a writeCache setting the write cache is on for hard disks and off for
                // SSDs; 0x04 is the WCE bit.
                p[2] = flag(d.doc, "writeCache", d.info.mediaType != KX_PD_MEDIA_TYPE_SSD) ? 0x04
                                                                                           : 0x00;
                putBe(p, 4, 2, 0xFFFF);  // disable prefetch transfer length
                putBe(p, 8, 2, 0xFFFF);  // maximum prefetch
                putBe(p, 10, 2, 0xFFFF);
                p[12] = 0x00;
                p[13] = 20;  // cache segments
            } else {
                p[2] = 0x05;  // WCE and RCD may be changed
            }
            break;
        case 0x0A:  // control
            p.assign(12, 0);
            p[1] = 10;
            // The changeable form of this page remains all zeros apart from code and length, which
            // says that nothing in it may be changed.
            if (!changeable) {
                p[2] = 0x02;          // global logging target save disable
                p[3] = 0x10;          // unrestricted reordering
                putBe(p, 10, 2, 60);  // extended self-test completion time, seconds
            }
            break;
        case 0x1C:  // informational exceptions control
            p.assign(12, 0);
            p[1] = 10;
            if (!changeable) {
                p[2] = 0x00;  // exceptions enabled
                p[3] = 0x06;  // MRIE: report on request
            } else {
                // Mask for the bit that disables exceptions and for the whole four-bit MRIE field.
                p[2] = 0x08;
                p[3] = 0x0F;
            }
            break;
    }
    if (!p.empty())
        p[0] = page;
    return p;
}

// Pages returned for the request "all pages", in ascending order. Each code listed needs a case in
// modePage.
const U8 kModePages[] = {0x08, 0x0A, 0x1C};

// Serves both CDB sizes. The header is written last because its length depends on the block
// descriptor and on the pages chosen.
ScsiAnswer modeSense(const DriveContext& d, const U8* cdb, bool ten) {
    ScsiAnswer a;
    const bool dbd = (cdb[1] & 0x08) != 0;
    // Page control: only 1, changeable values, is treated apart. Current, default and saved values
    // all get the same answer.
    const U8 pc = cdb[2] >> 6;
    const U8 page = cdb[2] & 0x3F;
    const U8 subpage = cdb[3];
    // Subpage 0xFF asks for all subpages. As there are none, it gets the same answer as subpage 0.
    if (subpage != 0 && subpage != 0xFF) {
        checkCondition(a, kIllegalRequest, 0x24, 0x00);
        return a;
    }
    Bytes pages;
    for (U8 code : kModePages) {
        if (page == 0x3F || page == code) {
            const Bytes one = modePage(d, code, pc == 1);
            pages.insert(pages.end(), one.begin(), one.end());
        }
    }
    // Nothing was collected, so the page code is neither 0x3F nor one of kModePages.
    if (pages.empty()) {
        checkCondition(a, kIllegalRequest, 0x24, 0x00);
        return a;
    }
    const size_t header = ten ? 8 : 4;
    Bytes block;
    if (!dbd) {
        block.assign(8, 0);
        // The block count has four bytes, so larger drives report 0xFFFFFFFF instead of a wrapped
        // number. The block length follows in three bytes from offset 5; byte 4 stays zero.
        putBe(block, 0, 4, std::min<U64>(d.info.rawSize, 0xFFFFFFFFULL));
        putBe(block, 5, 3, d.info.userDataBlockSize ? d.info.userDataBlockSize : 512);
    }
    a.data.assign(header, 0);
    if (ten) {
        putBe(a.data, 6, 2, block.size());
    } else {
        a.data[3] = static_cast<U8>(block.size());
    }
    a.data.insert(a.data.end(), block.begin(), block.end());
    a.data.insert(a.data.end(), pages.begin(), pages.end());
    // The mode data length excludes its own field, two bytes or one. All pages with a descriptor
    // make 4 + 8 + 20 + 12 + 12 = 56 bytes in the short form, so byte 0 is 55.
    if (ten)
        putBe(a.data, 0, 2, a.data.size() - 2);
    else
        a.data[0] = static_cast<U8>(a.data.size() - 1);
    // Truncation comes after the length is set, so a host that asked for too little can see how
    // much there is and ask again. The other commands with an allocation length keep this order
    // too.
    const size_t allocation = ten ? be(cdb + 7, 2) : cdb[4];
    if (a.data.size() > allocation)
        a.data.resize(allocation);
    return a;
}

// ---- VPD pages ----

const U8 kVpdPages[] = {0x00, 0x80, 0x83, 0xB1};

// Clears known for a page the drive does not have; the returned bytes are then only a header,
// which the caller must discard in favour of an error.
Bytes vpdPage(const DriveContext& d, U8 page, bool* known) {
    *known = true;
    Bytes p(4, 0);
    // Keeps the device type in the low five bits and drops the qualifier above them.
    p[0] = d.info.inquiryData[0] & 0x1F;
    p[1] = page;
    switch (page) {
        case 0x00:
            p.insert(p.end(), std::begin(kVpdPages), std::end(kVpdPages));
            // The vendor page is listed only if the drive has one, so the list agrees with what
            // case 0xC0 will answer. Added last, it keeps the list ascending.
            if (!member(d.doc, "vpdC0").is_null())
                p.push_back(0xC0);
            break;
        case 0xC0: {  // the maker's own page, when the drive has one
            if (member(d.doc, "vpdC0").is_null()) {
                *known = false;
                break;
            }
            const std::string vendor = text(d.doc, "vpdC0");
            p.insert(p.end(), vendor.begin(), vendor.end());
            break;
        }
        case 0x80: {
            // A unit serial number may be longer than the inquiry data's field.
            const std::string serial = text(d.doc, "vpdSerial", text(d.doc, "serial"));
            // The serial goes in at its full length, without padding; the page length set at the
            // end tells the host where it stops.
            p.insert(p.end(), serial.begin(), serial.end());
            break;
        }
        case 0x83: {
            // The record holds the firmware's copy of the page, in two halves.
            Bytes whole(d.info.vpdPage83, d.info.vpdPage83 + sizeof(d.info.vpdPage83));
            // The halves are joined before parsing because a descriptor may cross from one into
            // the other.
            whole.insert(whole.end(), d.info.vpdPage83Ext,
                         d.info.vpdPage83Ext + sizeof(d.info.vpdPage83Ext));
            // The stored length is limited to the bytes behind the header, so a large value cannot
            // read past the joined buffer. The stored header is skipped because p already has its
            // own.
            const size_t len = std::min<size_t>(be(&whole[2], 2), whole.size() - 4);
            p.insert(p.end(), whole.begin() + 4, whole.begin() + 4 + static_cast<long>(len));
            break;
        }
        case 0xB1: {  // block device characteristics
            Bytes b(0x3C, 0);
            const bool ssd = d.info.mediaType == KX_PD_MEDIA_TYPE_SSD;
            // A rotation rate of 1 stands for a medium that does not rotate; other values are
            // revolutions per minute.
            putBe(b, 0, 2, ssd ? 1 : num(d.doc, "rotationRate", 7200));
            b[3] = ssd ? 0x03 : 0x02;  // 2.5 and 3.5 inch
            p.insert(p.end(), b.begin(), b.end());
            break;
        }
        default:
            *known = false;
    }
    putBe(p, 2, 2, p.size() - 4);
    return p;
}

// ---- partitions on the drive's first blocks ----

U32 crc32(const U8* data, size_t n) { return simcommon::crc32(data, n); }

// A GUID text in the mixed-endian order GPT stores it.
Bytes guidBytes(const std::string& g) {
    // Text that is not exactly 32 hex digits without its dashes yields 16 zero bytes, not an
    // error.
    Bytes raw;
    std::string digits;
    for (char ch : g)
        if (ch != '-')
            digits += ch;
    Bytes b(16, 0);
    if (!unhex(digits, raw) || raw.size() != 16)
        return b;
    // The first three fields are stored with their bytes reversed, the last eight bytes as
    // written: C12A7328-F81F-11D2-BA4B-... becomes 28 73 2A C1 1F F8 D2 11 BA 4B and so on.
    const size_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < 16; ++i)
        b[i] = raw[order[i]];
    return b;
}

// Ties the partition type name used in a scenario to its code in both kinds of partition table.
struct PartitionType {
    const char* name;
    U8 mbr;
    const char* guid;
};
// partitionBlock falls back to index 1 for an unknown type, so linux must stay the second row. A
// new name must also be added to the error text in checkDrivePassThruMembers.
const PartitionType kPartitionTypes[] = {
    {"efi", 0xEF, "C12A7328-F81F-11D2-BA4B-00A0C93EC93B"},
    {"linux", 0x83, "0FC63DAF-8483-4772-8E79-3D69D8477DE4"},
    {"windows", 0x07, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"},
    {"swap", 0x82, "0657FD6D-A4AB-43C4-84E5-0933C84B4F4F"},
    {"protective", 0xEE, "00000000-0000-0000-0000-000000000000"},
};

// Compares the exact, case-sensitive name and returns a pointer into the static table, or null if
// there is no such type.
const PartitionType* partitionType(const std::string& name) {
    for (const PartitionType& t : kPartitionTypes)
        if (name == t.name)
            return &t;
    return nullptr;
}

// Blocks 0..33 of the drive as its partition table lays them out (zeros
// without one).
Bytes partitionBlock(const DriveContext& d, U64 lba, U32 blockSize) {
    // Builds the block anew on each read, so a changed partitions member shows at once and nothing
    // has to be stored. The block size must be at least 512, since the boot signature is written
    // at offset 510.
    Bytes b(blockSize, 0);
    const Json& parts = member(d.doc, "partitions");
    if (parts.is_null() || lba > 33)
        return b;
    const bool gpt = text(parts, "table", "mbr") == "gpt";
    const Json& entries = member(parts, "entries");
    const U64 blocks = d.info.rawSize;
    if (lba == 0) {
        b[510] = 0x55;
        b[511] = 0xAA;
        if (gpt) {
            // A GPT drive gets a single protective entry of type 0xEE from block 1 to the end, so
            // tools that know only MBR see a drive in use. Its length is capped at 32 bits.
            U8* e = &b[446];
            // Start and end in the old cylinder, head and sector form: sector 2 is block 1, and
            // three bytes of 0xFF mean that the end is out of reach of that form.
            e[2] = 0x02;
            e[4] = 0xEE;
            e[5] = e[6] = e[7] = 0xFF;
            Bytes v(8, 0);
            putLe(v, 0, 4, 1);
            putLe(v, 4, 4, std::min<U64>(blocks - 1, 0xFFFFFFFFULL));
            std::copy(v.begin(), v.end(), e + 8);
            return b;
        }
        // Four entries of 16 bytes from offset 446 end exactly at 510, where the signature begins.
        // The cylinder, head and sector fields stay zero; the 32-bit block numbers carry the
        // position.
        for (size_t i = 0; i < 4 && entries.is_array() && i < entries.size(); ++i) {
            U8* e = &b[446 + 16 * i];
            const PartitionType* t = partitionType(text(entries[i], "type", "linux"));
            e[0] = flag(entries[i], "boot") ? 0x80 : 0x00;
            e[4] = t ? t->mbr : 0x83;
            Bytes v(8, 0);
            putLe(v, 0, 4, num(entries[i], "start", 2048));
            putLe(v, 4, 4, num(entries[i], "blocks"));
            std::copy(v.begin(), v.end(), e + 8);
        }
        return b;
    }
    if (!gpt)
        return b;
    // The entry array: 128 entries of 128 bytes from block 2.
    Bytes array(128 * 128, 0);
    // The whole array is built even when block 1 is read, because the header there holds a
    // checksum over all 128 entries, unused zero ones included.
    for (size_t i = 0; entries.is_array() && i < entries.size() && i < 128; ++i) {
        const PartitionType* t = partitionType(text(entries[i], "type", "linux"));
        const Bytes type = guidBytes(t ? t->guid : kPartitionTypes[1].guid);
        U8* e = &array[i * 128];
        std::copy(type.begin(), type.end(), e);
        // The last two digits are the entry's index in hex, so entry 31 ends in 1F. This keeps the
        // GUIDs unique within the table and the same on each read, which the checksum relies on.
        Bytes unique = guidBytes("6B1D0C4E-0000-4000-8000-0000000000" +
                                 std::string(1, "0123456789ABCDEF"[(i >> 4) & 0xF]) +
                                 std::string(1, "0123456789ABCDEF"[i & 0xF]));
        std::copy(unique.begin(), unique.end(), e + 16);
        const U64 start = num(entries[i], "start", 2048);
        const U64 count = num(entries[i], "blocks");
        Bytes v(16, 0);
        putLe(v, 0, 8, start);
        // GPT stores the last block, not the length: start 2048 with 1000 blocks ends at 3047. An
        // empty partition ends at its start, since the formula would give a block before it.
        putLe(v, 8, 8, count ? start + count - 1 : start);
        std::copy(v.begin(), v.end(), e + 32);
    }
    if (lba >= 2) {
        // With 512-byte blocks, block 33 starts at 15872 and ends the 16384-byte array. With
        // 4096-byte blocks the array ends after block 5, and the bound in the loop leaves later
        // blocks zero.
        const size_t at = static_cast<size_t>(lba - 2) * blockSize;
        for (size_t i = 0; i < blockSize && at + i < array.size(); ++i)
            b[i] = array[at + i];
        return b;
    }
    std::memcpy(b.data(), "EFI PART", 8);
    putLe(b, 8, 4, 0x00010000);
    putLe(b, 12, 4, 92);
    putLe(b, 24, 8, 1);
    // The backup header belongs in the last block. The last usable block leaves room for it and 32
    // blocks of entries: on a drive of 1,000,000 blocks these are 999,999 and 999,966.
    putLe(b, 32, 8, blocks - 1);
    putLe(b, 40, 8, 34);
    putLe(b, 48, 8, blocks - 34);
    const Bytes disk = guidBytes("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    std::copy(disk.begin(), disk.end(), b.begin() + 56);
    putLe(b, 72, 8, 2);
    putLe(b, 80, 4, 128);
    putLe(b, 84, 4, 128);
    // The order matters: the array checksum at offset 88 lies within the 92 header bytes covered
    // by the next one. The header's own checksum field must still be zero while it is computed, so
    // it is written last.
    putLe(b, 88, 4, crc32(array.data(), array.size()));
    putLe(b, 16, 4, crc32(b.data(), 92));
    return b;
}

// ---- ATA PASS-THROUGH ----

ScsiAnswer ataPassThrough(DriveContext& d, const U8* cdb, size_t cdbLen, const U8* dataOut,
                          size_t outLen) {
    // Unpacks either CDB form into one AtaCommand and leaves its meaning to ataDriveAnswer. Drives
    // other than SATA answer as if the opcode did not exist.
    ScsiAnswer a;
    if (d.info.interfaceType != kIntfSata) {
        checkCondition(a, kIllegalRequest, 0x20, 0x00);
        return a;
    }
    AtaCommand cmd;
    // The 12-byte form has one byte each for features and count and a 24-bit address.
    if (cdb[0] == 0xA1 && cdbLen >= 12) {
        cmd.features = cdb[3];
        cmd.count = cdb[4];
        cmd.lba = U64(cdb[5]) | U64(cdb[6]) << 8 | U64(cdb[7]) << 16;
        cmd.device = cdb[8];
        cmd.command = cdb[9];
    } else if (cdb[0] == 0x85 && cdbLen >= 16) {
        cmd.features = static_cast<U16>(cdb[3] << 8 | cdb[4]);
        cmd.count = static_cast<U16>(cdb[5] << 8 | cdb[6]);
        // The address bytes are interleaved: 8, 10 and 12 hold the low half, 7, 9 and 11 the high
        // half. With cdb[8] = 0x01 and cdb[7] = 0x02 the address is 0x02000001.
        cmd.lba = U64(cdb[8]) | U64(cdb[10]) << 8 | U64(cdb[12]) << 16 | U64(cdb[7]) << 24 |
                  U64(cdb[9]) << 32 | U64(cdb[11]) << 40;
        cmd.device = cdb[13];
        cmd.command = cdb[14];
    } else {
        // A CDB too short for its opcode also ends here, before its later bytes are read.
        checkCondition(a, kIllegalRequest, 0x24, 0x00);
        return a;
    }
    // The protocol sits in bits 1 to 4, so a second byte of 0x08 means 4, PIO in.
    const U8 protocol = (cdb[1] >> 1) & 0x0F;
    if (protocol != 3 && protocol != 4 && protocol != 5) {  // non-data, PIO in, PIO out
        checkCondition(a, kIllegalRequest, 0x24, 0x00);
        return a;
    }
    AtaAnswer ata = ataDriveAnswer(d, cmd, dataOut, outLen);
    if (ata.aborted) {
        checkCondition(a, kAbortedCommand, 0x00, 0x00);
        return a;
    }
    // Only a PIO-in command hands data back to the host; for the other two protocols the answer
    // stays without data.
    if (protocol == 4)
        a.data = std::move(ata.data);
    return a;
}

}  // namespace

// Turns the answer into a failed one and drops data already collected, so an error never carries a
// partial result. Callers return right after it.
void checkCondition(ScsiAnswer& a, U8 key, U8 asc, U8 ascq) {
    a.status = kCheckCondition;
    a.data.clear();
    std::memset(a.sense, 0, sizeof(a.sense));
    a.sense[0] = 0x70;  // current error, fixed format
    a.sense[2] = key;
    // Counts the bytes after this one: 8 + 10 makes the usual 18 bytes of fixed-format sense data.
    a.sense[7] = 10;  // additional sense length
    a.sense[12] = asc;
    a.sense[13] = ascq;
}

// Fills info and returns the drive's document, or null if the id is unknown, the drive has no
// document or the record cannot be filled. Use info only when the result is not null.
const Json* liveDrive(const Json& ctrl, U16 deviceId, KX_PD_INFO& info) {
    const ConfigRef cfg = liveConfig(ctrl);
    const CfgDrive* d = cfg->drive(deviceId);
    if (!d || !d->doc || !fillPdInfo(*cfg, deviceId, info))
        return nullptr;
    return d->doc;
}

U32 drivePowerOnHours(const DriveContext& d) {
    return powerOnHoursOf(d.doc);
}

U8 driveTemperature(const DriveContext& d) {
    return d.info.temperature;
}

// Writes progress only while a test runs, so callers must initialise it. The pointer may be left
// out.
bool selfTestRunning(DriveContext& d, U16* progress) {
    const BgOpState st = bgOpState(d.doc, BgOp::SelfTest, firmwareNowSeconds());
    if (st.active && progress)
        *progress = st.progress;
    return st.active;
}

// Code 2 means the extended test; any other code takes the short duration. Returns false, with
// nothing logged, if a test is already running or the engine does not start one.
bool startSelfTest(DriveContext& d, U8 code) {
    if (selfTestRunning(d))
        return false;
    const U64 seconds = code == 2
                            ? num(d.doc, "extendedSelfTestSeconds", kDefaultExtendedSelfTestSeconds)
                            : num(d.doc, "selfTestSeconds", kDefaultSelfTestSeconds);
    // A duration of zero finishes the test on the spot: the result is logged directly and the
    // engine is never involved.
    if (seconds == 0) {
        logSelfTest(d.session, d.session.host.writable(d.doc), code,
                    static_cast<U8>(num(d.doc, "selfTestResult", 0)));
        return true;
    }
    // The code travels with the operation so that selfTestDone or abortSelfTest can log which kind
    // of test it was.
    if (!bgOpStart(d.session.host.writable(d.doc), BgOp::SelfTest, static_cast<U32>(seconds),
                   firmwareNowSeconds(), Json{{"code", code}}))
        return false;
    d.session.dirty = true;
    return true;
}

// Without a running test this does nothing, so no false abort appears in the log.
void abortSelfTest(DriveContext& d) {
    if (!selfTestRunning(d))
        return;
    // Read before bgOpStop, while the operation's entry is still there to tell which test was
    // running.
    const U8 code = static_cast<U8>(num(bgOpEntry(d.doc, BgOp::SelfTest), "code", 1));
    Json& doc = d.session.host.writable(d.doc);
    bgOpStop(doc, BgOp::SelfTest);
    logSelfTest(d.session, doc, code, 0x01);  // aborted by the application client
}

// Dispatches on the opcode. Each case returns its own answer; a break leads to the invalid-opcode
// error at the end. Self-test and LOG SELECT commands may change the drive's document, going
// through host.writable and marking the session dirty.
ScsiAnswer scsiDriveAnswer(DriveContext& d, const U8* cdb, size_t cdbLen, const U8* dataOut,
                           size_t outLen) {
    ScsiAnswer a;
    const U32 blockSize = d.info.userDataBlockSize ? d.info.userDataBlockSize : 512;
    switch (cdb[0]) {
        case 0x00:  // TEST UNIT READY
            return a;
        case 0x03: {  // REQUEST SENSE
            a.data.assign(18, 0);
            a.data[0] = 0x70;
            a.data[7] = 10;
            U16 progress = 0;
            // During a self-test the sense data reports "not ready, self-test in progress" with
            // the progress in 65536ths, so 0x8000 is half done. The command itself still succeeds.
            if (selfTestRunning(d, &progress)) {
                a.data[2] = kNotReady;
                a.data[12] = 0x04;
                a.data[13] = 0x09;
                a.data[15] = 0x80;  // sense-key specific: progress indication
                a.data[16] = static_cast<U8>(progress >> 8);
                a.data[17] = static_cast<U8>(progress);
            }
            if (a.data.size() > cdb[4])
                a.data.resize(cdb[4]);
            return a;
        }
        case 0x12: {  // INQUIRY
            const bool evpd = (cdb[1] & 0x01) != 0;
            // A page code has a meaning only together with the EVPD bit, so the request is refused
            // without it.
            if (!evpd && cdb[2] != 0) {
                checkCondition(a, kIllegalRequest, 0x24, 0x00);
                return a;
            }
            if (!evpd) {
                a.data.assign(d.info.inquiryData, d.info.inquiryData + sizeof(d.info.inquiryData));
            } else {
                bool known = false;
                a.data = vpdPage(d, cdb[2], &known);
                if (!known) {
                    checkCondition(a, kIllegalRequest, 0x24, 0x00);
                    return a;
                }
            }
            const size_t allocation = be(cdb + 3, 2);
            if (a.data.size() > allocation)
                a.data.resize(allocation);
            return a;
        }
        case 0x1A:  // MODE SENSE(6)
            return modeSense(d, cdb, false);
        case 0x5A:  // MODE SENSE(10)
            return modeSense(d, cdb, true);
        case 0x1D: {  // SEND DIAGNOSTIC
            // The code is in the top three bits: 0x20 is a short and 0x40 an extended background
            // test, 0x80 an abort. Code 0 without the self-test bit matches no branch and ends in
            // the error below.
            const U8 code = cdb[1] >> 5;
            const bool selfTestBit = (cdb[1] & 0x04) != 0;
            if (selfTestBit && code == 0) {
                // The default self-test runs in the foreground and passes.
                return a;
            }
            if (code == 1 || code == 2) {
                if (!startSelfTest(d, code))
                    checkCondition(a, kNotReady, 0x04, 0x09);
                return a;
            }
            if (code == 4) {
                // Succeeds even if there was nothing to abort.
                abortSelfTest(d);
                return a;
            }
            if (code == 5 || code == 6) {  // foreground: done when the command ends
                // A foreground test takes no simulated time and ignores the configured seconds,
                // but it must not overlap a background test. Its result is logged at once under
                // code 5 or 6.
                if (selfTestRunning(d)) {
                    checkCondition(a, kNotReady, 0x04, 0x09);
                    return a;
                }
                logSelfTest(d.session, d.session.host.writable(d.doc), static_cast<U8>(code),
                            static_cast<U8>(num(d.doc, "selfTestResult", 0)));
                return a;
            }
            checkCondition(a, kIllegalRequest, 0x24, 0x00);
            return a;
        }
        case 0x25: {  // READ CAPACITY(10)
            a.data.assign(8, 0);
            // Reports the address of the last block, not the number of blocks. 0xFFFFFFFF tells
            // the host to use the 16-byte command, which has room for larger drives.
            putBe(a.data, 0, 4, std::min<U64>(d.info.rawSize - 1, 0xFFFFFFFFULL));
            putBe(a.data, 4, 4, blockSize);
            return a;
        }
        case 0x9E: {  // SERVICE ACTION IN(16)
            // Of the service actions under this opcode only 0x10, READ CAPACITY(16), is answered.
            if ((cdb[1] & 0x1F) != 0x10) {
                checkCondition(a, kIllegalRequest, 0x24, 0x00);
                return a;
            }
            a.data.assign(32, 0);
            putBe(a.data, 0, 8, d.info.rawSize - 1);
            putBe(a.data, 8, 4, blockSize);
            const size_t allocation = be(cdb + 10, 4);
            if (a.data.size() > allocation)
                a.data.resize(allocation);
            return a;
        }
        case 0x28:    // READ(10)
        case 0x88: {  // READ(16)
            const bool ten = cdb[0] == 0x28;
            const U64 lba = ten ? be(cdb + 2, 4) : be(cdb + 2, 8);
            const U32 count = static_cast<U32>(ten ? be(cdb + 7, 2) : be(cdb + 10, 4));
            // The range is checked before the length, so a read past the end reports 0x21 even if
            // it is also too long. A count of zero is no error and returns no data.
            if (lba + count > d.info.rawSize) {
                checkCondition(a, kIllegalRequest, 0x21, 0x00);
                return a;
            }
            if (count > kMaxTransferBlocks) {
                checkCondition(a, kIllegalRequest, 0x24, 0x00);
                return a;
            }
            for (U32 i = 0; i < count; ++i) {
                // Only the blocks of the partition table have content; the rest of the drive reads
                // as zeros.
                const Bytes block = partitionBlock(d, lba + i, blockSize);
                a.data.insert(a.data.end(), block.begin(), block.end());
            }
            return a;
        }
        case 0x4D: {  // LOG SENSE
            // The mask drops the page control bits, so threshold and default requests also get the
            // current counters.
            const U8 page = cdb[2] & 0x3F;
            if (cdb[3] != 0 || !logPageListed(d.info.interfaceType, page)) {
                checkCondition(a, kIllegalRequest, 0x24, 0x00);
                return a;
            }
            a.data = logPage(d, page);
            const size_t allocation = be(cdb + 7, 2);
            if (a.data.size() > allocation)
                a.data.resize(allocation);
            return a;
        }
        // Accepted only as a plain reset: the parameter code reset bit must be set and the
        // parameter list empty.
        case 0x4C: {  // LOG SELECT
            const bool pcr = (cdb[1] & 0x02) != 0;
            const size_t listLength = be(cdb + 7, 2);
            if (!pcr || listLength != 0) {
                checkCondition(a, kIllegalRequest, 0x24, 0x00);
                return a;
            }
            // Resetting the cumulative values clears the PHY counters.
            if (!member(d.doc, "phyErrors").is_null()) {
                // Removes the whole member, crcErrors included. A drive without counters is left
                // untouched, so a repeated reset does not mark the session dirty.
                d.session.host.writable(d.doc).erase("phyErrors");
                d.session.dirty = true;
            }
            (void)dataOut;
            (void)outLen;
            return a;
        }
        case 0xA1:
        case 0x85:
            return ataPassThrough(d, cdb, cdbLen, dataOut, outLen);
        case 0x37: {  // READ DEFECT DATA(10): SAS drives keep their lists
            // Other drives leave the switch here and get the invalid-opcode answer.
            if (d.info.state.intf != kIntfSas)
                break;
            const bool plist = (cdb[2] & 0x10) != 0;
            const bool glist = (cdb[2] & 0x08) != 0;
            const U8 listFormat = cdb[2] & 0x07;
            if (listFormat != kDefectFormatPhysicalSector) {
                checkCondition(a, kIllegalRequest, 0x24, 0x00);
                return a;
            }
            const size_t primary = plist ? num(d.doc, "primaryDefects", 0) : 0;
            const size_t grown = glist ? num(d.doc, "grownDefects", 0) : 0;
            a.data.assign(4, 0);
            // Echoes which lists were asked for and the format: both lists in format 5 give 0x1D.
            a.data[1] = static_cast<U8>((plist ? 0x10 : 0) | (glist ? 0x08 : 0) | listFormat);
            // Eight bytes per descriptor. Two full lists make 2 * 4095 * 8 = 65520, just within
            // the 16-bit field.
            putBe(a.data, 2, 2, (primary + grown) * 8);
            // Physical-sector descriptors: cylinder (3 bytes), head, sector.
            for (size_t i = 0; i < primary + grown; ++i) {
                // Positions are made up from the index, so repeated reads agree. Entry 9 is
                // cylinder 2, head 1, sector 153; grown defects continue the numbering of the
                // primary ones.
                Bytes descriptor(8, 0);
                putBe(descriptor, 0, 3, i / 4);
                descriptor[3] = static_cast<U8>(i % 4);
                putBe(descriptor, 4, 4, 17 * i);
                a.data.insert(a.data.end(), descriptor.begin(), descriptor.end());
            }
            const size_t allocation = be(cdb + 7, 2);
            if (a.data.size() > allocation)
                a.data.resize(allocation);
            return a;
        }
    }
    // Reached by unknown opcodes and by the break above.
    checkCondition(a, kIllegalRequest, 0x20, 0x00);  // invalid command operation code
    return a;
}

// Takes the parent object, so it serves any part of a scenario that has such counters. A missing
// member is allowed; an unknown key in it is not.
void checkPhyErrors(const Json& parent, const std::string& at) {
    checkObject(parent, "phyErrors", at);
    const Json& errs = member(parent, "phyErrors");
    if (errs.is_null())
        return;
    checkKnownKeys(
        errs, {"invalidDwords", "disparityErrors", "lossOfDwordSync", "phyResets", "crcErrors"},
        at + ".phyErrors");
    // 32 bits is the limit because page 0x18 writes its counters into four bytes each.
    for (const char* k :
         {"invalidDwords", "disparityErrors", "lossOfDwordSync", "phyResets", "crcErrors"})
        checkUnsigned(errs, k, 0xFFFFFFFFULL, at + ".phyErrors");
}

// Checks a drive's optional members before they are used. Most limits mirror the width of the
// field that later carries the value, so a wider field in a page needs its limit changed here as
// well.
void checkDrivePassThruMembers(const Json& d, const std::string& at) {
    checkUnsigned(d, "powerOnHours", 0xFFFFFFFFULL, at);
    // The temperature page has a single byte for this value.
    checkUnsigned(d, "referenceTemperature", 0xFF, at);
    checkUnsigned(d, "rotationRate", 0xFFFE, at);
    checkUnsigned(d, "correctedReads", 0xFFFFFFFFULL, at);
    checkUnsigned(d, "correctedWrites", 0xFFFFFFFFULL, at);
    checkUnsigned(d, "selfTestSeconds", 86400, at);
    checkUnsigned(d, "extendedSelfTestSeconds", 604800, at);
    // The result has four bits in the self-test log page.
    checkUnsigned(d, "selfTestResult", 15, at);
    checkBool(d, "writeCache", at);
    checkBool(d, "satBridge", at);
    checkText(d, "vpdSerial", 252, at);
    checkText(d, "vpdC0", 28, at);
    checkUnsigned(d, "linkErrors", 0xFFFF, at);
    checkUnsigned(d, "slotErrors", 0xFFFF, at);
    checkUnsigned(d, "primaryDefects", kMaxDefects, at);
    checkUnsigned(d, "grownDefects", kMaxDefects, at);
    checkPhyErrors(d, at);
    checkFirmwareMembers(d, at);
    checkArray(d, "selfTestLog", kSelfTestLogEntries, at);
    const Json& log = member(d, "selfTestLog");
    for (size_t i = 0; log.is_array() && i < log.size(); ++i) {
        const std::string where = at + ".selfTestLog[" + std::to_string(i) + "]";
        if (!log[i].is_object())
            throw ScenarioError(where + ": not an object");
        checkKnownKeys(log[i], {"code", "result", "hours", "lba"}, where);
        checkUnsigned(log[i], "code", 7, where);
        checkUnsigned(log[i], "result", 15, where);
        checkUnsigned(log[i], "hours", 0xFFFF, where);
        checkUnsigned(log[i], "lba", ~0ULL, where);
    }
    checkObject(d, "sct", at);
    checkObject(d, "partitions", at);
    const Json& parts = member(d, "partitions");
    if (!parts.is_null()) {
        const std::string where = at + ".partitions";
        checkKnownKeys(parts, {"table", "entries"}, where);
        const std::string table = text(parts, "table", "mbr");
        if (table != "mbr" && table != "gpt")
            throw ScenarioError(where + ".table: not mbr or gpt");
        // The same limits as the loops in partitionBlock, which would silently ignore further
        // entries.
        checkArray(parts, "entries", table == "gpt" ? 128 : 4, where);
        const Json& entries = member(parts, "entries");
        for (size_t i = 0; entries.is_array() && i < entries.size(); ++i) {
            const std::string e = where + ".entries[" + std::to_string(i) + "]";
            if (!entries[i].is_object())
                throw ScenarioError(e + ": not an object");
            checkKnownKeys(entries[i], {"type", "start", "blocks", "boot"}, e);
            checkText(entries[i], "type", 16, e);
            // A missing type is fine because partitionBlock then assumes linux; only an unknown
            // name is an error.
            if (!member(entries[i], "type").is_null() && !partitionType(text(entries[i], "type")))
                throw ScenarioError(e + ".type: not efi, linux, windows, swap or protective");
            // GPT stores block numbers in 64 bits, MBR in 32, so the limit follows the kind of
            // table.
            checkUnsigned(entries[i], "start", table == "gpt" ? ~0ULL : 0xFFFFFFFFULL, e);
            checkUnsigned(entries[i], "blocks", table == "gpt" ? ~0ULL : 0xFFFFFFFFULL, e);
            checkBool(entries[i], "boot", e);
        }
    }
    // A SMART data sector has room for 30 attributes.
    checkArray(d, "smartAttributes", 30, at);
    const Json& attrs = member(d, "smartAttributes");
    for (size_t i = 0; attrs.is_array() && i < attrs.size(); ++i) {
        const std::string e = at + ".smartAttributes[" + std::to_string(i) + "]";
        if (!attrs[i].is_object())
            throw ScenarioError(e + ": not an object");
        checkKnownKeys(attrs[i], {"id", "value", "worst", "threshold", "raw", "flags"}, e);
        // The id is the one key an attribute must have; the others may be left out.
        if (member(attrs[i], "id").is_null())
            throw ScenarioError(e + ".id: missing");
        checkUnsigned(attrs[i], "id", 0xFF, e);
        checkUnsigned(attrs[i], "value", 0xFD, e);
        checkUnsigned(attrs[i], "worst", 0xFD, e);
        checkUnsigned(attrs[i], "threshold", 0xFF, e);
        checkUnsigned(attrs[i], "raw", 0xFFFFFFFFFFFFFFULL, e);  // raw and vendor byte
        checkUnsigned(attrs[i], "flags", 0xFFFF, e);
    }
}

}  // namespace corbelixsim
