// The detailed report of one virtual drive: its row and legend, its member
// drives with their legend, and the list of its properties.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cli/ThMesg/Resource.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/CtrlMgmt/ExpLd.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfcDefaults.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuReportText.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxuReportText.h"
#include "libmods/RaidLib/RaidMgmt/RmCfg.h"

namespace {

constexpr U16 kLdDriveListRoom = 32;
constexpr U8 kPrlRaid1 = 1;
constexpr U8 kCacheWriteBack = 0x01;
constexpr U8 kCacheBadBbu = 0x10;
constexpr U8 kCacheBypassDisabled = 7;

json::String text(const std::string& value) {
    return json::String(value);
}

unsigned pct(const RE_PROGRESS& p) {
    return static_cast<unsigned>(p.progress * 100u / 65535u);
}

std::string progressText(const VD_PROGRESS& p) {
    char line[128];
    if (p.active.cc) {
        if (p.pause.cc)
            return "Consistency Check (paused)";
        std::snprintf(line, sizeof(line), "Consistency Check (%u%%)", pct(p.cc));
    } else if (p.active.fgi) {
        std::snprintf(line, sizeof(line), "Initialization (%u%%)", pct(p.fgi));
    } else if (p.active.bgi) {
        if (p.pause.bgi)
            return "Background Initialization (paused)";
        std::snprintf(line, sizeof(line), "Background Initialization (%u%%)", pct(p.bgi));
    } else if (p.active.recon) {
        const char* word = Resource::getInstance()->STR_RECON_OBJ;
        if (p.pause.recon)
            std::snprintf(line, sizeof(line), "%s (paused)", word);
        else
            std::snprintf(line, sizeof(line), "%s (%u%%)", word, pct(p.recon));
    } else if (p.active.erase) {
        if (p.pause.erase)
            return "Erase (paused)";
        std::snprintf(line, sizeof(line), "Erase (%u%%)", pct(p.erase));
    } else {
        return "None";
    }
    return line;
}

const char* cacheBypassSize(U8 code) {
    switch (code) {
        case 0:
            return "Cachebypass-64k";
        case 1:
            return "Cachebypass-128k";
        case 2:
            return "Cachebypass-256k";
        default:
            return nullptr;
    }
}

const char* cacheBypassMode(U8 code) {
    switch (code) {
        case 0:
            return "Cachebypass Intelligent";
        case 1:
            return "Cachebypass Standard";
        case 2:
            return "Cachebypass Enable Custom Mode 1";
        case 3:
            return "Cachebypass Enable Custom Mode 2";
        case 4:
            return "Cachebypass Enable Custom Mode 3";
        case kCacheBypassDisabled:
            return "Cachebypass Disable";
        default:
            return nullptr;
    }
}

// Every byte as two digits: an id that dropped its 0xFF bytes would no
// longer tell apart ids that differ only there.
std::string hexBytes(const U8* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

// The list getSscdTargetIdsList hands out: bytes of new[].
struct FreeList {
    void operator()(KX_LD_TARGETID_LIST* p) const { delete[] reinterpret_cast<U8*>(p); }
};

// Whether the target id is among the list's first `count` ids, held to the
// bytes the list was given in.
bool listHolds(const KX_LD_TARGETID_LIST* list, U8 targetId) {
    const U32 room = list->size > offsetof(KX_LD_TARGETID_LIST, targetId)
                         ? list->size - offsetof(KX_LD_TARGETID_LIST, targetId)
                         : 0;
    const U32 count = list->count < room ? list->count : room;
    for (U32 i = 0; i < count; ++i)
        if (kxTargetIdAt(list, i) == targetId)
            return true;
    return false;
}

}  // namespace

int VdDataOxu::guidText(U8 targetId, std::string* out) {
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    KX_LD_GUID_LIST head;
    std::memset(&head, 0, sizeof(head));
    int status = send(KX_DCMD_LD_GET_GUID_LIST, mbox, &head, sizeof(head));
    if (status != 0)
        return status;
    const U32 kept = head.count;
    if (head.size < offsetof(KX_LD_GUID_LIST, guidList))
        return -1;
    // A controller has at most 256 VDs: a list claiming more room than they
    // need is no list a buffer should be zeroed for (gigabytes, at worst).
    if (head.size > offsetof(KX_LD_GUID_LIST, guidList) + 256 * sizeof(KX_LD_GUID))
        return -1;
    std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[head.size]());
    if (!buffer)
        return -1;
    if ((status = send(KX_DCMD_LD_GET_GUID_LIST, mbox, buffer.get(), head.size)) != 0)
        return status;
    KX_LD_GUID_LIST answer;
    std::memcpy(&answer, buffer.get(), offsetof(KX_LD_GUID_LIST, guidList));
    U32 count = kept < answer.count ? kept : answer.count;
    // Never walk past the bytes that came back.
    const U32 room = (head.size - offsetof(KX_LD_GUID_LIST, guidList)) / sizeof(KX_LD_GUID);
    if (count > room)
        count = room;
    for (U32 i = 0; i < count; ++i) {
        KX_LD_GUID entry;
        std::memcpy(&entry, buffer.get() + offsetof(KX_LD_GUID_LIST, guidList) + i * sizeof(entry),
                    sizeof(entry));
        if (entry.ref.targetId == targetId) {
            *out = hexBytes(entry.guid, sizeof(entry.guid));
            return 0;
        }
    }
    return -1;
}

