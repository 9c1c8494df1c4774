// What pausing and resuming the consistency check or background
// initialisation of virtual drives share: one walk, told apart by a table of
// texts and the request. The controller must be able to suspend and resume
// background operations.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/vd/VdBgOpCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class Adapter;
class CpController;
class KeyValueAdapter;
class ParsedObject;
class VirtualDisk;

class PauseResumeVdOp : public VdBgOpCp {
  public:
    // Everything in which pausing and resuming differ.
    struct Twin {
        const char* cpName;  // the processor's name in the debug log
        const char* noManager;
        const char* setupDefault;    // the adapter or the drive count unreadable
        const char* supportDefault;  // the support query failed
        const char* operation;
        bool useNumberedTexts;  // the list and number texts with the object words
        const char* listFailure;
        const char* invalidNumber;
        int (VirtualDisk::*valid)(bool*);
        int (VirtualDisk::*request)();
        const char* ccFailure;
        const char* ccNotPossible;
        const char* bgiFailure;
        const char* bgiNotPossible;
        const char* ccSuccess;
        const char* bgiSuccess;
        const char* noObjectSuccess;  // null: the numbered text
    };

    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

  protected:
    explicit PauseResumeVdOp(const Twin& twin) : twin_(twin) {}
    ~PauseResumeVdOp() override = default;

    int checkAdapter(Adapter* adapter) override;
    bool runOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) override;
    // What the firmware allows of each drive, read before the first is
    // paused or resumed.
    void judgeOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) override;
    // The drive's information, with the operation its rows name.
    int judgeReads(VirtualDisk* vd, KeyValueAdapter& attrs, std::string* what,
                   std::string* operation) override;

  private:
    const Twin& twin_;
    std::string operation_;
};
