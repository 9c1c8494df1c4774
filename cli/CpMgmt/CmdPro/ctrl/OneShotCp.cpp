// The one-shot maintenance commands. Nothing is retried: each command is one
// firmware request whose status becomes the command's.
#include "cli/CpMgmt/CmdPro/ctrl/OneShotCp.h"

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr int kReturnedFailure = -1;
constexpr int kRebootRequired = 116;  // written; takes effect after a reboot

ArrayList<unsigned short>* idList(unsigned short id) {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(id);
    return ids;
}

}  // namespace

std::string OneShotCp::communicationFailed() {
    Resource* words = gResStr ? gResStr : Resource::getInstance();
    return words->getCliMessage(61);
}

int OneShotCp::process(CpController* cpControllerPtr, ParsedObject*) {
    DEBUG_LOG(3, "Entering %s::process", name());
    setctrlId(cpControllerPtr);
    const U8 ctrl = getctrlId();
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm) {
        handleOuput(kReturnedFailure, noManagerText());
        return kReturnedFailure;
    }
    rmPtr_ = rm;
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) {
        handleOuput(kReturnedFailure, noAdapterText());
        return kReturnedFailure;
    }
    const Outcome out = run(adapter, ctrl);
    if (out.rowShown)
        SplFlag = true;
    DEBUG_LOG(4, "%s::process status=%d printed=%d", name(), out.status, out.printed);
    handleOuput(out.printed, out.description);
    DEBUG_LOG(3, "Exiting %s::process", name());
    return out.status;
}

void OneShotCp::formOpStat(U8 adpDisplayId, int retCode, std::string oper, json::Object& row) {
    if (retCode == 0)
        return;
    row["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    row["Status"] = json::String("Failed");
    row["Ctrl_Oper"] = json::String(oper);
    row["ErrCd"] = json::Number(static_cast<long>(retCode));
}

OneShotCp::Outcome OneShotCp::failed(U8 ctrl, int status, const char* oper) {
    json::Object row;
    formOpStat(ctrl, status, oper, row);
    arrStat.Insert(row);
    Outcome out;
    out.status = status;
    out.printed = 1;
    return out;
}

void OneShotCp::showProperty(U8 ctrl, const char* property, unsigned long long value) {
    json::Object row;
    row["Ctrl"] = json::Number(static_cast<long>(ctrl));
    row["Property"] = json::String(property);
    row["Value"] = json::RealNumber(value, json::RealNumber::NoDecimal);
    arrStat.Insert(row);
}

// --- flush cache ---------------------------------------------------------

FlushCacheCp* FlushCacheCp::create(U16 ctlType) {
    return createForRaidController<FlushCacheCp>(ctlType);
}

ArrayList<unsigned short>* FlushCacheCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_FLUSH_CACHE);
}

OneShotCp::Outcome FlushCacheCp::run(Adapter* adapter, U8 ctrl) {
    const int status = adapter->flushCache();
    if (status != 0)
        return failed(ctrl, status, "Cache Flush");
    Outcome out;
    out.description = "Controller and/or disk caches flushed successfully.";
    return out;
}

// --- NV cache flash erase ------------------------------------------------

FlashEraseCp* FlashEraseCp::create(U16 ctlType) {
    return createForRaidController<FlashEraseCp>(ctlType);
}

ArrayList<unsigned short>* FlashEraseCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_CTRL_FLASHERASE);
}

void FlashEraseCp::formOpStat(U8 adpDisplayId, U64 value, json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    row["Property"] = json::String("Bad Block Count");
    row["Value"] = json::RealNumber(value, json::RealNumber::NoDecimal);
}

OneShotCp::Outcome FlashEraseCp::run(Adapter* adapter, U8 ctrl) {
    if (!adapter->isSupportNVCacheErase()) {
        // Nothing was erased: the run fails, so it must not exit 0.
        json::Object row;
        row["Ctrl"] = json::Number(static_cast<long>(ctrl));
        row["Status"] = json::String("Failed");
        row["Ctrl_Oper"] = json::String("Adapter does not support NV Cache Erase.");
        row["ErrCd"] = json::Number(0L);
        arrStat.Insert(row);
        Outcome out;
        out.status = kReturnedFailure;
        out.printed = 1;
        return out;
    }
    U64 badBlocks = 0;
    const int status = adapter->adpFlashErase(&badBlocks, true, nullptr);
    if (status != 0)
        return failed(ctrl, status, "Flash Erase");
    json::Object row;
    formOpStat(ctrl, badBlocks, row);
    arrStat.Insert(row);
    Outcome out;
    out.description = "Flash Erase Completed. Please reboot the system.";
    out.rowShown = true;
    return out;
}

