// JBOD mode, the performance mode and its tuning values, copyback by drive
// type and SCSI unmap: handlers whose work goes beyond one setter call. Their
// changes wait in the pending properties record for the command's commit.
#include <cstdio>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// A drive exposed to the host directly.
constexpr U16 kPdStateSystem = 64;
// The controller with this OEM code tunes the ordered tag by drive latency.
constexpr int kOemLatencyTuned = 2;
// Units of the stored tuning value: ordered I/Os by tens, latency by 25 ms.
constexpr unsigned kOrderIoUnit = 10;
// An ordered count of 40 is stored as 4, and a latency of 50 ms as 2. OEM decides which of the two
// meanings the stored byte has.
constexpr unsigned kLatencyUnit = 25;

// Sixteen characters are enough for the ten digits of the largest 32-bit number and the
// terminator. Taking an unsigned also makes a U8 print as a number and not as a character.
std::string decimal(unsigned number) {
    char text[16];
    std::snprintf(text, sizeof(text), "%u", number);
    return text;
}

}  // namespace

// True means that the token was recognised, not that the change worked; false leaves everything
// untouched.
bool StCtPrCp::handleTuningProps(U16 subTokenId) {
    switch (subTokenId) {
    case TOKEN_JBOD:
        setJbod();
        return true;
    case TOKEN_PERFMODE:
        setPerfMode();
        return true;
    case TOKEN_COPYBACK:
        setCopyback();
        return true;
    case TOKEN_UNMAP:
        setUnmap();
        return true;
    default:
        return false;
    }
}

void StCtPrCp::setJbod() {
    DEBUG_LOG(4, "StCtPrCp::setJbod value=%s", value8.c_str());
    tokenAttr = "JBOD";
    if (!mrCtrlInfo.adapterOperations2.supportJBOD) {
        addFailureRow(-1, "Controller does not support JBOD");
        return;
    }
    // A variable and not a constant, because setJBODState takes its address.
    U32 on = value8 == "ON" ? 1 : 0;
    // Leaving JBOD mode takes the host's view of exposed drives away: a drive
    // that holds an operating system or a file system needs the user's word.
    if (!on && attrs_->count(TOKEN_FORCE) == 0 && raidManager_) {
        PdList* drives = nullptr;
        if (raidManager_->getPdList(&drives) == 0 && drives) {
            for (U16 i = 0; i < drives->getCount(); ++i) {
                PhysicalDevice* pd = drives->get(i);
                U16 state = 0;
                if (!pd || pd->getFwState(&state) != 0 || state != kPdStateSystem)
                    continue;
                // One such drive is enough to refuse the whole change, and this happens before the
                // setter is called, so the mode is still as it was.
                if (pd->scanPdPartitions()) {
                    DEBUG_LOG(4, "StCtPrCp::setJbod drive %u holds partitions", i);
                    addFailureRow(-1, "Drive has OS/FS! Use 'force' option to confirm");
                    return;
                }
            }
        }
    }
    retCode = adapter_->setJBODState(&on);
    if (retCode != 0) {
        addFailureRow(retCode, "setJBODState failed");
        return;
    }
    addSuccessRow(value8);
}

