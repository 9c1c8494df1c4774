// The table row of a virtual drive (ordinary or of a foreign configuration)
// and the legends printed under tables of virtual drives and of single-drive
// volumes.
#include <cstring>
#include <string>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuReportText.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxuReportText.h"

namespace {

constexpr int kOemForcedWriteBack = 2;
constexpr U8 kCacheBadBbu = 0x10;

Adapter* adapterOf(Controller* controllerPtr) {
    CfgLookup* manager = controllerPtr ? CfgLookup::of(controllerPtr) : nullptr;
    Adapter* adapter = nullptr;
    if (!manager || manager->cfgAdapter(&adapter) != 0)
        return nullptr;
    return adapter;
}

const char* accessText(U8 access) {
    switch (access) {
        case KX_LD_ACCESS_READ_ONLY:
            return "RO";
        case KX_LD_ACCESS_BLOCKED:
            return "B";
        case KX_LD_ACCESS_TRANSPORT_READY:
            return "TRANS";
        case KX_LD_ACCESS_HIDDEN:
            return "HD";
        default:
            return "RW";
    }
}

}  // namespace

int VdDataOxu::currentSscSize(U16* size) {
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    const int status = send(KX_DCMD_CTRL_GET_INFO, mbox, &info, sizeof(info));
    if (status == 0)
        *size = info.currentSSCsize;
    return status;
}

int VdDataOxu::rowSizeText(bool foreign, std::string* text) {
    U64 blocks = 0;
    KX_LD_PARAMETERS* p = nullptr;
    if (withParameters(&p) == 0 && p->SSCDType != 0) {
        if (!kxLdInfoPtr_) {
            const int status = getKxLdInfo();
            if (status != 0)
                return status;
        }
        blocks = kxLdInfoPtr_->size;
    } else {
        getSize(&blocks);
    }
    U16 blockSize = 0;
    getBlockSizeOfVd(&blockSize);
    // A foreign drive's block size is not known to the firmware yet.
    const U64 kib = foreign ? blocks >> 1 : pdreport::blocksToKib(blocks, blockSize);
    return vdreport::sizeText(kib, text);
}

int VdDataOxu::fillVdRow(json::Object& row, bool foreign) {
    const U16 t = vdIdOxuPtr_ ? vdIdOxuPtr_->getTargetId() : 0;
    int oem = 0;
    int status = 0;
    Adapter* adapter = adapterOf(controllerPtr_);
    if (!foreign) {
        if (!adapter)
            return -1;
        if ((status = adapter->getOem(&oem)) != 0)
            return status;
    }

    U8 dg = 0;
    if ((status = getDgIndex(t, &dg)) != 0)
        return status;
    row["DG/VD"] = json::String(std::to_string(dg) + "/" + std::to_string(t));

    char level[4] = {0};
    if ((status = getRAIDLvl(level)) != 0)
        return status;
    // Finding the disk group may have built the controller's snapshot, and
    // with it a new adapter.
    if (!(adapter = adapterOf(controllerPtr_)))
        return -1;
    if (foreign && (status = adapter->getOem(&oem)) != 0)
        return status;

    U8 sscdType = 0;
    getSSCDType(&sscdType);
    std::string type;
    if (isVdSSCD()) {
        if (sscdType == KX_LD_SSCD_TYPE_ELASTIC_CACHE)
            type = "R1-EC";
        else
            type = std::string(adapter->isCtrlGavroQuintora() ? "GavroCache" : "Amb") + level;
    } else {
        KX_LD_PARAMETERS* p = nullptr;
        const bool flash =
            withParameters(&p) == 0 && p->characteristics.zephrunWBEnabled && isVdMadeOfSFM();
        type = std::string(flash ? "Gavro" : "RAID") + level;
    }
    row["TYPE"] = json::String(type);

    U8 state = 0;
    if ((status = getState(&state)) != 0)
        return status;
    row["State"] = json::String(vdreport::stateText(state));

    KX_LD_PARAMETERS* params = nullptr;
    const U8 access = withParameters(&params) == 0 ? params->currentAccessPolicy : 0;
    row["Access"] = json::String(accessText(access));

    U8 consistent = 0;
    if ((status = getConsistentState(&consistent)) != 0)
        return status;
    row["Consist"] = json::String(consistent ? "Yes" : "No");

    U8 current = 0;
    if ((status = getCurrentCachePolicy(&current)) != 0)
        return status;
    if (!foreign) {
        // The held properties may predate a policy change the firmware
        // applied itself (a failed energy pack): ask again.
        if ((status = getKxLdProperties()) != 0)
            return status;
        getKxLdProperties();
    }
    const bool badBbu =
        kxLdPropertiesPtr_ && (kxLdPropertiesPtr_->currentCachePolicy & kCacheBadBbu) != 0;
    row["Cache"] = json::String(vdreport::cacheText(current, badBbu, oem == kOemForcedWriteBack));

    U8 sscSupported = 0;
    if ((status = adapter->isSSCSupported(&sscSupported)) != 0)
        return status;
    std::string amb = "-";
    if (sscSupported) {
        char details[8] = {0};
        if ((status = getCacheDetails(static_cast<U8>(t & 0xFF), details)) != 0)
            return status;
        amb = details;
        if (!foreign) {
            U16 sscSize = 0;
            if ((status = currentSscSize(&sscSize)) != 0)
                return status;
            if (sscSize == 0)
                amb = "-";
        }
    }
    row["Amb"] = json::String(amb);

    bool scheduled = false;
    row["sCC"] = json::String(getsCCmode(&scheduled) != 0 ? "-" : scheduled ? "ON" : "OFF");

    std::string size;
    if ((status = rowSizeText(foreign, &size)) != 0)
        return status;
    row["Size"] = json::String(size);

    char* name = nullptr;
    if ((status = getName(&name)) != 0)
        return status;
    row["Name"] = json::String(pdreport::fixedField(name, sizeof(KX_LD_PROPERTIES::name)));

    if (foreign)
        row["EPD"] = json::String(params && params->characteristics.isEPD ? "Y" : "N");
    return 0;
}

