#include "cli/CpMgmt/CpCtMgmt/CpControllerMgmt.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/CpRegistration.h"
#include "cli/CpMgmt/CmdPro/ctrl/StCtPrCp.h"
#include "cli/CpMgmt/CmdPro/shared/ChangePlan.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/ThUtil/ThStatusHead.h"
#include "cli/Thm/TaskhandManager.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/CorbelixDp/CorbelixOxuDp.h"
#include "libmods/DataPro/CorbelixDp/LibReadCache.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

// Shared by the whole run: passesReadiness raises it, and here only the constructor lowers it, so
// one busy controller found during detection stops commands meant for other controllers too.
bool ctrlBusy = false;

namespace {

constexpr U32 kReadinessOpcode = 0x010E8481;
constexpr U32 kReadinessLength = 24;
// The same maker code that checkRaidController compares with before it sets isOEMzr.
constexpr U8 kOemZr = 3;
constexpr char kBusyText[] = "At least one controller is busy, try after sometime";

// A missing id counts as not HBA, so a controller without one is treated like a RAID controller by
// the callers here: it is sent the readiness request and gets the RAID command set.
bool isHbaKind(const ControllerId* id) {
    return id && (id->getControllerType() == ControllerId::LIB_KIND_IT ||
                  id->getControllerType() == ControllerId::LIB_KIND_IR3);
}

// A controller that could not be detected has no object to ask; its start
// is the same as every other's.
U8 firstDisplayId(Controller* controller) {
    const int start = controller ? controller->getStartDisplayId() : 0;
    // The sum is cut to eight bits, the width of a display id. With a start of 0 and an offset of
    // 1, the first listed controller is shown as 1 and the next as 2.
    return static_cast<U8>(start + Controller::getdisplayIdOffset());
}

// A failure block that names its controller even in a run over all.
void namedFailureBlock(U8 displayId, const std::string& text) {
    json::Object status;
    addStatusHead(status);
    status["Controller"] = json::Number(displayId);
    status["Status"] = json::String("Failure");
    status["Description"] = json::String(text);
    json::Object block;
    block["Command Status"] = status;
    json::Writer::Write(block);
}

// The block the run prints for a controller whose processor ended busy or
// without its configuration, which a stand-in has printed itself; `named`:
// the block names the controller in a run over all too.
void reportUnfinished(int retCode, bool standIn, U8 shownId, bool named = false) {
    // Only these two statuses are reported here. For any other failed check the wrapper has
    // already printed a block through reportFailedCheck, and a second one would repeat it.
    if (standIn || (retCode != 250 && retCode != -1))
        return;
    const char* text = retCode == 250 ? kBusyText : "Incomplete configuration data received";
    if (named)
        namedFailureBlock(shownId, text);
    else
        TaskhandManager::getInstance()->handleOuput(-1, text, shownId);
}

}  // namespace

