#include "cli/CpMgmt/CmdPro/ctrl/SummaryTables.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "cli/CpMgmt/CmdPro/energypack/SwBbuCp.h"
#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/ThMesg/Resource.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/SizeConv.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuCfgView.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace summarytables {

namespace {

constexpr U16 kMissingDrive = 0xFFFF;

// One drive that the configuration names but that is not there.
struct PD_INCFG {
    U8 arrayNo;
    U8 rowNo;
    U16 reserved;
    U64 size;  // 512-byte blocks
};

// Adds a table: its count, its rows and its legend, in this order.
void addTable(json::Object& objObj, const std::string& countKey, long count,
              const std::string& listKey, json::Array&& rows, const std::string& legend) {
    objObj[countKey] = json::Number(count);
    objObj[listKey] = std::move(rows);
    objObj["Legacy Message"] = json::String(legend);
}

// The snapshot's drive list in table order; 0 or the status of the read.
int sortedPdList(RaidManager* rm, PdList** pdList) {
    *pdList = nullptr;
    const int status = rm->getPdList(pdList);
    if (status != 0)
        return status;
    if (*pdList)
        (*pdList)->sort(sortPhysicalDrives);
    return 0;
}

// One row built by `fill`, kept when it is not empty; the builder's status.
template <typename Fill>
int appendRow(json::Array& rows, Fill fill) {
    json::Object row;
    const int status = fill(row);
    if (!row.Empty())
        rows.Insert(std::move(row));
    return status;
}

// The rows of the drives that `rowOf` takes: it fills the row of a drive it
// takes and answers false for one it leaves out. The number taken, rows that
// came back empty included.
template <typename RowOf>
int driveRows(const PdList& pdList, json::Array& rows, RowOf rowOf) {
    int count = 0;
    // One record serves every drive: handing a row to the table leaves it
    // empty again, so a drive without a row (a list of drives whose records
    // cannot be read) costs no record of its own.
    json::Object row;
    for (U16 i = 0; i < pdList.getCount(); ++i) {
        const bool taken = rowOf(pdList.get(i), row);
        if (!row.Empty()) {
            rows.Insert(std::move(row));
            row.Clear();
        }
        count += taken ? 1 : 0;
    }
    return count;
}

// The table of the drives `rowOf` takes (see driveRows) in table order, under
// the JBOD legend; `counted` hears how many it took. The status of the read of
// the drive list.
template <typename RowOf, typename Counted>
int jbodLegendTable(json::Object& objObj, RaidManager* rm, const std::string& countKey,
                    const std::string& listKey, RowOf rowOf, Counted counted) {
    PdList* pdList = nullptr;
    const int status = sortedPdList(rm, &pdList);
    if (status != 0 || !pdList)
        return status;

    json::Array rows;
    const int count = driveRows(*pdList, rows, rowOf);
    counted(count);
    if (!rows.Empty())
        addTable(objObj, countKey, count, listKey, std::move(rows),
                 pdList->get(0)->getJBODLegends());
    return status;
}

}  // namespace

const char* ownerName(Owner owner) {
    return owner == Owner::ShowAll ? "SwCtAlCp" : "SwCtPrCp";
}

int sortPhysicalDrives(PhysicalDevice** p1, PhysicalDevice** p2) {
    return sortDrives(p1, p2);
}

