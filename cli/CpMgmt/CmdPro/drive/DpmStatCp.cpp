// The drive performance monitoring processor: dispatch by verb, the start,
// stop and clear requests and their result rows, and the per-drive report of
// the four kinds of statistics.
#include "cli/CpMgmt/CmdPro/drive/DpmStatCp.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "cli/CpMgmt/CmdPro/drive/DrivePaths.h"
#include "cli/CpMgmt/CmdPro/shared/AdapterReach.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdPassThru.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// What the clear of each kind of statistics is called and which bits of the
// clear mask it sends; any other type clears all four.
struct ClearKind {
    // The token given as the type attribute; process compares it with the requested type to pick
    // the entry.
    U16 type;
    const char* name;
    U8 mask;
};
// The masks are separate bits, so each entry clears its own kind and leaves the others alone. A
// new kind needs a bit of its own, and that bit must be added to the mask of kClearAll too.
constexpr ClearKind kClearKinds[] = {
    {TOKEN_DPM_LCT, "Long Time Commands", 2},
    {TOKEN_DPM_HIST, "Histogram", 4},
    {TOKEN_RA, "Running Average", 8},
    {TOKEN_DPM_EXT, "Extended DPM Information", 16},
};
// The mask is the sum of the four above: 2 + 4 + 8 + 16 = 30.
constexpr ClearKind kClearAll{TOKEN_ALL, "All DPM Information", 30};

// The name each kind of statistics is reported under when a drive's read
// fails.
const char* dataNameOf(U16 type) {
    // The default covers a missing type as well, matching showStatistics, which also falls back to
    // the long-time commands.
    switch (type) {
        case TOKEN_RA:
            return "Running Average";
        case TOKEN_DPM_EXT:
            return "Extended DPM Information";
        case TOKEN_DPM_HIST:
            return "Histogram";
        default:
            return "Long Time Commands";
    }
}

constexpr U32 kNoReadCount = 0xFFFFFFFF;
// The last bin shown, open at its upper end. Both the counts and the bin table are indexed up to
// this number, so each must have at least 100 entries.
constexpr int kLastBin = 99;

// The unit is an index into the table: 0 gives ns, 3 gives s, and 4 or more gives a dash, so an
// unexpected value from the controller never reads past the array.
const char* unitName(U32 unit) {
    static const char* const names[] = {"ns", "us", "ms", "s"};
    return unit < sizeof(names) / sizeof(names[0]) ? names[unit] : "-";
}

// 2000 is a leap year through the rule of 400, while 2100 is not.
bool leapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Declared separately because GCC does not accept the attribute in this place on a definition; it
// makes the compiler check arguments against the format.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    // Longer results are cut to 127 characters, since vsnprintf never writes past the buffer and
    // always ends the text. Callers build single cells, which are far shorter.
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

}  // namespace

// The controller type is accepted for the factory's sake and not used. Both legend flags start off
// and are raised by the display methods.
DpmStatCp::DpmStatCp(U16) : ctrlID(0), printLegendsEXT(false), printLegendsRA(false) {}

DpmStatCp* DpmStatCp::create(U16 controllerType) {
    return createForRaidController<DpmStatCp>(controllerType);
}

ArrayList<unsigned short>* DpmStatCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(1);
    ids->add(TOKEN_CPID_DPM);
    return ids;
}

// A failure puts the fixed word Failed in Status and the message in ErrMsg; a success puts the
// message itself in Status. ctrlID must be set before, which process does first.
void DpmStatCp::formOpStat(int status, std::string method, std::string message, json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(ctrlID));
    if (status != 0) {
        row["Status"] = json::String("Failed");
        row["Method"] = json::String(method);
        row["ErrCd"] = json::Number(static_cast<long>(status));
        row["ErrMsg"] = json::String(message);
    } else {
        row["Method"] = json::String(method);
        row["Status"] = json::String(message);
    }
}