int VdDataOxu::getVdInfo(json::Object& objVd) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getVdInfo");
    const int status = fillVdRow(objVd, false);
    DEBUG_LOG(EVERYTHING, "VdDataOxu::getVdInfo: status %d", status);
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getVdInfo");
    return status;
}

int VdDataOxu::getForeignVdInfo(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getForeignVdInfo");
    const int status = fillVdRow(obj, true);
    DEBUG_LOG(EVERYTHING, "VdDataOxu::getForeignVdInfo: status %d", status);
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getForeignVdInfo");
    return status;
}

std::string VdDataOxu::getLegends(int oem) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getLegends");
    const bool forced = !isOEMzr && oem == kOemForcedWriteBack;
    std::string text = isOEMzr ? "DG=Arrays|VD=Virtual Drive/Logical Drive|Rec=Recovery\n"
                               : "VD=Virtual Drive| DG=Drive Group|Rec=Recovery\n";
    text += forced ? "Amb=Ambertide|Rec=Recovery|OfLn=OffLine|Pdgd=Partially Degraded|Dgrd=Degraded\n"
                   : "Amb=Ambertide|OfLn=OffLine|Pdgd=Partially Degraded|Dgrd=Degraded\n";
    text += "Optl=Optimal|dflt=Default|RO=Read Only|RW=Read Write|HD=Hidden|TRANS=TransportReady\n";
    text += "B=Blocked|Consist=Consistent|R=Read Ahead Always|NR=No Read Ahead|WB=WriteBack\n";
    text += forced ? "FWB=Force WriteBack|WT=WriteThrough|C=Cached IO|D=Direct IO|sCC=Scheduled\n"
                   : "AWB=Always WriteBack|WT=WriteThrough|C=Cached IO|D=Direct IO|sCC=Scheduled\n";
    text += "Check Consistency\n";
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getLegends");
    return text;
}

std::string VdDataOxu::getEPDLegends(bool isEPD) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getEPDLegends");
    std::string text = isEPD ? "ID=EPD ID" : "ID=JBOD ID";
    text += isOEMzr ? "|EID=Enclosure Device ID|Slt=Drive Bay No|DID=Device ID|Onln=Online\n"
                    : "|EID=Enclosure Device ID|Slt=Slot No|DID=Device ID|Onln=Online\n";
    text += (isOEMzr && isEPD) ? "Offln-Offline|Intf-Interface|Med-Media Type|SeSz-Sector Size\n"
                               : "Offln=Offline|Intf=Interface|Med=Media Type|SeSz=Sector Size\n";
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getEPDLegends");
    return text;
}
