// The controller property set command (/cx set property=value ...). One
// processor serves every property: the attribute list is walked once, in
// order, and each attribute goes to the handler group that owns its key.
// Ordinary handlers change the Adapter's pending properties record and one
// commit after the last attribute writes it; a few handlers write a record
// of their own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

class Adapter;
class Controller;
class CpController;
class KeyValue;
class KeyValueAdapter;
class ParsedObject;
class RaidManager;
class VirtualDisk;

class StCtPrCp : public MWCliRootCp {
  public:
    StCtPrCp() = default;
    ~StCtPrCp() override = default;

    // A new processor for controller kind 7, else null.
    static StCtPrCp* create(U16 ctlType);
    // TOKEN_CPID_SET_CTRL_PROPS only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // While set, process() reads and judges every option and changes
    // nothing: 0 when the command would be sent, else its failure, printed.
    // A run over several controllers judges each this way before it
    // changes the first.
    static bool judgeOnly;

    // One result row: success ("Ctrl_Prop", "Value") when retCode is 0,
    // else failure ("Ctrl", "Status", "Ctrl_Prop", "Value", "ErrMsg", "ErrCd").
    void formOpStat(U8 adpDisplayId, int retCode, std::string key, std::string msg,
                    json::Object& objStat);

  private:
    // Handler groups, one per file. Each returns true when the key is one of
    // its own (whatever the outcome), false to let the next group look.
    bool handleRateProps(U16 subTokenId);        // StCtPrCpRates.cpp
    bool handleTuningProps(U16 subTokenId);      // StCtPrCpTuning.cpp
    bool handleScheduleProps(U16 subTokenId);    // StCtPrCpSchedule.cpp
    bool handleBiosProps(U16 subTokenId);        // StCtPrCpBios.cpp
    bool handleTimeDebugProps(U16 subTokenId);   // StCtPrCpTime.cpp
    bool handleSwitchProps(U16 subTokenId);      // StCtPrCpSwitches.cpp
    bool handlePcieLinkProps(U16 subTokenId);    // StCtPrCpPcieLink.cpp
    bool handlePowerSaveProps(U16 subTokenId);   // StCtPrCpPowerSave.cpp
    bool handleAutoConfigProps(U16 subTokenId);  // StCtPrCpAutoConfig.cpp

    // The common row helpers every handler uses (defined with the frame).
    // addSuccessRow keeps the value in outputBuf and appends a success row
    // for tokenAttr; addFailureRow keeps the message in errorBuf, appends a
    // failure row for tokenAttr, sets retCode to the status (-1 for 0) and
    // raises partialErr.
    void addSuccessRow(const std::string& value);
    void addFailureRow(int status, const std::string& message);

    // The frame's own steps.
    int setupFailed(int status, const std::string& text);
    void takeAttribute(KeyValue* attribute);
    int finish();
    // The value text as the handlers compare it: every letter upper-cased.
    static std::string upperCase(std::string text);

    // Rates, limits and switches (StCtPrCpRates.cpp).
    bool rateCapable(int needs) const;
    void setDirectPdMapping(U8 on);

    // JBOD, performance tuning, copyback and SCSI unmap (StCtPrCpTuning.cpp).
    void setJbod();
    void setPerfMode();
    void setCopyback();
    void setUnmap();

    // The run's working state, reset at the start of process().
    CpController* cpController_ = nullptr;
    ParsedObject* parsed_ = nullptr;
    Controller* controller_ = nullptr;
    RaidManager* raidManager_ = nullptr;
    Adapter* adapter_ = nullptr;
    KeyValueAdapter* attrs_ = nullptr;

