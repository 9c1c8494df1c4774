// How every path of /cx add vd ends: one status and one sentence for the
// command's status block, put together from the failing step's own text, the
// firmware's text of its status and the numbered default texts; the property
// row of the SSD-cache paths; and the firmware status each disk-group
// selection error is reported as.
#include <string>

#include "cli/CpMgmt/CmdPro/vd/AddVDCp.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/ThMesg/Resource.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"

using vdnumbers::cliMessage;

// Indexed by RM_DG_SELECTION_ERR; 0 is no error.
const int AddVDCp::cfg_msgID_Array[13] = {
    0,                                  // none
    OXU_STAT_CONFIG_RESOURCE_CONFLICT,  // ERR_MIX_OF_CFGD_UNCFGD
    OXU_STAT_PD_TYPE_WRONG,             // ERR_PD_NOT_CONFIGURABLE
    OXU_STAT_INVALID_PARAMETER,         // ERR_PD_COUNT_NOT_CONSISTENT_PER_ARRAY
    OXU_STAT_INVALID_PARAMETER,         // ERR_SLICING_NOT_SUPPORTED_FOR_SPANNING
    OXU_STAT_CONFIG_RESOURCE_CONFLICT,  // ERR_DRIVES_NOT_CONSISTENT_WITH_CFGD_ARRAY
    OXU_STAT_INVALID_PARAMETER,         // ERR_PD_LIST_NULL_PTR
    OXU_STAT_INVALID_PARAMETER,         // ERR_INVALID_PD_LIST
    OXU_STAT_INVALID_PARAMETER,         // ERR_DG_NOT_FOUND
    OXU_STAT_ARRAY_INDEX_INVALID,       // ERR_ARRAY_NOT_FOUND
    OXU_STAT_INVALID_PARAMETER,         // ERR_DRIVES_NOT_CONSISTENT_WITH_CFGD_DISKGROUP
    OXU_STAT_DRIVE_TOO_SMALL,           // ERR_FREESPACE_NOT_FOUND
    OXU_STAT_DRIVE_TOO_SMALL,           // ERR_FREESPACE_NOT_CONSISTENT_ON_ARRAYS
};

int AddVDCp::returnStatus(int retCode, std::string message, bool isVD, bool isEPD) {
    DEBUG_LOG(INFO, "Entering AddVDCp::returnStatus retCode=%d", retCode);
    if (retCode == 0) {
        if (message.empty())
            message = cliMessage(isVD    ? CLI_STAT_ADD_VD
                                 : isEPD ? CLI_STAT_ADD_EPD
                                         : CLI_STAT_ADD_JBOD);
    } else {
        const std::string firmware = getfwerrordescription(retCode);
        if (message.empty()) {
            // The step that failed first recorded the most specific text.
            if (errorCode != 0 && !errorDesc.empty())
                message = errorDesc;
            else if (!firmware.empty())
                message = firmware;
            else
                message = cliMessage(isVD    ? CLI_STAT_ADD_VD_FAILED
                                     : isEPD ? CLI_STAT_ADD_EPD_FAILED
                                             : CLI_STAT_ADD_JBOD_FAILED);
        } else if (!firmware.empty()) {
            message = firmware + ", " + message;
        }
    }
    DEBUG_LOG(EVERYTHING, "AddVDCp::returnStatus description=%s", message.c_str());
    setError(retCode, message);
    DEBUG_LOG(INFO, "Exiting AddVDCp::returnStatus retCode=%d", retCode);
    return retCode;
}

void AddVDCp::crtDtldStatus(U8 ldNumber, std::string property, std::string value, int retCode,
                            std::string message, json::Object& row) {
    DEBUG_LOG(INFO, "Entering AddVDCp::crtDtldStatus ldNumber=%u", ldNumber);
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    row[res->STR_VD_OBJ] = json::Number(static_cast<long>(ldNumber));
    row["Property"] = json::String(property.empty() ? "-" : property);
    row["Value"] = json::String(value.empty() ? "-" : value);
    row["Status"] = json::String(retCode != 0 ? "Failed" : "Success");
    row["ErrCd"] = json::Number(static_cast<long>(retCode));
    row["ErrMsg"] = json::String(retCode != 0 ? message : "-");
    DEBUG_LOG(INFO, "Exiting AddVDCp::crtDtldStatus");
}
