// The SES pages of an enclosure, read through the controller's drive
// pass-through, and the element-status records sorted from them. Every
// status request reads the configuration page anew: what it says may have
// changed since the last command.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cli/CpMgmt/CmdPro/encl/EnclSes.h"
#include "cli/CpMgmt/CmdPro/encl/ShowEncInfoCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/OxuDp/OxuDataProvider.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

constexpr U8 kReceiveDiagnosticResults = 0x1C;
constexpr U8 kSenseBytes = 32;
constexpr size_t kLargestPage = 0xFFFF;

std::string pageFailure(const char* prefix, int page, unsigned deviceId, int status) {
    char text[160];
    std::snprintf(text, sizeof(text), "%sReceive Diagnostic for page code %d failed!!! Encl Dev Id %u, rval 0x%X\n",
                  prefix, page, deviceId, static_cast<unsigned>(status));
    return text;
}

const char* const kConfigTooLong = "Enclosure configuration page is longer than can be read";
const char* const kStatusTooLong = "Enclosure status page is longer than can be read";
const char* const kStatusShort = "Enclosure status page does not hold every listed element";

}  // namespace

int ShowEncInfoCp::GetEnclosurePages(unsigned int ctrlId, unsigned short enclDevId,
                                     unsigned char pageCode, unsigned short buffLen, void* pBuffer,
                                     CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::GetEnclosurePages page=%u device=%u", pageCode,
              enclDevId);
    (void)ctrlId;
    std::unique_ptr<U8[]> transfer(new (std::nothrow) U8[buffLen ? buffLen : 1]());
    if (!transfer)
        return handleOuput(-1, "Memory allocation Failed.");
    U8 cdb[6] = {kReceiveDiagnosticResults, static_cast<U8>(pageCode != 0 ? 1 : 0), pageCode,
                 static_cast<U8>(buffLen >> 8), static_cast<U8>(buffLen & 0xFF), 0};
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller || !OxuDataProvider::getInstance(UNKNOWN_DATA_PROVIDER_ID))
        return handleOuput(-1, "Memory allocation failed");
    U8 sense[kSenseBytes] = {};
    // The whole 16-bit device id: enclosure 300 is not target 44.
    DcdbOxuDpParams request(OXU_CMD_OP_PD_SCSI, enclDevId, 0, sizeof(cdb), cdb, buffLen,
                            transfer.get(), OXU_DIR_READ, kSenseBytes, sense, 0, 0);
    const int status = controller->execute(&request);
    if (status == 0 && pBuffer)
        std::memcpy(pBuffer, transfer.get(), buffLen);
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::GetEnclosurePages status=0x%X",
              static_cast<unsigned>(status));
    return status;
}

int ShowEncInfoCp::FireEnclConfig(unsigned int ctrlId, unsigned short enclDeviceId,
                                  ENCL_CONFIG_T* pEnclConfig, CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::FireEnclConfig device=%u", enclDeviceId);
    std::memset(pEnclConfig, 0, sizeof(*pEnclConfig));
    const int status =
        GetEnclosurePages(ctrlId, enclDeviceId, SES_DPO_CONFIG_DP, enclses::kConfigPageBytes,
                          pEnclConfig->configPageBuffer, cpControllerPtr);
    if (status != 0) {
        handleOuput(-1, pageFailure("", SES_DPO_CONFIG_DP, enclDeviceId, status));
        return status;
    }
    // Type headers past the bytes read cannot be told from the next
    // page's bytes: the configuration is refused rather than guessed.
    if (!enclses::deriveConfig(*pEnclConfig)) {
        DEBUG_LOG(4, "ShowEncInfoCp::FireEnclConfig %u type headers past %u bytes",
                  enclses::typeCount(*pEnclConfig), enclses::kConfigPageBytes);
        sesFailText_ = kConfigTooLong;
        return -1;
    }
    DEBUG_LOG(4, "ShowEncInfoCp::FireEnclConfig types=%u vendorSpecific=%u text=%u",
              enclses::typeCount(*pEnclConfig), pEnclConfig->vendorSpecificLen,
              pEnclConfig->typeDsrptTxtLen);
    return 0;
}

