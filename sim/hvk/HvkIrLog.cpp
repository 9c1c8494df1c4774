// Integrated-RAID firmware's log and progress events (sim/README.md,
// "Integrated-RAID adapters", "Log entries and RAID operation events"): a
// timeline step names an IR log code with its volume, drives, LBAs and
// states, and the firmware writes the entry's LogData as its IR firmware
// lays it out (drive arguments with the drive's enclosure and slot from its
// SAS device page); a RAID operation step raises MPI event 0x14 for a volume.
#include "sim/hvk/HvkIrLog.h"

#include <algorithm>
#include <cstring>

#include "libmods/DataPro/QjEventRecords.h"
#include "sim/hvk/HvkEvents.h"
#include "sim/hvk/HvkIr.h"
#include "sim/hvk/HvkIrModel.h"

namespace hvksim {

using simcommon::checkKnownKeys;
using simcommon::checkText;
using simcommon::checkUnsigned;

namespace {

constexpr uint16_t kEventRaidOperation = 0x0014;
constexpr size_t kEventDataSize = 192;
constexpr size_t kLogDataAt = 8;     // LogData: the code, 4 bytes, then the arguments
constexpr size_t kLogDataSize = 28;  // bytes of LogData
const std::string kSasDevicePage = "15/0x12/0";

void put16(std::vector<uint8_t>& p, size_t at, uint64_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& p, size_t at, uint64_t v) {
    put16(p, at, v);
    put16(p, at + 2, v >> 16);
}
void put64(std::vector<uint8_t>& p, size_t at, uint64_t v) {
    put32(p, at, v);
    put32(p, at + 4, v >> 32);
}

uint16_t handleValue(const Json& v) {
    uint64_t n = 0;
    return parseUnsigned(v, n) && n <= 0xFFFF ? static_cast<uint16_t>(n) : 0;
}

uint64_t numberOf(const Json& step, const char* key) {
    uint64_t v = 0;
    parseUnsigned(member(step, key), v);
    return v;
}

// Where the arguments of one log code go (offsets within LogData; 0: none).
struct Layout {
    uint32_t code;
    uint8_t drive;      // a drive argument: handle, enclosure index, slot
    uint8_t volume;     // a volume's handle
    uint8_t lba;        // a 64-bit LBA
    uint8_t lba2;       // a second one
    uint8_t prevState;  // previous state (32 bits at 12 for drives, a byte for volumes)
    uint8_t newState;
};
// The IR firmware's entries (the layouts its log codes use).
constexpr Layout kLayouts[] = {
    // one drive
    {13, 8, 0, 0, 0, 0, 0}, {14, 8, 0, 0, 0, 0, 0}, {15, 8, 0, 0, 0, 0, 0}, {17, 8, 0, 0, 0, 0, 0},
    {19, 8, 0, 0, 0, 0, 0}, {22, 8, 0, 0, 0, 0, 0}, {23, 8, 0, 0, 0, 0, 0}, {24, 8, 0, 0, 0, 0, 0},
    {27, 8, 0, 0, 0, 0, 0}, {28, 8, 0, 0, 0, 0, 0}, {32, 8, 0, 0, 0, 0, 0}, {33, 8, 0, 0, 0, 0, 0},
    {36, 8, 0, 0, 0, 0, 0}, {37, 8, 0, 0, 0, 0, 0}, {43, 8, 0, 0, 0, 0, 0}, {44, 8, 0, 0, 0, 0, 0},
    {59, 8, 0, 0, 0, 0, 0}, {93, 8, 0, 0, 0, 0, 0}, {94, 8, 0, 0, 0, 0, 0},
    // a drive's state change: 32-bit states at 12 and 16
    {21, 8, 0, 0, 0, 12, 16},
    // one volume at 8
    {8, 0, 8, 0, 0, 0, 0}, {9, 0, 8, 0, 0, 0, 0}, {10, 0, 8, 0, 0, 0, 0}, {25, 0, 8, 0, 0, 0, 0},
    {26, 0, 8, 0, 0, 0, 0}, {48, 0, 8, 0, 0, 0, 0}, {50, 0, 8, 0, 0, 0, 0}, {53, 0, 8, 0, 0, 0, 0},
    {61, 0, 8, 0, 0, 0, 0}, {62, 0, 8, 0, 0, 0, 0},
    // a volume's state (bytes at 12 and 16) and its disk cache setting (12, 13)
    {12, 0, 8, 0, 0, 12, 16}, {11, 0, 8, 0, 0, 12, 13},
    // one volume at 16
    {47, 0, 16, 0, 0, 0, 0}, {49, 0, 16, 0, 0, 0, 0}, {52, 0, 16, 0, 0, 0, 0}, {55, 0, 16, 0, 0, 0, 0},
    {57, 0, 16, 0, 0, 0, 0},
    // medium errors and bad blocks
    {5, 24, 24, 8, 0, 0, 0},  // the volume's handle at 24, the drive's enclosure and slot at 26-27
    {7, 16, 20, 8, 0, 0, 0},  {51, 0, 16, 8, 0, 0, 0}, {54, 0, 16, 8, 0, 0, 0}, {31, 24, 0, 8, 16, 0, 0},
    {35, 24, 0, 8, 0, 0, 0},  {39, 16, 0, 8, 0, 0, 0},
    // unexpected sense: CDB byte 0, sense key, ASC, ASCQ at 12-15
    {34, 8, 0, 0, 0, 0, 0},
    // no argument
    {2, 0, 0, 0, 0, 0, 0},    {4, 0, 0, 0, 0, 0, 0},   {30, 0, 0, 0, 0, 0, 0},  {41, 0, 0, 0, 0, 0, 0},
    {42, 0, 0, 0, 0, 0, 0},
};

const Layout* layoutOf(uint32_t code) {
    for (const Layout& l : kLayouts)
        if (l.code == code)
            return &l;
    return nullptr;
}

bool isIrLogCode(uint32_t code) { return code == 1 || code == 3 || layoutOf(code) != nullptr; }

// The volume's handle by its index in `volumes`; false when there is none.
bool volumeHandleOf(const Json& adapter, uint64_t index, uint16_t* handle) {
    const Json& volumes = member(adapter, "volumes");
    if (!volumes.is_array() || index >= volumes.size())
        return false;
    *handle = irVolumeHandle(adapter, static_cast<size_t>(index));
    return true;
}

// The drive argument the firmware logs: its handle, the low byte of its
// enclosure handle and its slot (from its SAS device page 0).
bool driveArgument(const Json& adapter, uint16_t handle, IOPI_LOG_ARG_PD* out) {
    std::vector<uint8_t> dev;
    if (!pageInstance(adapter, kSasDevicePage, handle, dev) || dev.size() < 12)
        return false;
    out->devHandle = handle;
    out->enclIndex = dev[10];  // EnclosureHandle, low byte
    out->slot = dev[8];        // Slot, low byte
    return true;
}

// The 20 argument bytes of LogData (from byte 8); "" when done, else why not.
std::string logArguments(const Json& adapter, const Json& step, std::vector<uint8_t>& args) {
    std::vector<uint8_t> data(kLogDataSize, 0);
    const uint32_t code = static_cast<uint32_t>(numberOf(step, "code"));
    if (code == 1) {
        // Firmware initialisation: the PCI identity.
        const Json& pci = member(adapter, "pci");
        put16(data, 8, numberOf(pci, "vendorId"));
        put16(data, 10, numberOf(pci, "deviceId"));
        put16(data, 12, numberOf(pci, "subsystemVendorId"));
        put16(data, 14, numberOf(pci, "subsystemId"));
    } else if (code == 3) {
        const std::string image = text(step, "image");
        std::memcpy(data.data() + 8, image.data(), std::min<size_t>(image.size(), 20));
    } else {
        const Layout* l = layoutOf(code);
        if (l->drive) {
            IOPI_LOG_ARG_PD arg{};
            if (!driveArgument(adapter, handleValue(member(step, "drive")), &arg))
                return "no drive at the handle";
            if (code == 5) {
                data[26] = arg.enclIndex;
                data[27] = arg.slot;
            } else {
                std::memcpy(data.data() + l->drive, &arg, sizeof arg);
            }
        }
        if (l->volume) {
            uint16_t volume = 0;
            if (!volumeHandleOf(adapter, numberOf(step, "volume"), &volume))
                return "no such volume";
            put16(data, l->volume, volume);
        }
        if (l->lba)
            put64(data, l->lba, numberOf(step, "lba"));
        if (l->lba2)
            put64(data, l->lba2, numberOf(step, "lba2"));
        if (code == 21) {
            put32(data, 12, numberOf(step, "prevState"));
            put32(data, 16, numberOf(step, "newState"));
        } else if (l->prevState) {
            data[l->prevState] = static_cast<uint8_t>(numberOf(step, "prevState"));
            data[l->newState] = static_cast<uint8_t>(numberOf(step, "newState"));
        }
        if (code == 34) {
            data[12] = static_cast<uint8_t>(numberOf(step, "cdb0"));
            data[13] = static_cast<uint8_t>(numberOf(step, "senseKey"));
            data[14] = static_cast<uint8_t>(numberOf(step, "asc"));
            data[15] = static_cast<uint8_t>(numberOf(step, "ascq"));
        }
    }
    args.assign(data.begin() + kLogDataAt, data.end());
    return "";
}

}  // namespace

bool isIrStep(const std::string& kind) { return kind == "irLog" || kind == "raidOperation"; }

void checkIrStep(const Json& step, const std::string& at) {
    checkKnownKeys(step,
                   {"afterMs", "do", "minor", "code", "drive", "volume", "lba", "lba2", "prevState", "newState",
                    "cdb0", "senseKey", "asc", "ascq", "image", "operation", "percent", "elapsedS"},
                   at);
    checkUnsigned(step, "afterMs", ~0ULL >> 2, at);
    checkUnsigned(step, "drive", 0xFFFE, at);
    checkUnsigned(step, "volume", 0xFF, at);
    checkUnsigned(step, "lba", ~0ULL, at);
    checkUnsigned(step, "lba2", ~0ULL, at);
    checkUnsigned(step, "prevState", 0xFFFFFFFF, at);
    checkUnsigned(step, "newState", 0xFFFFFFFF, at);
    for (const char* key : {"cdb0", "senseKey", "asc", "ascq"})
        checkUnsigned(step, key, 0xFF, at);
    checkText(step, "image", 20, at);
    if (text(step, "do") == "irLog") {
        if (!step.contains("code") || !isIrLogCode(static_cast<uint32_t>(numberOf(step, "code"))))
            throw ScenarioError(at + ".code: a log code of the integrated-RAID firmware");
        const Layout* l = layoutOf(static_cast<uint32_t>(numberOf(step, "code")));
        if (l && l->drive && !step.contains("drive"))
            throw ScenarioError(at + ".drive: the step needs it");
    } else {
        checkUnsigned(step, "operation", 4, at);
        checkUnsigned(step, "percent", 100, at);
        checkUnsigned(step, "elapsedS", 0xFFFFFFFF, at);
        if (!step.contains("operation"))
            throw ScenarioError(at + ".operation: the step needs it");
    }
}

std::string runIrStep(Session& s, int position, Json& adapter, const Json& step) {
    if (!isIrAdapter(adapter))
        return "not an integrated-RAID adapter";
    if (text(step, "do") == "irLog") {
        std::vector<uint8_t> args;
        const std::string why = logArguments(adapter, step, args);
        if (!why.empty())
            return why;
        addLogEntry(s, position, static_cast<uint32_t>(numberOf(step, "code")), args, 1);
        return "";
    }
    // RAID operation status: the volume's handle, the operation, the
    // percentage done and the seconds it has run.
    uint16_t volume = 0;
    if (!volumeHandleOf(adapter, numberOf(step, "volume"), &volume))
        return "no such volume";
    std::vector<uint8_t> data(kEventDataSize, 0);
    put16(data, 0, volume);
    data[4] = static_cast<uint8_t>(numberOf(step, "operation"));
    data[5] = static_cast<uint8_t>(numberOf(step, "percent"));
    put32(data, 8, numberOf(step, "elapsedS"));
    raiseMpiEvent(s, position, kEventRaidOperation, data);
    return "";
}

}  // namespace hvksim
