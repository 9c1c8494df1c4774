#include "cli/CpMgmt/CmdPro/vd/ITLdRow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/drive/ITPdRow.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuReportText.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxuReportText.h"

namespace {

constexpr U8 kPrlRaid0 = 0;
constexpr U8 kPrlRaid1 = 1;
constexpr U8 kPrlRaid5 = 5;
constexpr U8 kPrlRaid6 = 6;
constexpr U8 kPrlRaid1E = 17;
// Entries a volume list and a volume's drive list hold.
constexpr U32 kListEntries = 256;

json::String text(const std::string& value) { return json::String(value); }

std::string decimal(unsigned long long value) { return std::to_string(value); }

bool has(U8 policy, U8 bits) { return (policy & bits) == bits; }

const char* accessShort(U8 access) {
    switch (access) {
        case KX_LD_ACCESS_BLOCKED:
            return "B";
        case KX_LD_ACCESS_READ_ONLY:
            return "RO";
        case KX_LD_ACCESS_HIDDEN:
            return "HD";
        default:
            return "RW";
    }
}

const char* accessLong(U8 access) {
    switch (access) {
        case KX_LD_ACCESS_BLOCKED:
            return "Blocked";
        case KX_LD_ACCESS_READ_ONLY:
            return "Read Only";
        case KX_LD_ACCESS_HIDDEN:
            return "Hidden";
        default:
            return "Read Write";
    }
}

const char* readPolicy(U8 policy) {
    if (has(policy, KX_LD_CACHE_READ_AHEAD | KX_LD_CACHE_READ_ADAPTIVE))
        return "Adaptive Read Ahead";
    return has(policy, KX_LD_CACHE_READ_AHEAD) ? "Read Ahead" : "No Read Ahead";
}

// The default and the current write policy are worded apart.
const char* writePolicy(U8 policy, bool current) {
    if (has(policy, KX_LD_CACHE_WRITE_BACK | KX_LD_CACHE_WRITE_CACHE_BAD_BBU))
        return "Write caching ok if bad BBU";
    if (has(policy, KX_LD_CACHE_WRITE_BACK))
        return current ? "Write  Back" : "WriteBack";
    return current ? "Write through" : "WriteThrough";
}

// Either allowed cache makes the policy cached, unlike the row's "C".
const char* cachePolicy(U8 policy) {
    return (policy & (KX_LD_CACHE_ALLOW_WRITE_CACHE | KX_LD_CACHE_ALLOW_READ_CACHE)) != 0
               ? "Cached IO"
               : "Direct IO";
}

const char* diskCachePolicy(U8 policy) {
    switch (policy) {
        case KX_PD_CACHE_UNCHANGED:
            return "Disk's Default";
        case KX_PD_CACHE_ENABLE:
            return "Enabled";
        default:
            return "Disabled";
    }
}

// A strip is 2^stripeSize blocks of 512 bytes; a code past any width a
// strip can have names no strip.
std::string stripText(U8 stripeSize) {
    const unsigned long long kib = stripeSize < 64 ? (1ULL << stripeSize) / 2 : 0;
    return decimal(kib) + " KB";
}

json::Object properties(const KX_LD_INFO& ld) {
    const KX_LD_PROPERTIES& p = ld.ldConfig.properties;
    const KX_LD_PARAMETERS& q = ld.ldConfig.params;
    json::Object props;
    props["Strip Size"] = text(stripText(q.stripeSize));
    props["Encryption"] = text(vdreport::encryptionText(q.encryptionType));
    props["Data Protection"] = text(q.piType ? "Enabled" : "Disabled");
    props["Default Read Policy"] = text(readPolicy(p.defaultCachePolicy));
    props["Default Write Policy"] = text(writePolicy(p.defaultCachePolicy, false));
    props["Default Cache Policy"] = text(cachePolicy(p.defaultCachePolicy));
    props["Current Read Policy"] = text(readPolicy(p.currentCachePolicy));
    props["Current Write Policy"] = text(writePolicy(p.currentCachePolicy, true));
    props["Current Cache Policy"] = text(cachePolicy(p.currentCachePolicy));
    props["Disk Cache Policy"] = text(diskCachePolicy(p.diskCachePolicy));
    props["Access Policy"] = text(accessLong(q.currentAccessPolicy));
    props["Background Initialization"] = text(p.noBGI ? "Disabled" : "Enabled");
    props["Number of Blocks"] = text(decimal(ld.size));
    props["Span Depth"] = text(decimal(q.spanDepth));
    props["Number of Drives Per Span"] = text(decimal(q.numDrives));
    return props;
}

}  // namespace

void getRAIDLevel(U8 PRL, U8 RLQ, U8 spanDepth, U8 numDrvs, char* strVd) {
    DEBUG_LOG(EVERYTHING, "ITUtils::getRAIDLevel PRL=%u RLQ=%u spanDepth=%u drives=%u",
              unsigned(PRL), unsigned(RLQ), unsigned(spanDepth), unsigned(numDrvs));
    const char* level = "-";
    if (spanDepth > 1) {
        if (PRL == kPrlRaid0)
            level = "RAID00";
        else if (PRL == kPrlRaid1)
            level = "RAID10";
    } else {
        switch (PRL) {
            case kPrlRaid0:
                level = "RAID0";
                break;
            case kPrlRaid1:
                level = "RAID1";
                break;
            case kPrlRaid5:
                level = "RAID5";
                break;
            case kPrlRaid6:
                level = "RAID6";
                break;
            case kPrlRaid1E:
                level = numDrvs % 2 == 0 ? "RAID10" : "RAID1E";
                break;
            default:
                break;
        }
    }
    std::strcpy(strVd, level);
}

