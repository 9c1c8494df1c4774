/*
 * Answers the show command for the enclosures of an IT controller with JSON output. The entry
 * point loads the partner-folded enclosure list into a member array, turns the ids asked for into
 * indexes of that array, and builds for each index either a row of one common table or, when
 * everything is asked for, a named section of its own. The row and section builders read the same
 * array and its count, so they produce nothing until the list has been loaded. Enclosures that are
 * not listed or could not be read become failure rows, and the command then returns -1 although
 * the others are still shown.
 */
#include "cli/CpMgmt/CmdPro/encl/ITShwEncCp.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/encl/ITEnclList.h"
#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjEnclRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/EnclList.h"
#include "libmods/RaidLib/RaidElem/ExpPsocVersion.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace {

constexpr U8 kSubtypeIomInternal = 2;
constexpr U8 kSubtype14 = 14;
constexpr unsigned kSerialBytes = 252;

const char* enclTypeName(U8 type) {
    switch (type) {
    case QJ_ENCL_TYPE_SAFTE:
        return "SAFTE";
    case QJ_ENCL_TYPE_SES:
        return "SES";
    case QJ_ENCL_TYPE_SGPIO:
        return "SGPIO";
    default:
        return "Unknown";
    }
}

// Inquiry fields have a fixed width and may fill it without a terminator, so the array's own size
// bounds the scan. Padding blanks are kept.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

std::string hex64(U64 value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

// The version is requested only for SES enclosures with a known connector and none of the excluded
// subtypes; any other entry is shown without the key and costs no request.
bool psocAsked(const CLI_ENCL_INFO& e) {
    return e.type == QJ_ENCL_TYPE_SES && e.subtype != KX_ENCL_SUBTYPE_VSES &&
           e.subtype != KX_ENCL_SUBTYPE_MANAGED_PCIE_SWITCH && e.subtype != kSubtype14 &&
           e.enclConnectorIndex != QJ_ENCL_CONNECTOR_UNKNOWN;
}

// The PSoC version of the enclosure's expander, when it answers one of the
// known layout.
bool psocVersionText(U32 ctrlType, U32 ctrlId, U16 deviceId, std::string& text) {
    EXP_PSOC_VERSION_INFO v;
    std::memset(&v, 0, sizeof(v));
    if (getExpanderPsocVersion(ctrlId, static_cast<int>(ctrlType), deviceId,
                               reinterpret_cast<unsigned char*>(&v)) != 0)
        return false;
    // An empty text means the answer was not of a known layout; it is reported like a failed read,
    // so the caller leaves the key out.
    text = psocversion::text(v);
    return !text.empty();
}

}  // namespace

ITShwEncCp::~ITShwEncCp() {
    // Matches the new[] in GetCLIEnclListFunc; deleting a null pointer is harmless when no list
    // was loaded.
    delete[] enclIntList;
}

ITShwEncCp* ITShwEncCp::create(unsigned short ctrlType) {
    return createItProcessor<ITShwEncCp>(ctrlType);
}

