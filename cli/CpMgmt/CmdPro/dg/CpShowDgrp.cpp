// The disk-group report: dispatch over its views, and the topology report
// with its show-all tables. The report only reads; a row that cannot be
// built is left out, and only numbers that name no disk group fail it.
#include "cli/CpMgmt/CmdPro/dg/CpShowDgrp.h"

#include <cstdio>
#include <memory>

#include "cli/CpMgmt/CmdPro/dg/CpShowFreeSpc.h"
#include "cli/CpMgmt/CmdPro/dg/DgNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/StatusByte.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

using dgnumbers::kAllGroups;

constexpr U8 kDiskDevice = 0;  // SCSI peripheral type of a disk

const char* const kTopologyKeys[] = {"DG",   "Arr",   "Row", "EID:Slot", "DID",
                                     "Type", "State", "BT",  "Size",     "PDC",
                                     "PI",   "SED",   "GF3", "FSpace",   "TR"};

std::string cliText(int n) {
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    return res->getCliMessage(n);
}

bool textOutput() {
    return json::WriterFactory::getWriterType() == json::WriterFactory::LegacyWriter;
}

// A member of a row the object model filled; "-" when it is not there.
json::UnknownElement cell(const json::Object& row, const char* key) {
    json::Object::const_iterator it = row.Find(key);
    if (it == row.End())
        return json::String("-");
    return (*it).element;
}

unsigned firstGroupValue(KeyValueAdapter& kv) {
    KeyValue* first = kv(TOKEN_OBJ_DG, 0);
    return first ? static_cast<unsigned int>(*first) : 0;
}

// The numbered disk groups in order; position n is disk group n.
std::unique_ptr<ArrayList<DiskGroup*>> numberedGroups(RaidManager* rm) {
    std::unique_ptr<ArrayList<DiskGroup*>> out(new ArrayList<DiskGroup*>(4));
    DgList* all = nullptr;
    if (rm->getDgList(&all) != 0 || !all)
        return out;
    dgnumbers::forEachNumberedGroup(rm, [&](U16 position, U32, U32) {
        out->add(all->get(position));
        return true;
    });
    return out;
}

}  // namespace

CpShowDgrp* CpShowDgrp::create(U16 ctlType) {
    return createForRaidController<CpShowDgrp>(ctlType);
}

ArrayList<unsigned short>* CpShowDgrp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SHOW_DG);
    return ids;
}

int CpShowDgrp::returnStatus(int code, std::string text) {
    const std::string settled = settledDescription(code, text, cliText(58), cliText(59));
    setError(code, settled);
    return code;
}

int CpShowDgrp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering CpShowDgrp::process");
    msgStr[0] = '\0';
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!cmd || !cmd->getAttributeList() || !rm)
        return returnStatus(255, "");
    rmPtr_ = rm;
    cpCtrlrPtr_ = cpControllerPtr;

    KeyValueAdapter kv(*cmd->getAttributeList());
    const bool allGroups = firstGroupValue(kv) == kAllGroups;
    const bool ambertide = kv(TOKEN_AMBERTIDE) > 0;
    DEBUG_LOG(4, "CpShowDgrp::process allGroups=%d ambertide=%d mirror=%d all=%d",
              allGroups ? 1 : 0, ambertide ? 1 : 0, kv(TOKEN_MIRROR), kv(TOKEN_ALL));
    if (ambertide && (!allGroups || kv(TOKEN_ALL) > 0))
        return returnStatus(255, "");

    std::unique_ptr<ArrayList<DiskGroup*>> groups = numberedGroups(rm);
    int status;
    if (ambertide)
        status = process_at(cpControllerPtr, groups.get());
    else if (kv(TOKEN_MIRROR) > 0)
        status = process_mirror(cpControllerPtr, kv, groups.get());
    else
        status = processTopology(cpControllerPtr, kv, groups.get(), allGroups);
    DEBUG_LOG(3, "Exiting CpShowDgrp::process retCode=%d", status);
    return status;
}

