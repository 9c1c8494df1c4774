// The adapter's flash regions, laid out from the scenario's versions the way
// the firmware keeps them: the firmware region with its image headers (an
// MPI 2 boot image and firmware image header, or MPI 2.6 component images),
// the boot-ROM region of PCI expansion-ROM images (x86 BIOS, EFI BIOS,
// FCode) each with its PCI data structure, and the whole flash. A region is
// a few pieces over zeros, so a request costs what it reads.
#include "sim/hvk/HvkFlash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "libmods/DataPro/KxMpiPages.h"
#include "sim/common/SimDiskLayout.h"
#include "sim/hvk/HvkFwDownload.h"
#include "sim/hvk/HvkIr.h"
#include "sim/hvk/HvkIrFlash.h"

namespace hvksim {

namespace {

constexpr uint16_t kStatusInvalidField = 0x0007;
constexpr uint32_t kReplySize = 24;
constexpr uint32_t kComponentSignature = 0xEB000042;
constexpr uint32_t kBootImageBytes = 0x10000;   // the boot image in front of the firmware
// Each boot ROM image: the BIOS images take two 512-byte units, an FCode
// image one.
constexpr uint32_t kRomBytes = 1024, kFCodeRomBytes = 512;
constexpr uint32_t kComponentHeaderBytes = 256;
constexpr uint64_t kDefaultFirmwareBytes = 2u << 20;
constexpr uint64_t kDefaultFlashBytes = 16u << 20;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

// CRC-32 of a firmware component as its header carries it: reflected
// 0xEDB88320, from 0, no final inversion, the 4 bytes at `skip` left out.
uint32_t imageCrc32(const std::vector<uint8_t>& bytes, size_t skip) {
    const size_t head = std::min(skip, bytes.size()), tail = std::min(skip + 4, bytes.size());
    const uint32_t crc = simcommon::crc32Reflected(0, bytes.data(), head);
    return simcommon::crc32Reflected(crc, bytes.data() + tail, bytes.size() - tail);
}

// A region: its size and the pieces written over its zeros.
struct Region {
    bool exists = false;
    uint64_t size = 0;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> pieces;
    void place(uint64_t at, std::vector<uint8_t> bytes) { pieces.emplace_back(at, std::move(bytes)); }
    // Copies [offset, offset + n) into out, zeros where no piece lies.
    void read(uint64_t offset, uint32_t n, uint8_t* out) const {
        std::memset(out, 0, n);
        for (const auto& piece : pieces) {
            const uint64_t from = std::max(offset, piece.first);
            const uint64_t to = std::min<uint64_t>(offset + n, piece.first + piece.second.size());
            if (from < to)
                std::memcpy(out + (from - offset), piece.second.data() + (from - piece.first), to - from);
        }
    }
};

// "NN.NN.NN.NN" (decimal bytes, most significant first) as a word; 0 for
// anything else.
uint32_t versionWord(const std::string& text) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return 0;
    return a << 24 | b << 16 | c << 8 | d;
}

// The raw bytes a scenario gives instead of the built region, when it does.
bool rawRegion(const Json& holder, Region& r) {
    std::vector<uint8_t> raw;
    // `rawFile`: an image the firmware took by FW DOWNLOAD (HvkFwDownload.cpp).
    const bool stored = holder.contains("rawFile") && holder["rawFile"].is_string() &&
                        storedImageBytes(holder["rawFile"].get<std::string>(), raw);
    if (!stored && (!holder.contains("raw") || !imageBytes(holder["raw"], raw)))
        return false;
    r.exists = true;
    r.size = raw.size();
    r.place(0, std::move(raw));
    return true;
}

// The NVDATA extended image the firmware carries: its 64-byte extended
// header (type 3, ImageSize, no next header), the NVDATA version at 72 and,
// at 80, the product identity it is for (PCI ids, chip revision at 48).
std::vector<uint8_t> nvdataImage(const Json& adapter, const Json& fw) {
    constexpr uint32_t kBytes = 0x800, kIdentity = 80;
    std::vector<uint8_t> ext(kBytes, 0);
    ext[0] = 3;
    put32(&ext[8], kBytes);
    uint32_t version = versionWord(text(fw, "nvdata", ""));
    std::vector<uint8_t> ioUnit0;
    if (version == 0 && imageBytes(member(member(member(adapter, "pages"), "0/0"), "current"), ioUnit0) &&
        ioUnit0.size() >= 16)
        version = get32(&ioUnit0[12]);
    put32(&ext[72], version);
    put16(&ext[92], (kIdentity - 64) / 4);
    const Json& pci = member(adapter, "pci");
    put16(&ext[kIdentity + 40], static_cast<uint32_t>(num(pci, "vendorId", 0x1F3C)));
    put16(&ext[kIdentity + 42], static_cast<uint32_t>(num(pci, "deviceId", 0x00E6)));
    put16(&ext[kIdentity + 44], static_cast<uint32_t>(num(pci, "subsystemVendorId", 0x1F3C)));
    put16(&ext[kIdentity + 46], static_cast<uint32_t>(num(pci, "subsystemId", 0)));
    ext[kIdentity + 48] = static_cast<uint8_t>(num(pci, "revision", 0));
    return ext;
}

// Where the extended images lie, counted from the firmware's own header
// (or the application component).
constexpr uint32_t kExtImagesAt = 0x1000;

// The firmware region: a boot image whose MPI 2 image header gives the
// package version and, in ImageSize, where the firmware's own header lies;
// or, in the component format, the common boot block ("CBB ") and the
// application ("APP ") components.
Region firmwareRegion(const Json& adapter, const Json& fw) {
    Region r;
    r.exists = true;
    if (fw.is_object() && rawRegion(fw, r))
        return r;
    if (isIrAdapter(adapter)) {
        // Integrated-RAID firmware is one MPI 2 image (HvkIrFlash.cpp).
        std::vector<uint8_t> image = irFirmwareImage(adapter, fw);
        r.size = image.size();
        r.place(0, std::move(image));
        return r;
    }
    if (!fw.is_object())
        return r;
    r.exists = true;
    r.size = std::max<uint64_t>(num(fw, "bytes", kDefaultFirmwareBytes), 2 * kBootImageBytes);
    const uint32_t version = versionWord(text(fw, "version", "00.00.00.00"));
    const uint32_t package = versionWord(text(fw, "package", text(fw, "version", "00.00.00.00")));
    const uint16_t productId = static_cast<uint16_t>(num(member(adapter, "iocFacts"), "productId", 0x2221));
    if (text(fw, "format", "mpi2") == "component") {
        // The common boot block fills the first 64 KiB: its header, the
        // hardware settings the serial boot ROM loads at 1024 (the adapter's
        // PCI ids), and its CRC-32 over all of it (Crc at 56 left out).
        std::vector<uint8_t> cbb(kBootImageBytes, 0), app(kComponentHeaderBytes, 0);
        put32(&cbb[0], kComponentSignature);
        put32(&cbb[16], 0x20424243);  // "CBB "
        put32(&cbb[24], kBootImageBytes);  // FlashSize: where the application starts
        put32(&cbb[44], package);
        put32(&cbb[84], version);
        const Json& pci = member(adapter, "pci");
        constexpr uint32_t kHw = 1024, kHwBlock = 0x100, kHwHead = 40;
        put16(&cbb[kHw], 0xA51C);
        put32(&cbb[kHw + 4], kHwBlock);
        put32(&cbb[kHw + 8], kHwHead + 12);
        uint8_t* e = &cbb[kHw + kHwBlock + kHwHead];
        put16(e, static_cast<uint32_t>(num(pci, "vendorId", 0x1F3C)));
        put16(e + 2, static_cast<uint32_t>(num(pci, "deviceId", 0x00E6)));
        put16(e + 4, 0);
        put16(e + 6, static_cast<uint32_t>(num(pci, "subsystemVendorId", 0x1F3C)));
        put16(e + 8, static_cast<uint32_t>(num(pci, "subsystemId", 0)));
        put16(e + 10, 11);
        put32(&cbb[56], imageCrc32(cbb, 56));
        put32(&app[0], kComponentSignature);
        put32(&app[16], 0x20505041);  // "APP "
        put32(&app[84], version);
        put16(&app[62], flag(fw, "keyManagement", false) ? 1 : 0);  // ProductSpecificFlags
        put32(&app[124], kExtImagesAt);
        // The chain: the supported devices (the adapter's device id, every
        // revision), then NVDATA.
        constexpr uint32_t kDevicesBytes = 0x100;
        std::vector<uint8_t> devices(kDevicesBytes, 0);
        devices[0] = 7;
        put32(&devices[8], kDevicesBytes);
        put32(&devices[12], kExtImagesAt + kDevicesBytes);
        devices[64 + 2] = 1;
        put16(&devices[64 + 8], static_cast<uint32_t>(num(pci, "deviceId", 0x00E6)));
        devices[64 + 8 + 9] = 0xFF;  // HighPCIRev
        r.place(0, std::move(cbb));
        r.place(kBootImageBytes, std::move(app));
        r.place(kBootImageBytes + kExtImagesAt, std::move(devices));
        r.place(kBootImageBytes + kExtImagesAt + kDevicesBytes, nvdataImage(adapter, fw));
        return r;
    }
    // MPI 2 firmware image headers: Signature, Signature0, FWVersion 20,
    // PackageVersion 28, ProductID 34, ImageSize 44.
    auto header = [&](uint32_t signature0, uint32_t imageSize) {
        std::vector<uint8_t> h(256, 0);
        put32(&h[0], 0xEA000000);
        put32(&h[4], signature0);
        if (signature0 == 0x5AFAA55A) {  // the legacy signature set
            put32(&h[8], 0xA55AFAA5);
            put32(&h[12], 0x5AA55AFA);
        }
        put32(&h[20], version);
        put32(&h[28], package);
        put16(&h[34], productId);
        put32(&h[44], imageSize);
        return h;
    };
    r.place(0, header(0x5AEAA500, kBootImageBytes));
    // A firmware built for a 64-bit processor signs its header with no bit
    // outside 0x5AEAA501.
    const uint32_t signature0 = flag(fw, "processor64", true) ? 0x5AEAA501 : 0x5AFAA55A;
    std::vector<uint8_t> fwHeader = header(signature0, static_cast<uint32_t>(r.size - kBootImageBytes));
    put32(&fwHeader[48], kExtImagesAt);  // NextImageHeaderOffset
    r.place(kBootImageBytes, std::move(fwHeader));
    r.place(kBootImageBytes + kExtImagesAt, nvdataImage(adapter, fw));
    return r;
}

// One PCI expansion-ROM image of kRomBytes: signature, PCI data structure
// (revision 3) at 0x20, a what-string, the checksum byte last.
std::vector<uint8_t> bootRom(const Json& adapter, uint8_t codeType, uint32_t version, const std::string& fcodeText,
                             bool last) {
    const uint32_t bytes = codeType == 1 ? kFCodeRomBytes : kRomBytes;
    std::vector<uint8_t> rom(bytes, 0);
    rom[0] = 0x55;
    rom[1] = 0xAA;
    rom[2] = static_cast<uint8_t>(bytes / 512);
    constexpr uint32_t kPcir = 0x20;
    put16(&rom[0x18], kPcir);
    const Json& pci = member(adapter, "pci");
    uint8_t* s = &rom[kPcir];
    std::memcpy(s, "PCIR", 4);
    put16(s + 4, static_cast<uint32_t>(num(pci, "vendorId", 0x1F3C)));
    put16(s + 6, static_cast<uint32_t>(num(pci, "deviceId", 0x00E6)));
    put16(s + 10, 0x1C);  // structure length
    s[12] = 3;            // structure revision
    s[13] = 0x00;         // class code: mass storage, SAS
    s[14] = 0x07;
    s[15] = 0x01;
    put16(s + 16, bytes / 512);
    s[20] = codeType;
    s[21] = last ? 0x80 : 0x00;
    std::string what;
    switch (codeType) {
        case 0:  // x86: code revision, then two version bytes behind the structure, big-endian
            put16(s + 18, version >> 16);
            s[0x1C] = static_cast<uint8_t>(version >> 8);
            s[0x1D] = static_cast<uint8_t>(version);
            what = "@(#)ZUQ x86 BIOS";
            break;
        case 3:  // EFI: the EFI signature, code revision and the low word at 0x1A
            put32(&rom[4], 0x00000EF1);
            put16(s + 18, version >> 16);
            put16(&rom[0x1A], version & 0xFFFF);
            what = "@(#)ZUQ EFI BIOS";
            break;
        default:  // FCode: the version lives in its what-string, and in a string literal
            what = "@(#)ZUQ FCode Version " + fcodeText;
            break;
    }
    std::memcpy(&rom[0x60], what.data(), std::min<size_t>(what.size(), bytes - 0x61));
    if (codeType == 1) {
        const std::string literal = "ZUQ FCode " + fcodeText;
        const size_t at = 0x60 + what.size() + 1;
        if (literal.size() < 256 && at + 2 + literal.size() < bytes - 1) {
            rom[at] = 0x12;
            rom[at + 1] = static_cast<uint8_t>(literal.size());
            std::memcpy(&rom[at + 2], literal.data(), literal.size());
        }
    }
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < rom.size(); ++i)
        sum = static_cast<uint8_t>(sum + rom[i]);
    rom.back() = static_cast<uint8_t>(0x100 - sum);
    return rom;
}

