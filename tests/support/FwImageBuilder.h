// Firmware image files for tests and fuzz seeds, made from a few lines of
// description: components with their 1084-byte headers, version and build
// texts, environment blocks, the energy-pack form with its module version,
// VPD and CRC. Fields that a test wants to be wrong can be given outright.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"

namespace fwimage {

struct Component {
    std::string name = "APP ";  // four characters
    U32 checkWord = 0;          // 0: the image's check word
    std::string version;        // the version text
    std::string date, time;     // the build texts
    std::vector<std::pair<std::string, std::string>> env;  // NAME=value entries
    U32 size = 0;  // bytes of the component, header included; 0: as small as it fits
    // The energy-pack form: "FEXP" with the module version and the VPD,
    // which follows the firmware part.
    bool fexp = false;
    std::string moduleVersion;  // at most 8 characters
    std::vector<U8> vpd;
    bool crc = false;     // store the component CRC (always for "BQMI")
    bool badCrc = false;  // store a CRC that does not match
    // Header fields as a damaged image has them.
    std::optional<U32> flashSize;
    std::optional<U32> environmentOffset;
    std::optional<U32> versionOffset;
    std::optional<U32> vpdOffset;
    std::optional<U32> vpdSize;
};

struct Image {
    U32 checkWord = 0;
    std::vector<Component> components;
    U32 padTo = 0x10000;  // the length is rounded up to a multiple of this; 0: not at all
    U32 leadingBytes = 0; // zero bytes before the first component
};

// Where the texts go inside a header.
constexpr U32 kVersionAt = 128;
constexpr U32 kDateAt = 192;
constexpr U32 kTimeAt = 224;

std::vector<U8> build(const Image& image);
// The bytes as a std::string, for files written by the test harness.
std::string asText(const std::vector<U8>& bytes);
// Writes the bytes to a file; false when it cannot.
bool write(const std::string& path, const std::vector<U8>& bytes);

// An application component: version, package (PACKAGE=) and build texts.
Component app(const std::string& version, const std::string& package,
              const std::string& date = "Jun 03 2024", const std::string& time = "11:20:00");
// A named component with a version.
Component component(const std::string& name, const std::string& version);
// An energy-pack gas-gauge component in the extended form.
Component gasGauge(const std::string& moduleVersion, const std::vector<U8>& vpd);

}  // namespace fwimage