// Everything passes three gates before the verb is looked at: an adapter, its controller
// information and support for the feature. The verb handlers then fill member objects and arrays,
// and the end of the method gathers these into one output block.
int DpmStatCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering DpmStatCp::process");
    // Both carry the outcome of the run: errMsg holds the latest failure text, and partlyFailed_
    // only goes from false to true after this point.
    errMsg.clear();
    partlyFailed_ = false;
    setctrlId(cpControllerPtr);
    ctrlID = getctrlId();
    const U16 verb = parsedObjectPtr ? parsedObjectPtr->getTokenId() : 0;
    DEBUG_LOG(4, "DpmStatCp::process verb=%d", verb);

    Resource* words = gResStr ? gResStr : Resource::getInstance();
    RaidManager* rm = adapterreach::managerOf(cpControllerPtr);
    Adapter* adapter = nullptr;
    // Begins as a failure when there is no manager, so a missing controller and a failed adapter
    // lookup leave through the same exit.
    int status = rm ? 0 : -1;
    if (rm) {
        rmPtr_ = rm;
        rm->initialize();
        status = rm->getAdapter(&adapter);
        // A success status with no adapter is turned into a failure, because the adapter is
        // dereferenced right below.
        if (status == 0 && !adapter)
            status = -1;
    }
    if (status != 0) {
        DEBUG_LOG(3, "Exiting DpmStatCp::process: no adapter, status %d", status);
        return handleOuput(status, words->getCliMessage(61));
    }
    // Allocated without exceptions, so running out of memory becomes status -1 and is reported
    // like a failed query.
    std::unique_ptr<KX_CTRL_INFO> info(new (std::nothrow) KX_CTRL_INFO());
    status = info ? adapter->getControllerInfo(info.get()) : -1;
    if (status != 0) {
        DEBUG_LOG(3, "Exiting DpmStatCp::process: controller information status %d", status);
        return handleOuput(status, words->getCliMessage(61));
    }
    if (!info->adapterOperationExt.adapterOperations5.supportDPMExt) {
        DEBUG_LOG(3, "Exiting DpmStatCp::process: monitoring not supported");
        return handleOuput(-1, "DPM Feature is not supported");
    }

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    // Without a type the value is 0, which matches no entry: delete then clears everything and
    // show lists the long-time commands.
    KeyValue* typeValue = attrs.get(TOKEN_RAID_TYPE, 0);
    const U16 type = typeValue ? static_cast<U16>(typeValue->getIntValue()) : 0;

    json::Object show;
    switch (verb) {
        case TOKEN_START:
            // The returned status is not needed here: switchMonitoring records a failure in
            // arrErr, errMsg and partlyFailed_, which are evaluated after the switch.
            switchMonitoring(adapter, KX_DPM_DATA_CTRL_START, 0, "Start DPM");
            break;
        case TOKEN_STOP:
            switchMonitoring(adapter, KX_DPM_DATA_CTRL_STOP, 0, "Stop DPM");
            break;
        case TOKEN_DELETE: {
            // Starts from the full clear and is replaced only by a matching entry. TOKEN_DPM_HIST,
            // for example, sends mask 4 and is reported as Delete Histogram.
            ClearKind kind = kClearAll;
            for (const ClearKind& k : kClearKinds) {
                if (k.type == type)
                    kind = k;
            }
            switchMonitoring(adapter, KX_DPM_DATA_CTRL_CLEAR, kind.mask,
                             std::string("Delete ") + kind.name);
            break;
        }
        case TOKEN_SHOW:
            status = showStatistics(cpControllerPtr, cmd, adapter, type, show);
            // A nonzero status means showStatistics has already called handleOuput, so returning
            // directly avoids a second output block.
            if (status != 0) {
                DEBUG_LOG(3, "Exiting DpmStatCp::process: show ended with %d", status);
                return status;
            }
            break;
        default:
            return unsupportedCommand();
    }

    // Shares the key DPM with arrSuccess below. A single run fills only one of them, show for the
    // show verb and arrSuccess for start, stop and delete.
    if (!show.Empty())
        objObj["DPM"] = show;
    if (!arrErr.Empty())
        objObj["Detailed Status"] = arrErr;
    if (!arrSuccess.Empty())
        objObj["DPM"] = arrSuccess;
    // The flags are raised only after a drive's data was read, so a report in which every drive
    // failed gets no legend from this run.
    if (printLegendsEXT)
        objObj["Legacy Message"] = json::String(getLegendsEXT());
    else if (printLegendsRA)
        objObj["Legacy Message"] = json::String(getLegendsRA());
    // Whatever codes the single failures had, the command ends with 1; the codes themselves are in
    // the rows, and errMsg describes the last one.
    const int result = partlyFailed_ ? 1 : 0;
    DEBUG_LOG(3, "Exiting DpmStatCp::process result=%d", result);
    return handleOuput(result, errMsg);
}