int VdDataOxu::getVdDetldInfo(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getVdDetldInfo");
    const int status = fillVdDetail(obj);
    DEBUG_LOG(EVERYTHING, "VdDataOxu::getVdDetldInfo: status %d", status);
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getVdDetldInfo");
    return status;
}

int VdDataOxu::fillVdDetail(json::Object& obj) {
    const U16 t = vdIdOxuPtr_ ? vdIdOxuPtr_->getTargetId() : 0;
    ControllerId* id = controllerPtr_ ? controllerPtr_->getControllerId() : nullptr;
    const U8 display = id ? id->getDisplayId() : 0;
    char name[64];

    json::Object row;
    int status = getVdInfo(row);
    if (status != 0)
        return status;
    std::snprintf(name, sizeof(name), "/c%u/v%u", unsigned(display), unsigned(t));
    json::Array rows;
    rows.Insert(row);
    obj[name] = rows;

    CfgLookup* manager = controllerPtr_ ? CfgLookup::of(controllerPtr_) : nullptr;
    Adapter* adapter = nullptr;
    if (!manager || manager->cfgAdapter(&adapter) != 0 || !adapter)
        return -1;
    int oem = 0;
    if ((status = adapter->getOem(&oem)) != 0)
        return status;
    obj["Legacy Message"] = json::String(getLegends(oem));

    PdList drives(kLdDriveListRoom);
    if ((status = manager->cfgPdListInLd(&drives, static_cast<U8>(t & 0xFF))) != 0)
        return status;
    json::Array pdRows;
    PhysicalDevice* legendDrive = nullptr;
    for (U16 i = 0; i < drives.getCount(); ++i) {
        PhysicalDevice* pd = drives.get(i);
        bool missing = true;
        if (!pd)
            continue;
        if ((status = pd->isPdMissing(&missing)) != 0)
            return status;
        if (missing)
            continue;
        json::Object pdRow;
        if ((status = pd->PdInfo(pdRow)) != 0)
            return status;
        legendDrive = pd;
        if (!pdRow.Empty())
            pdRows.Insert(pdRow);
    }
    std::snprintf(name, sizeof(name), "PDs for VD %u", unsigned(t));
    obj[name] = pdRows;
    if (legendDrive)
        obj["Legacy Message"] = json::String(legendDrive->getLegends());

    json::Object props;
    bool complete = false;
    status = detailLines(adapter, &props, &complete);
    if (!complete)
        return status;
    std::snprintf(name, sizeof(name), "VD%u Properties", unsigned(t));
    obj[name] = props;
    return status;
}

