// Drive performance monitoring: the controller's monitoring configuration
// (KX_DCMD_DPM_GET_CFG), its start, stop and clear (KX_DCMD_DPM_CTRL) and the
// per-drive statistics it collects (KX_DCMD_DPM_GET_DATA).
//
// The statistics are a model of the host clock, like the background
// operations: the controller keeps how long it has monitored (the seconds of
// earlier runs plus the running one) and, per kind of data, the monitored
// second it was last cleared at. Every answer is worked out from those when
// asked, so the numbers grow while monitoring runs, stand still while it is
// stopped and start again from nothing after a clear.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdPassThru.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimDrive.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

constexpr U64 kU16 = 0xFFFF;
constexpr U64 kU32 = 0xFFFFFFFF;
constexpr size_t kHistBins = sizeof(KX_DPM_CFG_EXT::histInfo) / sizeof(KX_DPM_HIST_TABLE_INFO);
const char* const kUnits[] = {"ns", "us", "ms", "s"};

// The kinds a clear names (mask bits) and where their clear marks are kept.
struct DataKind {
    U32 bit;
    const char* mark;
};
constexpr DataKind kLongCmds{2, "longCmds"};
constexpr DataKind kHistogram{4, "histogram"};
constexpr DataKind kAverage{8, "average"};
constexpr DataKind kExtended{16, "extended"};
constexpr DataKind kKinds[] = {kLongCmds, kHistogram, kAverage, kExtended};
constexpr U32 kClearAll = 2 | 4 | 8 | 16;

// One slow command is kept for every ten minutes of monitoring.
constexpr U64 kSecondsPerSlowCommand = 600;