// The mask matters to the clear; start and stop pass 0. Success adds a row to arrSuccess, failure
// a row to arrErr along with the message and the partly failed mark.
int DpmStatCp::switchMonitoring(Adapter* adapter, U8 state, U8 mask, const std::string& method) {
    const int status = adapter->setDPMState(state, mask);
    DEBUG_LOG(4, "DpmStatCp::switchMonitoring %s state=%d mask=%d status=%d", method.c_str(), state,
              mask, status);
    // Fresh objects, so that no key of an earlier row, such as ErrCd, is carried into this one.
    objResp = json::Object();
    objErr = json::Object();
    if (status == 0) {
        formOpStat(0, method, "Success", objResp);
        arrSuccess.Insert(objResp);
        return 0;
    }
    errMsg = getfwerrordescription(status);
    formOpStat(status, method, errMsg, objErr);
    arrErr.Insert(objErr);
    partlyFailed_ = true;
    return status;
}

// Serves both as the key of a drive's rows in the report and as the drive's name in a failure row,
// so the two can be matched.
std::string DpmStatCp::labelOf(PhysicalDevice* pd) {
    const drivepaths::Location at = drivepaths::locationOf(pd);
    return "Drive " + drivepaths::pathOf(ctrlID, at.encl, at.slot);
}

// Returns 0 once the drives were listed (failures of single drives are rows
// and mark the command partly failed); else the block is printed and the
// status is what the command ends with.
int DpmStatCp::showStatistics(CpController* cpControllerPtr, CmdObject* cmd, Adapter* adapter,
                              U16 type, json::Object& show) {
    DEBUG_LOG(3, "Entering DpmStatCp::showStatistics type=%d", type);
    KX_DPM_CFG_EXT cfg;
    // Zeroed before the call so that no field is read uninitialised; the unit, command count and
    // bin table in it drive the per-drive displays below.
    std::memset(&cfg, 0, sizeof(cfg));
    U8 started = 0;
    int status = adapter->getDPMCfg(&started, &cfg);
    if (status != 0) {
        errMsg = getfwerrordescription(status);
        DEBUG_LOG(4, "DpmStatCp::showStatistics configuration status %d", status);
        handleOuput(status, errMsg);
        return status;
    }
    show["Performance Monitor"] = json::String(cfg.started ? "ON" : "OFF");
    if (type == TOKEN_DPM_LCT)
        show["Max latency commands saved"] = json::Number(static_cast<long>(cfg.longCmds));

    // The command object is null when the parsed object is of another type. The drive list is
    // taken from it, so the report cannot go on.
    if (!cmd) {
        handleOuput(-1, "drvListPtr is NULL");
        return -1;
    }
    ArrayList<PhysicalDevice*> drives(8);
    status = extractDriveList(cpControllerPtr, cmd, &drives, nullptr);
    if (status != 0) {
        DEBUG_LOG(4, "DpmStatCp::showStatistics no drive resolved: %d", status);
        handleOuput(-1, "No drive found!");
        return status;
    }
    // Drives named that are not there are rows already: the command is then
    // only partly done.
    if (arrStat.Size() > 0)
        partlyFailed_ = true;

    // Running averages and extended data give one object per drive, collected here. Histogram and
    // long-time commands give many rows per drive, each set stored under the drive's own label.
    json::Array details;
    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        if (!pd) {
            // A null entry ends the whole command, unlike a failed read, which costs only that
            // drive its data.
            handleOuput(-1, "pdPtr is NULL");
            return -1;
        }
        const std::string label = labelOf(pd);
        DEBUG_LOG(4, "DpmStatCp::showStatistics drive %s", label.c_str());
        json::Object row;
        json::Array rows;
        // Each case assigns status again, so the failure of one drive does not carry over to the
        // next.
        switch (type) {
            case TOKEN_RA:
                status = displayDpmRAData(pd, row);
                if (status == 0)
                    details.Insert(row);
                break;
            case TOKEN_DPM_EXT:
                status = displayDpmEXTData(pd, row);
                if (status == 0)
                    details.Insert(row);
                break;
            case TOKEN_DPM_HIST:
                status = displayDpmHISTData(pd, cfg.histInfo, rows);
                // A drive without any rows is left out of the report and is not counted as a
                // failure.
                if (status == 0 && !rows.Empty())
                    show[label] = rows;
                break;
            default:
                status = displayDpmLCTData(pd, cfg.tUnits, cfg.longCmds, rows);
                if (status == 0 && !rows.Empty())
                    show[label] = rows;
                break;
        }
        if (status != 0) {
            DEBUG_LOG(4, "DpmStatCp::showStatistics drive %s status %d", label.c_str(), status);
            errMsg = getfwerrordescription(status);
            // The casts only satisfy the parameter types; label stays alive for the whole call.
            buildDrvCmdStatus(const_cast<char*>(label.c_str()), const_cast<char*>(dataNameOf(type)),
                              status);
            partlyFailed_ = true;
        }
    }
    // Added even when no drive could be read, so the section is then present but empty.
    if (type == TOKEN_RA || type == TOKEN_DPM_EXT)
        show["Details"] = details;
    DEBUG_LOG(3, "Exiting DpmStatCp::showStatistics");
    return 0;
}

