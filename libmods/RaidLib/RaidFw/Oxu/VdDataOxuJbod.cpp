// The table row and the detailed report of a single-drive volume (EPD or
// JBOD): the volume's id and size over the columns of its drive.
#include <cstring>
#include <string>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/CtrlMgmt/ExpLd.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuReportText.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxuReportText.h"
#include "libmods/RaidLib/RaidMgmt/RmCfg.h"

namespace {

constexpr U16 kLdDriveListRoom = 32;

}  // namespace

PhysicalDevice* VdDataOxu::volumeDrive(PdList* list) {
    CfgLookup* manager = controllerPtr_ ? CfgLookup::of(controllerPtr_) : nullptr;
    const U8 t = static_cast<U8>((vdIdOxuPtr_ ? vdIdOxuPtr_->getTargetId() : 0) & 0xFF);
    if (manager)
        manager->cfgPdListInLd(list, t);
    // A volume always has its one drive; an empty list is treated as a
    // drive that cannot be read rather than read past.
    return list->getCount() > 0 ? list->get(0) : nullptr;
}

int VdDataOxu::getVdEPDInfo(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getVdEPDInfo");
    PdList drives(kLdDriveListRoom);
    PhysicalDevice* pd = volumeDrive(&drives);
    const int status = getKxLdInfo();
    if (status != 0) {
        DEBUG_LOG(EVERYTHING, "VdDataOxu::getVdEPDInfo: information read failed with %d", status);
        return status;
    }
    U16 blockSize = 0;
    getBlockSizeOfVd(&blockSize);
    std::string size;
    vdreport::sizeText(pdreport::blocksToKib(kxLdInfoPtr_->size, blockSize), &size);

    obj["ID"] = json::Number(static_cast<long>(vdIdOxuPtr_ ? vdIdOxuPtr_->getTargetId() : 0));
    bool missing = true;
    if (pd)
        pd->isPdMissing(&missing);
    if (missing) {
        DEBUG_LOG(EVERYTHING, "VdDataOxu::getVdEPDInfo: the volume's drive is missing");
        return -1;
    }
    json::Object row;
    pd->pdJbodInfo(row);
    for (json::Object::const_iterator it = row.Begin(); it != row.End(); ++it)
        obj[it->name] = it->name == "Size" ? json::UnknownElement(json::String(size)) : it->element;
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getVdEPDInfo");
    return 0;
}

int VdDataOxu::getJbodDetldInfo(json::Object& obj) {
    DEBUG_LOG(INFO, "Entering VdDataOxu::getJbodDetldInfo");
    json::Object row;
    const int status = getVdEPDInfo(row);
    if (status != 0)
        return status;
    PdList drives(kLdDriveListRoom);
    PhysicalDevice* pd = volumeDrive(&drives);
    U16 deviceId = 0, enclDeviceId = 0;
    U8 slot = 0;
    if (pd) {
        pd->getDeviceId(&deviceId);
        pd->getSlotNumber(&slot);
        pd->getEnclDeviceId(&enclDeviceId);
    }

    json::Object props;
    char* name = nullptr;
    props["JBOD Name"] = json::String(
        getName(&name) == 0 ? pdreport::fixedField(name, sizeof(KX_LD_PROPERTIES::name)) : "");
    KX_LD_PARAMETERS* params = nullptr;
    props["Encryption"] =
        json::String(withParameters(&params) == 0 ? vdreport::encryptionText(params->encryptionType)
                                                  : "");
    ControllerId* id = controllerPtr_ ? controllerPtr_->getControllerId() : nullptr;
    const U8 display = id ? id->getDisplayId() : 0;
    char osName[vdreport::kOsNameChars] = "N/A";
    ExpLd::GetInstance(display)->GetOSPDDriveName(deviceId, osName, controllerPtr_);
    osName[sizeof(osName) - 1] = 0;
    props["OS Drive Name"] = json::String(osName);

    const std::string title = "JBOD " + pdreport::drivePath(display, enclDeviceId, slot);
    json::Array rows;
    rows.Insert(row);
    obj[title] = rows;
    obj["Legacy Message"] = json::String(getEPDLegends(false));
    obj[title + " Properties"] = props;
    DEBUG_LOG(INFO, "Exiting VdDataOxu::getJbodDetldInfo");
    return 0;
}