void qjLdConfigRow(const KX_LD_CONFIG& cfg, const char* size, json::Object& objVd) {
    const KX_LD_PROPERTIES& p = cfg.properties;
    const KX_LD_PARAMETERS& q = cfg.params;
    char level[8] = {};
    getRAIDLevel(q.PRL, q.RLQ, q.spanDepth, q.numDrives, level);
    const U8 cache = p.currentCachePolicy;

    objVd["VD"] = text(decimal(p.ldRef.targetId));
    objVd["TYPE"] = text(level);
    objVd["State"] = text(vdreport::stateText(q.state));
    objVd["Access"] = text(accessShort(q.currentAccessPolicy));
    objVd["Consist"] = text(q.isConsistent ? "Yes" : "No");
    objVd["Cache"] =
        text(vdreport::cacheText(cache, (cache & KX_LD_CACHE_WRITE_CACHE_BAD_BBU) != 0, false));
    if (size)
        objVd["Size"] = text(size);
    objVd["Name"] = text(pdreport::fixedField(p.name, sizeof(p.name)));
}

U32 qjGetLdInfo(int ctrlType, U32 ControllerId, KX_LD_INFO slLdInfo, json::Object& objVd) {
    DEBUG_LOG(INFO, "Entering ITUtils::qjGetLdInfo");
    const int blockSizeOfVd = GetUserDataBlockSizeOfPdInLD(
        ctrlType, ControllerId, slLdInfo.ldConfig.properties.ldRef.targetId);
    char size[64] = {};
    ConvertSizetoUnits(
        pdreport::blocksToKib(slLdInfo.size, static_cast<U16>(blockSizeOfVd)), size);
    qjLdConfigRow(slLdInfo.ldConfig, size, objVd);
    DEBUG_LOG(INFO, "Exiting ITUtils::qjGetLdInfo");
    return 0;
}

U32 qjLdInfoDetail(int ctrlType, U32 ControllerId, KX_LD_INFO slLdInfo, char* vdStr,
                   json::Object& ldDataDetail) {
    DEBUG_LOG(INFO, "Entering ITUtils::qjLdInfoDetail");
    const U8 targetId = slLdInfo.ldConfig.properties.ldRef.targetId;
    json::Object row;
    QJ_PD_IN_LD_T members;
    std::memset(&members, 0, sizeof(members));
    // A failed read leaves the count 0: no drive table then. Only the
    // library's answer of no member (0x8019) is a volume without drives; any
    // other failure left the members unread, and is the report's status.
    U32 status = qjGetLdInfo(ctrlType, ControllerId, slLdInfo, row);
    const int membersRead = getPDsInLd(ctrlType, ControllerId, targetId, &members);
    if (status == 0 && membersRead != 0 &&
        membersRead != static_cast<int>(QJ_STATUS_INVALID_PARAMETER))
        status = static_cast<U32>(membersRead);
    json::Array rows;
    rows.Insert(row);
    ldDataDetail[vdStr ? vdStr : ""] = rows;
    ldDataDetail["Legacy Message"] = text(getLdLegends());
    const U32 count = std::min(members.count, kListEntries);
    bool isEncl = false;
    U64 enclLogicalId = 0;
    json::Array drives;
    for (U32 i = 0; i < count; ++i) {
        json::Object drive;
        qjGetPdInfo(ctrlType, ControllerId, members.deviceId[i], drive, isEncl, enclLogicalId);
        if (!drive.Empty())
            drives.Insert(drive);
    }
    if (!drives.Empty()) {
        ldDataDetail["PDs for VD " + decimal(targetId)] = drives;
        ldDataDetail["Legacy Message"] = text(getPdLegends());
    }
    ldDataDetail["VD" + decimal(targetId) + " Properties"] = properties(slLdInfo);
    DEBUG_LOG(INFO, "Exiting ITUtils::qjLdInfoDetail retCode=%u", status);
    return status;
}

int addHbaVolumeTable(int ctrlType, U32 ctrlId, json::Object& response) {
    std::vector<U8> bytes(sizeof(KX_LD_LIST), 0);
    auto* list = reinterpret_cast<KX_LD_LIST*>(bytes.data());
    if (GetLdList(ctrlType, ctrlId, list) != 0)
        return -1;
    const U32 count = std::min(list->ldCount, kListEntries);
    int partial = 0;
    json::Array rows;
    for (U32 j = 0; j < count; ++j) {
        KX_LD_INFO ld;
        std::memset(&ld, 0, sizeof(ld));
        const int read = getLdInfo(ctrlType, ctrlId, list->ldList[j].ref.targetId, &ld);
        if (read != 0) {
            partial = read;
            continue;
        }
        json::Object row;
        const U32 formatted = qjGetLdInfo(ctrlType, ctrlId, ld, row);
        if (formatted != 0)
            partial = static_cast<int>(formatted);
        rows.Insert(row);
    }
    if (!rows.Empty()) {
        response["Virtual Drives"] = json::Number(static_cast<long>(rows.Size()));
        response["VD LIST"] = rows;
        response["Legacy Message"] = text(getLdLegends());
    }
    return partial;
}
