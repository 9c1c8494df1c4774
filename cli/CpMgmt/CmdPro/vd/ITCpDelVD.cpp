#include "cli/CpMgmt/CmdPro/vd/ITCpDelVD.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/vd/ITUtilsVolumes.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjIrRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace {

constexpr U32 kLdListEntries = 256;
constexpr U8 kBootable = 1;

// The map's entries that its count names, never more than it holds.
U32 mappedEntries(const QJ_DRIVE_DISTRIBUTION_T& map) {
    if (map.mappedDevicesCount <= 0)
        return 0;
    const U32 count = static_cast<U32>(map.mappedDevicesCount);
    return count < QJ_MAX_DRIVE_DISTRIBUTION ? count : QJ_MAX_DRIVE_DISTRIBUTION;
}

bool isMapped(const QJ_DRIVE_DISTRIBUTION_T& map, U32 targetId) {
    for (U32 i = 0; i < mappedEntries(map); ++i)
        if (map.entries[i].ldNumber == targetId)
            return true;
    return false;
}

struct FreeDeleter {
    void operator()(QJ_PARTITION_INFO_T* p) const { std::free(p); }
};

// Whether the host disk of one map entry holds a bootable partition. Only
// the entries the record has room for are read, whatever its count says.
int holdsBootPartition(int kind, U32 ctrlId, const QJ_DRIVE_DISTRIBUTION_ENTRY_T& entry,
                       bool& bootable) {
    QJ_PARTITION_INFO_T* raw = nullptr;
    const int status = static_cast<int>(
        getLdPartitionInfo(kind, ctrlId, &raw, entry.osDriveNumber, entry.ldNumber));
    std::unique_ptr<QJ_PARTITION_INFO_T, FreeDeleter> info(raw);
    bootable = false;
    if (status != 0 || !info)
        return status != 0 ? status : -1;
    const U32 count = info->partitionCount < QJ_PARTITION_INFO_MAX_ENTRIES
                          ? info->partitionCount
                          : QJ_PARTITION_INFO_MAX_ENTRIES;
    DEBUG_LOG(EVERYTHING, "ITCpDelVD: disk %u of volume %u style %u partitions %u",
              unsigned(entry.osDriveNumber), unsigned(entry.ldNumber),
              unsigned(info->partitionStyle), unsigned(info->partitionCount));
    for (U32 i = 0; i < count && !bootable; ++i)
        bootable = info->partitions[i].bootIndicator == kBootable;
    return 0;
}

}  // namespace

ITCpDelVD::ITCpDelVD() {
    // An empty description of a failure then reads "None".
    OprStr.clear();
}

ITCpDelVD* ITCpDelVD::create(unsigned short ctrlType) {
    return createItProcessor<ITCpDelVD>(ctrlType);
}

