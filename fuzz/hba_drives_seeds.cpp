// hba_drives_seeds DIR: writes the seeds of hba_drives_fuzz into DIR: the
// default host's device model as pages of the input, and beside it devices
// that answer by the published standards (INQUIRY and its VPD pages, REPORT
// LUNS, the Phy Control and Discover mode page, READ CAPACITY, ATA IDENTIFY,
// NVMe Identify, an SMP answer), devices whose answers fail (autosense in
// both formats, an underrun), lengths that claim more than they hold, a
// pulled drive and more devices than the cache keeps.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/HbaDrivesInput.h"

namespace {

using Json = nlohmann::json;
using Bytes = std::vector<uint8_t>;
using namespace hbafuzz;

// Pairs hex digits into bytes and skips other characters, so separators may stand anywhere: "12 3a
// f" gives 0x12, 0x3A, and the unpaired last digit is dropped. A "0x" prefix would not be skipped
// whole, since its 0 counts as a digit and shifts the pairing.
Bytes fromHex(const std::string& text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

// Writes the low n bytes of v, highest first. The buffer must already reach at + n, because
// nothing here grows or checks it.
void putBe(Bytes& b, size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
}

void putLe(Bytes& b, size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Fills the whole field: a short text is padded with spaces and a long one is cut at width, with
// no terminator.
void putText(Bytes& b, size_t at, const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i)
        b[at + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : ' ';
}

// The device model of the default host's IT adapter as page records.
std::string defaultModel(const Json& adapter) {
    std::string out;
    // Records come out in the order of pageKinds(), and a kind the fixture lacks is left out.
    for (const PageKind& kind : pageKinds()) {
        auto page = adapter["pages"].find(kind.key);
        if (page == adapter["pages"].end())
            continue;
        // A page with instances gives one record per instance. Base 0 lets stoul read a key such
        // as "0x0013" as 19; a page without instances is stored under key 0.
        if (page->contains("instances")) {
            for (auto it = (*page)["instances"].begin(); it != (*page)["instances"].end(); ++it)
                putRecord(out, kind.tag, static_cast<uint32_t>(std::stoul(it.key(), nullptr, 0)),
                          fromHex(it.value()["current"].get<std::string>()));
        } else {
            putRecord(out, kind.tag, 0, fromHex((*page)["current"].get<std::string>()));
        }
    }
    return out;
}

// A SCSI IO reply: status, state, IOC status, transfer count.
Bytes scsiReply(uint8_t status, uint8_t state, uint16_t ioc, uint32_t transferred, uint32_t senseCount = 0) {
    Bytes r(52, 0);
    r[3] = 0x00;
    r[12] = status;
    r[13] = state;
    putLe(r, 14, ioc, 2);
    putLe(r, 20, transferred, 4);
    putLe(r, 24, senseCount, 4);
    return r;
}

// Adds a successful answer whose transfer count equals the data it carries. Callers pass 0xFF as
// vpd where no VPD page is meant, as for the standard INQUIRY.
void good(std::string& out, uint8_t command, uint8_t vpd, const Bytes& data, uint8_t handle = 0xFF) {
    putRecord(out, kTagAnswer, answerKey(0x00, command, vpd, handle),
              answerBody(scsiReply(0, 0, 0, static_cast<uint32_t>(data.size())), {}, data));
}

Bytes standardInquiry(uint8_t type) {
    Bytes b(96, 0);
    b[0] = type;
    b[2] = 0x06;
    b[3] = 0x12;
    // The additional length counts what follows byte 4: 96 - 5 = 91.
    b[4] = 91;
    putText(b, 8, "ZUQ", 8);
    putText(b, 16, "SEED DRIVE", 16);
    putText(b, 32, "0001", 4);
    return b;
}

Bytes vpd83(bool hostile) {
    Bytes b(4, 0);
    b[1] = 0x83;
    // Appends a four-byte header and the identifier. The length is a single byte, so an identifier
    // may hold at most 255 bytes.
    auto descriptor = [&](uint8_t codeSet, uint8_t assoc, uint8_t type, const Bytes& id) {
        b.push_back(codeSet);
        b.push_back(static_cast<uint8_t>(assoc << 4 | type));
        b.push_back(0);
        b.push_back(static_cast<uint8_t>(id.size()));
        b.insert(b.end(), id.begin(), id.end());
    };
    Bytes naa(8, 0);
    putBe(naa, 0, 0x5000C500A1B2C301ULL, 8);
    descriptor(0x01, 0, 3, naa);
    const std::string name = "naa.5000C500A1B2C301";
    Bytes text(name.begin(), name.end());
    // The 20 characters are padded with zeros to 24, which terminates the name and keeps its
    // length a multiple of four.
    text.resize(24, 0);
    descriptor(0x53, 0, 8, text);
    // A name shorter than its prefix, then one that claims past the page.
    descriptor(0x53, 0, 8, Bytes{'n', 'a'});
    if (hostile)
        descriptor(0x53, 0, 8, Bytes(200, 'x'));
    // Set last, when the size is known. The plain page holds 4 + 12 + 28 + 6 = 50 bytes and says
    // 46; the hostile one holds 254 and says 65535.
    putBe(b, 2, hostile ? 0xFFFF : b.size() - 4, 2);
    return b;
}

// The claimed length is in bytes and independent of the entries held: (16, 2) agrees with its two
// 8-byte entries, while (0xFFFFFFF8, 3) has just 24 bytes behind its claim.
Bytes reportLuns(uint32_t claimed, int held) {
    Bytes b(8 + 8 * held, 0);
    putBe(b, 0, claimed, 4);
    for (int i = 0; i < held; ++i)
        b[8 + 8 * i + 1] = static_cast<uint8_t>(i);
    return b;
}

// The sizes depend on each other: a 4-byte header, an 8-byte block descriptor, then a page of 8 +
// 2 * 48 = 104 bytes. So the page starts at 12, its own length is 104 - 4 = 100, and byte 0 says
// 115, leaving itself out. Another phy means changing the buffer, the page length and the phy
// count together.
Bytes phyControl() {
    Bytes b(4 + 8 + 104, 0);
    b[0] = static_cast<uint8_t>(b.size() - 1);
    b[3] = 8;
    size_t p = 12;
    b[p] = 0x59;  // PS, SPF, page 0x19
    b[p + 1] = 0x01;
    putBe(b, p + 2, 100, 2);
    b[p + 5] = 6;  // protocol SAS
    b[p + 7] = 2;  // two phys
    for (int phy = 0; phy < 2; ++phy) {
        const size_t d = p + 8 + 48 * phy;
        b[d + 1] = static_cast<uint8_t>(phy);
        b[d + 5] = phy == 0 ? 0x0B : 0x00;  // 12 Gb/s
        putBe(b, d + 8, 0x5000C500A1B2C301ULL + 1 + phy, 8);
        putBe(b, d + 16, 0x500062B20A5C487FULL, 8);
    }
    return b;
}

// Takes the address of the last block, not the number of blocks, so 0 describes a device of one
// block.
Bytes readCapacity16(uint64_t lastLba, uint32_t block) {
    Bytes b(32, 0);
    putBe(b, 0, lastLba, 8);
    putBe(b, 8, block, 4);
    return b;
}

Bytes identify() {
    Bytes b(512, 0);
    auto word = [&](size_t w, uint16_t v) { putLe(b, 2 * w, v, 2); };
    auto ata = [&](size_t w, const std::string& s, size_t words) {
        // ATA strings hold two characters per word with the first in the high byte, hence i ^ 1:
        // "SEED" at word 10 puts 'E' in byte 20 and 'S' in byte 21.
        for (size_t i = 0; i < 2 * words; ++i)
            b[2 * w + (i ^ 1)] = i < s.size() ? static_cast<uint8_t>(s[i]) : ' ';
    };
    word(0, 0x0040);
    ata(10, "SEEDSATA0001", 10);
    ata(23, "SD01", 4);
    ata(27, "SEED SATA SSD", 20);
    word(83, 0x7400);
    // Words 100 and 101 are the low half of the 48-bit sector count, low word first: 0x0FFF5000
    // sectors.
    word(100, 0x5000);
    word(101, 0x0FFF);
    word(217, 1);
    b[510] = 0xA5;
    return b;
}

Bytes nvmeIdentify() {
    Bytes b(4096, 0);
    putLe(b, 0, 0x144D, 2);
    putLe(b, 2, 0x144D, 2);
    // Unlike the ATA strings, these are stored in reading order. The fields adjoin: 4 + 20 = 24
    // and 24 + 40 = 64.
    putText(b, 4, "SEEDNVME0001", 20);
    putText(b, 24, "SEED NVME SSD", 40);
    putText(b, 64, "1.0", 8);
    return b;
}

// Binary mode keeps record bytes from being changed as line ends. The directory must exist, since
// ofstream creates none.
void write(const std::string& dir, const std::string& name, const std::string& seed) {
    std::ofstream(dir + "/" + name, std::ios::binary) << seed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hba_drives_seeds DIR\n");
        return 2;
    }
    std::ifstream in(FIXTURE_DIR "/default-host.json");
    // With exceptions off, a missing or malformed file gives a discarded value, which the next
    // test catches along with an empty array.
    Json patch = Json::parse(in, nullptr, false);
    if (patch.is_discarded() || !patch.is_array() || patch.empty()) {
        std::fprintf(stderr, "hba_drives_seeds: cannot read the default host\n");
        return 1;
    }
    // A reference into patch, which must stay alive and unchanged while adapter is used. The
    // lookups below expect "pages" to be there.
    const Json& adapter = patch[0]["value"]["adapters"][0];
    const std::string dir = argv[1];
    const std::string model = defaultModel(adapter);

    // Each seed starts with one switch byte, here with no switch set. It is built by count because
    // a "\0" literal would convert to an empty string.
    write(dir, "default-model", std::string(1, '\0') + model);
    write(dir, "pulled-drive", std::string(1, static_cast<char>(kSwitchSecondWalk)) + model);

    // Every end device answers by the standards.
    std::string answers;
    good(answers, 0x12, 0xFF, standardInquiry(0x00));
    // The list names page 0x89, for which this set adds no answer.
    good(answers, 0x12, 0x00, Bytes{0x00, 0x00, 0x00, 0x04, 0x00, 0x80, 0x83, 0x89});
    Bytes serial(4 + 20, ' ');
    serial[0] = 0;
    serial[1] = 0x80;
    serial[2] = 0;
    serial[3] = 20;
    good(answers, 0x12, 0x80, serial);
    good(answers, 0x12, 0x83, vpd83(false));
    good(answers, 0xA0, 0xFF, reportLuns(16, 2));
    good(answers, 0x1A, 0xFF, phyControl());
    good(answers, 0x9E, 0xFF, readCapacity16(0x1D1C0BEAF, 512));
    // All ones is how READ CAPACITY(10) says the last address does not fit 32 bits. That agrees
    // with 0x1D1C0BEAF in the 16-byte form above.
    good(answers, 0x25, 0xFF, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00});
    good(answers, 0xA1, 0xFF, identify());
    good(answers, 0x3C, 0xFF, Bytes(16, 0x31));
    Bytes nvmeReply(24, 0);
    // Byte 3 of the reply repeats the function code that opens the answer's key, as in the other
    // replies built here.
    nvmeReply[3] = 0x33;
    putRecord(answers, kTagAnswer, answerKey(0x33, 0x06), answerBody(nvmeReply, {}, nvmeIdentify()));
    Bytes sataReply(48, 0);
    sataReply[3] = 0x1C;
    sataReply[20] = 0x34;
    sataReply[22] = 0x50;
    putRecord(answers, kTagAnswer, answerKey(0x1C, 0xEC), answerBody(sataReply, {}, identify()));
    Bytes smpReply(24, 0);
    smpReply[3] = 0x1A;
    putLe(smpReply, 4, 28, 2);
    Bytes general(28, 0);
    general[0] = 0x41;
    putRecord(answers, kTagAnswer, answerKey(0x1A), answerBody(smpReply, {}, general));
    write(dir, "standard-answers", std::string(1, '\0') + model + answers);
    write(dir, "standard-answers-unknown", std::string(1, static_cast<char>(kSwitchUnknownDevices)) + model + answers);

    // Failing answers: CHECK CONDITION with fixed and descriptor sense, no
    // autosense, an underrun, a device that went away.
    std::string failing;
    // Fixed format has the sense key in byte 2 and counts the bytes after byte 7, so 18 - 8 = 10.
    // The descriptor format below, 0x72, has its key in byte 1. The sense count given to scsiReply
    // matches each buffer, 18 and 8.
    Bytes fixed(18, 0);
    fixed[0] = 0x70;
    fixed[2] = 0x06;
    fixed[7] = 10;
    fixed[12] = 0x29;
    putRecord(failing, kTagAnswer, answerKey(0x00, 0x12, 0xFF, 0x13),
              answerBody(scsiReply(0x02, 0x01, 0, 0, 18), fixed, {}));
    putRecord(failing, kTagAnswer, answerKey(0x00, 0x12, 0xFF, 0x14),
              answerBody(scsiReply(0x02, 0x01, 0, 0, 8), Bytes{0x72, 0x02, 0x04, 0x01, 0, 0, 0, 0}, {}));
    putRecord(failing, kTagAnswer, answerKey(0x00, 0x12, 0xFF, 0x15), answerBody(scsiReply(0x02, 0x02, 0, 0), {}, {}));
    // The reply counts 36 bytes as transferred although the answer carries the full 96.
    putRecord(failing, kTagAnswer, answerKey(0x00, 0x12, 0xFF, 0x16),
              answerBody(scsiReply(0, 0, 0x0045, 36), {}, standardInquiry(0x00)));
    putRecord(failing, kTagAnswer, answerKey(0x00, 0xFF, 0xFF, 0x17), answerBody(scsiReply(0, 0, 0x0043, 0), {}, {}));
    // Status 0x08 is BUSY: the device is present but refuses the command, and no sense comes with
    // it.
    putRecord(failing, kTagAnswer, answerKey(0x00, 0xFF, 0xFF, 0x18), answerBody(scsiReply(0x08, 0, 0, 0), {}, {}));
    write(dir, "failing-answers", std::string(1, '\0') + model + failing + answers);

    // Lengths that claim more than the answer holds.
    std::string claims;
    good(claims, 0x12, 0x83, vpd83(true));
    good(claims, 0xA0, 0xFF, reportLuns(0xFFFFFFF8, 3));
    // The 0x80 fill also reaches header byte 2, so a two-byte length reads 0x80FF, or 33023,
    // against 255 entries held. The serial page below likewise reads 0x53FF, as 'S' is 0x53.
    Bytes list(4 + 255, 0x80);
    list[3] = 0xFF;
    good(claims, 0x12, 0x00, list);
    Bytes longSerial(4 + 300, 'S');
    longSerial[3] = 0xFF;
    good(claims, 0x12, 0x80, longSerial);
    good(claims, 0x9E, 0xFF, readCapacity16(0, 520));
    write(dir, "claims-past-the-answer", std::string(1, '\0') + model + claims + answers);

    // More devices than the cache keeps, in one enclosure.
    std::string many = model;
    const Json& sas = adapter["pages"]["15/0x12/0"]["instances"];
    Bytes drive = fromHex(sas["0x0013"]["current"].get<std::string>());
    // Copies of one drive keep its remaining fields and differ in slot, address and handle, so
    // none repeats another. Handles run from 0x20 to 0x14B and slots from 0 to 299, which needs
    // both slot bytes.
    for (uint32_t h = 0x20; h < 0x20 + 300; ++h) {
        Bytes d = drive;
        putLe(d, 8, h - 0x20, 2);         // slot
        putLe(d, 12, 0x5000C50000000000ULL + h, 8);
        putLe(d, 24, h, 2);               // handle
        putRecord(many, 1, h, d);
    }
    write(dir, "three-hundred-devices", std::string(1, '\0') + many + answers);

    // A hidden device and one the driver maps to a target id past 255.
    std::string mapped = model;
    Bytes hidden(8, 0xFF), high(8, 0);
    // 0x0109 is 265, so a reader that kept one byte would see target 9.
    putLe(high, 0, 0x0109, 4);
    putRecord(mapped, kTagDeviceMap, 0x0015, hidden);
    putRecord(mapped, kTagDeviceMap, 0x0016, high);
    write(dir, "hidden-and-high-target", std::string(1, '\0') + mapped + answers);

    // The BIOS region: an x86 ROM, then an EFI ROM marked last; and the same
    // behind component image headers.
    Bytes region(1024, 0);
    // Writes one 512-byte image at the given offset: the signature, a pointer at 0x18 to offset
    // 0x1C, and the PCIR structure there. The image length of one 512-byte unit is what leads from
    // the first ROM to the second.
    auto rom = [&](size_t at, uint8_t codeType, bool last) {
        putLe(region, at, 0xAA55, 2);
        putLe(region, at + 0x18, 0x1C, 2);
        Bytes pcir(32, 0);
        std::memcpy(pcir.data(), "PCIR", 4);
        putLe(pcir, 10, 0x18, 2);
        pcir[12] = 3;
        putLe(pcir, 16, 1, 2);                     // 512 bytes
        putLe(pcir, 18, codeType == 0 ? 0x0947 : 0x2000, 2);
        pcir[20] = codeType;
        pcir[21] = last ? 0x80 : 0x00;
        std::memcpy(region.data() + at + 0x1C, pcir.data(), pcir.size());
        // Must follow the memcpy: the structure states 0x18 bytes but 32 are copied, and their
        // zeros would overwrite these two at 28 and 29.
        region[at + 0x1C + 0x1C] = 0x09;           // x86 version bytes after the structure
        region[at + 0x1C + 0x1D] = 0x47;
    };
    rom(0, 0, false);
    rom(512, 3, true);
    Bytes uploadReply(24, 0);
    uploadReply[3] = 0x12;
    putLe(uploadReply, 20, region.size(), 4);
    std::string bios;
    putRecord(bios, kTagAnswer, answerKey(0x12, 0x02), answerBody(uploadReply, {}, region));
    write(dir, "boot-rom", std::string(1, '\0') + model + bios);
    // The images now start at 256 instead of 0, while offsets inside each ROM still count from
    // that ROM's own start.
    Bytes headed(256, 0);
    putLe(headed, 0, 0xEB000042, 4);
    headed.insert(headed.end(), region.begin(), region.end());
    std::string behindHeader;
    putRecord(behindHeader, kTagAnswer, answerKey(0x12, 0x02), answerBody({}, {}, headed));
    write(dir, "boot-rom-component-header", std::string(1, '\0') + model + behindHeader);
    return 0;
}
