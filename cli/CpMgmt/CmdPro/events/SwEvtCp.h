// The controller's event log: /cx show events [type=...] [filter=...]
// [file=...], /cx show eventloginfo, /cx delete events and /cx show
// pdfailevents. Events are printed as text blocks before the result block,
// on the console or appended to a file.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"

class Adapter;
class CpController;
class FileHandle;
class KeyValueAdapter;
class ParsedObject;
union KX_EVT_ARG_LD;
union KX_EVT_ARG_PD;
struct KX_EVT_DETAIL;

class SwEvtCp : public MWCliRootCp {
  public:
    explicit SwEvtCp(unsigned short controllerType);
    ~SwEvtCp() override = default;

    // A new processor for controller kind 7, else null.
    static SwEvtCp* create(unsigned short controllerType);
    // TOKEN_CPID_CTRL_EVNT_INFO only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    int handleGetEventLogSuboption(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    int handleDeleteSuboption(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    int handleSuboption(unsigned char suboption, CpController* cpControllerPtr,
                        ParsedObject* parsedObjectPtr);
    int handleGetLatestSuboption(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    int handleGetCCInconSuboption(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    int handleGetPDFailEventLogSuboption(CpController* cpControllerPtr,
                                         ParsedObject* parsedObjectPtr);

    // One result row: "Ctrl", "Status", "Method", then "Value" on success or
    // "ErrMsg" and "ErrCd" on failure.
    void formOpStat(unsigned char displayId, int code, std::string method, std::string text,
                    json::Object& row);

    // The event's text block on the console (0), or in an open file (0, or -1
    // as soon as a write failed).
    int printEventDetail(KX_EVT_DETAIL* evt);
    int printEventDetailToFile(KX_EVT_DETAIL* evt, FileHandle* file);
    // The drive and virtual-drive lines: on the console when file is null.
    int printPdDetails(KX_EVT_ARG_PD* pd, FileHandle* file);
    int printLdDetails(KX_EVT_ARG_LD* ld, FileHandle* file);

    // The local zone's daylight-saving shift in seconds.
    static long CalcdstInSec();

    // A copy of the controller's event-log sequence numbers: the read's
    // status, or -1 when it succeeded without handing out a record.
    static int readLogInfo(Adapter* adapter, EVT_LOG_INFO& out);

    // --- The failed-drive event file (show pdfailevents file=...).
    // Checks the file as it stands (null: there is none yet) and finds the
    // sequence number of its last row: 0, -1 (no header), -2 (unreadable, or
    // the header too far down) or -4 (another controller's file).
    int readLastSeqNumFromFile(FileHandle* file);
    // The address and header lines when still due, then the event's row
    // (none for the event of the file's last row); 0 or -1.
    int printEventDetailToCSVFile(KX_EVT_DETAIL* evt, FileHandle* file);
    bool isEventInLast24Hours(KX_EVT_DETAIL* evt);
    // White space removed in place: at both ends, at the end, at the start.
    static void trim(char* text);
    static void rtrim(char* text);
    static void ltrim(char* text);

  private:
    // _lastSeqNumFromFile names a row of the file (a new file has none).
    bool lastRowFromFile_ = false;
    // The file holds nothing but the message that a run found nothing.
    bool fileSaysNoErrors_ = false;
    // --- end of the failed-drive event file

  protected:
    bool last24Hours = false;
    U32 _lastSeqNum = 0;
    U32 _lastSeqNumFromFile = 0;
    bool _writeHeading = false;
    bool _sasAddrdValidated = false;
    U64 _adpSASAddr = 0;

  private:
    // The classes filter= selected; none given passes every event.
    struct Filter {
        bool active = false;
        bool classes[4] = {false, false, false, false};
        bool passes(int eventClass) const;
    };
    static Filter filterOf(KeyValueAdapter& attrs);
    static std::string filePathOf(KeyValueAdapter& attrs);
    Adapter* adapterOf(CpController* cpControllerPtr, bool sayWhy);
    // The event's block in the file, or on the console when file is null.
    int printEvent(KX_EVT_DETAIL* evt, FileHandle* file);
    // Keeps why the file= file could not be opened or written, for the
    // result block; returns -1.
    int fileFailed(const std::string& reason);
    // The row of a single operation and the result block it ends in.
    int outputSingle(int code, const std::string& method, const std::string& value,
                     const std::string& failText, bool emptyPropertiesOnFailure,
                     int failedStatus);
    void addRow(int code, const std::string& method, const std::string& value,
                const std::string& failText);

    U8 displayId_ = 0;
    json::Array okRows_;
    json::Array failedRows_;
    std::string fileFailure_;  // why the file= file failed; empty when it did not
};
