// /cx/ex set time=systemtime and /cx/eall set time=systemtime: every
// addressed SES enclosure behind an IT or IR controller gets the host's
// clock (whole seconds, UTC, in milliseconds) through SET TIMESTAMP; one row
// per enclosure.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class ParsedObject;
struct CLI_ENCL_INFO;

class ITStEncCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITStEncCp";

    ITStEncCp() = default;
    ~ITStEncCp() override;
    ITStEncCp(const ITStEncCp&) = delete;
    ITStEncCp& operator=(const ITStEncCp&) = delete;

    static ITStEncCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0 when every addressed enclosure was set, -1 otherwise, or the status
    // of the enclosure list read.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // SET TIMESTAMP of `timestampMs` (48 bits) to one enclosure: 0, the
    // library status, 0x8015 without memory for the record, or the SCSI
    // status byte the enclosure answered.
    int setEnclosureTimestamp(int ctrlType, unsigned int ctrlId, U16 deviceId, U64 timestampMs);
    // Sends a prepared SCSI pass-through command: the library status, else
    // the SCSI status byte of the record.
    int IssueSCSIPassthroughCmd(QJ_LIB_CMD_PARAM_T& param, int ctrlType);

    // {"Ctrl", "EID", "Prop", "Value"}.
    void formOpStat(U8 displayId, U16 deviceId, const std::string& name, const std::string& value,
                    json::Object& row);
    // {"Ctrl", "EID" (8 bits), "Status" "Failed", "ErrCd", "ErrMsg"}.
    void dtlErrStatus(U8 displayId, U8 enclosureNumber, int status, const std::string& message,
                      json::Object& row);

  private:
    // Sets one enclosure's clock: 0 with the time set in `when`, else the
    // status of setEnclosureTimestamp.
    int setOne(int ctrlType, unsigned int ctrlId, U16 deviceId, std::string* when);

    CLI_ENCL_INFO* enclIntList = nullptr;
};