int dgInfo(json::Object& objObj, RaidManager* rm, Owner owner) {
    DEBUG_LOG(3, "Entering %s::getDGInfo", ownerName(owner));
    DgList* dgList = nullptr;
    int status = rm->getDgList(&dgList);
    if (status != 0)
        return status;
    if (!dgList || dgList->getCount() == 0)
        return 0;

    json::Array rows;
    U8 nonEpdCount = 0;
    for (U16 i = 0; i < dgList->getCount(); ++i) {
        DiskGroup* dg = dgList->get(i);
        dg->getDgTopology(rows, nonEpdCount, false, 0, false);
        ArrayList<Array*>* arrays = nullptr;
        status = dg->getArrayList(&arrays);
        if (status != 0 || !arrays || arrays->getCount() == 0)
            continue;
        VdList* vds = nullptr;
        if (arrays->get(0)->getVdList(&vds) == 0 && vds && vds->getCount() > 0 &&
            !vds->get(0)->isVolumeEPD())
            ++nonEpdCount;
    }
    const bool add = owner == Owner::ShowAll ? nonEpdCount != 0 : !rows.Empty();
    if (add)
        addTable(objObj, Resource::getInstance()->STR_DGS_OBJ, nonEpdCount, "TOPOLOGY",
                 std::move(rows), DiskGroup::getlegend());
    return status;
}

int missingDrvTable(json::Object& objObj, RaidManager* rm) {
    DEBUG_LOG(3, "Entering SwCtPrCp::getMissingDrvTable");
    KX_CONFIG_DATA* cfg = nullptr;
    int status = rm->getKxConfigData(&cfg);
    if (!cfg)
        return status;
    Adapter* adapter = nullptr;
    status = rm->getAdapter(&adapter);
    if (status != 0 || !adapter)
        return status != 0 ? status : -1;

    // The view hands out only the array records the record holds, whatever
    // its counts say.
    const rmdataoxu::CfgView view(cfg, adapter->isSupportKxArrayExt());
    std::vector<PD_INCFG> missing;
    for (U32 a = 0; a < view.arrayCount(); ++a) {
        if (!view.hasArray(a))
            continue;
        const U64 size = view.extended() ? view.arrayExt(a)->size : view.array(a)->size;
        for (U32 r = 0; r < view.numDrives(a); ++r) {
            if (view.driveDeviceId(a, r) == kMissingDrive)
                missing.push_back({static_cast<U8>(a), static_cast<U8>(r), 0, size});
        }
    }

    json::Array rows;
    for (const PD_INCFG& pd : missing) {
        char sizeText[32] = {};
        ConvertSizetoUnits(pd.size / 2, sizeText);
        json::Object row;
        row["Array"] = json::Number(pd.arrayNo);
        row["Row"] = json::Number(pd.rowNo);
        row["Size"] = json::String(sizeText);
        rows.Insert(std::move(row));
    }
    DEBUG_LOG(4, "SwCtPrCp::getMissingDrvTable total missing PDs=%ld",
              static_cast<long>(rows.Size()));
    if (!rows.Empty()) {
        objObj["Missing Drives Count"] = json::Number(static_cast<long>(rows.Size()));
        objObj["Missing Drives"] = std::move(rows);
    }
    return status;
}

int vdInfoTable(json::Object& objObj, RaidManager* rm, Owner owner) {
    DEBUG_LOG(3, "Entering %s::getVDInfoTable", ownerName(owner));
    Adapter* adapter = nullptr;
    int status = rm->getAdapter(&adapter);
    if (status != 0 || !adapter)
        return status != 0 ? status : -1;
    int oem = 0;
    if ((status = adapter->getOem(&oem)) != 0)
        return status;

    VdList* vdList = nullptr;
    status = rm->getVdList(&vdList);
    if (status != 0)
        return status;
    if (!vdList)
        return 0;
    rm->sortVdList(vdList);

    json::Array rows;
    int count = 0;
    for (U16 i = 0; i < vdList->getCount(); ++i) {
        VirtualDisk* vd = vdList->get(i);
        if (vd->isVolumeEPD())
            continue;
        status = appendRow(rows, [vd](json::Object& row) { return vd->getVdInfo(row); });
        ++count;
    }
    DEBUG_LOG(4, "%s::getVDInfoTable processed total VDs=%d", ownerName(owner), count);
    if (!rows.Empty())
        addTable(objObj, "Virtual Drives", count, "VD LIST", std::move(rows),
                 vdList->get(0)->getLegends(oem));
    return status;
}

