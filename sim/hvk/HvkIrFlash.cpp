// The firmware region of an integrated-RAID adapter and the judgement of the
// images it is given. Layout (libmods/DataPro/KxMpiIrImage.h): the MPI 2
// firmware image header at 0 (versions, ProductID, the version name), the
// supported-devices image at 0x1000 (the adapter's device id, every
// revision), the NVDATA image at 0x1100 (signature, version at 72, the
// product identity at 80); the words of the whole image add up to 0.
#include "sim/hvk/HvkIrFlash.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "libmods/DataPro/KxMpiIrImage.h"

namespace hvksim {

namespace {

constexpr uint16_t kStatusInvalidField = 0x0007;
constexpr uint32_t kDevicesAt = 0x1000, kDevicesBytes = 0x100;
constexpr uint32_t kNvdataAt = kDevicesAt + kDevicesBytes, kNvdataBytes = 0x800;
constexpr uint32_t kIdentityAt = 80;  // inside the NVDATA image
constexpr uint32_t kImageBytes = kNvdataAt + kNvdataBytes;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t versionWord(const std::string& text) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return 0;
    return a << 24 | b << 16 | c << 8 | d;
}

uint16_t pciId(const Json& adapter, const char* key, uint64_t fallback) {
    return static_cast<uint16_t>(num(member(adapter, "pci"), key, fallback));
}

// The chain's extended image of `type` (its offset), 0 when there is none;
// the walk keeps inside the image and moves forward only.
uint32_t findExt(const std::vector<uint8_t>& img, uint8_t type) {
    if (img.size() < sizeof(MPI2_FW_IMAGE_HEADER))
        return 0;
    uint64_t previous = 0;
    for (uint64_t at = get32(&img[KX_IR_NEXT_IMAGE_AT]); at != 0 && at > previous &&
                                                          at + KX_IR_EXT_HEADER_BYTES + 32 <= img.size();) {
        if (img[at] == type)
            return static_cast<uint32_t>(at);
        previous = at;
        at = get32(&img[at + KX_IR_EXT_NEXT_AT]);
    }
    return 0;
}

}  // namespace

std::vector<uint8_t> irFirmwareImage(const Json& adapter, const Json& fw) {
    std::vector<uint8_t> img(kImageBytes, 0);
    const Json& facts = member(adapter, "iocFacts");
    uint32_t version = versionWord(text(fw, "version", ""));
    if (version == 0)
        version = static_cast<uint32_t>(num(facts, "fwVersion", 0x14000000));
    uint32_t nvdata = versionWord(text(fw, "nvdata", ""));
    if (nvdata == 0)
        nvdata = version;
    const uint32_t package = versionWord(text(fw, "package", "")) ? versionWord(text(fw, "package", "")) : version;
    put32(&img[offsetof(MPI2_FW_IMAGE_HEADER, Signature)], MPI2_FW_HEADER_SIGNATURE);
    put32(&img[offsetof(MPI2_FW_IMAGE_HEADER, Signature0)], MPI2_FW_HEADER_SIGNATURE0);
    put32(&img[offsetof(MPI2_FW_IMAGE_HEADER, Signature1)], MPI2_FW_HEADER_SIGNATURE1);
    put32(&img[offsetof(MPI2_FW_IMAGE_HEADER, Signature2)], MPI2_FW_HEADER_SIGNATURE2);
    put32(&img[offsetof(MPI2_FW_IMAGE_HEADER, FWVersion)], version);
    put32(&img[offsetof(MPI2_FW_IMAGE_HEADER, NVDATAVersion)], nvdata);
    put32(&img[offsetof(MPI2_FW_IMAGE_HEADER, PackageVersion)], package);
    put16(&img[offsetof(MPI2_FW_IMAGE_HEADER, VendorID)], pciId(adapter, "vendorId", 0x1F3C));
    put16(&img[KX_IR_PRODUCT_ID_AT], static_cast<uint32_t>(num(facts, "productId", 0x2223)));
    put32(&img[offsetof(MPI2_FW_IMAGE_HEADER, ImageSize)], kImageBytes);
    put32(&img[KX_IR_NEXT_IMAGE_AT], kDevicesAt);
    put32(&img[offsetof(MPI2_FW_IMAGE_HEADER, FirmwareVersionNameWhat)], MPI2_FW_HEADER_WHAT);
    char name[KX_IR_VERSION_NAME_BYTES] = {};
    std::snprintf(name, sizeof name, "ZUQ IR %02u.%02u.%02u.%02u", version >> 24, (version >> 16) & 0xFF,
                  (version >> 8) & 0xFF, version & 0xFF);
    std::memcpy(&img[KX_IR_VERSION_NAME_AT], name, sizeof name);

    uint8_t* devices = &img[kDevicesAt];
    devices[0] = KX_IR_EXT_SUPPORTED_DEVICES;
    put32(devices + KX_IR_EXT_SIZE_AT, kDevicesBytes);
    put32(devices + KX_IR_EXT_NEXT_AT, kNvdataAt);
    devices[KX_IR_DEVICE_COUNT_AT] = 1;
    put16(devices + KX_IR_DEVICES_AT + KX_IR_DEVICE_ID_AT, pciId(adapter, "deviceId", 0x00E6));
    devices[KX_IR_DEVICES_AT + KX_IR_HIGH_REV_AT] = 0xFF;

    uint8_t* nv = &img[kNvdataAt];
    nv[0] = KX_IR_EXT_NVDATA;
    put32(nv + KX_IR_EXT_SIZE_AT, kNvdataBytes);
    put32(nv + KX_IR_NVDATA_SIGNATURE_AT, KX_IR_NVDATA_SIGNATURE);
    put32(nv + MPI2_NVDATA_VERSION_AT, nvdata);
    put16(nv + KX_IR_NVDATA_IDENTITY_UNITS_AT, (kIdentityAt - KX_IR_NVDATA_IDENTITY_BASE) / 4);
    put16(nv + kIdentityAt + 40, pciId(adapter, "vendorId", 0x1F3C));
    put16(nv + kIdentityAt + KX_IR_NVDATA_DEVICE_ID_AT, pciId(adapter, "deviceId", 0x00E6));
    put16(nv + kIdentityAt + 44, pciId(adapter, "subsystemVendorId", 0x1F3C));
    put16(nv + kIdentityAt + 46, pciId(adapter, "subsystemId", 0));
    nv[kIdentityAt + 48] = static_cast<uint8_t>(num(member(adapter, "pci"), "revision", 0));

    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= img.size(); i += 4)
        sum += get32(&img[i]);
    put32(&img[offsetof(MPI2_FW_IMAGE_HEADER, Checksum)], 0u - sum);
    return img;
}

