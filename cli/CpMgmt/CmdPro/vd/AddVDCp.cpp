#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CmdPro/vd/AddVDCp.h"
#include "cli/CpMgmt/CmdPro/vd/VdName.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreeSpOnPd.h"
#include "libmods/RaidLib/RaidElem/UnCfgdVdOnFreshPd.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Controllers of this sub-vendor (device ids 0x5B and 0x2F) take whatever
// write policy the command names: their firmware settles it itself.
constexpr U16 kWritePolicyOemSubVendorId = 0x1F3D;
constexpr int kOemForcedWriteBackKeyword = 2;  // says fwb where the others say awb
constexpr U8 kNoAfterLd = 255;
constexpr const char* kControllerRecords = "the controller's information";
// What the layouts answer when the add was made and the new drives could not
// join the cache pool.
constexpr int kMadeNotInPool = -3;

// The row of a virtual drive the add made that did not join the pool.
std::string madeNotInPoolText() {
    return "Created; " + vdnumbers::cliMessage(CLI_CANNOT_ASSOCIATE_VD_TO_CACHE_POOL);
}
constexpr const char* kNotTriedAfterFailure =
    "Not tried: an earlier virtual drive of the command failed.";

// The n-th value of key as the decimal number the grammar wrote.
U32 valueOf(const KeyValueAdapter& kv, int key, int n = 0) {
    KeyValue* v = kv.get(key, n);
    return v ? v->getIntValue() : 0;
}

std::string textOf(const KeyValueAdapter& kv, int key, int n = 0) {
    KeyValue* v = kv.get(key, n);
    return v ? v->getValue() : std::string();
}

bool has(const KeyValueAdapter& kv, int key) {
    return kv.count(key) > 0;
}

bool isRemaining(const std::string& value) {
    return strcasecmp(value.c_str(), "REMAINING") == 0;
}

// The size of a result row: the blocks as the reports print a KiB size.
std::string sizeText(U64 blocks) {
    char text[32] = {};
    if (isOEMzr)
        ConvertVdSizetoGiBUnits(blocks / 2, text);
    else
        ConvertSizetoUnits(blocks / 2, text);
    return text;
}

}  // namespace

// --- __pdId -----------------------------------------------------------------

__pdId::__pdId() : slot(0), enclosure(0) {}

__pdId::__pdId(U8 s, U16 e) : slot(s), enclosure(e) {}

PhysicalDevice* __pdId::getpd() const {
    RaidManager* rm = AddVDCp::rmPtr_;
    if (!rm)
        return nullptr;
    EnclSlotId at(enclosure, slot);
    return rm->getPd(&at);
}

std::string __pdId::str() const {
    char text[16];
    std::snprintf(text, sizeof(text), "%d:%d", enclosure, slot);
    return text;
}

// --- class ------------------------------------------------------------------

AddVDCp::AddVDCp() = default;

AddVDCp::~AddVDCp() {
    freeUserPdLists();
    delete vdOnFs;
    delete vdOnFrshPd;
}

void AddVDCp::freeUserPdLists() {
    if (!userPdListListPtr_)
        return;
    for (U16 i = 0; i < userPdListListPtr_->getCount(); ++i)
        delete userPdListListPtr_->get(i);
    delete userPdListListPtr_;
    userPdListListPtr_ = nullptr;
}

AddVDCp* AddVDCp::create(U16 ctlType) {
    return createForRaidController<AddVDCp>(ctlType);
}

ArrayList<unsigned short>* AddVDCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_ADD_VD);
    return ids;
}

// --- properties -------------------------------------------------------------

bool AddVDCp::skipWritePolCheck(CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering AddVDCp::skipWritePolCheck");
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (controller) {
        // A failed read leaves the record zero, so the validation runs.
        DcmdOxuDpParams req(KX_DCMD_CTRL_GET_INFO, 0, 0, 0, reinterpret_cast<U8*>(&info), 0, 0, 0,
                            sizeof(info));
        controller->execute(&req);
    }
    const bool oemBoard = (info.pci.devId == 0x5B || info.pci.devId == 0x2F) &&
                          info.pci.subVendorId == kWritePolicyOemSubVendorId;
    DEBUG_LOG(3, "Exiting AddVDCp::skipWritePolCheck validate = %d", oemBoard ? 0 : 1);
    return !oemBoard;
}