// Returns 0 when the run may go on, either because nothing needed judging or because every
// controller judged 0. Any other value means the answers are already printed and the caller must
// run no command. The parsed commands stay with the caller in both cases.
int CpControllerMgmt::judgeControllersFirst(ArrayList<ParsedObject*>* parsedObjectListPtr) {
    const U16 commands = parsedObjectListPtr ? parsedObjectListPtr->getCount() : 0;
    // The first command alone decides whether the run is judged. A null or empty list, or a first
    // entry that is not a CmdObject, leaves first null and skips the judging.
    auto* first = commands > 0 ? dynamic_cast<CmdObject*>(parsedObjectListPtr->get(0)) : nullptr;
    if (!first || first->getCmdProcessorID() != TOKEN_CPID_SET_CTRL_PROPS)
        return 0;
    // The RAID controllers the run names, each with a copy of its command;
    // an HBA adapter's own processor judges it.
    std::vector<CpController*> wrappers;
    auto take = [&](CpController* wrapper) {
        Controller* controller = wrapper ? wrapper->getController() : nullptr;
        if (controller && isHbaKind(controller->getControllerId()))
            delete wrapper;
        else if (wrapper)
            wrappers.push_back(wrapper);
    };
    for (U16 n = 0; n < commands; ++n) {
        auto* command = dynamic_cast<CmdObject*>(parsedObjectListPtr->get(n));
        if (!command)
            continue;
        const U8 displayId = command->getDisplayControllerId();
        if (displayId == DISPLAY_ID_ALL) {
            ArrayList<CpController*>* all = getAllCpControllers(command);
            for (U16 i = 0; all && i < all->getCount(); ++i)
                take(all->get(i));
            // Only the list is deleted: its wrappers were either moved into the vector or deleted
            // by take.
            delete all;
            continue;
        }
        // A wrapper deletes its parsed command, and the original is still needed by process for
        // the real run, so a copy is handed over. When no wrapper comes back, nobody has taken the
        // copy and it is deleted here.
        auto* copy = new CmdObject(command, displayId);
        CpController* wrapper = getCpController(copy);
        if (!wrapper)
            delete copy;
        take(wrapper);
    }
    // The controller pointer is fetched before the wrapper goes, because it can't be asked for
    // afterwards. The controller itself is not owned by the wrapper and stays in the cached list
    // for the real run.
    auto release = [&]() {
        for (CpController* wrapper : wrappers) {
            Controller* controller = wrapper->getController();
            delete wrapper;
            // The run reads it afresh, answered by the read cache.
            if (controller)
                RaidManager::release(controller);
        }
        wrappers.clear();
    };
    // With fewer than two controllers there is no other one that could be left changed by a later
    // refusal, so the normal run does its own judging. A busy run is left to process, which prints
    // the busy block and stops.
    if (wrappers.size() < 2 || ctrlBusy) {
        release();
        return 0;
    }

    // Every controller is read and judged, with nothing sent that could
    // change one, before the first is changed; what each judging printed is
    // kept until it is known whether the run goes on.
    std::vector<std::vector<json::Object>> answers(wrappers.size());
    std::vector<int> judged(wrappers.size(), 0);
    std::vector<U8> shown(wrappers.size(), DISPLAY_ID_UNKNOWN);
    bool whole = true;
    {
        // Lives exactly as long as this block, so the hold on changes covers every judging pass
        // and is gone before the real run starts. judgeOnly is a plain static flag and has to be
        // lowered by hand at the end of the block.
        LibReadCache::HoldChanges hold;
        StCtPrCp::judgeOnly = true;
        for (size_t i = 0; i < wrappers.size(); ++i) {
            CpController* wrapper = wrappers[i];
            Controller* controller = wrapper->getController();
            auto* standIn = dynamic_cast<UnreadableCpController*>(wrapper);
            shown[i] = standIn ? standIn->getDisplayId()
                       : controller && controller->getControllerId()
                           ? controller->getControllerId()->getDisplayId()
                           : DISPLAY_ID_UNKNOWN;
            reg_cli_cp();
            initCmdSubPro();
            // The writer is given a pointer into answers, which was sized beforehand and does not
            // grow, so the pointer stays valid. Holding ends only after reportUnfinished, so that
            // its block is kept with the others of this controller.
            json::Writer::holdResults(&answers[i]);
            judged[i] = wrapper->process();
            // Busy overrides whatever the processor returned, even 0, so a controller judged while
            // the flag is up cannot count as agreeing to the change.
            if (ctrlBusy)
                judged[i] = 250;
            reportUnfinished(judged[i], standIn != nullptr, shown[i], true);
            json::Writer::holdResults(nullptr);
            whole = whole && judged[i] == 0;
            DEBUG_LOG(4, "CpControllerMgmt::judgeControllersFirst controller %d judged %d",
                      shown[i], judged[i]);
        }
        StCtPrCp::judgeOnly = false;
    }
    release();
    if (whole)
        return 0;

    // Nothing was changed: each controller's block says why.
    g_lCtMgmtCtrlCnt = static_cast<int64_t>(answers.size());
    g_lCtMgmtCtrlCntIndex = static_cast<int64_t>(answers.size());
    int overall = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
        // This controller would have accepted the change, but another one refused. It gets a
        // failure block of its own, because its held answer would speak as if the command had gone
        // through.
        if (judged[i] == 0) {
            namedFailureBlock(shown[i], changeplan::Plan::notChangedUnjudged("controller"));
            continue;
        }
        for (const json::Object& answer : answers[i])
            json::Writer::Write(answer);
        // Busy wins once seen; otherwise the last failure stands. Judged values 5, 250, 7 give
        // 250, while 5, 0, 7 give 7.
        overall = overall == 250 ? overall : judged[i];
    }
    return overall != 0 ? overall : -1;
}