    int retCode = 0;
    std::string opStat;
    std::string errorBuf;
    std::string outputBuf;
    std::string tokenAttr;
    json::Array arrErr;
    json::Array arrSuccess;
    bool partialErr = false;
    bool splFlagAlreadHandled = false;
    // An option was refused by the tool itself (failure status -1): the
    // pending properties record is then not written, so a refused option
    // changes nothing.
    bool refused_ = false;
    // The options are judged first with every change they would send held
    // back (judging_); an answer a handler prints then is kept here, and
    // printed only when the judging ends the command.
    bool judging_ = false;
    // Per success row: whether its option wrote a record of its own.
    std::vector<bool> ownWrite_;
    // Per success row: what its option wrote by itself before a change it
    // left to the pending record (empty when it left none). A failed commit
    // turns such a row into a failure that names both.
    std::vector<std::string> ownStep_;
    std::string pendingStep_;
    // Keeps the success rows of options that wrote by themselves; with
    // `nameTheRest` (the pending record failed to be written) each other one
    // becomes a failure row with the commit's status.
    void keepOwnWrites(bool nameTheRest, int commit);
    bool heldAnswer_ = false;
    int heldStatus_ = 0;
    std::string heldText_;
    int handleOuput(int status, std::string text);
    // One walk over the options, in the order they were typed, and the
    // outcome state it starts from.
    void resetWalk();
    void runOptions();
    // Whether the judging walk found nothing to refuse or fail.
    bool judgedWhole() const;
    // Starts again from what the controller holds: the controller's objects
    // are made afresh, so nothing the judging walk set in them is written.
    int restartForReal();
    KX_CTRL_INFO mrCtrlInfo{};
    KX_CTRL_PROP mrCtrlProp{};
    int OEM = 0;
    U8 ctrlID = 0;
    int attr_count = 0;
    int counter = 0;
    int starttimecount = 0;

    // Views of the current attribute.
    U16 subTokenId_ = 0;
    U8 ivalue8 = 0;
    std::string value8;
    U16 value16 = 0;
    U32 value32 = 0;
    std::string rawValue_;
    U16 tokenId = 0;

    // Time, personality and firmware debug (StCtPrCpTime.cpp), hexadecimal
    // values (StCtPrCpHex.cpp), enclosure, boot, PCIe and shutdown switches
    // (StCtPrCpSwitches.cpp).
  public:
    // The digit value of num in base 10 or 16; 255 for anything else.
    static U8 CharToInt(char num, U8 base);
    // Up to 16 hexadecimal digits ("0x" optional) into the two halves of a
    // 64-bit value; high is written only for more than 8 digits. False, with
    // nothing stored, for a null or invalid text.
    static bool ConvertHex(char* str, U32* low, U32* high);

  private:
    void setControllerTime();
    void setControllerPersonality();
    void setFirmwareDebugOption();
    void addDebugRow(const char* status, const std::string& description);
    void setDeviceExposure();
    void setSpinDownAtShutdown();
    // A refusal row (status -1); true, so a handler can return it.
    bool refuseSwitch(const std::string& message);
    // The row of an effect's status: the failure text, or the value text.
    void finishSwitch(int status, const std::string& failure, const std::string& value);
    // The firmware's text of a status, or fallback when it has none.
    std::string firmwareTextOr(int status, const std::string& fallback);
    // After a setter of the extended record: writes that record at once.
    void commitExtSwitch(int setStatus, const char* setFailed, const char* writeFailed,
                         const std::string& value);

    // PCIe link configuration (StCtPrCpPcieLink.cpp), power saving
    // (StCtPrCpPowerSave.cpp) and auto-configuration (StCtPrCpAutoConfig.cpp).
  public:
    // The power-saving options of one command; 0xFFFF'FFFF: not given.
    struct setGF {
        int gf_on = -1;  // 1 ON, 0 OFF, -1 neither
        int type = 0;    // 1 unconfigured, 2 hot spares, 3 virtual drives, 4 all
        std::string ldpsPolicy;
        U32 hours = 0xFFFFFFFF;
        U32 minutes = 0xFFFFFFFF;
        U32 interval = 0xFFFFFFFF;
        U32 spinDownTime = 0xFFFFFFFF;
        U32 spinUpEncDrvCnt = 0xFFFFFFFF;
        U32 spinUpEncDelay = 0xFFFFFFFF;
        // Whether each number was typed: a typed value may wrap to the
        // not-given marker.
        bool spinDownTimeGiven = false;
        bool spinUpEncDrvCntGiven = false;
        bool spinUpEncDelayGiven = false;
    };
    int handleSetGFCommand(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr,
                           json::Array& arrSuccess, json::Array& arrErr);
    int processSetGFCmd(CpController* cpControllerPtr, setGF& gfCmdFull, json::Array& arrSuccess,
                        json::Array& arrErr);
    // Checks the connectors against the lanes and asks for configID; writes
    // a message (at most 49 characters) into the 50-byte errorStr.
    int processLinkConfig(CpController* cpControllerPtr, U8 configType, U16 configID,
                          U16* connectorId, U8 cfgSup, char* errorStr);
    void formLinkOpStat(U8 adpDisplayId, int retCode, int linkCfgId, std::string connName,
                        std::string msg, json::Object& objResp);