// The enclosure part becomes a single blank for a drive without one: slot 5 shows as " :5", and in
// enclosure 252 as "252:5".
void DpmStatCp::placeDrive(PhysicalDevice* pd, json::Object& row) {
    const drivepaths::Location at = drivepaths::locationOf(pd);
    U16 deviceId = 0;
    pd->getDeviceId(&deviceId);
    const std::string encl = at.encl == drivepaths::kNoEnclosure ? " " : formatted("%d", at.encl);
    row["EID:Slt"] = json::String(encl + formatted(":%d", at.slot));
    row["DID"] = json::Number(static_cast<long>(deviceId));
}

// The row already holds the drive's place when the read fails; the caller then drops it and
// reports the failure under the drive's label.
int DpmStatCp::displayDpmRAData(PhysicalDevice* pd, json::Object& row) {
    DEBUG_LOG(3, "Entering DpmStatCp::displayDpmRAData");
    placeDrive(pd, row);
    KX_DPM_SUMMARY_EXT sum;
    std::memset(&sum, 0, sizeof(sum));
    const int status = pd->getDpmDataSum(KX_DPM_DATA_TYPE_SUMMARY, &sum);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting DpmStatCp::displayDpmRAData status=%d", status);
        return status;
    }
    const KX_DPM_RUNAVG_EXT& ra = sum.runAvg;
    row["IOPs"] = json::Number(static_cast<long>(ra.iops));
    row["QueueDepth"] = json::Number(static_cast<long>(ra.posted));
    row["XferRate(KB/s)"] = json::String(formatted("%u", ra.kBps));
    row["Read RT(us)"] = json::String(formatted("%u", ra.tRespRead));
    row["Write RT(us)"] = json::String(formatted("%u", ra.tRespWrite));
    row["Total RT(us)"] = json::String(formatted("%u", ra.tResp));
    // Raised only once the row is complete, so the legend appears if at least one drive was read.
    printLegendsRA = true;
    DEBUG_LOG(3, "Exiting DpmStatCp::displayDpmRAData");
    return 0;
}

// Asks for the same summary as displayDpmRAData but uses its totals, not its running averages.
int DpmStatCp::displayDpmEXTData(PhysicalDevice* pd, json::Object& row) {
    DEBUG_LOG(3, "Entering DpmStatCp::displayDpmEXTData");
    placeDrive(pd, row);
    KX_DPM_SUMMARY_EXT sum;
    std::memset(&sum, 0, sizeof(sum));
    const int status = pd->getDpmDataSum(KX_DPM_DATA_TYPE_SUMMARY, &sum);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting DpmStatCp::displayDpmEXTData status=%d", status);
        return status;
    }
    const KX_DPM_TOTALS_EXT& t = sum.totals;
    // Counters are passed as 64-bit values and printed without decimals.
    auto count = [](U64 value) { return json::RealNumber(value, json::RealNumber::NoDecimal); };
    row["SR"] = count(t.sectorsRead);
    row["SW"] = count(t.sectorsWritten);
    row["SW-FUA"] = count(t.sectorsWrittenFua);
    // A read count of all ones: the controller kept no command counts.
    const bool noCounts = t.numRead == kNoReadCount;
    // The read count alone decides for all three command counts, while sectors and flushes are
    // always shown as numbers. The braced list needs pairs of one type, so the three counters must
    // share the same integer type.
    for (const auto& c : {std::make_pair("RC", t.numRead), std::make_pair("WC", t.numWrite),
                          std::make_pair("WC-FUA", t.numWriteFua)}) {
        if (noCounts)
            row[c.first] = json::String("-");
        else
            row[c.first] = count(c.second);
    }
    row["FC"] = count(t.numFlush);
    printLegendsEXT = true;
    DEBUG_LOG(3, "Exiting DpmStatCp::displayDpmEXTData");
    return 0;
}