int AddVDCp::getPropertiesFromKeyval(CmdObject* cmdObjectPtr, CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering AddVDCp::getPropertiesFromKeyval");
    if (!cmdObjectPtr || !cmdObjectPtr->getAttributeList())
        return returnStatus(-1, "");
    KeyValueAdapter kv(*cmdObjectPtr->getAttributeList());
    Adapter* adp = nullptr;
    if (!rmPtr_ || rmPtr_->getAdapter(&adp) != 0 || !adp)
        return returnStatus(-1, "");
    // The defaults and the choices below come from the controller's records:
    // one that cannot be read fails the command, never reads as "no".
    auto unread = [this](int status) {
        return returnStatus(status, readfailure::text(kControllerRecords, status));
    };
    int read = 0;

    // 1. Arrays: every array of one command holds as many drives.
    pd_cnt = 0;
    hsp_start_index = 0;
    for (int i = 0; i < kv.count(TOKEN_DG); ++i) {
        const int count = static_cast<int>(valueOf(kv, TOKEN_DG, i));
        if (i > 0 && count != static_cast<int>(valueOf(kv, TOKEN_DG, i - 1)))
            return returnStatus(-1, "Array size mismatch");
        pd_cnt += count;
    }
    hsp_start_index = pd_cnt;

    // 2. Names.
    for (int i = 0; i < kv.count(TOKEN_NAME); ++i) {
        const vdname::Verdict verdict = vdname::judge(textOf(kv, TOKEN_NAME, i));
        if (verdict == vdname::Verdict::TooLong)
            return returnStatus(-1, gResStr->getCliMessage(36));
        if (verdict == vdname::Verdict::NotPrintable)
            return returnStatus(-1, vdname::notPrintableMessage());
    }

    // 3. Cache options that exclude each other (fwb with awb is no such pair).
    const bool wb = has(kv, TOKEN_WB), wt = has(kv, TOKEN_WT), fwb = has(kv, TOKEN_FWB),
               awb = has(kv, TOKEN_AWB);
    if ((wb && wt) || (wb && fwb) || (wt && fwb) || (wb && awb) || (wt && awb) ||
        (has(kv, TOKEN_RA) && has(kv, TOKEN_RAN)) || (has(kv, TOKEN_DIO) && has(kv, TOKEN_CIO)))
        return returnStatus(-1, "Invalid combination of caching option");

    // 4. Each OEM has its own word for forced write back.
    if ((oem == kOemForcedWriteBackKeyword && awb) || (oem != kOemForcedWriteBackKeyword && fwb))
        return returnStatus(-1, "Unsupported writecache option");

    // 5. RAID level.
    userRl_ = RAID_0;
    if (has(kv, TOKEN_RAID_TYPE)) {
        const std::string level = textOf(kv, TOKEN_RAID_TYPE);
        switch (valueOf(kv, TOKEN_RAID_TYPE)) {
            case 1: userRl_ = RAID_1; break;
            case 5: userRl_ = RAID_5; break;
            case 6: userRl_ = RAID_6; break;
            case 10: userRl_ = RAID_10; break;
            case 50: userRl_ = RAID_50; break;
            case 60: userRl_ = RAID_60; break;
            case 0:
                if (level == "00")
                    userRl_ = RAID_00;
                else if (level == "0")
                    userRl_ = RAID_0;
                else
                    userRl_ = UNKNOWN_RAID_LEVEL;
                break;
            default: userRl_ = UNKNOWN_RAID_LEVEL; break;
        }
        if (userRl_ == UNKNOWN_RAID_LEVEL)
            return returnStatus(-1, "Unsupported RAID level");
    }

    // 6. Arrays and drives per array.
    pd_perarray = static_cast<int>(valueOf(kv, TOKEN_PD_PER_ARRAY));
    if (pd_perarray != 0) {
        if (pd_cnt % pd_perarray != 0)
            return returnStatus(-1, "PD per array does not match with the specified arrays");
        dg_cnt = pd_cnt / pd_perarray;
    } else {
        dg_cnt = kv.count(TOKEN_DG);
        if (dg_cnt != 0)
            pd_perarray = static_cast<int>(valueOf(kv, TOKEN_DG));
    }

    // 7. "each" lays out one drive at a time.
    if (has(kv, TOKEN_EACH) &&
        (userRl_ != RAID_0 || has(kv, TOKEN_SIZE) || has(kv, TOKEN_PD_PER_ARRAY) ||
         has(kv, TOKEN_AFTERLD) || has(kv, TOKEN_AMBERTIDE) || has(kv, TOKEN_HOTSPARE)))
        return returnStatus(-1, "Invalid attributes specified with option 'each'");

    // 8. Strip size: a power of two of KB becomes its code; anything else is
    // marked, and refused at the strip-list check or the layout.
    strpSize_retCode = 0;
    if (!has(kv, TOKEN_STRPSZ)) {
        U8 def = 0;
        if ((read = adp->getDefaultStrpSz(&def)) != 0)
            return unread(read);
        strpSz_ = def;
    } else {
        // The KB count is judged whole: one its 16 bits cannot hold is no
        // strip the controller offers (cut down, 65664 would be 128 KB).
        const U32 typed = valueOf(kv, TOKEN_STRPSZ);
        const U16 n = static_cast<U16>(typed);
        if (typed == 0 || typed >= 65535) {
            strpSz_ = UNKNOWN_STRIPE_SIZE;
        } else {
            U16 m = static_cast<U16>(2U * n);
            if (m == 0) {
                strpSz_ = UNKNOWN_STRIPE_SIZE;
                strpSize_retCode = 3;
            } else {
                U8 code = 0;
                while (m > 1) {
                    if (m & 1) {
                        strpSize_retCode = 3;
                        break;
                    }
                    m >>= 1;
                    ++code;
                }
                strpSz_ = code;
            }
        }
    }
    DEBUG_LOG(4, "AddVDCp::getPropertiesFromKeyval level %u strip code %u (rc %d)", userRl_,
              strpSz_, strpSize_retCode);

    // 9. SSD-cache drives take RAID 0, 1 and 5 only.
    const bool ambertide = has(kv, TOKEN_AMBERTIDE);
    if (ambertide && userRl_ > RAID_5)
        return returnStatus(-1, gResStr->getCliMessage(37));

    // 10. Write policy.
    if (ambertide) {
        bool sscWb = false;
        if ((read = adp->isSSCWriteBackEnabled(&sscWb)) != 0)
            return unread(read);
        wPolicy_ = (sscWb && userRl_ != RAID_0) ? WR_POLICY_WB : WR_POLICY_WT;
        if (wb)
            wPolicy_ = WR_POLICY_WB;
        if (wt)
            wPolicy_ = WR_POLICY_WT;
    } else {
        bbuBadCache_ = WC_BADBBU_NO;
        U8 def = WR_POLICY_WT;
        if ((read = adp->getWrPolicyDefaultChng(&def)) != 0)
            return unread(read);
        wPolicy_ = def;
        if (wt)
            wPolicy_ = WR_POLICY_WT;
        if (wb)
            wPolicy_ = WR_POLICY_WB;
        if (fwb || awb) {
            wPolicy_ = WR_POLICY_FORCEDWB;
            bbuBadCache_ = WC_BADBBU_YES;
        }
        if (skipWritePolCheck(cpControllerPtr)) {
            WrPolicyList* valid = nullptr;
            if ((read = adp->getValidWrPolicyLstChng(&valid)) != 0)
                return unread(read);
            bool found = false;
            for (U16 i = 0; valid && i < valid->getCount() && !found; ++i)
                found = valid->get(i) == wPolicy_;
            delete valid;
            if (!found)
                return returnStatus(3, "Unsupported Write policy");
        }
    }

    // 11. Read policy.
    U8 rd = RD_POLICY_RA;
    if ((read = adp->getDefaultRdPolicy(&rd)) != 0)
        return unread(read);
    rPolicy_ = rd;
    if (has(kv, TOKEN_RAN))
        rPolicy_ = RD_POLICY_RAN;
    if (has(kv, TOKEN_RA))
        rPolicy_ = RD_POLICY_RA;

    // 12. Drive cache.
    U8 dc = KX_PD_CACHE_UNCHANGED;
    if ((read = adp->getDefaultDiskCachePolicy(&dc)) != 0)
        return unread(read);
    pdCache_ = dc;
    if (has(kv, TOKEN_PDCACHE)) {
        const U32 word = valueOf(kv, TOKEN_PDCACHE);
        if (word == TOKEN_ON)
            pdCache_ = KX_PD_CACHE_ENABLE;
        else if (word == TOKEN_OFF)
            pdCache_ = KX_PD_CACHE_DISABLE;
    }

    // 13. I/O policy.
    cahed_r_direct = has(kv, TOKEN_CIO) ? IO_POLICY_CIO : IO_POLICY_DIO;

    // 14. Power saving.
    GFType_ = ADDVD_GF_NOT_GIVEN;
    if (has(kv, TOKEN_GF)) {
        switch (valueOf(kv, TOKEN_GF)) {
            case TOKEN_MAX: GFType_ = KX_LD_PS_POLICY_MAX; break;
            case TOKEN_DEFAULT: GFType_ = KX_LD_PS_POLICY_CTRL_DEFAULT; break;
            case TOKEN_NONE: GFType_ = KX_LD_PS_POLICY_NONE; break;
            case TOKEN_MUXAUTO: GFType_ = KX_LD_PS_POLICY_AUTO; break;
            case TOKEN_MAX_NOCACH:
                GFType_ = KX_LD_PS_POLICY_MAX | KX_LD_PS_POLICY_DONTCACHE;
                break;
            default: break;
        }
    }

    // 15. Exclusive access: the result is printed at once.
    nonShared_ = has(kv, TOKEN_NONSHARED) ? 1 : 0;
    if (nonShared_) {
        U32 notSupported = 0;
        if ((read = adp->isExclusiveLDNotSupported(&notSupported)) != 0)
            return unread(read);
        if (notSupported != 0)
            return handleOuput(-1, gResStr->getCliMessage(38));
        U8 nodes = 0;
        if ((read = adp->getMaxHANodes(&nodes)) != 0)
            return unread(read);
        if (nodes < 2)
            return handleOuput(-1, "Controller does not support Cluster");
    }

    // 16. Cache bypass.
    if (has(kv, TOKEN_CACHEBYPASSSIZE)) {
        cbsizevalue_ = static_cast<int>(valueOf(kv, TOKEN_CACHEBYPASSSIZE));
        cbmodevalue_ = static_cast<int>(valueOf(kv, TOKEN_CACHEBYPASSMODE));
        bool cb = false;
        if ((read = adp->isCbsupported(&cb)) != 0)
            return unread(read);
        if (!cb)
            return returnStatus(-1, gResStr->getCliMessage(39));
        if (cbmodevalue_ > 7)
            return returnStatus(-1, "Valid range for  cache bypass mode is from 0 to 7");
        if (cbsizevalue_ > 7)
            return returnStatus(-1, "Valid range for cache bypass size is from 0 to 7");
    }
    DEBUG_LOG(3, "Exiting AddVDCp::getPropertiesFromKeyval retCode = 0");
    return 0;
}

