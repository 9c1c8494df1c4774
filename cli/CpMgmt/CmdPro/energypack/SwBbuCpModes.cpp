// The pack's design modes: the mode list, the available-modes report and
// the sentence that describes the current mode.
#include <cstring>
#include <cstddef>
#include <new>
#include <vector>

#include "cli/CpMgmt/CmdPro/energypack/SwBbuCp.h"
#include "cli/CpMgmt/CmdPro/energypack/SwBbuCpTexts.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"

namespace {

// The count and first entry of the list, then the whole list. An empty list
// ends after the first read when emptyEnds is set. *noBuffer tells a buffer
// that could not be had from a failed read.
int readModeList(SwBbuCp& cp, CpController* cpControllerPtr, bool emptyEnds,
                 std::unique_ptr<U8[]>& list, std::size_t* bytes, U32* count, bool* noBuffer) {
    *noBuffer = false;
    KX_BBU_MODE_LIST head;
    std::memset(&head, 0, sizeof(head));
    int status = cp.sendCmd(KX_DCMD_BBU_MODES_GET, &head, cpControllerPtr, 0, 0, sizeof(head));
    if (status != 0) {
        DEBUG_LOG(4, "SwBbuCp::getBBUModeList KX_DCMD_BBU_MODES_GET failed with retCode=%d",
                  status);
        return status;
    }
    *count = head.count;
    DEBUG_LOG(4, "SwBbuCp::getBBUModeList KX_DCMD_BBU_MODES_GET returned with mode count=%d",
              head.count);
    if (emptyEnds && head.count == 0)
        return 0;
    const std::size_t length = bbutext::modeListBytes(head.count);
    std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[length]);
    if (!buffer) {
        *noBuffer = true;
        return -1;
    }
    std::memset(buffer.get(), 0, length);
    status = cp.sendCmd(KX_DCMD_BBU_MODES_GET, buffer.get(), cpControllerPtr, 0,
                        static_cast<U16>(length), static_cast<U32>(length));
    if (status != 0)
        return status;
    list = std::move(buffer);
    *bytes = length;
    return 0;
}

U32 listCount(const U8* list) {
    U32 count = 0;
    std::memcpy(&count, list, sizeof(count));
    return count;
}

// The entries of a list buffer, copied out: the buffer need not be aligned.
std::vector<KX_BBU_MODE> entriesOf(const U8* list, std::size_t bytes) {
    const std::size_t n = bbutext::modeEntriesIn(listCount(list), bytes);
    std::vector<KX_BBU_MODE> entries(n);
    if (n > 0)
        std::memcpy(entries.data(), list + offsetof(KX_BBU_MODE_LIST, bbuModeList),
                    n * sizeof(KX_BBU_MODE));
    return entries;
}

}  // namespace

int SwBbuCp::getBBUModeList(CpController* cpControllerPtr, std::unique_ptr<U8[]>& list,
                            std::size_t* bytes) {
    DEBUG_LOG(3, "Entering SwBbuCp::getBBUModeList");
    U32 count = 0;
    bool noBuffer = false;
    const int status = readModeList(*this, cpControllerPtr, false, list, bytes, &count, &noBuffer);
    if (noBuffer)
        opStat = "Memory allocation failed.";
    DEBUG_LOG(3, "Exiting SwBbuCp::getBBUModeList retCode=%d", status);
    return status;
}

int SwBbuCp::handleShowAvailableBbuModes(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering SwBbuCp::handleShowAvailableBbuModes");
    OprStr = "Get BBU Modes";
    if (_kx_bbu_properties.bbuMode == 0) {
        opStat = "Undefined BBU Modes.";
        return -1;
    }
    std::unique_ptr<U8[]> list;
    std::size_t bytes = 0;
    // The whole status decides: a library status whose low byte is 0 is
    // still a failure.
    const int status = getBBUModeList(cpControllerPtr, list, &bytes);
    if (status == OXU_STAT_INVALID_DCMD)
        opStat = "BBU Mode Information not available.";
    else if (status != 0)
        opStat = "Get BBU Mode Failed.";
    else
        printBbuModes(list.get(), bytes);
    DEBUG_LOG(3, "Exiting SwBbuCp::handleShowAvailableBbuModes retCode=%d", status);
    return status;
}

void SwBbuCp::printBbuModes(const U8* list, std::size_t bytes) {
    DEBUG_LOG(3, "Entering SwBbuCp::printBbuModes");
    json::Object modes;
    for (const KX_BBU_MODE& m : entriesOf(list, bytes))
        modes["Mode-" + std::to_string(m.bbuModeId)] = json::String(bbutext::modeDescription(m));
    objObj[isHm ? "Available Modes" : "Available BBU Modes"] = modes;
}

int SwBbuCp::printBbuDesignMode(CpController* cpControllerPtr, std::string& first,
                                std::string& second) {
    DEBUG_LOG(3, "Entering SwBbuCp::printBbuDesignMode");
    KX_BBU_PROPERTIES props;
    std::memset(&props, 0, sizeof(props));
    if (sendCmd(KX_DCMD_BBU_PROPERTIES_GET, &props, cpControllerPtr, 0, 0, sizeof(props)) != 0)
        return 0;
    std::unique_ptr<U8[]> list;
    std::size_t bytes = 0;
    U32 count = 0;
    bool noBuffer = false;
    if (readModeList(*this, cpControllerPtr, true, list, &bytes, &count, &noBuffer) != 0 ||
        count == 0)
        return 0;
    const std::vector<KX_BBU_MODE> entries = entriesOf(list.get(), bytes);
    const bool formed =
        bbutext::designModeTexts(props.bbuMode, entries.data(), entries.size(), first, second);
    DEBUG_LOG(3, "Exiting SwBbuCp::printBbuDesignMode formed=%d", formed ? 1 : 0);
    return formed ? 1 : 0;
}