uint32_t irImageFwVersion(const std::vector<uint8_t>& image) {
    return image.size() >= sizeof(MPI2_FW_IMAGE_HEADER) ? get32(&image[offsetof(MPI2_FW_IMAGE_HEADER, FWVersion)])
                                                         : 0;
}

uint32_t irImageNvdataVersion(const std::vector<uint8_t>& image) {
    return image.size() >= sizeof(MPI2_FW_IMAGE_HEADER)
               ? get32(&image[offsetof(MPI2_FW_IMAGE_HEADER, NVDATAVersion)])
               : 0;
}

uint16_t irJudgeFirmware(const Json& adapter, const std::vector<uint8_t>& image) {
    if (image.size() < sizeof(MPI2_FW_IMAGE_HEADER) || (get32(&image[4]) & 0x5AEAA500u) != 0x5AEAA500u)
        return kStatusInvalidField;
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= image.size(); i += 4)
        sum += get32(&image[i]);
    if (sum != 0)
        return kStatusInvalidField;
    if (get16(&image[KX_IR_PRODUCT_ID_AT]) != static_cast<uint16_t>(num(member(adapter, "iocFacts"), "productId", 0x2223)))
        return kStatusInvalidField;
    const uint16_t deviceId = pciId(adapter, "deviceId", 0x00E6);
    const uint8_t revision = static_cast<uint8_t>(num(member(adapter, "pci"), "revision", 0));
    if (const uint32_t at = findExt(image, KX_IR_EXT_SUPPORTED_DEVICES)) {
        bool fits = false;
        const uint8_t count = image[at + KX_IR_DEVICE_COUNT_AT];
        for (uint32_t i = 0; i < count && !fits; ++i) {
            const uint64_t e = uint64_t(at) + KX_IR_DEVICES_AT + uint64_t(i) * KX_IR_DEVICE_ENTRY_BYTES;
            if (e + KX_IR_DEVICE_ENTRY_BYTES > image.size())
                break;
            const uint16_t mask = get16(&image[e + KX_IR_DEVICE_MASK_AT]);
            fits = get16(&image[e + KX_IR_DEVICE_ID_AT]) == static_cast<uint16_t>(deviceId & ~mask) &&
                   image[e + KX_IR_LOW_REV_AT] <= revision && revision <= image[e + KX_IR_HIGH_REV_AT];
        }
        if (!fits)
            return kStatusInvalidField;
    }
    const uint32_t nv = findExt(image, KX_IR_EXT_NVDATA);
    if (nv == 0 || get32(&image[nv + KX_IR_NVDATA_SIGNATURE_AT]) != KX_IR_NVDATA_SIGNATURE)
        return kStatusInvalidField;
    const uint64_t identity =
        uint64_t(nv) + uint64_t(get16(&image[nv + KX_IR_NVDATA_IDENTITY_UNITS_AT])) * 4 + KX_IR_NVDATA_IDENTITY_BASE;
    if (identity + KX_IR_NVDATA_DEVICE_ID_AT + 2 > image.size() ||
        get16(&image[identity + KX_IR_NVDATA_DEVICE_ID_AT]) != deviceId)
        return kStatusInvalidField;
    return 0;
}

}  // namespace hvksim
