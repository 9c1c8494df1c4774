// Snapdumps of a RAID controller: /cx show snapdump, set snapdump state=on|off,
// set snapdump [savecount=n] [delayocr=n] [preboottrace=on|off],
// delete snapdump [force] and get snapdump [id=all | id=n file=name]
// [norttdump], which takes an on-demand snapdump when no id is given and
// writes the stored snapdumps into files.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

class Adapter;
class CpController;
class ParsedObject;
class ReplacingFile;
struct KX_SNAPDUMP_HDR;

class SnapdumpCp : public MWCliRootCp {
  public:
    explicit SnapdumpCp(U16 id);
    ~SnapdumpCp() override = default;

    // A new processor for controller kind 7, else null.
    static SnapdumpCp* create(U16 controllerType);
    // TOKEN_CPID_SNAPDUMP only; the caller deletes the list.
    static ArrayList<unsigned short>* getSupportedTokenId();

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

    int handleShowSnapdump(CpController* cpControllerPtr);
    int handleSetSnapdump(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    int handleGetSnapdump(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    int handleClearSnapdump(CpController* cpControllerPtr);
    int handleTriggerSnapdump(CpController* cpControllerPtr);

    // One result row: "Ctrl", "Status", "Ctrl_Prop", "ErrCd", "ErrMsg".
    void formOpStat(U8 displayId, int code, std::string key, std::string message,
                    json::Object& row);

  private:
    // The manager's facade, or null with opStat set to why there is none.
    Adapter* reachAdapter(CpController* cpControllerPtr);
    void addStatRow(int code, const std::string& key, const std::string& message);
    int deleteSnapdumps(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr);
    int sendSnapdumpCommand(CpController* cpControllerPtr, U32 opcode);
    // Copies one stored snapdump into `file` through the 0x8000-byte
    // `chunk` buffer and commits the file; 0, or the status of the failed
    // step with its text in *errText (the file then never takes its name).
    int copySnapdump(Adapter* adapter, const KX_SNAPDUMP_HDR& header, U8* chunk,
                     ReplacingFile& file, std::string* errText);

    std::string opStat;
};