int VdDataOxu::detailLines(Adapter* adapter, json::Object* propsP, bool* complete) {
    json::Object& props = *propsP;
    const U16 t = vdIdOxuPtr_ ? vdIdOxuPtr_->getTargetId() : 0;
    const bool sscd = isVdSSCD();
    *complete = false;
    int status = 0;

    U8 strip = 0;
    if ((status = getStripeSize(&strip)) != 0)
        return status;
    if (!sscd) {
        if (strip == 0)
            props["Strip Size"] = text("512Bytes");
        else
            props["Strip Size"] =
                text(pdreport::sizeText(strip - 1 < 64 ? (1ULL << (strip - 1)) : 0));
    }
    if (kxLdInfoPtr_)
        props["Number of Blocks"] = json::RealNumber(
            static_cast<unsigned long long>(kxLdInfoPtr_->size), json::RealNumber::NoDecimal);

    bool emulated = false;
    if (adapter->isSupportEmulatedDrives(&emulated) != 0)
        emulated = false;
    if (emulated) {
        U16 bs = 0;
        isVdEmulated(&bs);
        props[isOEMzr ? "VD has Emulated Drive" : "VD has Emulated PD"] = text(bs ? "Yes" : "No");
    }

    U8 depth = 0, perSpan = 0, level = 0xFF, total = 0;
    if ((status = getSpanDepth(&depth)) != 0 || (status = getNumDrivesPerSpan(&perSpan)) != 0 ||
        (status = getPrl(&level)) != 0)
        return status;
    bool r1e = false;
    if (adapter->isEnhancedRaid1Esupported(&r1e) != 0)
        r1e = false;
    getNumberOfDrives(&total);
    if (r1e && level == kPrlRaid1 && total > 2) {
        props["Span Depth"] = text("N/A");
        props["Number of Drives Per Span"] = text("N/A");
    } else {
        props["Span Depth"] = json::Number(static_cast<long>(depth));
        props["Number of Drives Per Span"] = json::Number(static_cast<long>(perSpan));
    }

    U8 diskCache = 0;
    if ((status = getDiskCachePolicy(&diskCache)) != 0)
        return status;
    KX_LD_PROPERTIES* p = nullptr;
    if ((status = withProperties(true, &p)) != 0)
        return status;
    const U8 def = p->defaultCachePolicy;
    const U8 cur = p->currentCachePolicy;
    props["Write Cache(initial setting)"] = text(def & kCacheWriteBack ? "WriteBack" : "WriteThrough");
    props["Disk Cache Policy"] =
        text(diskCache == 0 ? "Disk's Default" : diskCache == 1 ? "Enabled" : "Disabled");
    if (isOEMzr) {
        const bool wanted = (def & (kCacheWriteBack | kCacheBadBbu)) != 0;
        props["Write Cache Status"] =
            text(wanted && !(cur & kCacheWriteBack)         ? "Temp-disabled"
                 : (cur & (kCacheWriteBack | kCacheBadBbu)) ? "Enabled"
                                                            : "Disabled");
    }

    U8 encryption = 0;
    if ((status = getEncryptionType(&encryption)) != 0)
        return status;
    props["Encryption"] = text(vdreport::encryptionText(encryption));

    U8 pi = 0;
    if ((status = adapter->isPISupported(&pi)) != 0)
        return status;
    KX_LD_PARAMETERS* params = nullptr;
    if ((status = withParameters(&params)) != 0)
        return status;
    props[Resource::getInstance()->STR_OBJ_PI] =
        text(!pi ? "None" : params->piType ? "Enabled" : "Disabled");

    VD_PROGRESS progress;
    std::memset(&progress, 0, sizeof(progress));
    if ((status = getProgress(&progress)) != 0)
        return status;
    props["Active Operations"] = text(progressText(progress));

    const U8 access = p->accessPolicy;
    props["Exposed to OS"] = text(sscd || access == KX_LD_ACCESS_HIDDEN ||
                                          access == KX_LD_ACCESS_TRANSPORT_READY
                                      ? "No"
                                      : "Yes");
    ControllerId* id = controllerPtr_ ? controllerPtr_->getControllerId() : nullptr;
    char osName[vdreport::kOsNameChars] = "N/A";
    const int osTarget = kxLdInfoPtr_ ? kxLdInfoPtr_->ldConfig.properties.ldRef.targetId : (t & 0xFF);
    ExpLd::GetInstance(id ? id->getDisplayId() : 0)->GetOSDriveName(osTarget, osName, controllerPtr_);
    osName[sizeof(osName) - 1] = 0;
    props["OS Drive Name"] = text(osName);

    if (sscd) {
        KX_LD_TARGETID_LIST* list = nullptr;
        std::string ids;
        if (getSscdTargetIdsList(&list) == 0 && list) {
            std::unique_ptr<KX_LD_TARGETID_LIST, FreeList> owned(list);
            const U32 room = list->size > offsetof(KX_LD_TARGETID_LIST, targetId)
                                 ? list->size - offsetof(KX_LD_TARGETID_LIST, targetId)
                                 : 0;
            for (U32 i = 0; i < list->count && i < room && ids.size() < 1023; ++i)
                ids += (i ? "," : "") + std::to_string(kxTargetIdAt(list, i));
            if (ids.size() > 1023)
                ids.resize(1023);
        }
        props["Target ID of associated VDs"] = text(ids.empty() ? "None" : ids);
    }

    char date[16] = {0}, time[16] = {0};
    if (getVdCreatedDateTime(date, time) == 0) {
        props["Creation Date"] = text(date);
        props["Creation Time"] = text(time);
    } else {
        props["Creation Date"] = text("N/A");
        props["Creation Time"] = text("N/A");
    }

    U8 nodes = 0;
    if (adapter->getMaxHANodes(&nodes) != 0)
        nodes = 0;
    if (nodes > 1) {
        const bool peerExclusive = kxLdInfoPtr_ && kxLdInfoPtr_->peerHasExclusiveAccess;
        const bool peerNone = kxLdInfoPtr_ && kxLdInfoPtr_->peerHasNoAccess;
        if (p->exclusiveAccess) {
            props["Host Access Policy"] =
                text(peerExclusive ? "Exclusive to peer Controller" : "Exclusive");
        } else {
            props["Host Access Policy"] = text("Shared");
            props["Peer Has Access"] = text(peerNone ? "NO" : "YES");
        }
        std::string guid;
        if (guidText(p->ldRef.targetId, &guid) == 0)
            props["VD GUID"] = text(guid);
    }

    int reportStatus = 0;
    KX_MFC_DEFAULTS mfc;
    std::memset(&mfc, 0, sizeof(mfc));
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    const int mfcStatus = send(KX_DCMD_CTRL_MFC_DEFAULTS_GET, mbox, &mfc, sizeof(mfc));
    if (mfcStatus != 0) {
        reportStatus = mfcStatus;
    } else {
        bool feSupported = false;
        U8 force = 0;
        if (adapter->isForceEmulationSupported(&feSupported) != 0)
            feSupported = false;
        getForceEmulation(&force);
        if (feSupported && force) {
            if (emulated && p->forceEmulation)
                props["Emulation type"] = text("512E-force");
        } else {
            bool e2 = false;
            U8 et = 0;
            if (adapter->isSupportEmulatedDrives(&e2) != 0)
                e2 = false;
            getEmulationType(&et);
            props["Emulation type"] =
                text(e2 && mfc.mfcOnOff.enable512eSupport && et == 1 ? "None" : "default");
        }

        bool cb = false;
        if (adapter->isCbsupported(&cb) != 0)
            cb = false;
        U16 ssc = 0;
        if ((status = adapter->getCurrentSSCSize(&ssc)) != 0)
            return status;
        bool applicable = params->SSCDType == 0;
        if (applicable && ssc != 0) {
            KX_LD_TARGETID_LIST* list = nullptr;
            const int assoc = getSscdTargetIdsList(&list);
            if (assoc != 0) {
                reportStatus = assoc;
            } else if (list) {
                std::unique_ptr<KX_LD_TARGETID_LIST, FreeList> owned(list);
                if (listHolds(list, static_cast<U8>(t & 0xFF)))
                    applicable = false;
            }
        }
        if (cb && applicable) {
            U8 size = 0, mode = 0;
            getCachebypassType(&size, &mode);
            if (mode != kCacheBypassDisabled && cacheBypassSize(size))
                props["Cachebypass size"] = text(cacheBypassSize(size));
            if (cacheBypassMode(mode))
                props["Cachebypass Mode"] = text(cacheBypassMode(mode));
        }
    }

    props["Is LD Ready for OS Requests"] = text(params->notReady ? "No" : "Yes");
    if (kxLdInfoPtr_)
        props["SCSI NAA Id"] = text(hexBytes(kxLdInfoPtr_->logicalVPDPage83 + 8, 16));

    U8 unmapSupported = 0, unmap = 0;
    if (adapter->isUnmapVDSupported(&unmapSupported) == 0 && adapter->getScsiUnmap(&unmap) == 0)
        props["Unmap Enabled"] =
            text(unmapSupported && unmap ? (p->scsiUnmapEnabled ? "Yes" : "No") : "N/A");

    U8 rbld = 0;
    if (adapter->isLdRbldErrCounterSupported(&rbld) != 0)
        rbld = 0;
    if (rbld) {
        const auto& counters = params->ldCounters;
        if (!counters.rbldCounterCleared)
            props["Rebuild Error Count"] = json::Number(static_cast<long>(counters.rbldErrorCount));
        else
            props["Rebuild Error Count"] = text(counters.rbldErrorCount == 0 ? "Cleared" : "NA");
        props["Rebuild Error Counter Overflowed"] = text(counters.rbldCounterOverflow ? "Yes" : "No");
    }
    *complete = true;
    return reportStatus;
}