CpControllerMgmt* CpControllerMgmt::getInstance() {
    static CpControllerMgmt instance;
    return &instance;
}

// The wrapper creators must be registered before CpControllerFactory can make a wrapper for any
// detected controller, so this comes first.
CpControllerMgmt::CpControllerMgmt() {
    initOemCpCtMgmt();
    ctrlBusy = false;
    ControllerMgmt::getInstance(255);
    initCtrlMgmt();
}

CpControllerMgmt::~CpControllerMgmt() {
    freeControllers();
}

// Explores only while no list is cached, so later calls keep the ids with their numbers and read
// statuses. If exploring gives null, the next call tries again.
void CpControllerMgmt::getControllerIdList(U16) {
    if (!controllerIdListPtr_)
        controllerIdListPtr_ = ControllerMgmt::getInstance(255)->explore();
}

Controller* CpControllerMgmt::matchCtrlForDisplayId(U8 displayId, ArrayList<Controller*>* list) {
    if (!list)
        return nullptr;
    for (U16 i = 0; i < list->getCount(); ++i) {
        Controller* controller = list->get(i);
        ControllerId* id = controller ? controller->getControllerId() : nullptr;
        if (id && id->getDisplayId() == displayId)
            return controller;
    }
    return nullptr;
}

// Returns the usable controller or null. On null the id carries a nonzero read status, which is
// what matchUnreadableId and getAllCpControllers look for; a failed detection that left 0 is
// therefore marked -1.
Controller* CpControllerMgmt::detectOrMark(ControllerId* id) {
    Controller* controller = ControllerMgmt::getInstance(255)->detect(id);
    if (!controller) {
        if (id->getReadStatus() == 0)
            id->setReadStatus(-1);
        return nullptr;
    }
    if (!passesReadiness(controller)) {
        // A controller that fails the readiness request is not in any list yet, so it has to be
        // disposed of here.
        controller->deleteSelf();
        return nullptr;
    }
    return controller;
}

// Returns false when the entry at position ends the real list. That entry and all after it are
// then deleted, the passed id included, so a caller must not touch the id after false.
bool CpControllerMgmt::detectListed(ControllerId* id, U16 position, Controller** controller) {
    *controller = detectOrMark(id);
    // An entry past the real ones reads as an index the library then calls
    // no controller of its own: kept and numbered, it would move every
    // number after it onto another controller.
    if (isHbaKind(id) || id->getReadStatus() != static_cast<int>(QJ_STATUS_INVALID_CTRL))
        return true;
    ControllerMgmt::noteListFailure(ControllerMgmt::LIST_NOT_WHOLE);
    // Works from the back so the remaining indices stay valid. With 5 entries and position 3,
    // indices 4 and 3 go and 3 entries remain.
    for (U16 last = controllerIdListPtr_->getCount(); last > position; --last) {
        delete controllerIdListPtr_->get(last - 1);
        controllerIdListPtr_->remove(last - 1);
    }
    return false;
}

// Needs both a matching number and a nonzero read status: an id of a detected controller has
// status 0 and must be found through the controller list instead.
ControllerId* CpControllerMgmt::matchUnreadableId(U8 displayId) {
    if (!controllerIdListPtr_)
        return nullptr;
    for (U16 i = 0; i < controllerIdListPtr_->getCount(); ++i) {
        ControllerId* id = controllerIdListPtr_->get(i);
        if (id->getDisplayId() == displayId && id->getReadStatus() != 0)
            return id;
    }
    return nullptr;
}

