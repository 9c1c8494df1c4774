#include "cli/CpMgmt/CpCtMgmt/CpController.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/CommandProcessor.h"
#include "cli/CpMgmt/CmdPro/CpFactory.h"
#include "cli/Parser/PrsdObj/ParsedObject.h"
#include "cli/ThMesg/Resource.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/ThUtil/ThStatusHead.h"
#include "cli/Thm/TaskhandManager.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/WholeRecord.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/RecordNotes.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"


CpController::CpController(Controller* controllerPtr, ParsedObject* parsedObjectPtr)
    : controllerPtr_(controllerPtr), parsedObjectPtr_(parsedObjectPtr) {}

CpController::~CpController() {
    delete parsedObjectPtr_;
    delete cpPtr_;
}

bool CpController::isDone() {
    return cpPtr_ ? cpPtr_->isDone() : true;
}

namespace {

bool isRaidLibraryController(Controller* controller) {
    ControllerId* id = controller ? controller->getControllerId() : nullptr;
    if (!id)
        return false;
    const U8 kind = id->getControllerType();
    return kind != ControllerId::LIB_KIND_IT && kind != ControllerId::LIB_KIND_IR3;
}

// The checks a RAID controller passes before any processor runs on it: it
// answers, its snapshot is taken, the OEM wording is chosen and application
// and firmware are compatible. 0 to go on; otherwise the wrapper's status,
// with *firmwareCheck holding what the firmware check answered and *failure
// the text of a failed information read.
int checkRaidController(Controller* controller, U8 displayId, int* firmwareCheck,
                        std::string* failure) {
    RaidManager* rm = RaidManager::getInstance(controller);
    if (!rm) {
        PRINT_MESSAGE(MSGID_CP_RL_RMFAIL, displayId);
        return -1;
    }

    // Only whether the controller answers matters here; busy is the one
    // failure worth trying again later, any other is named with its status.
    {
        std::vector<U8> info(sizeof(KX_CTRL_INFO), 0);
        DcmdOxuDpParams request(KX_DCMD_CTRL_GET_INFO, 0, 0, 0, info.data(), 0, 0, 0,
                                static_cast<U32>(info.size()));
        const int status = controller->execute(&request);
        // No provider to carry it (-1) stays what it was.
        if (status == 250 || status == -1)
            return 250;
        if (status != 0) {
            *failure = UnreadableCpController::failureText(
                UnreadableCpController::Unread::Information, status);
            return status;
        }
    }

    int status = rm->initialize();
    if (status != 0)
        return status;

    Adapter* adapter = nullptr;
    status = rm->getAdapter(&adapter);
    if (status != 0 || !adapter) {
        PRINT_MESSAGE(MSGID_CP_RL_GETADPFAIL, displayId);
        // No adapter is a failure even when the manager called it success.
        return status != 0 ? status : -1;
    }

    gResStr = Resource::getInstance();
    // The maker code chooses texts and behaviour for every command: one
    // that cannot be read fails the controller as a failed update check does.
    int oem = 0;
    status = adapter->getOem(&oem);
    if (status != 0)
        return status;
    gResStr->setOemString(oem);
    if (oem == 3)
        isOEMzr = true;

    bool update = false;
    U16 fwVersion = 0, appVersion = 0;
    status = adapter->doesAppNeedToBeUpdated(&update, &fwVersion, &appVersion);
    if (status != 0)
        return status;
    if (update) {
        PRINT_MESSAGE(MSGID_CP_UPDATE_APP, displayId, fwVersion, appVersion);
        return -1;
    }

    update = false;
    fwVersion = appVersion = 0;
    *firmwareCheck = adapter->doesFwNeedToBeUpdated(&update, &fwVersion, &appVersion);
    if (update) {
        PRINT_MESSAGE(MSGID_CP_UPDATE_FW, displayId, fwVersion, appVersion);
        return -1;
    }
    return 0;
}

// A check that failed with a status of its own (neither busy nor -1, which
// dispatch reports itself) would otherwise end the run with no result block
// at all: the run states the failure with the firmware's text for it.
void reportFailedCheck(int status, U8 displayId, const std::string& failure) {
    const char* text = getOxuStatusText(status, isOEMzr);
    std::string description = failure;
    if (description.empty() && status == static_cast<int>(wholerecord::kIncompleteRecord))
        description = wholerecord::incompleteRecordText();
    if (description.empty())
        description = text ? text : Resource::getInstance()->getCliMessage(CLI_CTRL_COMMUNICATION_FAILED);
    TaskhandManager::getInstance()->handleOuput(status, description, displayId);
}

}  // namespace