// A vendor container ROM of 512 bytes for the x86 BIOS (`forKind` 1) or
// the EFI BIOS (3): code type 0xFF, "ZUQL" at 4, its kind (2) at 52 and
// what it serves in the upper nibble of 59; the PCI data structure at 0x40.
std::vector<uint8_t> containerRom(const Json& adapter, uint8_t forKind, uint8_t index) {
    std::vector<uint8_t> rom(512, static_cast<uint8_t>(0xC0 + index));
    std::fill(rom.begin(), rom.begin() + 0x60, uint8_t(0));
    rom[0] = 0x55;
    rom[1] = 0xAA;
    rom[2] = 1;
    std::memcpy(&rom[4], "ZUQL", 4);
    rom[52] = 2;
    rom[59] = static_cast<uint8_t>(forKind << 4);
    constexpr uint32_t kPcir = 0x40;
    put16(&rom[0x18], kPcir);
    const Json& pci = member(adapter, "pci");
    uint8_t* s = &rom[kPcir];
    std::memcpy(s, "PCIR", 4);
    put16(s + 4, static_cast<uint32_t>(num(pci, "vendorId", 0x1F3C)));
    put16(s + 6, static_cast<uint32_t>(num(pci, "deviceId", 0x00E6)));
    put16(s + 10, 0x1C);
    s[12] = 3;
    put16(s + 16, 1);
    s[20] = 0xFF;
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < rom.size(); ++i)
        sum = static_cast<uint8_t>(sum + rom[i]);
    rom.back() = static_cast<uint8_t>(0x100 - sum);
    return rom;
}