bool CpShowDgrp::reportUnknownNumbers(KeyValueAdapter& KeyValues, U16 numbered) {
    bool unknown = false;
    for (int i = 0; i < KeyValues(TOKEN_OBJ_DG); ++i) {
        const unsigned value = static_cast<unsigned int>(*KeyValues(TOKEN_OBJ_DG, i));
        if (value < numbered)
            continue;
        DEBUG_LOG(4, "CpShowDgrp: disk group %u not found", value);
        json::Object row;
        row["DG"] = json::Number(static_cast<long>(value));
        row["Status"] = json::String("Not found");
        arrStat.Insert(row);
        unknown = true;
    }
    return unknown;
}

void CpShowDgrp::addGlobalSpareRows(json::Array& rows) {
    SpareList* spares = nullptr;
    if (rmPtr_->getGhsList(&spares) != 0 || !spares)
        return;
    json::Object row;
    for (const char* key : kTopologyKeys)
        row[key] = json::String("-");
    row["TR"] = json::String("N");
    for (U16 i = 0; i < spares->getCount(); ++i) {
        PhysicalDevice* pd = nullptr;
        if (!spares->get(i) || spares->get(i)->getPd(&pd) != 0 || !pd)
            continue;
        U16 enclosure = 0;
        U8 slot = 0;
        const int enclStatus = pd->getEnclDeviceId(&enclosure);
        const int slotStatus = pd->getSlotNumber(&slot);
        const bool noRemoval = pd->isPDdisabledForRemoval() != 0;
        json::Object pdRow;
        if (enclStatus != 0 || slotStatus != 0 || pd->PdInfo(pdRow) != 0)
            continue;
        row["EID:Slot"] = cell(pdRow, "EID:Slt");
        row["Type"] = json::String("DRIVE");
        row["Row"] = json::String("-");
        row["DID"] = cell(pdRow, "DID");
        row["State"] = cell(pdRow, "State");
        row["Size"] = cell(pdRow, "Size");
        row["FSpace"] = json::String("-");
        row["TR"] = json::String(noRemoval ? "Y" : "N");
        rows.Insert(row);
    }
}

int CpShowDgrp::processTopology(CpController* cpControllerPtr, KeyValueAdapter& KeyValues,
                                ArrayList<DiskGroup*>* dgs, bool allGroups) {
    DEBUG_LOG(3, "Entering CpShowDgrp::processTopology");
    json::Array rows;
    for (U16 n = 0; n < dgs->getCount(); ++n) {
        if (allGroups || isDgInGivenDgList(n, KeyValues))
            dgs->get(n)->getDgTopology(rows, static_cast<U8>(n), false, 0, false);
    }
    const bool unknown = !allGroups && reportUnknownNumbers(KeyValues, dgs->getCount());
    addGlobalSpareRows(rows);

    json::Object response;
    if (!rows.Empty()) {
        response["TOPOLOGY"] = rows;
        response["Legacy Message"] = json::String(DiskGroup::getlegend());
    } else {
        std::snprintf(msgStr, sizeof(msgStr), "%s", cliText(3).c_str());
        if (textOutput())
            response["Legacy Message"] = json::String(msgStr);
    }
    if (KeyValues(TOKEN_ALL) > 0)
        addAllTables(cpControllerPtr, KeyValues, response, allGroups);

    if (!response.Empty())
        objObj["Response Data"] = response;
    DEBUG_LOG(3, "Exiting CpShowDgrp::processTopology unknown=%d", unknown ? 1 : 0);
    return unknown ? returnStatus(-1, cliText(60)) : returnStatus(0, "");
}