void checkDpm(const Json& v, const std::string& where) {
    if (!v.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(v,
                   {"started", "cmdCount", "longCmds", "raFactor", "tUnits", "bootTime",
                    "histogram", "runningSince", "stoppedAt", "monitoredSeconds", "clearedAt"},
                   where);
    checkBool(v, "started", where);
    for (const char* k : {"cmdCount", "longCmds", "raFactor"})
        checkUnsigned(v, k, kU16, where);
    for (const char* k : {"tUnits", "bootTime", "runningSince", "stoppedAt", "monitoredSeconds"})
        checkUnsigned(v, k, kU32, where);
    checkArray(v, "histogram", kHistBins, where);
    const Json& bins = member(v, "histogram");
    for (size_t i = 0; bins.is_array() && i < bins.size(); ++i) {
        const std::string at = where + ".histogram[" + std::to_string(i) + "]";
        if (!bins[i].is_object())
            throw ScenarioError(at + ": not an object");
        checkKnownKeys(bins[i], {"value", "unit"}, at);
        checkUnsigned(bins[i], "value", kU32, at);
        const std::string unit = text(bins[i], "unit", "us");
        if (std::find(std::begin(kUnits), std::end(kUnits), unit) == std::end(kUnits))
            throw ScenarioError(at + ".unit: not ns, us, ms or s");
    }
    const Json& marks = member(v, "clearedAt");
    if (!marks.is_null()) {
        if (!marks.is_object())
            throw ScenarioError(where + ".clearedAt: not an object");
        checkKnownKeys(marks, {"longCmds", "histogram", "average", "extended"},
                       where + ".clearedAt");
        for (const DataKind& k : kKinds)
            checkUnsigned(marks, k.mark, kU32, where + ".clearedAt");
    }
}

static ControllerMember dpmMember{"dpm", checkDpm};

bool mailboxZeroFrom(const QJ_DCMD_INPUT_T& in, size_t first) {
    for (size_t i = first; i < sizeof(in.mbox.b); ++i) {
        if (in.mbox.b[i] != 0)
            return false;
    }
    return true;
}

Json& dpmDoc(Session& s, const Json& ctrl) {
    Json& m = controllerDoc(s, ctrl)["dpm"];
    if (!m.is_object())
        m = Json::object();
    return m;
}

bool dpmSupported(const Session& s, const Json& ctrl) {
    return identity(s, ctrl).adapterOperationExt.adapterOperations5.supportDPMExt != 0;
}

U32 now() {
    return firmwareTime(std::time(nullptr));
}

// Seconds monitored in all, up to `at`.
U64 monitoredUntil(const Json& d, U32 at) {
    U64 seconds = num(d, "monitoredSeconds");
    if (flag(d, "started")) {
        const U64 since = num(d, "runningSince");
        if (at > since)
            seconds += at - since;
    }
    return seconds;
}

// Seconds of data of one kind: monitored since its last clear.
U64 collected(const Json& d, const DataKind& kind, U32 at) {
    const U64 total = monitoredUntil(d, at);
    const U64 mark = num(member(d, "clearedAt"), kind.mark);
    return total > mark ? total - mark : 0;
}

// The controller's own histogram table when the scenario gives none: bins
// 0-9 every 100 microseconds, then a millisecond apart (bin 10 at 1 ms).
KX_DPM_HIST_TABLE_INFO builtInBin(size_t n) {
    KX_DPM_HIST_TABLE_INFO bin;
    if (n < 10) {
        bin.value = static_cast<U32>(n * 100);
        bin.unit = KX_DPM_HIST_TABLE_UNIT_US;
    } else {
        bin.value = static_cast<U32>(n - 9);
        bin.unit = KX_DPM_HIST_TABLE_UNIT_MS;
    }
    return bin;
}

U32 dpmGetCfg(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    if (!dpmSupported(s, ctrl))
        return status::kFwInvalidCmd;
    if (in.mbox.b[8] != 1 || !mailboxZeroFrom(in, 9))
        return status::kFwInvalidParameter;
    for (size_t i = 0; i < 8; ++i) {
        if (in.mbox.b[i] != 0)
            return status::kFwInvalidParameter;
    }
    const Json& d = member(ctrl, "dpm");
    KX_DPM_CFG_EXT cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.started = flag(d, "started") ? 1 : 0;
    cfg.cmdCount = static_cast<U16>(num(d, "cmdCount"));
    cfg.longCmds = static_cast<U16>(num(d, "longCmds"));
    cfg.raFactor = static_cast<U16>(num(d, "raFactor"));
    cfg.tUnits = static_cast<U32>(num(d, "tUnits"));
    cfg.bootTime = static_cast<U32>(num(d, "bootTime"));
    const Json& bins = member(d, "histogram");
    if (bins.is_array()) {
        cfg.numHistBin = static_cast<U16>(bins.size());
        for (size_t i = 0; i < cfg.numHistBin; ++i) {
            cfg.histInfo[i].value = static_cast<U32>(num(bins[i], "value"));
            const std::string unit = text(bins[i], "unit", "us");
            cfg.histInfo[i].unit = static_cast<U32>(
                std::find(std::begin(kUnits), std::end(kUnits), unit) - std::begin(kUnits));
        }
    } else {
        cfg.numHistBin = kHistBins;
        for (size_t i = 0; i < kHistBins; ++i)
            cfg.histInfo[i] = builtInBin(i);
    }
    return answer(c, in, data, reads, &cfg, sizeof(cfg));
}

// Word 0: 0 stop, 1 start, 2 clear what word 1 names, 3 set the running
// average factor to word 1; byte 8 = 1 (the extended data). Starting a
// running monitor or stopping a stopped one changes nothing.
U32 dpmCtrl(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!dpmSupported(s, ctrl))
        return status::kFwInvalidCmd;
    const U32 op = in.mbox.w[0];
    const U32 arg = in.mbox.w[1];
    if (in.mbox.b[8] != 1 || !mailboxZeroFrom(in, 9) || op > KX_DPM_DATA_CTRL_RAFACTOR)
        return status::kFwInvalidParameter;
    if ((op == KX_DPM_DATA_CTRL_CLEAR && (arg == 0 || (arg & ~kClearAll) != 0)) ||
        (op == KX_DPM_DATA_CTRL_RAFACTOR && arg > kU16) ||
        (op < KX_DPM_DATA_CTRL_CLEAR && arg != 0))
        return status::kFwInvalidParameter;
    Json& d = dpmDoc(s, ctrl);
    const U32 at = now();
    const bool running = flag(d, "started");
    switch (op) {
        case KX_DPM_DATA_CTRL_START:
            if (running)
                return status::kOk;
            d["started"] = true;
            d["runningSince"] = at;
            break;
        case KX_DPM_DATA_CTRL_STOP:
            if (!running)
                return status::kOk;
            d["monitoredSeconds"] = static_cast<U32>(std::min<U64>(monitoredUntil(d, at), kU32));
            d["started"] = false;
            d["stoppedAt"] = at;
            d.erase("runningSince");
            break;
        case KX_DPM_DATA_CTRL_CLEAR: {
            const U64 total = std::min<U64>(monitoredUntil(d, at), kU32);
            Json& marks = d["clearedAt"];
            if (!marks.is_object())
                marks = Json::object();
            for (const DataKind& k : kKinds) {
                if (arg & k.bit)
                    marks[k.mark] = static_cast<U32>(total);
            }
            break;
        }
        default:
            d["raFactor"] = arg;
    }
    s.dirty = true;
    return status::kOk;
}

