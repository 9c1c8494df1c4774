#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U8 kEnclTypeSes = 2;
constexpr U8 kEnclTypeSgpio = 3;
constexpr U8 kEnclTypeSc = 4;
constexpr U8 kSubtypeSc = 1;
constexpr U8 kSubtypeQuoit = 4;
constexpr U8 kSubtypeVses = 5;
constexpr U8 kSubtypeI2c = 6;
constexpr U8 kSubtypeDu2bb = 8;
constexpr U8 kSubtypeDugbb = 13;
constexpr U8 kSubtypeNhpc = 14;
constexpr U8 kNoConnector = 255;

bool isEnclTypeSmartCarrier(const CLI_ENCL_INFO& encl) {
    return encl.type == kEnclTypeSc && (encl.subtype == kSubtypeSc || encl.subtype == kSubtypeQuoit);
}

bool isEnclTypeUBM(const CLI_ENCL_INFO& encl) {
    return encl.type == kEnclTypeSes && encl.subtype >= kSubtypeDu2bb &&
           encl.subtype <= kSubtypeDugbb;
}

// A backplane whose slot count and name come from its own drive record.
bool isNamedBackplane(const CLI_ENCL_INFO& encl) {
    return encl.subtype == kSubtypeNhpc || isEnclTypeSmartCarrier(encl) || isEnclTypeUBM(encl);
}

bool isPortNamedSubtype(U8 subtype) {
    return subtype >= kSubtypeDu2bb && subtype <= kSubtypeNhpc;
}

// One inquiry text: printable bytes kept, every other byte a blank, then
// trimmed; copied into a field that the zeroed record terminates.
void inquiryField(const U8* data, size_t first, size_t last, char* field) {
    std::string text;
    for (size_t i = first; i <= last; ++i)
        text += std::isprint(data[i]) ? static_cast<char>(data[i]) : ' ';
    ShowEncInfoCp::trimEndSpaces(text);
    std::memcpy(field, text.data(), text.size());
}

}  // namespace

ShowEncInfoCp::ShowEncInfoCp(U16 /*cpId*/) {}

ShowEncInfoCp::~ShowEncInfoCp() = default;

ShowEncInfoCp* ShowEncInfoCp::create(U16 controllerType) {
    static ArrayList<unsigned short>* kinds = nullptr;
    if (!kinds) {
        kinds = new ArrayList<unsigned short>(4);
        kinds->add(7);
    }
    for (U16 i = 0; i < kinds->getCount(); ++i) {
        if (kinds->get(i) == controllerType)
            return new ShowEncInfoCp(TOKEN_CPID_SHOW_ENCL_INFO);
    }
    return nullptr;
}

ArrayList<unsigned short>* ShowEncInfoCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SHOW_ENCL_INFO);
    return ids;
}

int ShowEncInfoCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::process");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return handleOuput(-1, "Memory allocation failed");
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter)
        return handleOuput(-1, "Failed to Communicate with the Controller");

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    // The mode, by the first rule that matches: show all, status [extended],
    // PHY counters, else the table.
    const bool showAll = attrs(TOKEN_ALL) > 0;
    const bool statusMode = !showAll && attrs(TOKEN_STATUS) > 0;
    const bool extended = statusMode && attrs(TOKEN_EXTENDED) > 0;
    const bool phyMode = !showAll && !statusMode && attrs(TOKEN_PHY_ERROR_COUNTERS) > 0;
    // Drive power: the list is read once, before the enclosures (encl2).
    if (showAll)
        fetchDrivePowerList(rm, adapter);
    if (statusMode) {
        int oem = 0;
        if (adapter->getOem(&oem) == 0 && oem == 2)
            return handleOuput(-1, "Unsupported command");
    }
    EnclShow = !showAll && !statusMode && !phyMode;

    const int enclCount = attrs(TOKEN_OBJ_ENCLOSURE);
    const bool allEncl =
        enclCount > 0 && attrs(TOKEN_OBJ_ENCLOSURE, 0)->getIntValue() == TOKEN_OBJ_ALL;

    ExtEnclList* encls = ExtEnclList::getInstance(controller);
    encls->EnclosureCompleteList(controller);
    // The PHY counters keep both enclosure devices of a dual-path enclosure.
    const int listed = encls->extractEnclosureList(controller, phyMode);

    std::unique_ptr<ArrayList<unsigned short>> ids(new (std::nothrow)
                                                       ArrayList<unsigned short>(4));
    if (!ids)
        return handleOuput(-1, "Memory allocation Failed.");
    if (allEncl) {
        // An enclosure list that could not be read is no host without enclosures.
        if (listed != 0)
            return handleOuput(listed, "Failed to get enclosure information");
        if (encls->getEnclosureCount() == 0)
            return handleOuput(0, "No Enclosure Found!");
        for (int i = 0; i < encls->getEnclosureCount(); ++i) {
            U16 id = 0;
            encls->getEnclDeviceId(static_cast<U8>(i), &id);
            ids->add(id);
        }
    } else {
        for (int i = 0; i < enclCount; ++i)
            ids->add(static_cast<U16>(attrs(TOKEN_OBJ_ENCLOSURE, i)->getIntValue()));
    }

    // PHY counters: the expanders of every enclosure come from one walk (encl2).
    if (phyMode) {
        const int walked = getTopology(cpControllerPtr);
        if (walked != 0) {
            std::string text = "Failed to retrieve Phy Error Counters ";
            if (!topologyError().empty())
                text += "(" + topologyError() + ")";
            return handleOuput(walked, text);
        }
    }
    json::Array phyRows;
    bool phyLegend = false;

    bool partial = false;
    bool tableLegend = false;
    for (U16 n = 0; n < ids->getCount(); ++n) {
        const U16 id = ids->get(n);
        CLI_ENCL_INFO* encl = nullptr;
        for (int c = 0; c < encls->getAllEnclosureCount(); ++c) {
            CLI_ENCL_INFO* entry = nullptr;
            if (encls->getCompEnclExtInfo(static_cast<U8>(c), &entry) == 0 && entry &&
                entry->deviceId == id)
                encl = entry;
        }
        if (!encl) {
            json::Object row;
            dtlErrStatus(getctrlId(), id, -1, "Enclosure not found", row);
            arrStat.Insert(row);
            partial = true;
            continue;
        }

        int result = 0;
        if (showAll) {
            // A fresh object per enclosure: nothing of one shows under another.
            char name[48];
            std::snprintf(name, sizeof(name), "Enclosure /c%d/e%d ", getctrlId(), id);
            json::Object object;
            result = getEnclObjData(encl, object, rm, cpControllerPtr);
            json::Array rows;
            if (result == 0)
                result = getEnclArrData(encl, rows, rm, cpControllerPtr);
            if (result == 0) {
                object["Properties"] = rows;
                addDrivePowerState(id, object);  // encl2
                objObj[name] = object;
                tableLegend = true;
            }
        } else if (statusMode) {
            result = enclStatusReport(encl, extended, cpControllerPtr);
        } else if (phyMode) {  // encl2
            enclPhyErrorCounters(*encl, cpControllerPtr, rm, adapter, phyRows, partial, phyLegend);
        } else if (allEncl) {
            json::Array rows;
            result = getListOfEncls(cpControllerPtr, rows);
            if (result == 0 || result == -2) {
                arrObjObj = rows;
                if (!arrObjObj.Empty()) {
                    objObj["Properties"] = arrObjObj;
                    tableLegend = true;
                }
            }
        } else {
            result = getEnclArrData(encl, arrObjObj, rm, cpControllerPtr);
            if (result == 0 && !arrObjObj.Empty()) {
                objObj["Properties"] = arrObjObj;
                tableLegend = true;
            }
        }
        if (result == -2)
            partial = true;
        else if (result != 0)
            return result;
        // One call of the list reports every enclosure.
        if (allEncl && EnclShow)
            break;
    }

    if (tableLegend)
        objObj["Legacy Message"] = json::String(getLegends());
    else if (phyLegend)  // encl2
        objObj["Legacy Message"] = json::String(getLegends_phy());
    else if (statusMode && !partial)
        objObj["Legacy Message"] = json::String(getLegendStatus());
    const int status = partial ? 1 : 0;
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::process retCode=%d", status);
    return handleOuput(status, "");
}