ArrayList<unsigned short>* ITShwEncCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITShwEncCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(INFO, "Entering %s::process", kFrameClass);
    ItCommand command(parsedObjectPtr);
    if (command.has(TOKEN_STATUS) || command.has(TOKEN_PHY_ERROR_COUNTERS)) {
        handleOuput(-1, "Un-supported command");
        itCommonExit(kFrameClass, -1);
        return -1;
    }
    hbaControllerAddress(cpControllerPtr, command.libKind, command.ctrlId);
    const U32 kind = static_cast<U32>(command.libKind);
    // Two numbers name the controller: `index` goes into the library calls, `display` into the
    // rows the user sees.
    const U32 index = command.ctrlId;
    const U8 display = getctrlId();
    const bool showAll = command.has(TOKEN_ALL);
    const int named = static_cast<int>(command.options.count(TOKEN_OBJ_ENCLOSURE));

    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    // Here only the status counts: a controller that cannot be read ends the command before the
    // list is requested. The section builder reads the record again for its flags.
    int status = getQjCtrlInfo(command.libKind, index, &info, true);
    if (status != 0) {
        itCommonExit(kFrameClass, status);
        return status;
    }
    const bool allEnclosures = command.number(TOKEN_OBJ_ENCLOSURE) == TOKEN_OBJ_ALL;

    // The pointer must be cleared as well as freed, because GetCLIEnclListFunc leaves it untouched
    // on failure and the destructor would then delete the old array a second time.
    delete[] enclIntList;
    enclIntList = nullptr;
    // Partners are folded here, so the id of an absorbed half is no longer listed: if 64 and 65
    // are two halves and 64 is kept, asking for 65 gives a not-found row.
    status = GetCLIEnclListFunc(command.libKind, index, &enclIntList, enclCount, true);
    if (status != 0) {
        const int printed = handleOuput(status, "Failed to get enclosure information");
        itCommonExit(kFrameClass, printed);
        return printed;
    }
    if (enclCount == 0) {
        json::Object row;
        dtlErrStatus(display, 0, -1, "Enclosure not found", row);
        arrStat.Insert(row);
        itCommonExit(kFrameClass, -1);
        return -1;
    }

    // The entries a command asks for, in the order asked; -1 for a name
    // that is not listed (its low 8 bits go into the status row).
    std::vector<int> asked;
    // Holds one value for each -1 in `asked`, in the same order; the output loop steps through it
    // with `nextMissing`, so both must be pushed together.
    std::vector<long long> missing;
    if (allEnclosures) {
        for (int i = 0; i < enclCount; ++i)
            asked.push_back(i);
    } else {
        for (int n = 0; n < named; ++n) {
            // Ids are compared at full width, so 65600 does not match 64 although their low 16
            // bits agree. An id given twice is entered twice and yields two rows in the table.
            const long long value = command.number(TOKEN_OBJ_ENCLOSURE, -1, n);
            int found = -1;
            for (int i = 0; i < enclCount && found < 0; ++i)
                if (static_cast<long long>(enclIntList[i].deviceId) == value)
                    found = i;
            asked.push_back(found);
            if (found < 0)
                missing.push_back(value);
        }
    }

    bool partial = false;
    json::Array rows;
    size_t nextMissing = 0;
    for (int entry : asked) {
        if (entry < 0) {
            json::Object row;
            dtlErrStatus(display, static_cast<U8>(missing[nextMissing++]), -1,
                         "Enclosure  not found", row);
            arrStat.Insert(row);
            partial = true;
            continue;
        }
        // An enclosure whose state the adapter could not read fails its own
        // row; the others are shown.
        if (enclIntList[entry].isFault == QJ_ENCL_FAULT_UNREAD) {
            json::Object row;
            dtlErrStatus(display, static_cast<U8>(enclIntList[entry].deviceId), -1,
                         "Failed to get enclosure information", row);
            arrStat.Insert(row);
            partial = true;
            continue;
        }
        if (!showAll) {
            json::Object row;
            formEnclosureProperties(kind, index, entry, row);
            rows.Insert(row);
            // Stored again after each row, so the key holds the rows so far and is absent when
            // every enclosure asked for has failed.
            objObj["Properties"] = rows;
            continue;
        }
        json::Object section;
        json::Array one;
        // The result is not tested: if a read fails, the section simply lacks its information part
        // and still gets its properties row.
        formEnclosureInformation(kind, index, entry, section);
        json::Object row;
        formEnclosureProperties(kind, index, entry, row);
        one.Insert(row);
        section["Properties"] = one;
        char name[64];
        std::snprintf(name, sizeof(name), "Enclosure /c%d/e%d ", static_cast<int>(getctrlId()),
                      static_cast<int>(enclIntList[entry].deviceId));
        objObj[name] = section;
    }
    objObj["Legacy Message"] = json::String(getLegends());
    const int result = partial ? -1 : 0;
    itCommonExit(kFrameClass, result);
    return result;
}