// ---- Per-drive data ----

struct DriveRates {
    U32 iopsRead, iopsWrite;    // commands per second
    U32 tRespRead, tRespWrite;  // microseconds
    U32 queueDepth;
    size_t histogramPeak;  // the bin most commands end in
};

DriveRates ratesOf(const KX_PD_INFO& info) {
    if (info.mediaType == KX_PD_MEDIA_TYPE_SSD)
        return {5200, 2100, 180, 240, 12, 3};
    return {140, 60, 6200, 7400, 3, 18};
}

KX_DPM_SUMMARY_EXT summaryOf(const DriveRates& r, U64 averaged, U64 totalled) {
    KX_DPM_SUMMARY_EXT sum;
    std::memset(&sum, 0, sizeof(sum));
    // Running averages exist once a command was seen since their clear.
    if (averaged > 0) {
        sum.runAvg.iopsRead = r.iopsRead;
        sum.runAvg.iopsWrite = r.iopsWrite;
        sum.runAvg.iops = r.iopsRead + r.iopsWrite;
        sum.runAvg.kBpsRead = r.iopsRead * 64;
        sum.runAvg.kBpsWrite = r.iopsWrite * 64;
        sum.runAvg.kBps = sum.runAvg.kBpsRead + sum.runAvg.kBpsWrite;
        sum.runAvg.tRespRead = r.tRespRead;
        sum.runAvg.tRespWrite = r.tRespWrite;
        sum.runAvg.tResp = (r.tRespRead + r.tRespWrite) / 2;
        sum.runAvg.posted = r.queueDepth;
    }
    sum.totals.numRead = totalled * r.iopsRead;
    sum.totals.numWrite = totalled * r.iopsWrite;
    sum.totals.numWriteFua = sum.totals.numWrite / 50;
    sum.totals.numFlush = totalled / 60;
    sum.totals.sectorsRead = sum.totals.numRead * 128;
    sum.totals.sectorsWritten = sum.totals.numWrite * 128;
    sum.totals.sectorsWrittenFua = sum.totals.numWriteFua * 128;
    return sum;
}

// The slowest commands since the last clear: one for every ten monitored
// minutes, as many as the controller keeps, the oldest first; each a READ
// (10) of 128 blocks that took a quarter of a second and 50 ms more for
// every one before it.
void longCommands(const Json& d, const DriveRates& r, U64 seconds, U32 at,
                  std::vector<KX_DPM_DATA_EX_EXT>& cmds) {
    const U64 kept = std::min<U64>(num(d, "longCmds"), cmds.size());
    const U64 count = std::min<U64>(seconds / kSecondsPerSlowCommand, kept);
    const U64 ticksPerSecond = num(d, "tUnits");
    // The host clock of the last monitored second: now, or when it stopped.
    const U64 last = flag(d, "started") ? at : num(d, "stoppedAt", at);
    const U64 monitored = monitoredUntil(d, at);
    for (U64 i = 0; i < count; ++i) {
        KX_DPM_DATA_EX_EXT& e = cmds[i];
        const U64 ago = seconds - (i + 1) * kSecondsPerSlowCommand;  // before the last second
        const U64 lba = 0x100000 * (i + 1);
        e.size = sizeof(e);
        e.baseInfo.size = sizeof(e.baseInfo);
        e.baseInfo.opCode = 0x28;
        e.baseInfo.posted = r.queueDepth;
        e.baseInfo.dataLen = 128 * 512;
        e.baseInfo.localTime = static_cast<U32>(last > ago ? last - ago : 0);
        e.baseInfo.tStart = (monitored - ago) * ticksPerSecond;
        e.baseInfo.tEnd = e.baseInfo.tStart + (250 + 50 * i) * ticksPerSecond / 1000;
        const U8 cdb[10] = {0x28, 0, U8(lba >> 24), U8(lba >> 16), U8(lba >> 8), U8(lba), 0, 0,
                            0x80, 0};
        std::memcpy(e.cmdBytes, cdb, sizeof(cdb));
    }
}