ArrayList<unsigned short>* ITCpDelVD::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITCpDelVD::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItRun run(*this, kFrameClass, cpControllerPtr, parsedObjectPtr);
    if (!run.started)
        return -1;
    const ItCommand& command = run.command;
    libKind = command.libKind;
    libCtrlId = command.ctrlId;
    auto finish = [&run](int status, const char* description) { return run.finish(status, description); };

    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    const int infoStatus = getQjCtrlInfo(libKind, libCtrlId, &info, true);
    DEBUG_LOG(EVERYTHING, "ITCpDelVD::process controller record status=0x%x", infoStatus);
    if (info.maxLDs == 0)
        return finish(-1, "Unsupported command");

    isForce = command.has(TOKEN_FORCE);
    if (command.has(TOKEN_CONFIG)) {
        const int status = process_vall(cpControllerPtr);
        itCommonExit(kFrameClass, status);
        return status;
    }

    ArrayList<unsigned short> volumes(4);
    int printed = 0;
    if (!itNamedVolumes(run, cpControllerPtr, parsedObjectPtr, &volumes, &printed))
        return printed;

    // Every volume is read and judged before the first is deleted.
    changeplan::Plan plan("virtual drive", itPlanRows(*this));
    std::vector<U16> seqNums(volumes.getCount(), 0);
    std::unique_ptr<QJ_DRIVE_DISTRIBUTION_T> map(new QJ_DRIVE_DISTRIBUTION_T);
    for (U16 i = 0; i < volumes.getCount(); ++i) {
        const U8 targetId = static_cast<U8>(volumes.get(i));
        char vdName[64];
        std::snprintf(vdName, sizeof(vdName), "/c%d/v%d", command.displayId, targetId);
        const size_t item = plan.add(vdName);

        std::memset(map.get(), 0, sizeof(*map));
        const int mapped =
            static_cast<int>(getLdDistributionList(libKind, libCtrlId, map.get(), true, targetId));
        if (!plan.read(item, mapped, "VD boot information"))
            continue;
        if (!isForce) {
            // A volume the host map cannot place may carry anything: it is
            // treated as in use, as an unreadable partition table would be.
            if (!isMapped(*map, targetId)) {
                DEBUG_LOG(EVERYTHING, "ITCpDelVD::process volume %u has no host disk",
                          unsigned(targetId));
                plan.refuse(item, "VD's host disk could not be checked, use 'force' option");
                continue;
            }
            bool inUse = false;
            int partitions = 0;
            for (U32 e = 0; e < mappedEntries(*map) && !inUse && partitions == 0; ++e) {
                if (map->entries[e].ldNumber == targetId)
                    partitions = holdsBootPartition(libKind, libCtrlId, map->entries[e], inUse);
            }
            // Nothing is changed yet: the command ends as it always has.
            if (partitions != 0)
                return finish(partitions, "getting partition infor failed");
            if (inUse) {
                plan.refuse(item, "VD has OS/FS, use 'force' option");
                continue;
            }
        }

        KX_LD_INFO ld;
        std::memset(&ld, 0, sizeof(ld));
        const int read = getLdInfo(libKind, libCtrlId, targetId, &ld);
        // Without its record the volume is not deleted on a guess.
        if (plan.read(item, read, "VD information"))
            seqNums[i] = ld.ldConfig.properties.ldRef.seqNum;
    }
    if (plan.endUnjudged(!arrStat.Empty(), -1))
        return finish(plan.overall(), "");

    plan.change(
        [&](size_t i) {
            const U8 targetId = static_cast<U8>(volumes.get(static_cast<U16>(i)));
            const int deleted =
                static_cast<int>(deleteLD(libKind, libCtrlId, targetId, seqNums[i]));
            if (deleted == 0)
                return changeplan::Outcome::done();
            // A volume deleted whose host rescan failed is gone: the row says
            // so rather than that the delete failed.
            if (deleted == static_cast<int>(QJ_STATUS_CHANGED_RESCAN_FAILED))
                return changeplan::Outcome::failed(deleted, getQJErrorString(deleted));
            return changeplan::Outcome::failed(deleted, failedDeleteRow(targetId, deleted));
        },
        changeplan::AfterRefusal::GoOn);
    const int overall = plan.overall();
    return finish(overall, overall == 0 ? "VD Delete successful" : "");
}

std::string ITCpDelVD::failedDeleteRow(U8 targetId, int status) {
    // A failed answer need not mean nothing was done: the reply may have
    // been lost after the firmware deleted the volume, or the volume went
    // and the hot spares that go with the last one stayed. The volume list
    // tells which.
    char code[16];
    std::snprintf(code, sizeof(code), "0x%X", static_cast<unsigned>(status));
    std::vector<U8> listBytes(sizeof(KX_LD_LIST), 0);
    auto* list = reinterpret_cast<KX_LD_LIST*>(listBytes.data());
    const int listed = GetLdList(libKind, libCtrlId, list);
    if (listed != 0)
        return std::string("Failed to Delete VD (status ") + code +
               "); whether it is gone is not known: the VD list could not be read";
    const U32 count = list->ldCount < kLdListEntries ? list->ldCount : kLdListEntries;
    for (U32 v = 0; v < count; ++v)
        if (list->ldList[v].ref.targetId == targetId)
            return "Failed to Delete VD";
    // The global hot spares go with the last volume: after a failure they
    // may still be there.
    if (count == 0)
        return std::string("VD deleted; its answer failed (status ") + code +
               ") and a hot spare may not have been removed";
    return std::string("VD deleted; its answer failed (status ") + code + ")";
}