// Status 250 raises the busy flag yet still passes, so the controller is kept and numbered. Status
// 251 passes as well. Any other failure is stored in the id and makes detectOrMark drop the
// controller.
bool CpControllerMgmt::passesReadiness(Controller* controller) {
    if (isHbaKind(controller->getControllerId()))
        return true;
    U8 answer[kReadinessLength] = {};
    DcmdOxuDpParams request(kReadinessOpcode, 0, 0, 0, answer, kReadinessLength, 0, 0,
                            kReadinessLength);
    const int status = controller->execute(&request);
    if (status == 250) {
        ctrlBusy = true;
    } else if (status != 0 && status != 251) {
        if (ControllerId* id = controller->getControllerId())
            id->setReadStatus(status);
        return false;
    }
    // The buffer starts zeroed, so a request that returned without filling it does not match the
    // maker code. The flag is only ever raised here, so one such controller sets it for the whole
    // run.
    if (answer[0] == kOemZr)
        isOEMzr = true;
    return true;
}

void CpControllerMgmt::appendController(Controller* controller) {
    if (!controllerListPtr_)
        controllerListPtr_ = new ArrayList<Controller*>(4);
    controllerListPtr_->add(controller);
}

// Detects no more ids than needed to reach the wanted number. The returned wrapper owns the parsed
// command; on null the caller still does.
CpController* CpControllerMgmt::getCpController(ParsedObject* parsedObjectPtr) {
    const U8 wanted = parsedObjectPtr->getDisplayControllerId();
    if (wanted == DISPLAY_ID_UNKNOWN)
        return new CpController(nullptr, parsedObjectPtr);

    // Controllers detected earlier come first, then ids known to be unreadable. Neither is
    // detected again.
    Controller* found = matchCtrlForDisplayId(wanted, controllerListPtr_);
    ControllerId* unreadable = found ? nullptr : matchUnreadableId(wanted);
    if (!found && !unreadable) {
        getControllerIdList(0);
        if (!controllerIdListPtr_)
            return pastFailedList(wanted, parsedObjectPtr);
        // Numbering resumes after the last id that was numbered.
        const U16 count = controllerIdListPtr_->getCount();
        U16 start = 0;
        bool numbered = false;
        U8 previous = 0;
        // Searches backwards for the last numbered id. If 5 ids are listed and the first two are
        // shown as 0 and 1, start becomes 2 and previous 1, so index 2 gets number 2. For a wanted
        // 3 the loop below stops after index 3 and leaves index 4 undetected.
        for (U16 i = count; i > 0; --i) {
            const U8 shown = controllerIdListPtr_->get(i - 1)->getDisplayId();
            if (shown != DISPLAY_ID_UNKNOWN) {
                numbered = true;
                previous = shown;
                start = i;
                break;
            }
        }
        // Also holds for an empty list, where both are 0.
        if (start >= count)
            return pastFailedList(wanted, parsedObjectPtr);
        for (U16 i = start; i < count && !found && !unreadable; ++i) {
            ControllerId* id = controllerIdListPtr_->get(i);
            Controller* controller = nullptr;
            if (!detectListed(id, i, &controller))
                return pastFailedList(wanted, parsedObjectPtr);
            const U8 number = numbered ? static_cast<U8>(previous + 1) : firstDisplayId(controller);
            // The number is set whether or not detection succeeded. Skipping an unreadable id
            // would shift later controllers onto numbers the user knows for others.
            id->setDisplayId(number);
            numbered = true;
            previous = number;
            if (controller)
                appendController(controller);
            if (number == wanted) {
                found = controller;
                unreadable = controller ? nullptr : id;
            }
        }
        if (!found && !unreadable)
            return pastFailedList(wanted, parsedObjectPtr);
    }
    if (unreadable)
        return new UnreadableCpController(wanted, unreadable->getReadStatus(), parsedObjectPtr);
    CpController* wrapper = CpControllerFactory::getInstance()->create(found, parsedObjectPtr);
    if (!wrapper) {
        PRINT_MESSAGE(MSGID_CP_CPCT_FAIL);
        return nullptr;
    }
    return wrapper;
}