U32 dpmData(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
            bool reads) {
    if (!dpmSupported(s, ctrl))
        return status::kFwInvalidCmd;
    const U16 deviceId = static_cast<U16>(in.mbox.w[0] & 0xFFFF);
    const U16 seqNum = static_cast<U16>(in.mbox.w[0] >> 16);
    const U32 type = in.mbox.w[1];
    if (in.mbox.b[8] != 1 || !mailboxZeroFrom(in, 9))
        return status::kFwInvalidParameter;
    KX_PD_INFO info;
    if (!liveDrive(ctrl, deviceId, info))
        return status::kFwDeviceNotFound;
    if (info.ref.seqNum != seqNum)
        return OXU_STAT_INVALID_SEQUENCE_NUMBER;
    const Json& d = member(ctrl, "dpm");
    const U32 at = now();
    const DriveRates r = ratesOf(info);
    const U32 len = in.dataTransferLength;
    switch (type) {
        case KX_DPM_DATA_TYPE_SUMMARY: {
            if (len < sizeof(KX_DPM_SUMMARY_EXT))
                return status::kFwInvalidParameter;
            const KX_DPM_SUMMARY_EXT sum =
                summaryOf(r, collected(d, kAverage, at), collected(d, kExtended, at));
            return answer(c, in, data, reads, &sum, sizeof(sum));
        }
        case KX_DPM_DATA_TYPE_HISTOGRAM: {
            if (len < KX_DPM_HISTOGRAM_BINS * sizeof(U64))
                return status::kFwInvalidParameter;
            U64 bins[KX_DPM_HISTOGRAM_BINS] = {};
            // Most commands end within a few bins of the peak; a thin tail
            // runs long.
            const U64 commands = collected(d, kHistogram, at) * (r.iopsRead + r.iopsWrite);
            for (size_t i = 0; i < KX_DPM_HISTOGRAM_BINS; ++i) {
                const size_t dist = i > r.histogramPeak ? i - r.histogramPeak : r.histogramPeak - i;
                bins[i] = dist > 40 ? 0 : commands >> (dist + 1);
            }
            return answer(c, in, data, reads, bins, sizeof(bins));
        }
        case KX_DPM_DATA_TYPE_LONGCMDS: {
            if (len < sizeof(KX_DPM_DATA_EX_EXT) || len % sizeof(KX_DPM_DATA_EX_EXT) != 0)
                return status::kFwInvalidParameter;
            std::vector<KX_DPM_DATA_EX_EXT> cmds(len / sizeof(KX_DPM_DATA_EX_EXT));
            std::memset(cmds.data(), 0, len);
            longCommands(d, r, collected(d, kLongCmds, at), at, cmds);
            return answer(c, in, data, reads, cmds.data(), len);
        }
    }
    return status::kFwInvalidParameter;
}

static DcmdRegistration registration{
    {KX_DCMD_DPM_GET_CFG, dpmGetCfg},
    {KX_DCMD_DPM_CTRL, dpmCtrl},
    {KX_DCMD_DPM_GET_DATA, dpmData},
};

static DefaultControllerPatch dpmPatch{0, R"JSON({
  "dpm": { "started": false, "longCmds": 16, "raFactor": 8, "tUnits": 1000 }
})JSON"};

}  // namespace

}  // namespace corbelixsim