// tUnits is the number of clock ticks per second: from 1000 to 1500 at 1000 ticks per second is
// 500 ticks, or 500000 microseconds. Two results are special: 0 means there is no time to show,
// and kUnknownTime means a span exists but cannot be expressed.
U64 DpmStatCp::responseMicroseconds(U64 tStart, U64 tEnd, U32 tUnits) {
    // Tested first, which keeps the unsigned subtraction below from wrapping and gives 0 even when
    // tUnits is 0.
    if (tEnd <= tStart)
        return 0;
    if (tUnits == 0)
        return kUnknownTime;
    // Worked out in floating point because a large span times a million could overflow 64 bits.
    // The subtraction is still done on integers, so large start values cost no precision.
    const double us = static_cast<double>(tEnd - tStart) * 1000.0 * 1000.0 / tUnits;
    // A span past what 64 bits hold cannot come from a working clock.
    return us >= 18446744073709551615.0 ? kUnknownTime : static_cast<U64>(us);
}

// Lists up to cmdCount saved commands, the number the controller's configuration gives; the array
// and the request both use that count.
int DpmStatCp::displayDpmLCTData(PhysicalDevice* pd, U32 tUnits, U16 cmdCount, json::Array& rows) {
    DEBUG_LOG(3, "Entering DpmStatCp::displayDpmLCTData cmdCount=%d tUnits=%u", cmdCount, tUnits);
    rows = json::Array();
    // A controller that keeps no long-time commands has none to list.
    if (cmdCount == 0)
        return 0;
    std::unique_ptr<KX_DPM_DATA_EX_EXT[]> cmds(new (std::nothrow) KX_DPM_DATA_EX_EXT[cmdCount]);
    if (!cmds) {
        DEBUG_LOG(4, "pdDpmSumEx is NULL");
        return -1;
    }
    const int status = pd->getDpmDataLCT(cmds.get(), cmdCount);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting DpmStatCp::displayDpmLCTData status=%d", status);
        return status;
    }
    for (U16 i = 0; i < cmdCount; ++i) {
        const KX_DPM_DATA_EXT& base = cmds[i].baseInfo;
        const U64 us = responseMicroseconds(base.tStart, base.tEnd, tUnits);
        // Leaves out entries without a span, such as those whose start and end are equal. A span
        // below one microsecond is cut to 0 by the conversion and is left out as well.
        if (us == 0)
            continue;
        json::Object row;
        // A zero clock value is shown as dashes; converting it would print the first second of
        // 2000.
        if (base.localTime == 0) {
            row["Date"] = json::String("-");
            row["Time"] = json::String("-");
        } else {
            KX_TIME_STAMP t;
            InterpretTimeFormat(base.localTime, &t);
            // Day, month, year. The width is only a minimum, so the year keeps its four digits, as
            // in 03-03-2003.
            row["Date"] = json::String(formatted("%02d-%02d-%02d", t.day, t.month, t.year));
            row["Time"] = json::String(formatted("%02d:%02d:%02d", t.hour, t.min, t.sec));
        }
        row["Response Time(us)"] = json::String(
            us == kUnknownTime ? std::string("-")
                               : formatted("%llu", static_cast<unsigned long long>(us)));
        std::string bytes;
        // Each of the 16 bytes adds two hex digits and a blank, so the text is 48 characters long
        // and ends in a blank.
        for (size_t b = 0; b < 16; ++b)
            bytes += formatted("%02x ", cmds[i].cmdBytes[b]);
        row["CDB/ATA Task File(hex)"] = json::String(bytes);
        rows.Insert(row);
    }
    DEBUG_LOG(3, "Exiting DpmStatCp::displayDpmLCTData rows=%d", static_cast<int>(rows.Size()));
    return 0;
}

// Bins 1 to 9 show a single value, bins 10 to 98 a range, and bin 99 only a lower bound. If bin 10
// starts at 10 us and bin 11 at 20 us, bin 10 reads "10 us <= Response Time < 20 us".
std::string DpmStatCp::binText(const KX_DPM_HIST_TABLE_INFO* bins, int n) {
    const KX_DPM_HIST_TABLE_INFO& b = bins[n];
    if (n < 10)
        return formatted("%u %s", b.value, unitName(b.unit));
    // Stopping before the last bin keeps the look at the following entry inside the table.
    if (n < kLastBin) {
        const KX_DPM_HIST_TABLE_INFO& next = bins[n + 1];
        return formatted("%u %s <= Response Time < %u %s", b.value, unitName(b.unit), next.value,
                         unitName(next.unit));
    }
    return formatted("Response Time => %u %s", b.value, unitName(b.unit));
}

