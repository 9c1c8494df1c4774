// The input of the hostile drive-path target (hba_drives_fuzz) and of its
// seed writer: the default host's IT adapter whose device model pages and
// device answers are the input's.
//
// Byte 0 holds the switches below; records follow, each
//   tag (1), key (4, little-endian), length (2, little-endian), body.
// A page record (tags 1-15) puts one page image into the adapter: the first
// record of a page drops the default host's images of that page, so the
// device model is wholly the input's. The key of an instanced page is its
// handle, phy or address. An answer record (tag 16) answers every device
// request that matches its key (below) with its body (tag 17, the device
// map, is below too):
//   reply length (1), reply frame, sense length (1), sense, data.
// What the input leaves out the default host answers (its targets are the
// devices at handles 0x13-0x1A).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hbafuzz {

// Byte 0.
constexpr uint8_t kSwitchUnknownDevices = 0x01;  // the library's unknown-device switch on
constexpr uint8_t kSwitchSecondWalk = 0x02;      // a second rebuild after the first device is pulled

constexpr uint8_t kTagAnswer = 16;
// The driver's map of a device handle (key) to the host's target id and
// bus (body: two 32-bit words; all ones: the driver keeps it hidden). A
// device of the input's pages without one is mapped to its handle.
constexpr uint8_t kTagDeviceMap = 17;

struct PageKind {
    uint8_t tag;
    const char* key;  // the stand-in's page key
    bool instanced;
};

inline const std::vector<PageKind>& pageKinds() {
    static const std::vector<PageKind> kinds = {
        {1, "15/0x12/0", true},   // SAS device page 0
        {2, "15/0x15/0", true},   // SAS enclosure page 0
        {3, "15/0x11/0", true},   // SAS expander page 0
        {4, "15/0x11/1", true},   // SAS expander page 1
        {5, "15/0x1D/0", true},   // PCIe device page 0
        {6, "15/0x1D/2", true},   // PCIe device page 2
        {7, "2/2", false},        // BIOS page 2 (boot device)
        {8, "2/3", false},        // BIOS page 3
        {9, "15/0x10/0", false},  // SAS IO unit page 0 (the phy count)
        {10, "9/7", false},       // manufacturing page 7 (connectors)
        {11, "0/7", false},       // IO unit page 7 (temperatures)
        {12, "9/11", false},      // manufacturing page 11
    };
    return kinds;
}

// The key of an answer record: MPI function (0x00 SCSI IO, 0x1A SMP, 0x1C
// SATA, 0x33 NVMe, 0x12 FW UPLOAD), then the command byte (CDB byte 0, ATA
// command, NVMe opcode, the flash region), the VPD page (CDB byte 2 when
// EVPD is set) and the low byte of the device handle, 0xFF matching any. A
// FW UPLOAD answer's data is the whole region, sent from the offset asked.
inline uint32_t answerKey(uint8_t function, uint8_t command = 0xFF, uint8_t page = 0xFF,
                          uint8_t handle = 0xFF) {
    return uint32_t(function) | uint32_t(command) << 8 | uint32_t(page) << 16 | uint32_t(handle) << 24;
}

inline void putRecord(std::string& out, uint8_t tag, uint32_t key, const std::vector<uint8_t>& body) {
    out += static_cast<char>(tag);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(key >> (8 * i));
    const size_t n = body.size() < 0xFFFF ? body.size() : 0xFFFF;
    out += static_cast<char>(n);
    out += static_cast<char>(n >> 8);
    out.append(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
}

inline std::vector<uint8_t> answerBody(const std::vector<uint8_t>& reply, const std::vector<uint8_t>& sense,
                                       const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b;
    b.push_back(static_cast<uint8_t>(reply.size()));
    b.insert(b.end(), reply.begin(), reply.begin() + (reply.size() < 255 ? reply.size() : 255));
    b.push_back(static_cast<uint8_t>(sense.size()));
    b.insert(b.end(), sense.begin(), sense.begin() + (sense.size() < 255 ? sense.size() : 255));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

}  // namespace hbafuzz