// Returns -1 for an index outside the loaded list, or the status of a failed controller or drive
// read. `objEncl` is filled only at the end, so in these cases it is left as it was.
int ITShwEncCp::formEnclosureInformation(U32 ctrlType, U32 ctrlId, int index,
                                         json::Object& objEncl) {
    if (!enclIntList || index < 0 || index >= enclCount)
        return -1;
    const CLI_ENCL_INFO& e = enclIntList[index];
    const int kind = static_cast<int>(ctrlType);
    KX_CTRL_INFO info;
    std::memset(&info, 0, sizeof(info));
    int status = getQjCtrlInfo(kind, ctrlId, &info, true);
    if (status != 0)
        return status;
    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof(pd));
    status = getPdInfo(kind, ctrlId, e.deviceId, &pd, true);
    if (status != 0)
        return status;

    json::Object information;
    information["Device ID"] = json::Number(static_cast<long>(e.deviceId));
    // The same position value appears under a different key for this subtype, and it is shown only
    // when the adapter supports enclosure enumeration.
    const char* positionKey = e.subtype == kSubtypeIomInternal ? "Chassis slot ID" : "Position";
    if (info.adapterOperations.supportEnclEnumeration)
        information[positionKey] = json::String(std::to_string(static_cast<int>(e.enclPosition)));
    else
        information[positionKey] = json::String("Unavailable");
    information["Enclosure Type"] = json::String(enclTypeName(e.type));
    information["Status"] = json::String(e.isFault != 0 ? "Faulty" : "OK");
    information["FRU Part Number"] = json::String("N/A");

    // The serial is exactly the bytes the device returned: the helper adds
    // no terminator.
    unsigned char serial[kSerialBytes];
    std::memset(serial, 0, sizeof(serial));
    unsigned int serialLength = 0;
    std::string serialText;
    // The text ends at the first zero byte or at the returned length, whichever comes first. A
    // failed read and an empty serial both show as N/A.
    if (getEnclSerialNum(ctrlId, kind, e.deviceId, serial, &serialLength) == 0)
        serialText.assign(reinterpret_cast<const char*>(serial),
                          strnlen(reinterpret_cast<const char*>(serial), serialLength));
    information["Enclosure Serial Number"] = json::String(serialText.empty() ? "N/A" : serialText);
    information["ESM Serial Number"] = json::String("N/A");
    information["Enclosure Zoning Mode"] = json::String("N/A");
    // Because the list was folded, the partner named here can be an id that has no entry of its
    // own.
    if (pd.enclPartnerDeviceId == 0xFFFF)
        information["Partner Device ID"] = json::String("Unavailable");
    else
        information["Partner Device ID"] = json::Number(static_cast<long>(pd.enclPartnerDeviceId));
    const char* deviceType;
    // The order of the tests matters. On a controller with an expander, an SES entry without fans
    // and power supplies is an Expander even if its connector is unknown; with one fan the same
    // entry becomes a Backplane.
    if (info.hwPresent.expander && e.fanCount == 0 && e.psCount == 0 &&
        e.type != QJ_ENCL_TYPE_SGPIO)
        deviceType = "Expander";
    else if (e.enclConnectorIndex == QJ_ENCL_CONNECTOR_UNKNOWN)
        deviceType = "Backplane";
    else
        deviceType = "Enclosure";
    information["Device Type"] = json::String(deviceType);
    std::string psoc;
    if (psocAsked(e) && psocVersionText(ctrlType, ctrlId, e.deviceId, psoc))
        information["PSOC Version"] = json::String(psoc);
    U64 logicalId = 0;
    std::memcpy(&logicalId, &pd.pathInfo.enclLogicalID, sizeof(logicalId));
    information["EnclLogicalID"] = json::String(hex64(logicalId));

    ENCL_INQUIRY_DATA inquiry;
    // Zeroed first because the helper's result is not tested: fields it does not fill come out as
    // empty strings.
    std::memset(&inquiry, 0, sizeof(inquiry));
    getInquiryData(&pd, &inquiry);
    json::Object inquiryData;
    inquiryData["Vendor Identification"] = json::String(fieldText(inquiry.VendorID));
    inquiryData["Product Identification"] = json::String(fieldText(inquiry.ProdID));
    inquiryData["Product Revision Level"] = json::String(fieldText(inquiry.ProdRevLevel));

    json::Array addresses;
    // At most two addresses are shown: a path count of 4 gives indexes 0 and 1, and a count of 0
    // leaves the address key out altogether.
    for (unsigned n = 0; n < 2 && n < pd.pathInfo.count; ++n) {
        json::Object address;
        address["Index"] = json::Number(static_cast<long>(n));
        U64 sas = 0;
        std::memcpy(&sas, &pd.pathInfo.sasAddr[n], sizeof(sas));
        address["SAS address"] = json::String(hex64(sas));
        addresses.Insert(address);
    }
    objEncl["Information"] = information;
    objEncl["Inquiry Data"] = inquiryData;
    if (!addresses.Empty())
        objEncl["EnclSasAddress"] = addresses;
    return 0;
}