U16 ShowEncInfoCp::SESEnclGetElemOffset(ENCL_CONFIG_T* pEnclConfig, unsigned char elemType,
                                        unsigned char elemNum) {
    const size_t offset = enclses::elementOffset(*pEnclConfig, elemType, elemNum);
    return offset > 0xFFFF ? 0 : static_cast<U16>(offset);
}

namespace {

enum class PageFailure { None, Request, NoMemory, TooLong };

// Page 2 in full: read with the usual length, and again with the length the
// page gives when it is longer. The valid length goes to *pageLen; the
// buffer is empty after a failure (*failure tells which, *status the
// request's status).
std::unique_ptr<U8[]> statusPage(ShowEncInfoCp& cp, unsigned int ctrlId, U16 deviceId,
                                 CpController* cpControllerPtr, size_t* pageLen, int* status,
                                 PageFailure* failure) {
    *failure = PageFailure::NoMemory;
    *status = -1;
    std::unique_ptr<U8[]> page(new (std::nothrow) U8[enclses::kPageBytes]());
    if (!page)
        return page;
    *failure = PageFailure::Request;
    *status = cp.GetEnclosurePages(ctrlId, deviceId, SES_DPO_STS_DP, enclses::kPageBytes,
                                   page.get(), cpControllerPtr);
    if (*status != 0)
        return nullptr;
    const size_t declared = enclses::declaredLength(page.get(), enclses::kPageBytes);
    *pageLen = declared < enclses::kPageBytes ? declared : enclses::kPageBytes;
    *failure = PageFailure::None;
    if (declared <= enclses::kPageBytes)
        return page;
    *failure = PageFailure::Request;
    DEBUG_LOG(4, "ShowEncInfoCp status page of %u is %zu bytes, read again", deviceId, declared);
    if (declared > kLargestPage) {
        *failure = PageFailure::TooLong;
        *status = -1;
        return nullptr;
    }
    page.reset(new (std::nothrow) U8[declared]());
    if (!page) {
        *failure = PageFailure::NoMemory;
        *status = -1;
        return page;
    }
    *status = cp.GetEnclosurePages(ctrlId, deviceId, SES_DPO_STS_DP, static_cast<U16>(declared),
                                   page.get(), cpControllerPtr);
    if (*status != 0)
        return nullptr;
    // A page that grew between the reads is judged by what was read.
    *pageLen = std::min(declared, enclses::declaredLength(page.get(), declared));
    *failure = PageFailure::None;
    return page;
}

}  // namespace

// Both status reads: page 1, the counts (`count` fills the record's counts
// and size), then page 2 in full. 0 with *page holding pageLen bytes.
template <typename Record, typename Count>
int ShowEncInfoCp::readStatusPages(unsigned int ctrlId, U16 deviceId, unsigned int recordLen,
                                   Record* record, CpController* cpControllerPtr,
                                   const StatusReadTexts& texts, Count count,
                                   ENCL_CONFIG_T& config, std::unique_ptr<U8[]>& page,
                                   size_t& pageLen) {
    sesFailText_.clear();
    int status = FireEnclConfig(ctrlId, deviceId, &config, cpControllerPtr);
    if (status != 0) {
        if (sesFailText_.empty())
            handleOuput(-1, pageFailure(texts.pagePrefix, SES_DPO_CONFIG_DP, deviceId, status));
        return status;
    }
    count();
    if (recordLen < record->size) {
        // Never a record of zeroed entries shown as if read.
        DEBUG_LOG(3, "ShowEncInfoCp status record of %u bytes needs %u", recordLen, record->size);
        return kEnclStatusRecordShort;
    }
    PageFailure failure = PageFailure::None;
    page = statusPage(*this, ctrlId, deviceId, cpControllerPtr, &pageLen, &status, &failure);
    if (failure == PageFailure::None)
        return 0;
    if (failure == PageFailure::TooLong)
        sesFailText_ = kStatusTooLong;
    else if (failure == PageFailure::NoMemory && texts.noMemory)
        handleOuput(-1, texts.noMemory);
    else if (failure == PageFailure::Request)
        handleOuput(-1, pageFailure(texts.pagePrefix, SES_DPO_STS_DP, deviceId, status));
    return status != 0 ? status : -1;
}