  private:
    void setLinkConfig();
    // Prints text as the command's failure and ends the command at once:
    // no later attribute, no commit; status (-1 unless a firmware status)
    // becomes what process returns.
    void endCommandAt(int status, const std::string& text);
    void setAutoConfigMode(bool pdCache);
    void setJbodHostLedMgmt();
    void addAutoCfgRow(const std::string& label, int status, const std::string& text);
    bool commandEnded_ = false;
    int commandEndStatus_ = 0;

    // Patrol-read and consistency-check schedules (StCtPrCpSchedule.cpp),
    // BIOS, data protection, I/O and drive-failure options (StCtPrCpBios.cpp).
  public:
    // A start time typed as year, month, day and hour: the calendar the
    // schedules accept (years from 2000, February 29 in years divisible by 4).
    static bool isValidStartTime(int year, int month, int day, int hour);

  private:
    void setPatrolReadSchedule();
    void setScheduleStart(bool patrolRead, int year, int month, int day, int hour);
    void setPrExcludedVds(const std::string& value);
    void setPrIncludeSsds(const std::string& value);
    // The schedule record (patrol read, else consistency check) a
    // sub-option's change starts from, read again after the change before
    // it: false, with the sub-option's row, when it cannot be read, and for
    // every sub-option after that one, whose change is not made then.
    bool scheduleRecordRead(bool patrolRead);
    // The consistency check's interval into *seconds: false, with the
    // sub-option's row, when the schedule cannot be read.
    bool ccIntervalRead(U32* seconds);
    bool scheduleStopped_ = false;
    // The schedule's one update: begun before its first sub-option (the
    // record's read status kept), ended after the last with the one write,
    // whose failure turns the rows of the sub-options it carried into
    // failure rows.
    void beginSchedule(bool patrolRead);
    void endSchedule(bool patrolRead);
    int scheduleLoad_ = 0;
    // A sub-option's success row, whose change the schedule's one write
    // carries, and the text its row takes when that write fails (empty: the
    // write status's own); the rows so kept, by their index.
    void addScheduleRow(const std::string& value, const std::string& failure);
    std::vector<std::pair<size_t, std::string>> scheduleRows_;
    // Ends the command (endCommandAt) when the schedule cannot be read.
    void setCcSchedule();
    // `list` is the exclusion list a later mode option writes; `held` false
    // when there is none.
    void setCcExcludedVds(const std::string& value, U8 mode, std::vector<U16>& list,
                          bool& held);
    // The controller's virtual drives for an exclusion list; null after the
    // refusal row.
    ArrayList<VirtualDisk*>* vdsToExclude();
    // A refusal of a sub-option: its row with ErrCd -1, retCode untouched.
    void addRefusalRow(const std::string& message);
    // The row of the effect that left retCode: failure or the value.
    void addOutcomeRow(const std::string& failure, const std::string& value);
    // Writes the BIOS record a setter (status) changed; the row.
    void setBiosRecord(int status, const std::string& value, const char* failure);
    void setPdFailEventOptions();
    // One property: the capability test, then the effect (called only when
    // supported) and its row.
    template <typename Effect>
    void applyProperty(const char* label, bool supported, const std::string& unsupported,
                       Effect effect, const char* failure, const std::string& value);
};