// Builds one table row. The counts come from the loaded list, so PD is the sum of both halves for
// a folded enclosure; an index outside the list leaves the row empty.
void ITShwEncCp::formEnclosureProperties(U32 ctrlType, U32 ctrlId, int index,
                                         json::Object& objEncl) {
    if (!enclIntList || index < 0 || index >= enclCount)
        return;
    const CLI_ENCL_INFO& e = enclIntList[index];
    objEncl["EID"] = json::Number(static_cast<long>(e.deviceId));
    objEncl["State"] = json::String(e.isFault != 0 ? "Fault" : "OK");
    objEncl["Slots"] = json::Number(static_cast<long>(e.slotCount));
    objEncl["PD"] = json::Number(static_cast<long>(e.pdCount));
    objEncl["PS"] = json::Number(static_cast<long>(e.psCount));
    objEncl["Fans"] = json::Number(static_cast<long>(e.fanCount));
    objEncl["TSs"] = json::Number(static_cast<long>(e.tempSensorCount));
    objEncl["Alms"] = json::Number(static_cast<long>(e.alarmCount));
    objEncl["SIM"] = json::Number(static_cast<long>(e.SIMCount));
    std::string product = "-", vendorSpecific = "-";
    KX_PD_INFO pd;
    std::memset(&pd, 0, sizeof(pd));
    // A failed read does not fail the row: both texts keep their dash. After a successful read an
    // empty field is shown as empty, not as a dash.
    if (getPdInfo(static_cast<int>(ctrlType), ctrlId, e.deviceId, &pd, true) == 0) {
        ENCL_INQUIRY_DATA inquiry;
        std::memset(&inquiry, 0, sizeof(inquiry));
        getInquiryData(&pd, &inquiry);
        product = fieldText(inquiry.ProdID);
        vendorSpecific = fieldText(inquiry.VendorSpecific);
    }
    objEncl["ProdID"] = json::String(product);
    objEncl["VendorSpecific"] = json::String(vendorSpecific);
}

int ITShwEncCp::getInquiryData(KX_PD_INFO* pdInfo, ENCL_INQUIRY_DATA* inquiry) {
    return GetInquiryData(pdInfo, inquiry);
}

// The code decides the whole row: 0 gives Success and a dash in place of the message, anything
// else gives Failed with the text passed in.
void ITShwEncCp::dtlErrStatus(U8 adpDisplayId, U8 EncNumber, int retCode,
                              std::string partialErrStat, json::Object& objStat) {
    objStat["Ctrl"] = json::Number(static_cast<long>(adpDisplayId));
    objStat["EID"] = json::Number(static_cast<long>(EncNumber));
    objStat["Status"] = json::String(retCode != 0 ? "Failed" : "Success");
    objStat["ErrCd"] = json::Number(static_cast<long>(retCode));
    objStat["ErrMsg"] = json::String(retCode != 0 ? partialErrStat : "-");
}

std::string ITShwEncCp::getLegends() {
    // Explains the short column keys set in formEnclosureProperties, so a key renamed there has to
    // be changed here too.
    return "EID-Enclosure Device ID |PD-Physical drive count |PS-Power Supply count\n"
           "TSs-Temperature sensor count |Alms-Alarm count |SIM-SIM Count| ProdID=Product ID \n";
}