int CpController::process() {
    recordnotes::beginCommand();
    int status = -1;
    if (controllerPtr_ && isRaidLibraryController(controllerPtr_)) {
        const U8 displayId = parsedObjectPtr_ ? parsedObjectPtr_->getDisplayControllerId() : 255;
        int firmwareCheck = -1;
        std::string failure;
        const int checks = checkRaidController(controllerPtr_, displayId, &firmwareCheck, &failure);
        if (checks != 0 && checks != 250 && checks != -1)
            reportFailedCheck(checks, displayId, failure);
        if (checks != 0)
            return checks;
        status = firmwareCheck;
    }
    if (!cpPtr_) {
        cpPtr_ = CpFactory::getInstance()->create(this, parsedObjectPtr_);
        if (!cpPtr_) {
            PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "Un-supported command\n");
            // The firmware check's success must not make a command that
            // never ran look successful.
            return status != 0 ? status : -1;
        }
    }
    return cpPtr_->process(this, parsedObjectPtr_);
}

UnreadableCpController::UnreadableCpController(U8 displayId, int readStatus,
                                               ParsedObject* parsedObjectPtr, Unread unread)
    : CpController(nullptr, parsedObjectPtr),
      displayId_(displayId),
      readStatus_(readStatus != 0 ? readStatus : -1),
      unread_(unread) {}

std::string withRecordNotes(const std::string& description, bool detection) {
    std::string notes = detection ? recordnotes::joined() : recordnotes::joinedInCommand();
    if (notes.empty())
        return description;
    if (description.empty() || description == "None") {
        notes[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(notes[0])));
        return notes + ".";
    }
    std::string text = description;
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    return text + ": " + notes + ".";
}

std::string UnreadableCpController::failureText(Unread unread, int readStatus) {
    const char* what = unread == Unread::List ? "the controller list" : "controller information";
    if (readStatus == static_cast<int>(wholerecord::kIncompleteRecord))
        return std::string("Incomplete ") + (unread == Unread::List ? "controller list" : what) +
               " received from the controller";
    char text[80];
    if (readStatus == -1 || readStatus == 0)
        std::snprintf(text, sizeof(text), "Failed to get %s.", what);
    else
        std::snprintf(text, sizeof(text), "Failed to get %s (status 0x%X).", what,
                      static_cast<unsigned>(readStatus));
    return withRecordNotes(text, true);
}

int UnreadableCpController::process() {
    // Named even in a run over all controllers: the block is this
    // controller's result.
    json::Object status;
    addStatusHead(status);
    status["Controller"] = json::Number(displayId_);
    status["Status"] = json::String("Failure");
    status["Description"] = json::String(failureText(unread_, readStatus_));
    json::Object block;
    block["Command Status"] = status;
    json::Writer::Write(block);
    return readStatus_;
}

OemCpController::~OemCpController() = default;
ProtocolCpController::~ProtocolCpController() = default;
RAIDCpController::~RAIDCpController() = default;
ZuqCpController::~ZuqCpController() = default;
SasCpController::~SasCpController() = default;
HwrCpController::~HwrCpController() = default;

ZuqSasHwrCpController::ZuqSasHwrCpController(Controller* controllerPtr,
                                             ParsedObject* parsedObjectPtr)
    : CpController(controllerPtr, parsedObjectPtr) {}

ZuqSasHwrCpController::~ZuqSasHwrCpController() = default;

CpController* ZuqSasHwrCpController::create(Controller* controllerPtr,
                                            ParsedObject* parsedObjectPtr) {
    return new ZuqSasHwrCpController(controllerPtr, parsedObjectPtr);
}

ITCpController::ITCpController(Controller* controllerPtr, ParsedObject* parsedObjectPtr)
    : CpController(controllerPtr, parsedObjectPtr) {}

ITCpController::~ITCpController() = default;

CpController* ITCpController::create(Controller* controllerPtr, ParsedObject* parsedObjectPtr) {
    return new ITCpController(controllerPtr, parsedObjectPtr);
}

CpControllerFactory* CpControllerFactory::getInstance() {
    static CpControllerFactory instance;
    return &instance;
}

void CpControllerFactory::registerCreateMethod(U16 type, CpControllerCreateMethod creator) {
    if (type < kSlots)
        slots_[type] = creator;
}

CpController* CpControllerFactory::create(Controller* controller, ParsedObject* parsedObject) {
    if (!controller)
        return nullptr;
    const U16 type = controller->getControllerType();
    if (type >= kSlots || !slots_[type])
        return nullptr;
    return slots_[type](controller, parsedObject);
}

void initOemCpCtMgmt() {
    static int isFirstTime = 1;
    if (!isFirstTime)
        return;
    isFirstTime = 0;
    CpControllerRegistration<ZuqSasHwrCpController>();
    CpControllerRegistration<ITCpController>();
}