int ShowEncInfoCp::getListOfEncls(CpController* cpControllerPtr, json::Array& rows) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::getListOfEncls");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm)
        return handleOuput(-1, "Memory allocation failed.");
    ExtEnclList* encls = ExtEnclList::getInstance(controller);
    const int count = encls->getEnclosureCount();
    bool leftOut = false;
    for (int i = 0; i < count; ++i) {
        CLI_ENCL_INFO* entry = nullptr;
        if (encls->getEnclExtInfo(static_cast<U8>(i), &entry) != 0 || !entry)
            continue;
        const int result = getEnclArrData(entry, rows, rm, cpControllerPtr);
        if (result == -2) {
            leftOut = true;
            continue;
        }
        if (result != 0)
            return result;
    }
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::getListOfEncls leftOut=%d", leftOut ? 1 : 0);
    // An enclosure without a row has its status row in arrStat; the caller
    // must not end as if every enclosure had been shown.
    return leftOut ? -2 : 0;
}

int ShowEncInfoCp::getEnclArrData(CLI_ENCL_INFO* encl, json::Array& rows, RaidManager* raidManager,
                                  CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::getEnclArrData");
    Adapter* adapter = nullptr;
    if (!encl || !raidManager || raidManager->getAdapter(&adapter) != 0 || !adapter)
        return handleOuput(-1, "Failed to Communicate with the Controller.");
    const U16 deviceId = encl->deviceId;

    PhysicalDevice* enclPd = raidManager->getPd(deviceId);
    if (!enclPd) {
        json::Object row;
        dtlErrStatus(getctrlId(), deviceId, -1, "Failed to get Physical drive Information", row);
        arrStat.Insert(row);
        return -2;
    }
    U16 partner = 0xFFFF;
    if (enclPd->getEnclPartnerDevId(&partner) != 0)
        partner = 0xFFFF;

    bool enumSupported = false;
    if (adapter->isEnclEnumSupported(&enumSupported) != 0)
        return handleOuput(-1, "Failed to get Connector Information");

    char port[101] = {};
    if (!enumSupported) {
        std::snprintf(port, sizeof(port), "Unavailable");
    } else {
        if (!isOEMzr) {
            getEnclosureConnecotorName(deviceId, encl->subtype, partner, port, sizeof(port),
                                       raidManager);
        } else if (isPortNamedSubtype(encl->subtype)) {
            // The names of the backplane's SAS connectors (encl2).
            if (getEnclosurePortName(getctrlId(), deviceId, port, sizeof(port),
                                     cpControllerPtr) != 0)
                std::snprintf(port, sizeof(port), "-");
        } else {
            PdList* pds = nullptr;
            const int status = raidManager->getPdList(&pds);
            if (status != 0)
                return status;
            for (U16 i = 0; pds && i < pds->getCount(); ++i) {
                PhysicalDevice* pd = pds->get(i);
                U16 encId = 0;
                U16 pdId = 0;
                if (!pd || pd->getEnclDeviceId(&encId) != 0 || encId != deviceId ||
                    pd->getDeviceId(&pdId) != 0 || pdId == deviceId)
                    continue;
                getEnclosureConnecotorName(pdId, encl->subtype, partner, port, sizeof(port),
                                           raidManager);
                break;
            }
        }
        if ((encl->type == kEnclTypeSgpio || encl->subtype == kSubtypeVses ||
             encl->subtype == kSubtypeI2c) &&
            encl->enclConnectorIndex == kNoConnector)
            std::snprintf(port, sizeof(port), "-");
        if (encl->subtype != kSubtypeSc && encl->subtype != kSubtypeQuoit &&
            !isPortNamedSubtype(encl->subtype) && isEnclDeviceInMultiPath(deviceId, raidManager))
            std::snprintf(port, sizeof(port), "Multipath");
    }

    std::unique_ptr<KX_PD_INFO> record(new (std::nothrow) KX_PD_INFO());
    if (!record)
        return handleOuput(-1, "Memory allocation failed.");
    const int status = raidManager->getEnclPDInfo(deviceId, record.get());
    if (status != 0) {
        std::string text = getfwerrordescription(status);
        if (text.empty())
            text = "Failed to get Enclosure Physical drive Information";
        json::Object row;
        dtlErrStatus(getctrlId(), deviceId, status, text, row);
        arrStat.Insert(row);
        return -2;
    }

    const bool named = isNamedBackplane(*encl);
    json::Object row;
    row["EID"] = json::Number(deviceId);
    row["State"] = json::String(encl->isFault != 0 ? "Fault" : "OK");
    row["Slots"] = json::Number(named ? record->totalslots : encl->slotCount);
    if (isEnclTypeSmartCarrier(*encl))
        row["SlotBP"] = json::Number(encl->slotCount);
    row["PD"] = json::Number(encl->pdCount);
    row["PS"] = json::Number(encl->psCount);
    row["Fans"] = json::Number(encl->fanCount);
    row["TSs"] = json::Number(encl->tempSensorCount);
    row["Alms"] = json::Number(encl->alarmCount);
    row["SIM"] = json::Number(encl->SIMCount);
    row["Port#"] = json::String(port);

    std::unique_ptr<ENCL_INQUIRY_DATA> inquiry(new (std::nothrow) ENCL_INQUIRY_DATA());
    if (!inquiry)
        return handleOuput(-1, "Memory allocation failed.");
    getInquiryData(record.get(), inquiry.get());
    if (!named) {
        row["ProdID"] = json::String(inquiry->ProdID);
        row["VendorSpecific"] = json::String(inquiry->VendorSpecific);
    }
    rows.Insert(row);
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::getEnclArrData");
    return 0;
}