void CpShowDgrp::addAllTables(CpController* cpControllerPtr, KeyValueAdapter& KeyValues,
                              json::Object& response, bool allGroups) {
    int oem = 0;
    Adapter* adapter = nullptr;
    if (rmPtr_->getAdapter(&adapter) != 0 || !adapter || adapter->getOem(&oem) != 0)
        oem = 0;

    VdList* vds = nullptr;
    if (rmPtr_->getVdList(&vds) == 0 && vds) {
        json::Array vdRows;
        U8 vdCount = 0;
        for (U16 i = 0; i < vds->getCount(); ++i) {
            VirtualDisk* vd = vds->get(i);
            if (!vd || !isVdInGivenDgList(vd, KeyValues) || vd->isVolumeEPD())
                continue;
            ++vdCount;
            json::Object row;
            vd->getVdInfo(row);
            if (!row.Empty())
                vdRows.Insert(row);
        }
        if (!vdRows.Empty()) {
            response["VD LIST"] = vdRows;
            response["Legacy Message"] = json::String(vds->get(0)->getLegends(oem));
            response["Total VD Count"] = json::Number(static_cast<long>(vdCount));
        }
    }

    PdList* pds = nullptr;
    if (rmPtr_->getPdList(&pds) == 0 && pds && pds->getCount() > 0) {
        pds->sort(sortDrives);
        json::Array dgRows;
        json::Array freeRows;
        for (U16 i = 0; i < pds->getCount(); ++i) {
            PhysicalDevice* pd = pds->get(i);
            json::Object row;
            if (!pd || pd->PdInfo(row) != 0)
                continue;
            U32 epd = 0;
            U16 state = 0;
            U8 type = 0xFF;
            pd->isPdEpd(&epd);
            pd->getDeviceType(&type);
            if (epd != 0 || pd->getFwState(&state) != 0 || state == KX_PD_STATE_HOT_SPARE ||
                state == KX_PD_STATE_SYSTEM || type != kDiskDevice)
                continue;
            if (isPdInGivenDgList(pd, KeyValues))
                dgRows.Insert(row);
            else
                freeRows.Insert(row);
        }
        const std::string legend = pds->get(0)->getLegends();
        if (!dgRows.Empty()) {
            response["DG Drive LIST"] = dgRows;
            response["Legacy Message"] = json::String(legend);
            response["Total Drive Count"] = json::Number(static_cast<long>(dgRows.Size()));
        }
        if (allGroups && !freeRows.Empty()) {
            response["UN-CONFIGURED DRIVE LIST"] = freeRows;
            response["Legacy Message"] = json::String(legend);
            response["Unconfigured Drive Count"] = json::Number(static_cast<long>(freeRows.Size()));
        }
    }

    std::unique_ptr<CpShowFreeSpc> freeSpace(
        CpShowFreeSpc::create(cpControllerPtr->getCpControllerType()));
    if (!freeSpace)
        return;
    json::Array slots;
    const int count = freeSpace->getFreeSpaceForDgs(rmPtr_, slots, KeyValues);
    if (count > 0) {
        response["FREE SPACE DETAILS"] = slots;
        response["Legacy Message"] = json::String(freeSpace->getLegends());
        response["Total Free Slots"] = json::Number(static_cast<long>(count));
    }
}

int CpShowDgrp::process_at(CpController* /*cpControllerPtr*/, ArrayList<DiskGroup*>* dgs) {
    DEBUG_LOG(3, "Entering CpShowDgrp::process_at");
    if (!rmPtr_)
        return returnStatus(255, "");
    json::Array rows;
    U8 cacheGroups = 0;
    for (U16 n = 0; n < dgs->getCount(); ++n) {
        ReArrayList* arrays = nullptr;
        const int status = dgs->get(n)->getArrayList(&arrays);
        if (status != 0) {
            // Judged whole: a library status whose low byte is 0 still fails.
            DEBUG_LOG(3, "Exiting CpShowDgrp::process_at retCode=%d", status);
            return statusByte(status);
        }
        VirtualDisk* vd = dgnumbers::firstVdOf(arrays);
        if (vd && vd->isVdSSCD()) {
            dgs->get(n)->getDgTopology(rows, static_cast<U8>(n), true, 0, false);
            ++cacheGroups;
        }
    }

    json::Array cached;
    VdList* vds = nullptr;
    if (rmPtr_->getVdList(&vds) == 0 && vds) {
        for (U16 i = 0; i < vds->getCount(); ++i) {
            VirtualDisk* vd = vds->get(i);
            auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
            bool isCached = false;
            if (!id ||
                rmPtr_->getSSDCachingStatus(static_cast<U8>(id->getTargetId()), &isCached) != 0 ||
                !isCached)
                continue;
            json::Object row;
            vd->getVdInfo(row);
            cached.Insert(row);
        }
    }

    json::Object response;
    if (!rows.Empty()) {
        response["Amber Tide Virtual Drives"] = rows;
        response["Total Amber Tide Virtual Drives"] = json::Number(static_cast<long>(cacheGroups));
        if (!cached.Empty())
            response["Cached Virtual Drives"] = cached;
        response["Total Cached Drives"] = json::Number(static_cast<long>(cached.Size()));
    } else if (textOutput()) {
        response["Legacy Message"] = json::String("Couldn't find any ambertide configuration");
    }
    if (!response.Empty())
        objObj["Response Data"] = response;
    DEBUG_LOG(3, "Exiting CpShowDgrp::process_at groups=%d cached=%ld", cacheGroups,
              static_cast<long>(cached.Size()));
    return returnStatus(0, "");
}

