// The drives behind an adapter: what each answers to a CDB (SPC-4, SBC-3,
// SAS-2, SAT-3; an NVMe drive through the adapter's SCSI translation), to an
// ATA command FIS (ACS-3) and to an NVMe admin command (NVMe 1.4), from the
// adapter's `targets` member.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/hvk/HvkSes.h"
#include "sim/hvk/HvkSim.h"
#include "sim/hvk/HvkWriteBuffer.h"

namespace hvksim {

namespace {

// Status sent whenever sense data goes with an answer. The busy answer to INQUIRY uses another
// status and carries no sense data.
constexpr uint8_t kCheckCondition = 0x02;

// The sense key, followed by the additional sense codes that go with it. Together they tell a
// caller whether the command, one of its fields or the logical unit was at fault.
constexpr uint8_t kIllegalRequest = 0x05;
constexpr uint8_t kAscInvalidOpcode = 0x20;
constexpr uint8_t kAscInvalidField = 0x24;
constexpr uint8_t kAscLunNotSupported = 0x25;

// Writes the lowest bytes of v with the highest of them first. The vector must already reach at +
// bytes, since nothing grows here. putBe(b, 5, 512, 3) stores 00 02 00.
void putBe(std::vector<uint8_t>& b, size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// A text field padded with blanks, as SCSI identification fields are.
void putText(std::vector<uint8_t>& b, size_t at, const std::string& s, size_t width) {
    // Text longer than the field is cut. The vector has to be large enough beforehand.
    for (size_t i = 0; i < width; ++i)
        b[at + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : ' ';
}

// An ATA string: two characters a word, the first in the high byte.
void putAtaText(std::vector<uint8_t>& b, size_t word, const std::string& s, size_t words) {
    // i ^ 1 swaps the two bytes of each word: for "AB" the A lands in byte 1 and the B in byte 0
    // of the word. Unused places become blanks, and text past 2 * words characters is cut.
    for (size_t i = 0; i < 2 * words; ++i)
        b[2 * word + (i ^ 1)] = i < s.size() ? static_cast<uint8_t>(s[i]) : ' ';
}

// ATA words are stored low byte first, the opposite of the SCSI fields that putBe writes.
void putWord(std::vector<uint8_t>& b, size_t word, uint16_t v) {
    b[2 * word] = static_cast<uint8_t>(v);
    b[2 * word + 1] = static_cast<uint8_t>(v >> 8);
}

// A thin view of one target in the scenario that supplies the default for each missing member. It
// holds no copy, so t must be set before any method is called and the scenario must outlive the
// view.
struct Target {
    const Json* t = nullptr;
    bool sata() const { return text(*t, "kind", "sas") == "sata"; }
    bool nvme() const { return text(*t, "kind", "sas") == "nvme"; }
    std::string vendor() const {
        // SATA and NVMe drives reach the host through a translation that fills in a fixed vendor,
        // so a "vendor" member counts only for SAS drives.
        return sata() ? "ATA" : nvme() ? "NVMe" : text(*t, "vendor", "ZUQ");
    }
    std::string product() const { return text(*t, "product", "SIM DRIVE"); }
    std::string revision() const { return text(*t, "revision", "0001"); }
    std::string serial() const { return text(*t, "serial", "SIM00000000"); }
    uint64_t blocks() const { return num(*t, "blocks", 0x1000000); }
    uint32_t blockSize() const { return static_cast<uint32_t>(num(*t, "blockSize", 512)); }
    uint64_t wwn() const { return num(*t, "wwn", 0x5000000000000000ULL); }
    // The value goes unchanged into IDENTIFY word 217 and VPD page 0xB1. In both places 1 means a
    // drive that does not rotate, so the default is a solid state drive.
    uint16_t rotation() const { return static_cast<uint16_t>(num(*t, "rotationRate", 1)); }
    // 0 is a disk. Any other type loses the block commands in targetAnswers and page 0xB1 in
    // vpdPage.
    uint8_t type() const { return static_cast<uint8_t>(num(*t, "peripheralType", 0)); }
    uint32_t luns() const { return static_cast<uint32_t>(num(*t, "luns", 1)); }
};

// Turns the answer into a failed one. Data is cleared because a handler may have filled some in
// before it found the error.
void sense(ScsiAnswer& a, const Target& tg, uint8_t key, uint8_t asc, uint8_t ascq) {
    a.scsiStatus = kCheckCondition;
    a.data.clear();
    a.sense = senseData(*tg.t, key, asc, ascq);
}

// SECURITY PROTOCOL IN, protocol 0x01 with protocol specific 0x0001: the
// TCG Level 0 discovery of a self-encrypting drive (TPer, Locking and Opal
// SSC 2 features); other drives do not know the command.
std::vector<uint8_t> levelZeroDiscovery(const Target& tg) {
    // The first 48 bytes are the header, and the features are appended behind it.
    std::vector<uint8_t> b(48, 0);
    putBe(b, 4, 1, 4);  // data structure revision
    const bool locked = flag(*tg.t, "sedLocked", false);
    // Appends one feature descriptor: code, version in the upper four bits, length of the body,
    // then the body. The start is noted before the resize, because afterwards the size points past
    // the new descriptor.
    auto feature = [&](uint16_t code, uint8_t version, std::vector<uint8_t> body) {
        const size_t at = b.size();
        b.resize(at + 4 + body.size(), 0);
        putBe(b, at, code, 2);
        b[at + 2] = static_cast<uint8_t>(version << 4);
        b[at + 3] = static_cast<uint8_t>(body.size());
        std::copy(body.begin(), body.end(), b.begin() + at + 4);
    };
    feature(0x0001, 1, {0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // sync, streaming
    // Locking supported and enabled; locked when the scenario says so.
    feature(0x0002, 1, {static_cast<uint8_t>(0x03 | (locked ? 0x04 : 0)), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    feature(0x0203, 1, {0x10, 0x01, 0x00, 0x02, 0x00, 0x04, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0});
    // Written last because it depends on all features. The length leaves out its own four bytes:
    // 48 + 16 + 16 + 20 gives 100 bytes, so 96 is stored.
    putBe(b, 0, b.size() - 4, 4);
    return b;
}

// IDENTIFY DEVICE data of a SATA drive (ACS-3), checksum included.
std::vector<uint8_t> identify(const Target& tg) {
    // A fixed 512 bytes, or 256 words. Words not set below stay zero.
    std::vector<uint8_t> b(512, 0);
    putWord(b, 0, 0x0040);
    putAtaText(b, 10, tg.serial(), 10);
    putAtaText(b, 23, tg.revision(), 4);
    putAtaText(b, 27, tg.product(), 20);
    putWord(b, 47, 0x8010);
    putWord(b, 49, 0x0300);  // LBA and DMA
    const uint64_t blocks = tg.blocks();
    // The 28-bit capacity stops at 0x0FFFFFFF, and a larger drive shows its true size only in
    // words 100 to 103. The default of 0x1000000 blocks fits and gives word 60 as 0 and word 61 as
    // 0x0100.
    const uint32_t lba28 = static_cast<uint32_t>(std::min<uint64_t>(blocks, 0x0FFFFFFF));
    putWord(b, 60, static_cast<uint16_t>(lba28));
    putWord(b, 61, static_cast<uint16_t>(lba28 >> 16));
    putWord(b, 75, 31);      // queue depth - 1
    putWord(b, 76, 0x0F0E);  // SATA 1.5, 3 and 6 Gb/s, NCQ
    putWord(b, 80, 0x07F0);  // ATA8-ACS to ACS-3
    putWord(b, 82, 0x746B);
    putWord(b, 83, 0x7400);  // 48-bit addressing
    putWord(b, 84, 0x4163);
    putWord(b, 85, 0x7469);
    putWord(b, 86, 0xB401);
    putWord(b, 87, 0x4163);
    putWord(b, 88, 0x407F);
    for (int i = 0; i < 4; ++i)
        putWord(b, 100 + i, static_cast<uint16_t>(blocks >> (16 * i)));
    // Words 117 and 118 count in 16-bit words, not bytes: a block size of 4096 stores 2048. For
    // 512-byte blocks they stay zero and word 106 does not announce them.
    if (tg.blockSize() != 512) {
        putWord(b, 106, 0x5000);  // logical sector longer than 256 words
        putWord(b, 117, static_cast<uint16_t>(tg.blockSize() / 2));
        putWord(b, 118, static_cast<uint16_t>(tg.blockSize() / 2 >> 16));
    } else {
        putWord(b, 106, 0x4000);
    }
    // The name goes in with its highest word first, unlike the capacity above. 0x5000000000000000
    // puts 0x5000 into word 108.
    const uint64_t wwn = tg.wwn();
    for (int i = 0; i < 4; ++i)
        putWord(b, 108 + i, static_cast<uint16_t>(wwn >> (16 * (3 - i))));
    putWord(b, 217, tg.rotation());
    putWord(b, 222, 0x107F);  // SATA 3.x
    // Starts with the signature byte that is stored in byte 510 only after the loop. Byte 511 then
    // makes the sum of all 512 bytes zero modulo 256, so any new field must be set before this
    // point.
    unsigned sum = 0xA5;
    for (int i = 0; i < 510; ++i)
        sum += b[i];
    b[510] = 0xA5;
    b[511] = static_cast<uint8_t>(0x100 - (sum & 0xFF));
    return b;
}

// Builds the answer for a logical unit that exists. For a missing one, targetAnswers overwrites
// byte 0 afterwards.
std::vector<uint8_t> standardInquiry(const Target& tg) {
    std::vector<uint8_t> b(96, 0);
    b[0] = tg.type();
    b[2] = 0x06;  // SPC-4
    b[3] = 0x12;  // HiSup, response format 2
    // The additional length counts the bytes after byte 4, which gives 91 for these 96 bytes.
    b[4] = 96 - 5;
    b[7] = 0x02;  // CmdQue
    putText(b, 8, tg.vendor(), 8);
    putText(b, 16, tg.product(), 16);
    // Only four characters fit. For translated drives the last four are kept, so "ABCD1234" shows
    // "1234", while a SAS revision is cut at the end and would show "ABCD".
    putText(b, 32, tg.sata() || tg.nvme()
                       ? tg.revision().substr(tg.revision().size() > 4 ? tg.revision().size() - 4 : 0)
                       : tg.revision(), 4);
    return b;
}

// Fills b with the page and returns true, or returns false and leaves b alone when this drive does
// not have the page. The caller turns false into an invalid field error.
bool vpdPage(const Target& tg, uint8_t page, std::vector<uint8_t>& b) {
    // One list decides which pages are accepted and is also the content of page 0x00, so the two
    // cannot disagree. A new page needs an entry here as well as a case below.
    std::vector<uint8_t> pages = {0x00, 0x80, 0x83};
    if (tg.type() == 0)
        pages.push_back(0xB1);
    // Inserted behind the three fixed pages so that the list stays in ascending order, with 0x89
    // before 0xB1.
    if (tg.sata())
        pages.insert(pages.begin() + 3, 0x89);
    if (std::find(pages.begin(), pages.end(), page) == pages.end())
        return false;
    switch (page) {
        case 0x00:
            b.assign(4, 0);
            b.insert(b.end(), pages.begin(), pages.end());
            break;
        case 0x80: {
            const std::string s = tg.serial();
            // The page is as long as the serial number itself, without padding to a fixed width.
            b.assign(4 + s.size(), 0);
            putText(b, 4, s, s.size());
            break;
        }
        case 0x83:
            // The logical unit's NAA name; a SAS drive adds its target port.
            b.assign(16, 0);
            b[4] = 0x01;  // binary
            b[5] = 0x03;  // logical unit, NAA
            b[7] = 8;
            putBe(b, 8, tg.wwn(), 8);
            // The second designator takes bytes 16 to 27. Without a sasAddress member the port's
            // name is the drive's own name plus 1, the same default that the phy page in
            // modeSense6 uses, so both report one address.
            if (!tg.sata() && !tg.nvme()) {
                b.resize(28, 0);
                b[16] = 0x61;  // SAS, binary
                b[17] = 0x93;  // PIV, target port, NAA
                b[19] = 8;
                putBe(b, 20, num(*tg.t, "sasAddress", tg.wwn() + 1), 8);
            }
            break;
        case 0x89: {
            // 60 bytes of header and signature followed by the 512 bytes of IDENTIFY data.
            b.assign(572, 0);
            putText(b, 8, "ZUQSAT", 8);
            putText(b, 16, "SIM SAT LAYER", 16);
            putText(b, 32, "0001", 4);
            b[36] = 0x34;  // device-to-host register FIS: the signature of an ATA device
            b[40] = 1;
            b[44] = 1;
            b[56] = 0xEC;
            const std::vector<uint8_t> id = identify(tg);
            std::copy(id.begin(), id.end(), b.begin() + 60);
            break;
        }
        case 0xB1:
            b.assign(64, 0);
            putBe(b, 4, tg.rotation(), 2);
            b[7] = 0x03;  // 2.5 inch
            break;
    }
    // The common header is written after the switch because each case assigns b anew and would
    // wipe it. The length excludes the four header bytes: page 0x83 of a SAS drive has 28 bytes
    // and stores 24.
    b[1] = page;
    putBe(b, 2, b.size() - 4, 2);
    b[0] = tg.type();
    return true;
}

// Builds the four-byte header, an optional block descriptor and one page. targetAnswers sets the
// allocation length afterwards and cuts the data to it.
void modeSense6(const Target& tg, const uint8_t* cdb, ScsiAnswer& a) {
    // The two upper bits, which choose between current, changeable, default and saved values, are
    // dropped. All four kinds of request get the same page.
    const uint8_t page = cdb[2] & 0x3F;
    const uint8_t subpage = cdb[3];
    const bool dbd = cdb[1] & 0x08;
    std::vector<uint8_t> body;
    if (page == 0x01 && subpage == 0) {
        body = {0x01, 0x0A, 0xC0, 20, 0, 0, 0, 0, 20, 0, 0, 0};
    } else if (page == 0x19 && subpage == 0x01 && !tg.sata() && !tg.nvme()) {
        // Phy Control and Discover: both phys of the drive, the first linked.
        const int phys = 2;
        body.assign(8 + 48 * phys, 0);
        body[0] = 0x40 | 0x19;
        body[1] = 0x01;
        // Two phys make 8 + 96 = 104 bytes, and the length field holds 100.
        putBe(body, 2, body.size() - 4, 2);
        body[5] = 0x06;  // SAS
        body[7] = phys;
        const uint64_t port = num(*tg.t, "sasAddress", tg.wwn() + 1);
        for (int p = 0; p < phys; ++p) {
            // Start of this phy's 48-byte descriptor: 8 for the first and 56 for the second.
            const size_t d = 8 + 48 * p;
            body[d + 1] = static_cast<uint8_t>(p);
            if (p == 0) {
                body[d + 4] = 0x20;  // attached: an expander
                body[d + 5] = 0x0B;  // 12 Gb/s
                putBe(body, d + 16, num(*tg.t, "attachedSasAddress", 0), 8);
                body[d + 24] = static_cast<uint8_t>(num(*tg.t, "attachedPhy", 0));
            } else {
                body[d + 5] = 0x01;  // disabled
            }
            body[d + 6] = 0x00;
            body[d + 7] = 0x08;  // SSP target
            // The phys have addresses two apart, so with a port address ending in 1 the second
            // phy's address ends in 3.
            putBe(body, d + 8, port + 2 * p, 8);
            body[d + 32] = 0x88;
            body[d + 33] = 0x8B;
        }
    } else {
        sense(a, tg, kIllegalRequest, kAscInvalidField, 0);
        return;
    }
    a.data.assign(4, 0);
    // When the caller disables block descriptors, the header's descriptor length stays 0 and the
    // page follows the header directly.
    if (!dbd) {
        a.data[3] = 8;
        std::vector<uint8_t> desc(8, 0);
        // The short descriptor has only four bytes for the block count, so larger drives report
        // 0xFFFFFFFF.
        putBe(desc, 0, std::min<uint64_t>(tg.blocks(), 0xFFFFFFFF), 4);
        putBe(desc, 5, tg.blockSize(), 3);
        a.data.insert(a.data.end(), desc.begin(), desc.end());
    }
    a.data.insert(a.data.end(), body.begin(), body.end());
    // The length leaves out its own byte, so it can only be set once everything is appended. The
    // error recovery page with a descriptor has 4 + 8 + 12 = 24 bytes and stores 23.
    a.data[0] = static_cast<uint8_t>(std::min<size_t>(a.data.size() - 1, 255));
}

// IDENTIFY CONTROLLER (CNS 1) and IDENTIFY NAMESPACE (CNS 0) data, 4096
// bytes each.
std::vector<uint8_t> nvmeIdentify(const Target& tg, uint8_t cns) {
    std::vector<uint8_t> b(4096, 0);
    // NVMe fields have their lowest byte first, so putBe cannot be used for them. The text fields
    // have no byte swapping either and share putText with SCSI.
    auto le = [&](size_t at, uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    if (cns == 1) {
        le(0, num(*tg.t, "vendorId", 0x1E3B), 2);
        // The subsystem vendor follows the vendor unless the scenario gives it separately.
        le(2, num(*tg.t, "subsystemVendorId", num(*tg.t, "vendorId", 0x1E3B)), 2);
        putText(b, 4, tg.serial(), 20);
        putText(b, 24, tg.product(), 40);
        putText(b, 64, tg.revision(), 8);
        b[72] = 2;                  // recommended arbitration burst
        le(80, 0x00010400, 4);      // version 1.4
        b[111] = 0x01;              // an I/O controller
        le(256, 0x0016, 2);         // format, firmware download, namespace management
        b[260] = 0x14;              // firmware slots
        b[512] = 0x66, b[513] = 0x44;  // submission and completion entry sizes
        le(516, 1, 4);              // one namespace
        putText(b, 768, "nqn.2014-08.org.nvmexpress:uuid:" + tg.serial(), 64);
    } else {
        // Size, capacity and use are all the same number, so the namespace appears fully
        // allocated.
        le(0, tg.blocks(), 8);
        le(8, tg.blocks(), 8);
        le(16, tg.blocks(), 8);
        b[25] = 0;  // one LBA format
        unsigned shift = 0;
        // The block size is stored as a power of two: 512 gives 9 and 4096 gives 12. A size
        // between two powers is rounded up to the next one.
        while ((1u << shift) < tg.blockSize())
            ++shift;
        b[128 + 2] = static_cast<uint8_t>(shift);
        le(120, tg.wwn(), 8);  // EUI-64
    }
    return b;
}

}  // namespace

// Chooses the sense format by the target's senseFormat member, so one scenario can exercise both
// parsers of a caller. In the descriptor form key and codes sit in bytes 1 to 3, in the fixed form
// in bytes 2, 12 and 13.
std::vector<uint8_t> senseData(const Json& target, uint8_t key, uint8_t asc, uint8_t ascq) {
    if (text(target, "senseFormat", "fixed") == "descriptor")
        return {0x72, key, asc, ascq, 0, 0, 0, 0};
    std::vector<uint8_t> b(18, 0);
    b[0] = 0x70;
    b[2] = key;
    // Additional length: the bytes that follow byte 7, 18 - 8 = 10.
    b[7] = 10;
    b[12] = asc;
    b[13] = ascq;
    return b;
}

// Looks a drive up by its handle written the way the scenario's keys are, such as "0x0013".
// checkTargets insists on exactly that spelling, as any other would never be found here.
const Json* targetAt(const Json& adapter, uint16_t handle) {
    return simcommon::findMember(member(adapter, "targets"), hex16(handle));
}

// Returns false only when there is no SATA drive at this handle. A command that the drive refuses
// still returns true, with the error in the status FIS.
bool ataAnswers(const Json& adapter, uint16_t handle, const uint8_t* fis, AtaAnswer& a) {
    const Json* t = targetAt(adapter, handle);
    if (!t || text(*t, "kind", "sas") != "sata")
        return false;
    Target tg{t};
    a = AtaAnswer();
    a.statusFis[0] = 0x34;  // device-to-host register FIS
    a.statusFis[1] = 0x40;  // interrupt
    // A host-to-device register FIS with the command bit carries the command.
    const uint8_t command = fis[0] == 0x27 && (fis[1] & 0x80) ? fis[2] : 0x00;
    // A FIS of another type or without the command bit arrives here as command 0x00, matches no
    // case and is answered as aborted.
    switch (command) {
        case 0xEC:  // IDENTIFY DEVICE
            a.data = identify(tg);
            a.statusFis[2] = 0x50;  // ready, seek complete
            break;
        case 0xE5:  // CHECK POWER MODE: active
            a.statusFis[2] = 0x50;
            // The sector count field of the reply carries the power state, which is why there is
            // no data.
            a.statusFis[12] = 0xFF;
            break;
        default:
            a.statusFis[2] = 0x51;  // ready, error
            a.statusFis[3] = 0x04;  // aborted
            break;
    }
    return true;
}

// Returns false only when the handle has no NVMe drive. Errors of the command itself come back as
// true with a status, and a.data is then left as the fresh answer has it.
bool nvmeAnswers(const Json& adapter, uint16_t handle, const uint8_t* command, uint32_t length,
                 NvmeAnswer& a) {
    const Json* t = targetAt(adapter, handle);
    if (!t || text(*t, "kind", "sas") != "nvme")
        return false;
    a = NvmeAnswer();
    // A submission queue entry has 64 bytes, and the fields read below, up to byte 40, rely on
    // this check.
    if (length < 64) {
        a.status = 0x0002;  // invalid field in command
        return true;
    }
    const uint8_t opcode = command[0];
    // The namespace number is stored lowest byte first. The top byte is widened before its shift,
    // since shifting a value of 0x80 or more by 24 in a signed int would overflow.
    const uint32_t nsid = static_cast<uint32_t>(command[4] | command[5] << 8 | command[6] << 16) |
                          static_cast<uint32_t>(command[7]) << 24;
    const uint8_t cns = command[40];
    if (opcode != 0x06) {
        a.status = 0x0001;  // invalid command opcode
    } else if (cns == 1) {
        a.data = nvmeIdentify(Target{t}, 1);
    } else if (cns == 0 && nsid == 1) {
        a.data = nvmeIdentify(Target{t}, 0);
    } else if (cns == 0) {
        a.status = 0x000B;  // invalid namespace
    } else {
        a.status = 0x0002;
    }
    return true;
}

// Gives the address under which the host sees a drive. A hidden drive still answers when addressed
// by handle but has no host address. On false the outputs are not written.
bool hostTargetOf(const Json& adapter, uint16_t handle, uint32_t* target, uint32_t* bus) {
    const Json* t = targetAt(adapter, handle);
    if (!t || flag(*t, "hidden", false))
        return false;
    *target = static_cast<uint32_t>(num(*t, "hostTarget", handle));
    *bus = 0;
    return true;
}

// Answers one SCSI command. False means that nothing is at this handle, while every error of the
// drive itself is true with sense data. The checks before the switch run in a fixed order: missing
// logical unit, scripted INQUIRY failure, then commands that a device other than a disk does not
// know.
bool targetAnswers(const Json& adapter, uint16_t handle, uint8_t lun, const uint8_t* cdb,
                   uint32_t cdbLength, ScsiAnswer& a) {
    const Json* t = targetAt(adapter, handle);
    if (!t)
        return false;
    Target tg{t};
    a = ScsiAnswer();
    // An empty CDB is given an opcode that no case handles, so it ends as an invalid opcode.
    const uint8_t op = cdbLength ? cdb[0] : 0xFF;
    const bool lunHere = lun < tg.luns();
    // INQUIRY and REPORT LUNS are let through because a host uses them to find out which units
    // exist. INQUIRY then reports the missing unit in its own way.
    if (!lunHere && op != 0x12 && op != 0xA0) {
        sense(a, tg, kIllegalRequest, kAscLunNotSupported, 0);
        return true;
    }
    // checkTargets admits only three values here. "checkCondition" and "busy" change INQUIRY
    // alone, and the drive's other commands go on as usual.
    const std::string inquiry = text(*tg.t, "inquiry", "answers");
    if (op == 0x12 && inquiry == "checkCondition") {
        sense(a, tg, 0x04, 0x44, 0x00);  // HARDWARE ERROR, internal target failure
        return true;
    }
    if (op == 0x12 && inquiry == "busy") {
        a.scsiStatus = 0x08;
        return true;
    }
    // An enclosure services device (or any device that is no disk) knows
    // none of the block commands.
    static const uint8_t kBlockCommands[] = {0x25, 0x9E, 0x1A, 0xA1, 0x85, 0xA2};
    if (tg.type() != 0 && std::find(std::begin(kBlockCommands), std::end(kBlockCommands), op) !=
                              std::end(kBlockCommands)) {
        sense(a, tg, kIllegalRequest, kAscInvalidOpcode, 0);
        return true;
    }
    switch (op) {
        case 0x00:  // TEST UNIT READY
            break;
        case 0xA2: {  // SECURITY PROTOCOL IN
            const uint32_t length = static_cast<uint32_t>(cdb[6]) << 24 | cdb[7] << 16 |
                                    cdb[8] << 8 | cdb[9];
            // With this bit set the length counts blocks of 512 bytes, so a length of 2 allows
            // 1024 bytes.
            const bool inc512 = cdb[4] & 0x80;
            if (!flag(*tg.t, "sed", false)) {
                sense(a, tg, kIllegalRequest, kAscInvalidOpcode, 0);
            } else if (cdb[1] != 0x01 || cdb[2] != 0x00 || cdb[3] != 0x01) {
                sense(a, tg, kIllegalRequest, kAscInvalidField, 0);
            } else {
                a.data = levelZeroDiscovery(tg);
                a.allocation = inc512 ? length * 512 : length;
                // The cut at the end treats an allocation of 0 as no limit, so a request for zero
                // bytes has to be emptied here.
                if (a.allocation == 0)
                    a.data.clear();
            }
            break;
        }
        case 0x12:  // INQUIRY
            if (cdb[1] & 0x01) {
                // The unit is tested first, so a missing one has no vital pages at all, whichever
                // page is asked for.
                if (!lunHere || !vpdPage(tg, cdb[2], a.data))
                    sense(a, tg, kIllegalRequest, kAscInvalidField, 0);
            } else if (cdb[2] != 0) {
                sense(a, tg, kIllegalRequest, kAscInvalidField, 0);
            } else {
                a.data = standardInquiry(tg);
                if (!lunHere)
                    a.data[0] = 0x7F;  // no logical unit here
            }
            a.allocation = static_cast<uint32_t>(cdb[3]) << 8 | cdb[4];
            break;
        case 0x25: {  // READ CAPACITY(10)
            a.data.assign(8, 0);
            // The command reports the last block, not the number of blocks: 0x1000000 blocks give
            // 0x00FFFFFF. A drive with no blocks reports 0, where subtracting 1 would wrap around.
            const uint64_t last = tg.blocks() ? tg.blocks() - 1 : 0;
            // An address that does not fit in four bytes becomes 0xFFFFFFFF, which tells the host
            // to use the 16-byte command instead. The limit is 0xFFFFFFFE, so that a real last
            // block is never mistaken for this mark.
            putBe(a.data, 0, last > 0xFFFFFFFEULL ? 0xFFFFFFFFULL : last, 4);
            putBe(a.data, 4, tg.blockSize(), 4);
            break;
        }
        case 0x9E:  // SERVICE ACTION IN(16)
            // The opcode is shared by several commands, and the lower five bits of byte 1 select
            // one. Only 0x10, READ CAPACITY(16), is answered.
            if ((cdb[1] & 0x1F) != 0x10) {
                sense(a, tg, kIllegalRequest, kAscInvalidField, 0);
                break;
            }
            a.data.assign(32, 0);
            putBe(a.data, 0, tg.blocks() ? tg.blocks() - 1 : 0, 8);
            putBe(a.data, 8, tg.blockSize(), 4);
            a.data[13] = static_cast<uint8_t>(num(*tg.t, "lbpbe", 0) & 0x0F);
            a.allocation = static_cast<uint32_t>(cdb[10]) << 24 | cdb[11] << 16 | cdb[12] << 8 |
                           cdb[13];
            break;
        case 0xA0: {  // REPORT LUNS
            const uint32_t n = tg.luns();
            a.data.assign(8 + 8 * n, 0);
            // Counts the list without its eight header bytes: three units give 24. The full length
            // is reported even when the data is cut below, so a host can ask again with more room.
            putBe(a.data, 0, 8 * n, 4);
            // Unit 5 is stored as 00 05. Unit 300 is 0x12C and becomes 0x412C, where the 0x40
            // marks the flat form.
            for (uint32_t i = 0; i < n; ++i) {
                // Peripheral addressing below 256, flat space above.
                if (i < 256)
                    a.data[8 + 8 * i + 1] = static_cast<uint8_t>(i);
                else
                    putBe(a.data, 8 + 8 * i, 0x4000 | (i & 0x3FFF), 2);
            }
            a.allocation = static_cast<uint32_t>(cdb[6]) << 24 | cdb[7] << 16 | cdb[8] << 8 | cdb[9];
            break;
        }
        case 0x1A:  // MODE SENSE(6)
            modeSense6(tg, cdb, a);
            a.allocation = cdb[4];
            break;
        case 0xA1:    // ATA PASS-THROUGH(12)
        case 0x85: {  // ATA PASS-THROUGH(16)
            // The ATA command sits at a different place in the 12-byte and the 16-byte form. Only
            // IDENTIFY DEVICE is passed through.
            const uint8_t command = op == 0xA1 ? cdb[9] : cdb[14];
            if (!tg.sata())
                sense(a, tg, kIllegalRequest, kAscInvalidOpcode, 0);
            else if (command != 0xEC)
                sense(a, tg, kIllegalRequest, kAscInvalidField, 0);
            else
                a.data = identify(tg);
            break;
        }
        default:
            sense(a, tg, kIllegalRequest, kAscInvalidOpcode, 0);
            break;
    }
    // Commands that set no allocation, such as READ CAPACITY(10), are not cut. For the rest, data
    // beyond what the caller asked for is dropped, while the length fields inside the data keep
    // the full size.
    if (a.allocation && a.data.size() > a.allocation)
        a.data.resize(a.allocation);
    return true;
}

// Checks the scenario's targets before use, so the answering functions need no checks of their
// own. Throws ScenarioError at the first problem, with the full path of the member in the message.
// An adapter without targets is valid.
void checkTargets(const Json& adapter, const std::string& at) {
    if (!adapter.contains("targets"))
        return;
    const Json& targets = adapter["targets"];
    const std::string w = at + ".targets";
    if (!targets.is_object())
        throw ScenarioError(w + ": an object of targets by device handle");
    for (auto it = targets.begin(); it != targets.end(); ++it) {
        // Names that begin with an underscore are passed over, both here and inside a target, so a
        // scenario can carry notes.
        if (!it.key().empty() && it.key()[0] == '_')
            continue;
        uint64_t handle = 0;
        // The number is written back by hex16 and compared with the key. This refuses other
        // spellings of a valid handle, such as "0x13", which targetAt could never find.
        if (!parseUnsigned(Json(it.key()), handle) || handle == 0 || handle > 0xFFFE ||
            hex16(static_cast<uint32_t>(handle)) != it.key())
            throw ScenarioError(w + "." + it.key() + ": keyed by device handle (\"0x0013\")");
        const Json& t = it.value();
        const std::string tw = w + "." + it.key();
        if (!t.is_object())
            throw ScenarioError(tw + ": a target is an object");
        // Every member that any part of the simulator reads from a target must be listed, or
        // scenarios that use it are refused. In return a misspelt name is reported and does not
        // silently fall back to a default.
        static const char* kKnown[] = {"kind",       "peripheralType", "vendor",      "product",
                                       "revision",   "serial",         "wwn",         "sasAddress",
                                       "attachedSasAddress", "attachedPhy", "blocks", "blockSize",
                                       "lbpbe",      "rotationRate",   "luns",        "senseFormat",
                                       "sed",        "sedLocked",      "inquiry",     "hidden",
                                       "hostTarget", "vendorId",       "subsystemVendorId",
                                       // the enclosure services processor (HvkSes.cpp)
                                       "ses",        "psoc",           "timestamp",
                                       // firmware download (HvkWriteBuffer.cpp)
                                       "refusedFirmwareModes", "firmwareBufferBytes",
                                       "firmwareDownload"};
        for (auto m = t.begin(); m != t.end(); ++m) {
            if (!m.key().empty() && m.key()[0] == '_')
                continue;
            if (std::find_if(std::begin(kKnown), std::end(kKnown),
                             [&](const char* k) { return m.key() == k; }) == std::end(kKnown))
                throw ScenarioError(tw + "." + m.key() + ": not a member of a target");
        }
        const std::string kind = text(t, "kind", "sas");
        // Target treats every kind other than sata and nvme as SAS, so without this check a
        // misspelt kind would quietly become a SAS drive.
        if (kind != "sas" && kind != "sata" && kind != "nvme")
            throw ScenarioError(tw + ".kind: sas, sata or nvme");
        const std::string inquiry = text(t, "inquiry", "answers");
        if (inquiry != "answers" && inquiry != "checkCondition" && inquiry != "busy")
            throw ScenarioError(tw + ".inquiry: answers, checkCondition or busy");
        const std::string format = text(t, "senseFormat", "fixed");
        if (format != "fixed" && format != "descriptor")
            throw ScenarioError(tw + ".senseFormat: fixed or descriptor");
        // The limits apply to the default as well, which lies inside them. The upper one keeps the
        // value within the three bytes of the mode block descriptor.
        const uint64_t block = num(t, "blockSize", 512);
        if (block < 512 || block > 65536)
            throw ScenarioError(tw + ".blockSize: 512 to 65536");
        const uint64_t luns = num(t, "luns", 1);
        // 16384 units are numbered 0 to 0x3FFF, which is exactly what the 14 bits of the flat form
        // in REPORT LUNS can hold.
        if (luns < 1 || luns > 16384)
            throw ScenarioError(tw + ".luns: 1 to 16384");
        // The members for enclosure services and firmware download are only known by name above.
        // Their values are checked by these two functions, which get the target's path for their
        // messages.
        checkSesMembers(t, tw);
        checkFirmwareMembers(t, tw);
    }
}

}  // namespace hvksim