// --- command flow -----------------------------------------------------------

namespace {

// One result row of a virtual drive of the command.
json::Object resultRow(U64 blocks, int code, bool withDescription, const std::string& fwText) {
    json::Object row;
    row[gResStr->STR_VD_OBJ] = json::String(sizeText(blocks));
    row["ErrCd"] = json::Number(code);
    if (!withDescription) {
        row["Status"] = json::String("Failed due to invalid size");
        return row;
    }
    row["Status"] = json::String(code == 0 ? "Success" : "Failed");
    if (code == 0)
        row["Description"] = json::String("None");
    else
        row["Description"] = json::String(fwText.empty() ? gResStr->getCliMessage(16) : fwText);
    return row;
}

}  // namespace

int AddVDCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering AddVDCp::process");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!cmd || !cmd->getAttributeList() || !controller || !rmPtr_)
        return returnStatus(-1, "");
    KeyValueAdapter kv(*cmd->getAttributeList());

    // 1. Only the RAID library's controllers build virtual drives this way.
    ControllerId* cid = controller->getControllerId();
    const U8 libKind = cid ? cid->getControllerType() : 0;
    if (libKind == 15 || libKind == 16)
        return returnStatus(-1, "Unsupported command for IT controller");

    // 2. Every named drive must exist before anything is sent; each one that
    // does not gets its own row. A number that no drive address can hold
    // names no drive at all.
    if (!driveNumbersFit(kv))
        return returnStatus(-1, "Invalid PDs specified");
    if (!GivenPdsValid(kv)) {
        for (int i = 0; i < kv.count(TOKEN_OBJ_PD); ++i) {
            const __pdId at(static_cast<U8>(valueOf(kv, TOKEN_OBJ_PD, i)),
                            static_cast<U16>(valueOf(kv, TOKEN_OBJ_ENCLOSURE, i)));
            if (at.getpd())
                continue;
            json::Object row;
            row["Drive"] = json::String(at.str());
            row["ErrCd"] = json::Number(12);
            row["Status"] = json::String("Failed");
            row["Description"] = json::String(at.str() + " not found");
            arrStat.Insert(row);
        }
        return returnStatus(-1, "Invalid PDs specified");
    }

    // 3. A fresh view of the configuration; nothing is placed without it.
    const int viewStatus = rmPtr_->initialize();
    if (viewStatus != 0)
        return returnStatus(viewStatus, readfailure::text("the configuration", viewStatus));
    Adapter* adp = nullptr;
    if (rmPtr_->getAdapter(&adp) != 0 || !adp)
        return returnStatus(-1, "");
    oem = 0;
    int status = adp->getOem(&oem);
    if (status != 0)
        return returnStatus(status, readfailure::text(kControllerRecords, status));

    // 4. Properties.
    status = getPropertiesFromKeyval(cmd, cpControllerPtr);
    if (status != 0)
        return status;

    // 5. One EPD or JBOD per drive.
    if (has(kv, TOKEN_OBJ_EPD))
        return processEPDEach(cpControllerPtr, cmd);

    // 6. The drive lists.
    const bool each = has(kv, TOKEN_EACH);
    if (!each) {
        status = createUserPdList(cpControllerPtr, cmd);
        if (status != 0)
            return returnStatus(status, "");
    }

    // 7. OEM boards stripe SSD arrays at 64 KB unless told otherwise.
    if (!has(kv, TOKEN_STRPSZ) && allSSDs && isOEMzr)
        strpSz_ = STRP_SZ_64K;

    // 8. SSD-cache drives.
    if (has(kv, TOKEN_AMBERTIDE))
        return processcc(cpControllerPtr, cmd);

    // 9.
    U8 vdCount = 0;
    if (rmPtr_->getVdCount(&vdCount) != 0)
        return returnStatus(-1, "");

    // 10.
    bool enhanced1E = false;
    status = adp->isEnhancedRaid1Esupported(&enhanced1E);
    if (status != 0)
        return returnStatus(status, "");
    U8 piSupported = 0;
    status = adp->isPISupported(&piSupported);
    if (status != 0)
        return returnStatus(status, "");
    if (has(kv, TOKEN_PI) && !piSupported) {
        std::snprintf(msgBuf, sizeof(msgBuf), "Controller does not support %s.",
                      gResStr->STR_OBJ_PI);
        return returnStatus(-1, msgBuf);
    }

    // 11. Spanned levels need two spans.
    if (userRl_ > 9 && dg_cnt <= 1 &&
        !(enhanced1E && valueOf(kv, TOKEN_RAID_TYPE) == 10 && kv.count(TOKEN_OBJ_PD) > 3))
        return returnStatus(30, "Cannot create configuration with 1 span");

    // 12.
    const int sizeCount = kv.count(TOKEN_SIZE);
    if (sizeCount >= 1 && dg_cnt >= 2) {
        bool slicing = false;
        status = adp->isSlicingSupportedWithSpanning(&slicing);
        if (status != 0)
            return returnStatus(status, readfailure::text(kControllerRecords, status));
        if (!slicing)
            return returnStatus(3, "Slicing not allowed");
    }

    // 13. SSDs do not spin down.
    if (allSSDs && (GFType_ == KX_LD_PS_POLICY_MAX ||
                    GFType_ == (KX_LD_PS_POLICY_MAX | KX_LD_PS_POLICY_DONTCACHE)))
        return returnStatus(-1, "Invalid power savings level input");

    // 14.
    if (has(kv, TOKEN_CACHEVD)) {
        U8 ssc = 0;
        status = adp->isSSCSupported(&ssc);
        if (status != 0)
            return returnStatus(status, readfailure::text(kControllerRecords, status));
        if (!ssc)
            return returnStatus(-1, "Controller has no Ambertide support");
        bool manual = false;
        if (adp->isManualSSCAssociation(&manual) != 0 || !manual)
            return returnStatus(-1, "Controller doesn't support manual Ambertide Association");
        // The pool the new drives join is read, and its cache drive found,
        // before anything is added.
        if ((status = readCachePoolFirst(cpControllerPtr)) != 0)
            return status;
    }

    // 15. One RAID 0 per drive.
    if (each)
        return processR0each(cpControllerPtr, cmd);

    // 16. The strip must be one the controller offers.
    StrpSzList* strips = nullptr;
    status = adp->getValidStrpSzLst(&strips);
    if (status != 0) {
        delete strips;
        return returnStatus(status, readfailure::text(kControllerRecords, status));
    }
    bool stripOk = false;
    for (U16 i = 0; strips && i < strips->getCount() && !stripOk; ++i)
        stripOk = strips->get(i) == strpSz_;
    delete strips;
    if (!stripOk) {
        strpSize_retCode = 3;
        return returnStatus(-1, "Controller Doesn't support the given Strip size\n");
    }

    // 17. Do the drives already form a drive group?
    const U8 dgFlag = (enhanced1E && (userRl_ == RAID_1 || userRl_ == RAID_10) && pd_perarray > 2)
                          ? 1
                          : 0;
    auto findGroup = [&](DiskGroup** dg) -> int {
        *dg = nullptr;
        const int r = rmPtr_->getDgFromPds(userPdListListPtr_, dg, dgFlag);
        if (r == 0)
            return 0;
        return (r > 0 && r <= 12) ? cfg_msgID_Array[r] : -1;
    };
    DiskGroup* dg = nullptr;
    status = findGroup(&dg);
    if (status != 0)
        return returnStatus(status, "");

    // 18. The first size. "REMAINING" is the group's free space.
    auto sizeAt = [&](int index, DiskGroup* group, U64* blocks, U8* calculated) -> int {
        *calculated = 0;
        const std::string value = textOf(kv, TOKEN_SIZE, index);
        if (!isRemaining(value)) {
            *blocks = static_cast<unsigned long long>(*kv.get(TOKEN_SIZE, index));
            return 0;
        }
        if (!group)
            return returnStatus(-1, gResStr->getCliMessage(17));
        PdList* first = (userPdListListPtr_ && userPdListListPtr_->getCount() > 0)
                            ? userPdListListPtr_->get(0)
                            : nullptr;
        if (!first || first->getCount() == 0 || !first->get(0))
            return returnStatus(-1, "");
        U16 blockSize = 0;
        first->get(0)->getBlockSize(&blockSize);
        const U64 free = group->getTotalFreeSpace();
        *blocks = blockSize / 512 ? free * (blockSize / 512) : free;
        *calculated = 1;
        return 0;
    };
    // The new virtual drive's drives alone count for the minimum size, not
    // the spares named with it.
    const U16 vdDrives = static_cast<U16>(pd_cnt);
    U64 firstSize = 0;
    if (sizeCount > 0) {
        U8 calculated = 0;
        status = sizeAt(0, dg, &firstSize, &calculated);
        if (status != 0)
            return status;
        if (validateUserGivenSize(cpControllerPtr, cmd, firstSize, vdDrives, calculated) != 0)
            return returnStatus(-1, "");
    }

    // 19.
    U8 afterLd = has(kv, TOKEN_AFTERLD) ? static_cast<U8>(valueOf(kv, TOKEN_AFTERLD)) : kNoAfterLd;

    // The first failure among the virtual drives decides the command's
    // status, and the description names the one that failed.
    int failStatus = 0;
    std::string failDesc;
    auto noteFailure = [&](int code, U64 blocks) {
        if (failStatus != 0)
            return;
        failStatus = code;
        returnStatus(code, "");
        failDesc = errorDesc;
        if (sizeCount > 1)
            failDesc += std::string("; ") + gResStr->STR_VD_OBJ + " of size " + sizeText(blocks) +
                        " failed";
    };
    auto endWith = [&](int code) -> int {
        if (failStatus != 0) {
            setError(failStatus, failDesc);
            return failStatus;
        }
        return returnStatus(code, "");
    };
    auto fwText = [&](int code) { return getfwerrordescription(code); };

    VdId* newVdId = nullptr;
    std::unique_ptr<VdId> ownedId;
    int p = 0;
    int start = 0;
    // Every size goes into the one add, on the new drives or on the free
    // space of the drives' group, placed from the configuration read before
    // it: no read between two adds can fail after the first was made. The
    // new drives join the cache pool, read before the add, in one write
    // after it.
    followingSizes_ = sizeCount > 1 ? sizeCount - 1 : 0;
    std::vector<U64> sizes(1, firstSize);
    for (int i = 1; i <= followingSizes_; ++i) {
        const bool rest = isRemaining(textOf(kv, TOKEN_SIZE, i));
        const U64 blocks = rest ? 0 : static_cast<unsigned long long>(*kv.get(TOKEN_SIZE, i));
        if (!rest && validateUserGivenSize(cpControllerPtr, cmd, blocks, vdDrives, 0) != 0) {
            arrStat.Insert(resultRow(blocks, -1, false, ""));
            noteFailure(-1, blocks);
            return endWith(-1);
        }
        sizes.push_back(blocks);
    }
    // The rows of the one add of every size: a size that does not fit beside
    // the others refuses them all before the add; a refused add fails every
    // one.
    auto endWithSizes = [&](int added) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            if (refusedSize_ >= 0 && static_cast<int>(i) != refusedSize_)
                arrStat.Insert(resultRow(sizes[i], -1, true,
                                         changeplan::Plan::notChangedRefused("virtual drive")));
            else if (added == kMadeNotInPool)
                arrStat.Insert(resultRow(sizes[i], -1, true, madeNotInPoolText()));
            else
                arrStat.Insert(resultRow(sizes[i], added, true, fwText(added)));
        }
        if (added == kMadeNotInPool) {
            // Every drive was made: only their joining the pool failed.
            failStatus = -1;
            failDesc = madeNotInPoolText();
            return endWith(-1);
        }
        if (added != 0) {
            noteFailure(added, refusedSize_ >= 0 ? sizes[size_t(refusedSize_)] : firstSize);
            return endWith(added);
        }
        return endWith(0);
    };
    if (!dg) {
        // 20. A new drive group.
        bool allowed = false, pdAllSecure = false;
        status = rmPtr_->configAllowed(&allowed, &pdAllSecure);
        if (status != 0)
            return returnStatus(status, "");
        if (!allowed)
            return returnStatus(11, "Configuration not allowed");
        p = cfgOnNewArray(cpControllerPtr, &newVdId, cmd);
        ownedId.reset(newVdId);
        if (followingSizes_ > 0)
            return endWithSizes(p);
        if (sizeCount > 0)
            arrStat.Insert(p == kMadeNotInPool ? resultRow(firstSize, -1, true, madeNotInPoolText())
                                               : resultRow(firstSize, p, true, fwText(p)));
        if (p != 0 && p != kMadeNotInPool) {
            noteFailure(p, firstSize);
            return endWith(p);
        }
        if (p == kMadeNotInPool) {
            // The drive was made: only its joining the pool failed.
            if (failStatus == 0) {
                failStatus = -1;
                failDesc = madeNotInPoolText();
            }
            p = -1;
        }
        start = 1;
    }

    // 22. Each further size goes into the group's free space.
    const int end = sizeCount > 0 ? sizeCount : (dg ? 1 : 0);
    for (int i = start; i < end; ++i) {
        U64 blocks = firstSize;
        if (i > 0) {
            // Named in a failure before the value is settled.
            blocks = isRemaining(textOf(kv, TOKEN_SIZE, i))
                         ? 0
                         : static_cast<unsigned long long>(*kv.get(TOKEN_SIZE, i));
            // The drive group the first add made is known only from the
            // configuration read back; a read that fails names itself in
            // this size's row, and the sizes after it are not tried.
            const int reread = rmPtr_->initialize();
            if (reread != 0) {
                const std::string text = readfailure::text("the configuration", reread);
                arrStat.Insert(resultRow(blocks, reread, true, text));
                for (int k = i + 1; k < end; ++k) {
                    const U64 later = isRemaining(textOf(kv, TOKEN_SIZE, k))
                                          ? 0
                                          : static_cast<unsigned long long>(*kv.get(TOKEN_SIZE, k));
                    arrStat.Insert(resultRow(later, -1, true, kNotTriedAfterFailure));
                }
                if (failStatus == 0) {
                    failStatus = reread;
                    failDesc = text + "; " + gResStr->STR_VD_OBJ + " of size " + sizeText(blocks) +
                               " failed";
                }
                return endWith(reread);
            }
            if (ownedId && has(kv, TOKEN_AFTERLD)) {
                VirtualDisk* vd = nullptr;
                rmPtr_->getVd(ownedId.get(), &vd);
                VdId* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
                if (id)
                    afterLd = id->getDisplayId();
            }
            status = createUserPdList(cpControllerPtr, cmd);
            if (status == 0)
                status = findGroup(&dg);
            if (status != 0) {
                noteFailure(status, blocks);
                return endWith(status);
            }
            U8 calculated = 0;
            status = sizeAt(i, dg, &blocks, &calculated);
            if (status != 0)
                return endWith(status);
            if (validateUserGivenSize(cpControllerPtr, cmd, blocks, vdDrives, calculated) != 0) {
                arrStat.Insert(resultRow(blocks, -1, false, ""));
                noteFailure(-1, blocks);
                return endWith(-1);
            }
        }
        if (!dg) {
            noteFailure(-1, blocks);
            return endWith(-1);
        }
        bool allowed = false;
        const int r = rmPtr_->configAllowedOnDg(dg, &allowed);
        if (r == -1 || (r == 0 && !allowed)) {
            std::snprintf(msgBuf, sizeof(msgBuf), "No free space left on %s", gResStr->STR_DG_OBJ);
            returnStatus(-1, msgBuf);
            if (failStatus == 0) {
                failStatus = -1;
                failDesc = errorDesc;
            }
            return endWith(-1);
        }
        if (r != 0) {
            arrStat.Insert(resultRow(blocks, r, true, fwText(r)));
            noteFailure(r, blocks);
            return endWith(r);
        }
        ownedId.reset();
        newVdId = nullptr;
        p = cfgOnFreeSpace(cpControllerPtr, dg, &newVdId, static_cast<U8>(i), afterLd, cmd);
        ownedId.reset(newVdId);
        if (followingSizes_ > 0)
            return endWithSizes(p);
        if (sizeCount > 0)
            arrStat.Insert(p == kMadeNotInPool ? resultRow(blocks, -1, true, madeNotInPoolText())
                                               : resultRow(blocks, p, true, fwText(p)));
        if (p != 0 && p != kMadeNotInPool) {
            noteFailure(p, blocks);
            return endWith(p);
        }
        if (p == kMadeNotInPool) {
            // The drive was made: only its joining the pool failed.
            if (failStatus == 0) {
                failStatus = -1;
                failDesc = madeNotInPoolText();
            }
            p = -1;
        }
    }

    // 23.
    status = endWith(p);
    DEBUG_LOG(3, "Exiting AddVDCp::process retCode = %d", status);
    return status;
}