// The boot-ROM region: the x86, EFI and FCode images that `bootRom` names,
// in that order, the last with the last-image indicator; with
// `componentHeaders` each behind a 256-byte MPI 2.6 component header; then
// the vendor containers `containers` lists ("bios" or "efi"), each as
// another ROM.
Region bootRomRegion(const Json& adapter) {
    const Json& boot = member(member(adapter, "images"), "bootRom");
    Region r;
    r.exists = true;
    if (!boot.is_object())
        return r;
    if (rawRegion(boot, r))
        return r;
    r.exists = true;
    struct Kind {
        const char* key;
        uint8_t codeType;
    };
    static const Kind kKinds[] = {{"bios", 0}, {"efi", 3}, {"fcode", 1}};
    std::vector<const Kind*> present;
    for (const Kind& k : kKinds)
        if (boot.contains(k.key))
            present.push_back(&k);
    const bool headers = flag(boot, "componentHeaders", false);
    uint64_t at = 0;
    for (size_t i = 0; i < present.size(); ++i) {
        const Kind& k = *present[i];
        const std::string v = text(boot, k.key, "");
        if (headers) {
            std::vector<uint8_t> h(kComponentHeaderBytes, 0);
            put32(&h[0], kComponentSignature);
            put32(&h[16], 0x534F4942);  // "BIOS"
            r.place(at, std::move(h));
            at += kComponentHeaderBytes;
        }
        std::vector<uint8_t> rom =
            bootRom(adapter, k.codeType, k.codeType == 1 ? 0 : versionWord(v), v, i + 1 == present.size());
        const uint64_t length = rom.size();
        r.place(at, std::move(rom));
        at += length;
    }
    const Json& containers = member(boot, "containers");
    uint8_t index = 0;
    for (const Json& c : containers.is_array() ? containers : Json::array()) {
        // Compared as text: a name is no reason to build JSON values.
        const std::string* name = c.is_string() ? c.get_ptr<const std::string*>() : nullptr;
        if (!name || (*name != "bios" && *name != "efi"))
            continue;
        if (headers) {
            std::vector<uint8_t> h(kComponentHeaderBytes, 0);
            put32(&h[0], kComponentSignature);
            put32(&h[16], 0x534F4942);  // "BIOS"
            r.place(at, std::move(h));
            at += kComponentHeaderBytes;
        }
        std::vector<uint8_t> rom = containerRom(adapter, *name == "bios" ? 1 : 3, index++);
        const uint64_t length = rom.size();
        r.place(at, std::move(rom));
        at += length;
    }
    r.size = at;
    return r;
}

