// Firmware image files from their description.
#include "tests/support/FwImageBuilder.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "libmods/RaidLib/RaidFw/Oxu/KxFlashImage.h"

namespace fwimage {

namespace {

constexpr U32 kPayload = 64;  // filler bytes of a component of no given size
constexpr U8 kFill = 0xA5;

void putText(FLASH_HDR& hdr, U32 at, const std::string& text) {
    if (text.empty())
        return;
    const size_t room = 63;
    std::memcpy(reinterpret_cast<U8*>(&hdr) + at, text.data(), std::min(text.size(), room));
}

std::vector<U8> envBlock(const Component& c) {
    std::vector<U8> entries;
    for (const auto& e : c.env) {
        const std::string entry = e.first + "=" + e.second;
        entries.insert(entries.end(), entry.begin(), entry.end());
        entries.push_back(0);
    }
    entries.push_back(0);  // the empty entry that ends the list
    std::vector<U8> block(4 + entries.size());
    const U32 size = static_cast<U32>(entries.size());
    std::memcpy(block.data(), &size, sizeof(size));
    std::memcpy(block.data() + 4, entries.data(), entries.size());
    return block;
}

std::vector<U8> componentBytes(const Component& c, U32 imageWord) {
    FLASH_HDR hdr;
    std::memset(&hdr, 0, sizeof(hdr));
    hdr.checkWord = c.checkWord ? c.checkWord : imageWord;
    char name[4] = {' ', ' ', ' ', ' '};
    std::memcpy(name, c.name.data(), std::min<size_t>(c.name.size(), 4));
    std::memcpy(&hdr.name, name, sizeof(name));
    hdr.versionOffset = kVersionAt;
    hdr.buildDataOffset = kDateAt;
    hdr.buildTimeOffset = kTimeAt;
    hdr.headerSize = FLASH_HDR_SIZE;
    putText(hdr, kVersionAt, c.version);
    putText(hdr, kDateAt, c.date);
    putText(hdr, kTimeAt, c.time);
    hdr.environmentOffset = FLASH_HDR_SIZE;

    const std::vector<U8> env = envBlock(c);
    std::vector<U8> bytes(FLASH_HDR_SIZE);
    bytes.insert(bytes.end(), env.begin(), env.end());
    // Components keep 4-byte alignment, as the firmware lays them out.
    U32 firmware = (static_cast<U32>(bytes.size()) + kPayload + 3) & ~3u;
    if (c.size != 0 && c.size > firmware + c.vpd.size())
        firmware = c.size - static_cast<U32>(c.vpd.size());
    bytes.resize(firmware, kFill);
    BQMI_DATA bqmi;
    std::memset(&bqmi, 0, sizeof(bqmi));
    if (c.fexp) {
        hdr.expandedCheckWord = FLASH_HDR_EXPANDED_FEXP;
        std::memcpy(bqmi.moduleVersion, c.moduleVersion.data(),
                    std::min<size_t>(c.moduleVersion.size(), sizeof(bqmi.moduleVersion)));
        if (!c.vpd.empty()) {
            bqmi.vpd_offset = firmware;
            bqmi.vpd_size = static_cast<U32>(c.vpd.size());
        }
        bytes.insert(bytes.end(), c.vpd.begin(), c.vpd.end());
        if (c.size == 0)
            bytes.resize((bytes.size() + 3) & ~static_cast<size_t>(3), 0);
    }
    if (c.vpdOffset)
        bqmi.vpd_offset = *c.vpdOffset;
    if (c.vpdSize)
        bqmi.vpd_size = *c.vpdSize;
    std::memcpy(reinterpret_cast<U8*>(&hdr) + BQMI_DATA_OFFSET, &bqmi, sizeof(bqmi));
    hdr.flashSize = c.flashSize ? *c.flashSize : static_cast<U32>(bytes.size());
    if (c.environmentOffset)
        hdr.environmentOffset = *c.environmentOffset;
    if (c.versionOffset)
        hdr.versionOffset = *c.versionOffset;
    std::memcpy(bytes.data(), &hdr, sizeof(hdr));
    if (c.crc || c.badCrc || c.name == "BQMI") {
        U32 crc = kxflash::componentCrc(bytes.data(), static_cast<U32>(bytes.size()));
        if (c.badCrc)
            crc ^= 0x00010000;
        std::memcpy(bytes.data() + FLASH_HDR_CRC_OFFSET, &crc, sizeof(crc));
    }
    return bytes;
}

}  // namespace

std::vector<U8> build(const Image& image) {
    std::vector<U8> out(image.leadingBytes, 0);
    for (const Component& c : image.components) {
        const std::vector<U8> bytes = componentBytes(c, image.checkWord);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    if (image.padTo != 0 && out.size() % image.padTo != 0)
        out.resize((out.size() / image.padTo + 1) * image.padTo, 0);
    return out;
}

std::string asText(const std::vector<U8>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

bool write(const std::string& path, const std::vector<U8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

Component app(const std::string& version, const std::string& package, const std::string& date,
              const std::string& time) {
    Component c;
    c.name = "APP ";
    c.version = version;
    c.date = date;
    c.time = time;
    if (!package.empty())
        c.env.push_back({"PACKAGE", package});
    return c;
}

Component component(const std::string& name, const std::string& version) {
    Component c;
    c.name = name;
    c.version = version;
    c.date = "Jun 03 2024";
    c.time = "11:20:00";
    return c;
}

Component gasGauge(const std::string& moduleVersion, const std::vector<U8>& vpd) {
    Component c;
    c.name = "BQMI";
    c.version = moduleVersion;
    c.fexp = true;
    c.moduleVersion = moduleVersion;
    c.vpd = vpd;
    c.crc = true;
    return c;
}

}  // namespace fwimage