int ShowEncInfoCp::GetEnclStatusFunc(unsigned int ctrlId, unsigned short enclDeviceId,
                                     unsigned int enclStatusLen, ENCL_STATUS_T* pEnclStatus,
                                     CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::GetEnclStatusFunc device=%u", enclDeviceId);
    ENCL_CONFIG_T config;
    std::unique_ptr<U8[]> page;
    size_t pageLen = 0;
    int status = readStatusPages(
        ctrlId, enclDeviceId, enclStatusLen, pEnclStatus, cpControllerPtr,
        StatusReadTexts{"GetEnclStatusFunc: ", nullptr},
        [&] {
            if (enclses::countPlain(config, *pEnclStatus))
                DEBUG_LOG(3, "GetEnclStatusFunc: Both Array Device and Device Elements were "
                             "found!! One will override the other depending upon occurrence in "
                             "config struct");
        },
        config, page, pageLen);
    if (status == 0)
        status = FillEnclStatus(&config, pEnclStatus, page.get(), pageLen);
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::GetEnclStatusFunc status=%d", status);
    return status;
}

int ShowEncInfoCp::GetEnclStatusExFunc(unsigned int ctrlId, unsigned short enclDeviceId,
                                       unsigned int enclStatusLen, ENCL_STATUS_EX_T* pEnclStatus,
                                       CpController* cpControllerPtr) {
    DEBUG_LOG(3, "Entering ShowEncInfoCp::GetEnclStatusExFunc device=%u", enclDeviceId);
    ENCL_CONFIG_T config;
    std::unique_ptr<U8[]> page;
    size_t pageLen = 0;
    int status = readStatusPages(
        ctrlId, enclDeviceId, enclStatusLen, pEnclStatus, cpControllerPtr,
        StatusReadTexts{"", "GetEnclExStatusFunc : Memory Allocation failed\n"},
        [&] { enclses::countEx(config, *pEnclStatus); }, config, page, pageLen);
    if (status == 0)
        status = FillEnclStatusEx(&config, pEnclStatus, page.get(), pageLen);
    DEBUG_LOG(3, "Exiting ShowEncInfoCp::GetEnclStatusExFunc status=%d", status);
    return status;
}

int ShowEncInfoCp::FillEnclStatus(ENCL_CONFIG_T* pEnclConfig, ENCL_STATUS_T* pEnclStatus,
                                  void* pBuffer, size_t pageLen) {
    if (!enclses::fillPlain(*pEnclConfig, *pEnclStatus, static_cast<const U8*>(pBuffer),
                            pageLen)) {
        sesFailText_ = kStatusShort;
        return -1;
    }
    return 0;
}

int ShowEncInfoCp::FillEnclStatusEx(ENCL_CONFIG_T* pEnclConfig, ENCL_STATUS_EX_T* pEnclStatus,
                                    void* pBuffer, size_t pageLen) {
    U8 type = 0;
    size_t number = 0;
    if (!enclses::fillEx(*pEnclConfig, *pEnclStatus, static_cast<const U8*>(pBuffer), pageLen,
                         &type, &number)) {
        sesFailText_ = kStatusShort;
        return -1;
    }
    const char* what = nullptr;
    switch (type) {
        case SES_ELMT_POWER_SUPPLY: what = "PowerSupply"; break;
        case SES_ELMT_COOLING: what = "Cooling fans"; break;
        case SES_ELMT_TEMPERATURE_SENSOR: what = "temp sensor"; break;
        case SES_ELMT_DOOR_LOCK: what = "Door Status"; break;
        default: break;
    }
    if (what) {
        char text[120];
        std::snprintf(text, sizeof(text),
                      "FillEnclStatus: SESEnclGetElemOffset returned 0 for %s %zu!!!\n", what,
                      number);
        handleOuput(-1, text);
    }
    return 0;
}
