// /cx db ...: an IT adapter's host diagnostic buffers (register, query, read
// into a file, release, unregister) and the driver's diagnostic triggers
// (get, set, delete of the master, event, MPI and SCSI sense kinds). Every
// command first reads the host trace buffer sizes of manufacturing page 11;
// an IR adapter is refused before anything is sent.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/DataPro/QjDiagRecords.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class CpController;
class KeyValueAdapter;
class ParsedObject;

class ITDiagBuf : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITDiagBuf";

    // The statuses the library answers that the command itself looks at.
    static constexpr int kQueryUnavailable = 0x8166;
    static constexpr int kBadEntryCount = 0x8126;

    // The option parsers' answers.
    static constexpr int kParsed = 0;
    static constexpr int kTooLong = 1;
    static constexpr int kBadCharacter = 2;

    ITDiagBuf() = default;
    ~ITDiagBuf() override = default;
    ITDiagBuf(const ITDiagBuf&) = delete;
    ITDiagBuf& operator=(const ITDiagBuf&) = delete;

    static ITDiagBuf* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // One db command: 0, the library status of the step that failed, or -1
    // for a refused option, an IR adapter or a file that was not written.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    // Reads and checks every option into the members; 0, or -1 once the
    // refusal is printed.
    int parseArguements(ParsedObject* parsedObjectPtr);

    // Hexadecimal option texts ("0x" optional for the single values, none
    // for the pair "A:B"): kParsed, kTooLong (more digits than the width
    // holds, judged before the characters) or kBadCharacter.
    static int convStrU8(const std::string& text, U8* value);
    static int convStrU16(const std::string& text, U16* value);
    static int convStrU32(const std::string& text, U32* value);
    static int convStr2U32s(const std::string& text, U32* first, U32* second);

    // The buffer operations on `diagType`: 0 or the status.
    int registerDiagBuff(unsigned int ctrlId, int ctrlType);
    int queryDiagBuff(unsigned int ctrlId, int ctrlType, bool queryOnly);
    int readDiagBuff(unsigned int ctrlId, int ctrlType);
    int releaseDiagBuff(unsigned int ctrlId, int ctrlType);
    int unregisterDiagBuff(unsigned int ctrlId, int ctrlType);
    // One query line: {"Prop": prop, "Value": value} appended to arrSuccess.
    void formObject(const std::string& prop, const std::string& value);

    // The trigger operations: the status of the last kind that failed, or 0;
    // a set refused for its entry count ends with -1 once it is printed.
    int getDiagTriggers(ParsedObject* parsedObjectPtr, unsigned int ctrlId, int ctrlType);
    int setDiagTriggers(ParsedObject* parsedObjectPtr, unsigned int ctrlId, int ctrlType);
    int clearDiagTriggers(ParsedObject* parsedObjectPtr, unsigned int ctrlId, int ctrlType);
    // One trigger request of `trigType` and `action`; with a size the kind's
    // data record goes with it. The library status.
    int sendTriggerCmd(unsigned int ctrlId, int ctrlType, U8 trigType, U8 action, U16 size,
                       U8* data);

    // Trigger rows; a member already there is overwritten.
    void formOperObject(json::Object& row, const std::string& label, const std::string& message,
                        int status);
    void formEventObject(json::Object& row, U16 eventValue, U16 qualifier);
    void formMPIObject(json::Object& row, U16 iocStatus, U32 logInfo);
    void formSCSIObject(json::Object& row, U8 senseKey, U8 asc, U8 ascq);

  private:
    // The trigger values of a set; false once the refusal is printed.
    bool parseTriggers(const KeyValueAdapter& options);
    // The size option, checked; false once the refusal is printed.
    bool parseSize(const KeyValueAdapter& options);
    // The query's lines from the extended query on (the buffer is no longer
    // being accessed by the firmware); 0 or the extended query's status.
    int releasedLines(unsigned int ctrlId, int ctrlType);
    void showQueryLines();

    int diagType = 0;
    // Sizes are kept in 64 bits so that a typed size is judged whole.
    U64 diagBufSize = 0;
    U32 uniqID = 0;
    U32 prodMask = 0;
    U16 diagFlags = 0;
    U32 plMask0 = 0, plMask1 = 0;
    U32 iopMask0 = 0, iopMask1 = 0;
    U32 irMask0 = 0, irMask1 = 0;
    U32 masterTrigEntry = 0;
    QJ_EVENT_TRIGGER_DATA_EXT_T m_eventTrig{};
    QJ_MPI_TRIGGER_DATA_EXT_T m_mpiTrig{};
    QJ_SCSI_SENSE_TRIGGER_DATA_EXT_T m_scsiTrig{};
    std::string fileName;
    json::Array arrSuccess;
};