CpController* CpControllerMgmt::pastFailedList(U8 wanted, ParsedObject* parsedObjectPtr) {
    const U32 failed = ControllerMgmt::getListFailure();
    if (failed == 0)
        return nullptr;
    return new UnreadableCpController(wanted, static_cast<int>(failed), parsedObjectPtr,
                                      UnreadableCpController::Unread::List);
}

// Gives one wrapper for each numbered id, or null if a wrapper cannot be made for one of them. The
// passed command is only copied and stays with the caller.
ArrayList<CpController*>* CpControllerMgmt::getAllCpControllers(ParsedObject* parsedObjectPtr) {
    if (!controllerListPtr_) {
        getControllerIdList(0);
        if (!controllerIdListPtr_)
            return nullptr;
        const U16 count = controllerIdListPtr_->getCount();
        if (count == 0)
            return nullptr;
        // Every listed id is numbered in list order, detected or not.
        auto* usable = new ArrayList<Controller*>(count);
        U8 number = 0;
        for (U16 i = 0; i < count; ++i) {
            ControllerId* id = controllerIdListPtr_->get(i);
            Controller* controller = nullptr;
            if (!detectListed(id, i, &controller))
                break;
            number = i == 0 ? firstDisplayId(controller) : static_cast<U8>(number + 1);
            id->setDisplayId(number);
            if (controller)
                usable->add(controller);
        }
        // Stored even when no controller was usable, so a later call, such as the real run after
        // the judging, reuses the numbering and does not detect again.
        controllerListPtr_ = usable;
        // detectListed may have cut the list down to nothing at its first entry.
        if (controllerIdListPtr_->getCount() == 0)
            return nullptr;
    }

    auto* command = dynamic_cast<CmdObject*>(parsedObjectPtr);
    auto* wrappers = new ArrayList<CpController*>(controllerIdListPtr_->getCount());
    for (U16 i = 0; i < controllerIdListPtr_->getCount(); ++i) {
        ControllerId* id = controllerIdListPtr_->get(i);
        if (id->getDisplayId() == DISPLAY_ID_UNKNOWN)
            continue;
        Controller* controller = matchCtrlForDisplayId(id->getDisplayId(), controllerListPtr_);
        // Each wrapper deletes its command, so sharing one object would delete it twice. A command
        // that is not a CmdObject cannot be copied, and the call then ends with null.
        CmdObject* copy = command ? new CmdObject(command, 0) : nullptr;
        CpController* wrapper = nullptr;
        if (copy) {
            copy->setDisplayControllerId(id->getDisplayId());
            if (controller)
                wrapper = CpControllerFactory::getInstance()->create(controller, copy);
            else if (id->getReadStatus() != 0) {
                auto* standIn = new UnreadableCpController(id->getDisplayId(), id->getReadStatus(), copy);
                standIn->setLibKind(id->getControllerType());
                wrapper = standIn;
            }
            if (!wrapper)
                delete copy;
        }
        if (!wrapper) {
            // All or nothing: the wrappers made so far are deleted together with their copies, so
            // no run covers just part of the controllers.
            for (U16 j = 0; j < wrappers->getCount(); ++j)
                delete wrappers->get(j);
            delete wrappers;
            return nullptr;
        }
        wrappers->add(wrapper);
    }
    return wrappers;
}