int CpShowDgrp::process_mirror(CpController* /*cpControllerPtr*/, KeyValueAdapter& KeyValues,
                               ArrayList<DiskGroup*>* dgs) {
    DEBUG_LOG(3, "Entering CpShowDgrp::process_mirror");
    if (!rmPtr_)
        return returnStatus(255, "");
    Adapter* adapter = nullptr;
    U8 breakMirror = 0;
    if (rmPtr_->getAdapter(&adapter) != 0 || !adapter ||
        adapter->isBreakMirrorSupported(&breakMirror) != 0 || breakMirror != 1)
        return returnStatus(-1, "Mirroring feature is not supported");

    const bool allGroups = firstGroupValue(KeyValues) == kAllGroups;
    bool partial = !allGroups && reportUnknownNumbers(KeyValues, dgs->getCount());
    json::Array rows;
    for (U16 n = 0; n < dgs->getCount(); ++n) {
        DiskGroup* dg = dgs->get(n);
        bool foreign = false;
        dg->isDiskGrpForeign(&foreign);
        if (!allGroups && !isDgInGivenDgList(n, KeyValues))
            continue;
        ReArrayList* arrays = nullptr;
        if (dg->getArrayList(&arrays) != 0 || !arrays)
            return -1;
        VirtualDisk* vd = dgnumbers::firstVdOf(arrays);
        if (!vd || !vd->isJoinMirrorSet()) {
            DEBUG_LOG(4, "CpShowDgrp::process_mirror disk group %d has no mirror", n);
            partial = true;
            continue;
        }
        json::Object work;
        vd->getVdInfo(work);
        json::Object row;
        row["DG"] = json::Number(static_cast<long>(n));
        row["EID:Slot"] = json::String("-");
        row["DID"] = json::String("-");
        row["Type"] = cell(work, "TYPE");
        row["State"] = json::String(foreign ? "Frgn" : "-");
        row["Size"] = json::String("-");
        // The row shows the last drive present in the group.
        for (U16 a = 0; a < arrays->getCount(); ++a) {
            Array* array = arrays->get(a);
            if (!array)
                return -1;
            PdList* members = nullptr;
            if (array->getPdList(&members) != 0 || !members)
                continue;
            for (U16 m = 0; m < members->getCount(); ++m) {
                PhysicalDevice* pd = members->get(m);
                bool missing = false;
                json::Object pdRow;
                if (!pd || pd->isPdMissing(&missing) != 0 || missing || pd->PdInfo(pdRow) != 0)
                    continue;
                row["EID:Slot"] = cell(pdRow, "EID:Slt");
                row["DID"] = cell(pdRow, "DID");
                row["Size"] = cell(pdRow, "Size");
            }
        }
        rows.Insert(row);
    }

    json::Object response;
    if (!rows.Empty()) {
        response["TOPOLOGY"] = rows;
        response["Legacy Message"] = json::String(DiskGroup::getlegend());
    } else if (textOutput()) {
        response["Legacy Message"] =
            json::String(isOEMzr ? "No mirrored Arrays found" : "No mirrored diskgroups found");
    }
    objObj["Response Data"] = response;
    DEBUG_LOG(3, "Exiting CpShowDgrp::process_mirror partial=%d", partial ? 1 : 0);
    if (partial)
        return returnStatus(-1, "Some of the mentioned drive groups doesn't have mirror");
    return returnStatus(0, "");
}