// The bin limits come from the configuration read once for the controller, while the counts are
// read for each drive; the bin number joins the two.
int DpmStatCp::displayDpmHISTData(PhysicalDevice* pd, KX_DPM_HIST_TABLE_INFO* bins,
                                  json::Array& rows) {
    DEBUG_LOG(3, "Entering DpmStatCp::displayDpmHISTData");
    U64 counts[KX_DPM_HISTOGRAM_BINS] = {};
    const int status = pd->getDpmHistDataSum(counts);
    if (status != 0) {
        DEBUG_LOG(3, "Exiting DpmStatCp::displayDpmHISTData status=%d", status);
        return status;
    }
    rows = json::Array();
    // Bin 0 holds what the controller could not place; it is never shown.
    for (int n = 1; n <= kLastBin; ++n) {
        // Empty bins are skipped, so a drive without recorded commands yields no rows and the
        // caller leaves it out.
        if (counts[n] == 0)
            continue;
        json::Object row;
        row["Bin"] = json::Number(static_cast<long>(n));
        row["Response Time"] = json::String(binText(bins, n));
        row["IO Count"] = json::RealNumber(counts[n], json::RealNumber::NoDecimal);
        rows.Insert(row);
    }
    DEBUG_LOG(3, "Exiting DpmStatCp::displayDpmHISTData rows=%d", static_cast<int>(rows.Size()));
    return 0;
}

// Counts seconds from the start of 2000. For 100000000 there are 1157 whole days and 35200 seconds
// left, or 09:46:40. Taking off 366, 365 and 365 days leaves 61 in 2003; January and February take
// 59 of them, and the remaining 2 give 3 March.
int DpmStatCp::InterpretTimeFormat(U32 seconds, KX_TIME_STAMP* out) {
    static const unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    U32 days = seconds / 86400;
    const U32 rest = seconds % 86400;
    std::memset(out, 0, sizeof(*out));
    out->hour = static_cast<U8>(rest / 3600);
    out->min = static_cast<U8>(rest / 60 % 60);
    out->sec = static_cast<U8>(rest % 60);
    unsigned year = 2000;
    // Leaves days as a zero-based day within the year. The largest 32-bit input is 49710 days, so
    // the loop stays short and ends in 2136, which fits the 16-bit year.
    while (days >= (leapYear(year) ? 366u : 365u)) {
        days -= leapYear(year) ? 366u : 365u;
        ++year;
    }
    unsigned month = 0;
    // Stops at index 11 so that December takes whatever is left; this is below 31, because the
    // loop above ended within the year.
    for (; month < 11; ++month) {
        // February gains a day in leap years: zero-based day 59 of 2000 leaves 28 after January,
        // which is below 29 and so becomes 29 February.
        const unsigned length = kMonthDays[month] + (month == 1 && leapYear(year) ? 1 : 0);
        if (days < length)
            break;
        days -= length;
    }
    out->year = static_cast<U16>(year);
    // Month and day were counted from zero and are shifted to calendar numbers here.
    out->month = static_cast<U8>(month + 1);
    out->day = static_cast<U8>(days + 1);
    return 0;
}

// Explains the short column names set in placeDrive and displayDpmEXTData, so a renamed or added
// key there needs its entry here.
std::string DpmStatCp::getLegendsEXT() {
    return "EID=Enclosure Device ID| Slt=Slot No/Drive Bay No| DID=Device ID| SR=Sectors Read| "
           "SW=Sectors written\n"
           "FUA=Force Unit Access| SW-FUA= Sectors written with FUA| RC=Read Commands|WC=Write "
           "Commands\n"
           "WC-FUA=Write Commands with FUA| FC=Flush Commands";
}

// The counterpart for the running averages, covering the keys set in placeDrive and
// displayDpmRAData; process uses it only when the extended legend is not due.
std::string DpmStatCp::getLegendsRA() {
    return "EID=Enclosure Device ID| Slt=Slot No/Drive Bay No| DID=Device ID|IOPs=IO per second\n"
           "Xfer Rate=Transfer Rate|Read RT=Average Read Response Time| us=micro seconds\n"
           "Write RT=Average Write Response Time|Total RT=Average Total Response Time";
}