// Takes ownership of the list and of the commands in it. A command that fails does not stop those
// after it, but a busy controller does.
int CpControllerMgmt::process(ArrayList<ParsedObject*>* parsedObjectListPtr) {
    const U16 commands = parsedObjectListPtr ? parsedObjectListPtr->getCount() : 0;
    g_lCtMgmtCtrlCnt = commands;
    g_lCtMgmtCtrlCntIndex = commands;
    int retCode = 0;
    int overallRetCode = 0;
    TaskhandManager* manager = TaskhandManager::getInstance();

    // A change over several controllers reads and judges them all before it
    // changes any: one that cannot be read or would refuse leaves every one
    // as it was.
    if (const int refused = judgeControllersFirst(parsedObjectListPtr); refused != 0) {
        for (U16 n = 0; n < commands; ++n)
            delete parsedObjectListPtr->get(n);
        delete parsedObjectListPtr;
        return endRun(refused);
    }

    for (U16 n = 0; n < commands; ++n) {
        ParsedObject* parsed = parsedObjectListPtr->get(n);
        const U8 displayId = parsed->getDisplayControllerId();
        ArrayList<CpController*>* wrappers = nullptr;
        const bool helpOnly = parsed->getTokenId() == TOKEN_HELP_MWCLI;
        if (displayId == DISPLAY_ID_ALL) {
            wrappers = getAllCpControllers(parsed);
            if (!wrappers && !ctrlBusy) {
                if (!helpOnly) {
                    // No controller was numbered: a list that could not be
                    // had is the reason.
                    const int failed = static_cast<int>(ControllerMgmt::getListFailure());
                    manager->handleOuput(-1,
                                         failed != 0 ? UnreadableCpController::failureText(
                                                           UnreadableCpController::Unread::List, failed)
                                                     : "No Controller found",
                                         DISPLAY_ID_ALL);
                    retCode = overallRetCode = failed != 0 ? failed : -1;
                    delete parsed;
                    continue;
                }
                // Help needs no controller: the command runs on its own.
                wrappers = new ArrayList<CpController*>(1);
                wrappers->add(new CpController(nullptr, parsed));
                // The wrapper now owns the command; clearing the pointer turns the delete below
                // into a no-op.
                parsed = nullptr;
            }
            if (wrappers) {
                g_lCtMgmtCtrlCnt = wrappers->getCount();
                g_lCtMgmtCtrlCntIndex = wrappers->getCount();
            }
            // Every wrapper holds a copy of its own.
            delete parsed;
        } else {
            CpController* wrapper = getCpController(parsed);
            if (!wrapper && !ctrlBusy) {
                char text[64];
                std::snprintf(text, sizeof(text), "Controller %d not found", displayId);
                manager->handleOuput(-1, text, displayId);
                delete parsed;
                retCode = overallRetCode = -1;
                continue;
            }
            // Reached without a wrapper only when busy. The null entry added next is harmless,
            // since the busy branch just deletes it.
            if (!wrapper)
                delete parsed;
            wrappers = new ArrayList<CpController*>(1);
            wrappers->add(wrapper);
        }

        if (ctrlBusy) {
            manager->handleOuput(-1, kBusyText, DISPLAY_ID_UNKNOWN);
            if (wrappers) {
                for (U16 i = 0; i < wrappers->getCount(); ++i)
                    delete wrappers->get(i);
                delete wrappers;
            }
            // Command n was deleted above or belongs to a wrapper, and earlier ones are finished,
            // so only the later ones are left to free.
            for (U16 rest = static_cast<U16>(n + 1); rest < commands; ++rest)
                delete parsedObjectListPtr->get(rest);
            delete parsedObjectListPtr;
            // The busy block the run printed keeps the busy status as its exit code.
            return 250;
        }

        for (U16 i = 0; i < wrappers->getCount(); ++i) {
            CpController* wrapper = wrappers->get(i);
            if (!wrapper)
                continue;
            // The registration is repeated for every wrapper because HBA and RAID controllers use
            // different command sets, and one run over all controllers can meet both.
            reg_cli_cp();
            Controller* controller = wrapper->getController();
            if (controller && isHbaKind(controller->getControllerId()))
                initITCmdSubPro();
            else
                initCmdSubPro();
            retCode = wrapper->process();
            // Keeps the last failure, so a later success cannot hide it: results 5, 0 end the run
            // with 5.
            if (retCode != 0)
                overallRetCode = retCode;
            // Worked out while the wrapper still exists, and needed because reportUnfinished
            // prints the block under this number.
            const U8 shownId = controller && controller->getControllerId()
                                   ? controller->getControllerId()->getDisplayId()
                                   : DISPLAY_ID_UNKNOWN;
            // A stand-in for an undetected controller has printed its block.
            reportUnfinished(retCode, dynamic_cast<UnreadableCpController*>(wrapper) != nullptr,
                             shownId);
            delete wrapper;
            // Its report is printed: what was read of it is not needed again.
            if (controller)
                RaidManager::release(controller);
        }
        delete wrappers;
        // The controllers past a list that could not be had are not
        // numbered: a run over all of them fails with that list's status.
        const int listFailure = static_cast<int>(ControllerMgmt::getListFailure());
        if (displayId == DISPLAY_ID_ALL && listFailure != 0 && !helpOnly) {
            manager->handleOuput(
                -1, UnreadableCpController::failureText(UnreadableCpController::Unread::List, listFailure),
                DISPLAY_ID_ALL);
            retCode = overallRetCode = listFailure;
        }
    }
    delete parsedObjectListPtr;
    return endRun(overallRetCode != 0 ? overallRetCode : retCode);
}