int ITCpDelVD::process_vall(CpController* /*cpControllerPtr*/) {
    DEBUG_LOG(INFO, "Entering ITCpDelVD::process_vall force=%d", isForce ? 1 : 0);
    auto finish = [&](int status, const std::string& description) {
        const int printed = handleOuput(status, description);
        DEBUG_LOG(INFO, "Exiting ITCpDelVD::process_vall with retCode=%d", printed);
        return printed;
    };
    std::vector<U8> listBytes(sizeof(KX_LD_LIST), 0);
    auto* list = reinterpret_cast<KX_LD_LIST*>(listBytes.data());
    const int listed = GetLdList(libKind, libCtrlId, list);
    if (listed != 0)
        return finish(listed, "Configuration clear failed");
    if (list->ldCount == 0)
        return finish(0, "No VD is Configured");

    if (!isForce) {
        std::unique_ptr<QJ_DRIVE_DISTRIBUTION_T> map(new QJ_DRIVE_DISTRIBUTION_T);
        std::memset(map.get(), 0, sizeof(*map));
        const int mapped =
            static_cast<int>(getLdDistributionList(libKind, libCtrlId, map.get(), false, 0));
        if (mapped != 0)
            return finish(mapped, "Getting VD Distribution failed");
        for (U32 e = 0; e < mappedEntries(*map); ++e) {
            bool inUse = false;
            const int read = holdsBootPartition(libKind, libCtrlId, map->entries[e], inUse);
            if (read != 0)
                return finish(read, "getting partition infor failed");
            if (inUse)
                return finish(-1, "Some of the VD's has OS/FS, use 'force' option");
        }
        const U32 count = list->ldCount < kLdListEntries ? list->ldCount : kLdListEntries;
        for (U32 v = 0; v < count; ++v)
            if (!isMapped(*map, list->ldList[v].ref.targetId))
                return finish(-1,
                              "Some of the VD's host disks could not be checked, use 'force' "
                              "option");
    }

    const int cleared = static_cast<int>(clearConfiguration(libKind, libCtrlId));
    if (cleared != 0)
        return finish(cleared, failedClearText(cleared, list->ldCount));
    return finish(0, "Configuration cleared successfully");
}

std::string ITCpDelVD::failedClearText(int status, U32 volumesBefore) {
    // The clear stops at its first failure, which may come after volumes
    // went, or at the spares once every volume went: the volume list tells
    // which.
    const std::string reason = getQJErrorString(status);
    // Every step was made; only the host was not told: nothing is left.
    if (status == static_cast<int>(QJ_STATUS_CHANGED_RESCAN_FAILED))
        return reason;
    std::vector<U8> listBytes(sizeof(KX_LD_LIST), 0);
    auto* list = reinterpret_cast<KX_LD_LIST*>(listBytes.data());
    if (GetLdList(libKind, libCtrlId, list) != 0)
        return reason + "; what was cleared is not known: the VD list could not be read";
    if (list->ldCount == 0)
        return reason + "; every VD is deleted and a hot spare may not have been removed";
    if (list->ldCount < volumesBefore)
        return reason + "; " + std::to_string(volumesBefore - list->ldCount) + " of the " +
               std::to_string(volumesBefore) + " VDs are deleted";
    return reason;
}