// The manufacturing region: the manufacturing pages (type 9) as the flash
// keeps them, page 0 up, each its NVRAM image (its current one when it has
// none), back to back.
Region manufacturingRegion(const Json& adapter) {
    const Json& pages = member(adapter, "pages");
    Region r;
    r.exists = true;
    if (rawRegion(member(member(adapter, "images"), "mpb"), r))
        return r;
    constexpr int kManufacturingPages = 16;
    for (int n = 0; n < kManufacturingPages; ++n) {
        const Json& page = member(pages, ("9/" + std::to_string(n)).c_str());
        std::vector<uint8_t> bytes;
        if (!imageBytes(member(page, "nvram"), bytes) && !imageBytes(member(page, "current"), bytes))
            continue;
        const uint64_t length = bytes.size();
        r.place(r.size, std::move(bytes));
        r.size += length;
    }
    return r;
}

// The dump region: components of the sizes `dump.components` lists (512
// bytes at least), each an MPI 2.6 component header signed "DUMP" "FEXP"
// whose NextImageHeaderOffset is its length, its body a counting pattern
// that tells one component and offset from another.
Region dumpRegion(const Json& adapter) {
    const Json& dump = member(member(adapter, "images"), "dump");
    Region r;
    r.exists = true;
    if (!dump.is_object() || rawRegion(dump, r))
        return r;
    const Json& components = member(dump, "components");
    if (!components.is_array())
        return r;
    constexpr uint32_t kDumpHeaderBytes = 512, kMostComponentBytes = 16u << 20;
    uint8_t index = 0;
    for (const Json& c : components) {
        if (!c.is_number_unsigned() || c.get<uint64_t>() < kDumpHeaderBytes || c.get<uint64_t>() > kMostComponentBytes)
            continue;
        const uint32_t length = c.get<uint32_t>();
        std::vector<uint8_t> bytes(length, 0);
        put32(&bytes[0], kComponentSignature);
        put32(&bytes[16], 0x504D5544);  // "DUMP"
        put32(&bytes[48], 0x50584546);  // "FEXP"
        put32(&bytes[124], length);
        for (uint32_t i = kDumpHeaderBytes; i < length; ++i)
            bytes[i] = static_cast<uint8_t>(index * 0x40 + i);
        r.place(r.size, std::move(bytes));
        r.size += length;
        ++index;
    }
    return r;
}