int ShowEncInfoCp::getInquiryData(const KX_PD_INFO* pdInfo, ENCL_INQUIRY_DATA* inquiry) {
    const U8* data = pdInfo->inquiryData;
    inquiryField(data, 8, 15, inquiry->VendorID);
    inquiryField(data, 16, 31, inquiry->ProdID);
    inquiryField(data, 32, 35, inquiry->ProdRevLevel);
    inquiryField(data, 36, 55, inquiry->VendorSpecific);
    return 0;
}

void ShowEncInfoCp::trimEndSpaces(std::string& text) {
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    // A text of blanks only still shows as one blank, never as nothing.
    text = end == 0 ? std::string(" ") : text.substr(0, end);
}

void ShowEncInfoCp::dtlErrStatus(U8 adpDisplayId, U16 EncNumber, int retCode,
                                 std::string partialErrStat, json::Object& objStat) {
    objStat["Ctrl"] = json::Number(adpDisplayId);
    objStat["EID"] = json::Number(EncNumber);
    objStat["Status"] = json::String(retCode != 0 ? "Failed" : "Success");
    objStat["ErrCd"] = json::Number(retCode);
    objStat["ErrMsg"] = json::String(retCode != 0 ? partialErrStat : "-");
}

std::string ShowEncInfoCp::getLegends() {
    if (isOEMzr)
        return "Slot=Bay Count | SlotBP=Bays On Port | EID=Enclosure Device ID\n"
               "PD=Drive Count | PS=Power Supply Count| SIM=SIM Count\n"
               "TSs=Temperature Sensor Count |  Alms=Alarm Count | ProdID=Product ID\n";
    return "EID=Enclosure Device ID | PD=Physical drive count | PS=Power Supply count\n"
           "TSs=Temperature sensor count | Alms=Alarm count | SIM=SIM Count | ProdID=Product ID\n";
}

std::string ShowEncInfoCp::getLegends_phy() {
    if (isOEMzr)
        return "Slot=Bay Count | EID=Enclosure Device ID | PNO=Phy Number |InDwdCnt=Invalid Dword "
               "Count\n"
               "RnDiErCnt=Running Disparity Error Count | LsDwSyCnt=Loss of Dword system Count\n"
               "PRstPrbCnt=Phy reset prob Count\n";
    return "EID=Enclosure Device ID | PNO=Phy Number | InDwdCnt=Invalid Dword count\n"
           "RnDiErCnt=Running Disparity Error Count | LsDwSyCnt=Loss of Dword system count\n"
           "PRstPrbCnt=Phy reset prob count\n";
}

std::string ShowEncInfoCp::getLegendStatus() {
    if (isOEMzr)
        return "Slot=Bay Index | Temperature=Temperature in Degree Celsius\n";
    return "Slot=Slot Index | Temperature=Temperature in Degree Celsius\n";
}