void StCtPrCp::setPerfMode() {
    DEBUG_LOG(4, "StCtPrCp::setPerfMode value=%s OEM=%d", value8.c_str(), OEM);
    tokenAttr = "Perf Mode";
    if (!mrCtrlInfo.adapterOperations2.supportPerfTuning) {
        addFailureRow(-1, "FW does not support Perf Tuning");
        return;
    }
    const bool latencyTuned = OEM == kOemLatencyTuned;
    U8 perfMode = ivalue8;
    // Remembers that the mode itself was refused while the tuning options are still checked, so
    // the user sees their errors in the same run. Nothing is written afterwards.
    bool refused = false;
    // When value8 is the word PERFMODE no new mode is set, and the tuning values apply to the mode
    // the controller already has.
    if (value8 != "PERFMODE") {
        if (mrCtrlInfo.adapterOperationExt.adapterOperations5.disableLeastLatencyMode) {
            addFailureRow(-1, "FW does not support setting Perf Mode");
            refused = true;
        } else if (value32 > 1) {
            // The whole number is judged, so 257 is not taken as mode 1.
            addFailureRow(-1, "Valid range for Performance tuning parameter is from 0 to 1");
            return;
        } else {
            retCode = adapter_->setPerfMode(perfMode);
            if (retCode != 0) {
                addFailureRow(retCode, getfwerrordescription(retCode));
                return;
            }
            addSuccessRow(decimal(perfMode));
        }
    } else {
        perfMode = mrCtrlInfo.properties.perfTuners.mode;
    }

    // The values in force for the mode; an option not given keeps its value
    // exactly as stored, whatever the unit arithmetic would make of it.
    U8 maxFlushLines = 255;
    U8 storedOrder = 255;
    const int tunerRead = adapter_->getPerfTunerValue(perfMode, &maxFlushLines, &storedOrder);
    if (tunerRead != 0) {
        addFailureRow(tunerRead, readfailure::text("the performance tuning values", tunerRead));
        return;
    }
    // Typed units for both meanings, though only the one that fits this controller is converted.
    // The results are replaced when the matching option is given and are otherwise not written
    // back.
    U8 numOrderIOs = storedOrder;
    U8 maxPDLatency = 255;
    if (latencyTuned)
        maxPDLatency = static_cast<U8>(storedOrder * kLatencyUnit);
    else
        numOrderIOs = static_cast<U8>(storedOrder * kOrderIoUnit);
    bool maxFlushModified = false;
    bool numIOsModified = false;

    if (KeyValue* option = attrs_->get(TOKEN_MAXFLUSHLINES, 0)) {
        tokenAttr = "Max Flush Lines";
        maxFlushLines = static_cast<U8>(option->getIntValue());
        maxFlushModified = true;
    }
    if (KeyValue* option = attrs_->get(TOKEN_NUMIOSTOORDER, 0)) {
        tokenAttr = "Number Order IOs";
        numOrderIOs = static_cast<U8>(option->getIntValue());
        numIOsModified = true;
        // The stored byte means latency on this variant, so an ordered count must not be written
        // into it. The same holds the other way round for the latency option below.
        if (latencyTuned) {
            addFailureRow(-1, "numOrderIOs is an Invalid option");
            return;
        }
    }
    if (KeyValue* option = attrs_->get(TOKEN_MAXPDLATENCYMS, 0)) {
        tokenAttr = "Number Order IOs";
        maxPDLatency = static_cast<U8>(option->getIntValue());
        numIOsModified = true;
        if (!latencyTuned) {
            addFailureRow(-1, "maxPDLatency is an Invalid option");
            return;
        }
    }
    if (refused)
        return;

    // The stored byte is kept unless its option was given, because converting there and back can
    // change it: a stored 12 is 300 ms, which eight bits cut to 44, and 44 / 25 would write 1.
    U8 stored = storedOrder;
    if (numIOsModified)
        stored = latencyTuned ? static_cast<U8>(maxPDLatency / kLatencyUnit)
                              : static_cast<U8>(numOrderIOs / kOrderIoUnit);
    // Both values are written together, so an option that was not given is sent with the value
    // read earlier.
    retCode = adapter_->setPerfTunerValue(perfMode, maxFlushLines, stored);
    if (retCode != 0) {
        tokenAttr = "Perf Mode values";
        addFailureRow(retCode, getfwerrordescription(retCode));
        return;
    }
    // Only values the user gave get a row; those carried along unchanged are not reported. The
    // label is set before each row.
    if (maxFlushModified) {
        tokenAttr = "Max Flush Lines";
        addSuccessRow(decimal(maxFlushLines));
    }
    if (numIOsModified) {
        tokenAttr = latencyTuned ? "Max PD I/O Latency(ms)" : "Number of Order IOs";
        addSuccessRow(decimal(latencyTuned ? maxPDLatency : numOrderIOs));
    }
}

void StCtPrCp::setCopyback() {
    tokenAttr = "Copy Back";
    U32 on = value8 == "ON" ? 1 : 0;
    // The drive type always follows its switch; it is consumed here.
    ++counter;
    // If no option follows, the type becomes an empty text and matches no branch, so no setter is
    // called.
    KeyValue* typeAttr = attrs_->get(counter);
    const std::string type = upperCase(typeAttr ? typeAttr->getValue() : std::string());
    DEBUG_LOG(4, "StCtPrCp::setCopyback on=%u type=%s", on, type.c_str());

    if (type == "ALL") {
        retCode = adapter_->setAllCopyback(&on);
    } else if (type == "SMARTSSD" || type == "SMARTHDD") {
        U32 cpyBkState = 0;
        const int read = adapter_->getCopyBackState(&cpyBkState);
        if (read != 0) {
            addFailureRow(read, readfailure::text("the controller's properties", read));
            return;
        }
        // The controller-wide state is inverted: 1 means that copyback is disabled. Switching a
        // SMART kind on is refused in that state, while switching it off is still allowed.
        if (cpyBkState == 1 && on == 1) {
            addFailureRow(-1, "Copyback is in disabled state");
            return;
        }
        retCode = type == "SMARTSSD" ? adapter_->setSSDSMARTCopyBackState(&on)
                                     : adapter_->setSMARTCopyBackState(&on);
    } else if (type == "CTRL") {
        // Inverted for the same record: on is written as 0 and off as 1.
        U32 tempVal = on ? 0 : 1;
        retCode = adapter_->setCopyBackState(&tempVal);
    } else {
        return;
    }
    if (retCode != 0) {
        addFailureRow(retCode, getfwerrordescription(retCode));
        return;
    }
    // The row names the drive type that was changed, not on or off.
    addSuccessRow(type);
}

void StCtPrCp::setUnmap() {
    DEBUG_LOG(4, "StCtPrCp::setUnmap value=%s", value8.c_str());
    tokenAttr = "Scsi Unmap";
    if (!mrCtrlInfo.ldOperations.supportScsiUnmap) {
        addFailureRow(-1, "Controller does not support enable/disable Scsi Unmap");
        return;
    }
    retCode = adapter_->setScsiUnmap(value8 == "ON" ? 1 : 0);
    if (retCode != 0) {
        // The firmware's own text is preferred, with a fixed text for a status that has none.
        const std::string text = getfwerrordescription(retCode);
        addFailureRow(retCode, text.empty() ? "setScsiUnmap failed" : text);
        return;
    }
    addSuccessRow(value8);
}