Region region(const Json& adapter, uint8_t type) {
    const Json& images = member(adapter, "images");
    switch (type) {
        case 0x00:  // the running firmware: the one in flash until a new one is activated
        case 0x01:  // the firmware in flash
            return firmwareRegion(adapter, member(images, "firmware"));
        case 0x05:  // the backup firmware, laid out as the firmware is
            return firmwareRegion(adapter, member(images, "backup"));
        case 0x06:
            return manufacturingRegion(adapter);
        case 0x17:
            return dumpRegion(adapter);
        case 0x02:  // the boot ROM
            return bootRomRegion(adapter);
        case 0x0A: {  // the whole flash: the firmware, then the boot ROM
            Region whole;
            whole.exists = true;
            Region fw = firmwareRegion(adapter, member(images, "firmware")), boot = bootRomRegion(adapter);
            whole.pieces = fw.pieces;
            for (auto& piece : boot.pieces)
                whole.place(fw.size + piece.first, piece.second);
            whole.size = std::max(num(images, "flashBytes", kDefaultFlashBytes), fw.size + boot.size);
            return whole;
        }
        default: {
            // A region the adapter keeps nothing in: there, and empty.
            Region empty;
            empty.exists = true;
            return empty;
        }
    }
}

}  // namespace

void answerFwUpload(const Json& adapter, const MpiExchange& x, const std::optional<FaultEffect>& fault,
                    uint8_t* reply, uint32_t replyRoom, uint32_t* replyLength, uint32_t* transferred) {
    const uint8_t* m = x.message;
    *transferred = 0;
    *replyLength = std::min(kReplySize, replyRoom);
    uint8_t r[kReplySize] = {};
    r[0] = m[0];
    r[2] = kReplySize / 4;
    r[3] = KX_MPI2_FUNCTION_FW_UPLOAD;
    uint16_t status = 0;
    uint32_t logInfo = 0;
    const Region reg = x.messageSize >= 32 ? region(adapter, m[0]) : Region();
    const uint64_t offset = x.messageSize >= 32 ? get32(m + 24) : 0;
    const uint64_t size = x.messageSize >= 32 ? get32(m + 28) : 0;
    if (reg.exists)
        put32(r + 20, static_cast<uint32_t>(std::min<uint64_t>(reg.size, 0xFFFFFFFFu)));  // ActualImageSize
    if (!reg.exists || offset + size > reg.size) {
        status = kStatusInvalidField;
    } else {
        if (fault && fault->iocStatus) {
            status = *fault->iocStatus;
            logInfo = fault->logInfo;
        } else {
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size, x.dataInSize));
            if (fault && fault->shortData)
                n = std::min(n, *fault->shortData);
            if (n && x.dataIn)
                reg.read(offset, n, x.dataIn);
            *transferred = n;
        }
    }
    put16(r + KX_MPI2_REPLY_IOCSTATUS_OFFSET, status | (logInfo ? KX_MPI2_IOCSTATUS_FLAG_LOG_INFO_AVAILABLE : 0));
    put32(r + KX_MPI2_REPLY_IOCLOGINFO_OFFSET, logInfo);
    std::memcpy(reply, r, *replyLength);
}

}  // namespace hvksim