// --- transform to iKX ----------------------------------------------------

DownGradeCp* DownGradeCp::create(U16 ctlType) {
    return createForRaidController<DownGradeCp>(ctlType);
}

ArrayList<unsigned short>* DownGradeCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_CTRL_TRANSFORM);
}

void DownGradeCp::formOpStat(U8 adpDisplayId, int retCode, std::string oper, json::Object& row) {
    if (retCode != 0) {
        OneShotCp::formOpStat(adpDisplayId, retCode, oper, row);
        return;
    }
    row["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    row["Status"] = json::String("Success");
    row["Ctrl_Oper"] = json::String(oper);
}

OneShotCp::Outcome DownGradeCp::run(Adapter* adapter, U8 ctrl) {
    const int status = adapter->downgrade();
    if (status != 0)
        return failed(ctrl, status, "Firmware Downgrade");
    json::Object row;
    formOpStat(ctrl, 0,
               "Firmware Downgrade Completed. Please Shutdown the system and remove Memory "
               "Module to boot into iKX.",
               row);
    arrStat.Insert(row);
    Outcome out;
    out.rowShown = true;
    return out;
}

// --- restart -------------------------------------------------------------

RestartCp* RestartCp::create(U16 ctlType) {
    return createForRaidController<RestartCp>(ctlType);
}

ArrayList<unsigned short>* RestartCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_CTRL_RESTART);
}

void RestartCp::formOpStat(U8 adpDisplayId, U32 value, json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    row["Property"] = json::String("Adapter Restart");
    row["Value"] = json::Number(static_cast<long>(value));
}

OneShotCp::Outcome RestartCp::run(Adapter* adapter, U8 ctrl) {
    const int status = adapter->adpRestart(true);
    if (status != 0) {
        // A refused restart is printed with the firmware's own status.
        Outcome out = failed(ctrl, status, "Restart");
        out.printed = status;
        out.description = getfwerrordescription(status);
        if (out.description.empty())
            out.description = "Failed to perform adapter restart.";
        return out;
    }
    json::Object row;
    formOpStat(ctrl, 0U, row);
    arrStat.Insert(row);
    Outcome out;
    out.description = "Controller Restart in progress, wait for few moments.";
    out.rowShown = true;
    return out;
}

// --- shutdown ------------------------------------------------------------

ShutDownCp* ShutDownCp::create(U16 ctlType) {
    return createForRaidController<ShutDownCp>(ctlType);
}

ArrayList<unsigned short>* ShutDownCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_CTRL_SHUTDOWN);
}

void ShutDownCp::formOpStat(U8 adpDisplayId, U32 value, json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    row["Property"] = json::String("Adapter ShutDown");
    row["Value"] = json::Number(static_cast<long>(value));
}

OneShotCp::Outcome ShutDownCp::run(Adapter* adapter, U8 ctrl) {
    const int status = adapter->adpShutDown(true);
    if (status != 0)
        return failed(ctrl, status, "ShutDown");
    json::Object row;
    formOpStat(ctrl, 0U, row);
    arrStat.Insert(row);
    Outcome out;
    out.description = "Adapter ShutDown Success";
    out.rowShown = true;
    return out;
}

// --- factory defaults ----------------------------------------------------

SetFacDefaultsCp* SetFacDefaultsCp::create(U16 ctlType) {
    return createForRaidController<SetFacDefaultsCp>(ctlType);
}

ArrayList<unsigned short>* SetFacDefaultsCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_SET_FACTORY_DEFAULTS);
}

OneShotCp::Outcome SetFacDefaultsCp::run(Adapter* adapter, U8 ctrl) {
    const int status = adapter->setfactoryDefaults();
    if (status != 0 && status != kRebootRequired)
        return failed(ctrl, status, "SetFactoryDefaults");
    Outcome out;
    out.description = "Please reboot for the system changes to take effect";
    return out;
}
