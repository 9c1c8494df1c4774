// Command dispatch: runs the parsed commands of one command text over the
// controllers they name, detecting and numbering controllers on demand, and
// shuts the access libraries down at the end of the run.
#pragma once

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class Controller;
class ControllerId;
class CpController;
class ParsedObject;

// Display ids of a parsed command that names no single controller.
constexpr U8 DISPLAY_ID_ALL = 252;
constexpr U8 DISPLAY_ID_UNKNOWN = 255;

// A readiness read answered busy during selection; only ever rises.
extern bool ctrlBusy;

class CpControllerMgmt {
  public:
    static CpControllerMgmt* getInstance();

    // Runs the whole list and takes it over with its parsed commands; the
    // run's status: the last non-zero status, or 0.
    int process(ArrayList<ParsedObject*>* parsedObjectListPtr);

    // The wrapper for the controller the command names (none for display id
    // 255), owning the parsed command; null when it is not found.
    CpController* getCpController(ParsedObject* parsedObjectPtr);
    // One wrapper per numbered controller (a stand-in for one that could not
    // be detected), each with its own copy of the command; null when there is
    // none.
    ArrayList<CpController*>* getAllCpControllers(ParsedObject* parsedObjectPtr);
    void getControllerIdList(U16 tokenId);
    Controller* matchCtrlForDisplayId(U8 displayId, ArrayList<Controller*>* list);
    // The numbered id whose controller could not be detected, if it has that
    // display id.
    ControllerId* matchUnreadableId(U8 displayId);
    // A number past the numbered controllers when a library could not give
    // its list: a stand-in failing with that list's status; else null.
    CpController* pastFailedList(U8 wanted, ParsedObject* parsedObjectPtr);

    virtual ~CpControllerMgmt();

    // The readiness read of a RAID-library controller: false, with the
    // status kept on the controller's id, when the controller cannot be
    // used. Public for the hostile-firmware target, which runs it before
    // each command as selection does.
    bool passesReadiness(Controller* controller);

  private:
    CpControllerMgmt();
    CpControllerMgmt(const CpControllerMgmt&) = delete;
    CpControllerMgmt& operator=(const CpControllerMgmt&) = delete;

    // The controller detected behind `id` and ready, or null with the id
    // marked by the status of what failed; either way the id is numbered.
    Controller* detectOrMark(ControllerId* id);
    // Detects `id` as detectOrMark does; false when the RAID library listed
    // it but does not know it: the list was not whole, so the id and every
    // id after it are dropped unnumbered and the list's failure is noted.
    bool detectListed(ControllerId* id, U16 position, Controller** controller);
    void appendController(Controller* controller);
    // A controller property change over several RAID controllers: each is
    // read and judged with no change sent; 0 when every one would be sent,
    // else the run's status, with a block per controller printed and
    // nothing changed.
    int judgeControllersFirst(ArrayList<ParsedObject*>* parsedObjectListPtr);
    int exitLibraries();
    void freeControllers();
    // How every run ends, the judged-first refusal as the normal end: the
    // libraries exited, the RAID managers and the controllers freed. A
    // library that fails its exit gives the run its status.
    int endRun(int status);

    ArrayList<ControllerId*>* controllerIdListPtr_ = nullptr;
    ArrayList<Controller*>* controllerListPtr_ = nullptr;
};
