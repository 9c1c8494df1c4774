#include "sim/common/DriveFwImage.h"

#include <cstring>

namespace simcommon {

namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

uint64_t driveFwDeclaredLength(const uint8_t* image, size_t held) {
    if (held < kDriveFwHeaderBytes || std::memcmp(image, "TVFW", 4) != 0)
        return 0;
    return kDriveFwHeaderBytes + uint64_t(le32(image + 12));
}

bool driveFwSound(const std::vector<uint8_t>& image, size_t revisionField, std::string& revision) {
    const uint64_t declared = driveFwDeclaredLength(image.data(), image.size());
    if (declared == 0 || declared > image.size())
        return false;
    uint32_t sum = 0;
    for (size_t i = kDriveFwHeaderBytes; i < declared; ++i)
        sum += image[i];
    if (sum != le32(image.data() + 16))
        return false;
    std::string named;
    for (size_t i = 4; i < 12 && image[i] != 0; ++i) {
        if (image[i] < 0x20 || image[i] > 0x7E)
            return false;
        named.push_back(static_cast<char>(image[i]));
    }
    if (named.empty() || named.size() > revisionField)
        return false;
    revision = named;
    return true;
}

}  // namespace simcommon