int epdInfoTable(json::Object& objObj, RaidManager* rm, bool isEPD, Owner owner) {
    DEBUG_LOG(3, "Entering %s::getEPDInfoTable ", ownerName(owner));
    return jbodLegendTable(
        objObj, rm, isEPD ? "Emulated Physical Drives" : "JBOD Drives",
        isEPD ? "EPD LIST" : "JBOD LIST",
        [](PhysicalDevice* pd, json::Object& row) {
            U32 epd = 0;
            pd->isPdEpd(&epd);
            VirtualDisk* vd = nullptr;
            if (epd == 0 || pd->getPdVdConfig(&vd) != 0 || !vd)
                return false;
            vd->getVdEPDInfo(row);
            return true;
        },
        [owner](int count) {
            DEBUG_LOG(4, "%s::getEPDInfoTable processed total EPDs=%d", ownerName(owner), count);
        });
}

int jbodPdInfoTable(json::Object& objObj, RaidManager* rm) {
    return jbodLegendTable(
        objObj, rm, "JBOD Drives", "JBOD LIST",
        [](PhysicalDevice* pd, json::Object& row) {
            U16 state = 0;
            if (pd->getFwState(&state) != 0 || state != KX_PD_STATE_SYSTEM)
                return false;
            pd->PdInfo(row);
            return true;
        },
        [](int) {});
}

int pdInfoTable(json::Object& objObj, RaidManager* rm, Owner owner) {
    DEBUG_LOG(3, "Entering %s::getPDInfoTable", ownerName(owner));
    PdList* pdList = nullptr;
    const int status = sortedPdList(rm, &pdList);
    if (status != 0 || !pdList)
        return status;
    DEBUG_LOG(4, "%s::getPDInfoTable procesing total PDs=%d", ownerName(owner),
              static_cast<int>(pdList->getCount()));

    json::Array rows;
    driveRows(*pdList, rows, [](PhysicalDevice* pd, json::Object& row) {
        pd->PdInfo(row);
        return true;
    });
    U16 pdCount = 0;
    rm->getPdCount(&pdCount);
    if (!rows.Empty()) {
        const bool driveWording = owner == Owner::Summary && isOEMzr;
        addTable(objObj, "Physical Drives", pdCount, driveWording ? "Drive LIST" : "PD LIST",
                 std::move(rows), pdList->get(0)->getLegends());
    }
    return status;
}

int encInfoTable(json::Object& objObj, CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering SwCtPrCp::getEncInfoTable");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return 0;
    ExtEnclList* encls = ExtEnclList::getInstance(controller);
    // A list that could not be read would show as a controller without
    // enclosures: the section fails instead.
    const int listed = encls->extractEnclosureList(controller, false);
    if (listed != 0)
        return listed;
    const int count = encls->getEnclosureCount();

    std::unique_ptr<ShowEncInfoCp> enclCp(
        ShowEncInfoCp::create(cpControllerPtr->getCpControllerType()));
    if (!enclCp)
        return 0;
    json::Array rows;
    const int status = enclCp->getListOfEncls(cpControllerPtr, rows);
    if (!rows.Empty())
        addTable(objObj, "Enclosures", count, "Enclosure LIST", std::move(rows),
                 ShowEncInfoCp::getLegends());
    // An enclosure whose row failed has its status row in the detailed
    // status; the summary must not end as if every enclosure were shown.
    return status;
}

int bbuInfoTable(json::Object& objObj, CpController* cpControllerPtr, Owner owner) {
    DEBUG_LOG(3, "Entering %s::getBBUInfoTable", ownerName(owner));
    std::unique_ptr<SwBbuCp> bbuCp(
        SwBbuCp::create(cpControllerPtr ? cpControllerPtr->getCpControllerType() : 0));
    if (!bbuCp)
        return 0;
    const int status = bbuCp->handleBbuShowInfo(cpControllerPtr, objObj);
    if (status == OXU_STAT_NO_HW_PRESENT || status == OXU_STAT_INVALID_CMD)
        return 0;
    return status;
}

}  // namespace summarytables