// A library that fails to exit replaces the status of the run, and the cached lists are then left
// for the destructor. Otherwise the RAID managers are freed before the controllers they were
// obtained for.
int CpControllerMgmt::endRun(int status) {
    const int exitStatus = exitLibraries();
    if (exitStatus != 0)
        return exitStatus;
    RaidManager::freeRmList();
    freeControllers();
    return status;
}

// Stops at the first library that fails and returns its status, so the ones after it are not asked
// to exit.
int CpControllerMgmt::exitLibraries() {
    struct HbaLibrary {
        U32 kind;
        const char* log;
        const char* failure;
    };
    const HbaLibrary hba[] = {
        {ControllerId::LIB_KIND_IT, "CpControllerMgmt::process QJ_EXIT_LIB called for IT",
         "Failed to Exit From Corbelix IT Library.\n"},
        {ControllerId::LIB_KIND_IR3, "CpControllerMgmt::process QJ_EXIT_LIB called for IR3",
         "Failed to Exit From Corbelix IR3 Library.\n"},
    };
    for (const HbaLibrary& lib : hba) {
        CorbelixItDp* provider = CorbelixItDp::getInstance(lib.kind);
        // A library that was not initialized in this run has nothing to exit and must not turn a
        // good run into a failed one.
        if (!provider || !provider->getInitStatus())
            continue;
        QJ_LIB_CMD_PARAM_T exitCommand;
        // Fields not set below reach the library as zero.
        std::memset(&exitCommand, 0, sizeof(exitCommand));
        exitCommand.cmdType = QJ_SYSTEM_CMD_TYPE;
        exitCommand.cmd = QJ_EXIT_LIB;
        DEBUG_LOG(3, "%s", lib.log);
        const U32 status = provider->processLibCommand(&exitCommand);
        if (status != 0) {
            PRINT_MESSAGE(MSGID_COMMON_ANYSTR, lib.failure);
            return static_cast<int>(status);
        }
    }
    const int status = CorbelixOxuDp::getInstance()->cleanUp();
    if (status != 0) {
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "Failed to Exit From Corbelix KX Library.\n");
        return status;
    }
    return 0;
}

// Clearing both pointers lets this run twice, from endRun and again from the destructor, and makes
// the next lookup explore afresh. Controllers go before the ids they were detected from.
void CpControllerMgmt::freeControllers() {
    if (controllerListPtr_) {
        for (U16 i = 0; i < controllerListPtr_->getCount(); ++i)
            controllerListPtr_->get(i)->deleteSelf();
        delete controllerListPtr_;
        controllerListPtr_ = nullptr;
    }
    if (controllerIdListPtr_) {
        for (U16 i = 0; i < controllerIdListPtr_->getCount(); ++i)
            delete controllerIdListPtr_->get(i);
        delete controllerIdListPtr_;
        controllerIdListPtr_ = nullptr;
    }
}
