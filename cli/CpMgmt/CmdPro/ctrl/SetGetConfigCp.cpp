// The configuration save and restore processor. A save is refused while a
// present drive rebuilds; the file itself is judged whole by the RAID
// manager before anything of it is sent to the controller.
#include "cli/CpMgmt/CmdPro/ctrl/SetGetConfigCp.h"

#include <string>

#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/RaidLib/RaidFw/Oxu/SavedCfgSteps.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U16 kPdStateRebuild = 20;

// The first file= value, or an empty name.
std::string fileNameOf(KeyValuePairList* list) {
    if (!list)
        return std::string();
    KeyValueAdapter attrs(*list);
    KeyValue* file = attrs.get(TOKEN_FILEPATH, 0);
    return file ? file->getValue() : std::string();
}

}  // namespace

SetGetConfigCp::SetGetConfigCp() {
    OprStr = "Adapter configuration";
}

SetGetConfigCp* SetGetConfigCp::create(U16 ctlType) {
    return createForRaidController<SetGetConfigCp>(ctlType);
}

ArrayList<unsigned short>* SetGetConfigCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_SET_GET_CONFIG);
    return ids;
}

int SetGetConfigCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SetGetConfigCp::process");
    int retCode = -1;
    std::string opStat;
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    if (!cmd)
        return handleOuput(-1, "");
    const U16 verb = parsedObjectPtr->getTokenId();
    DEBUG_LOG(4, "SetGetConfigCp::process processing tokenID=%d", verb);
    if (verb == TOKEN_GET)
        retCode = saveCFG(cpControllerPtr, cmd->getAttributeList(), opStat);
    else if (verb == TOKEN_SET)
        retCode = restoreCFG(cpControllerPtr, cmd->getAttributeList(), opStat);
    DEBUG_LOG(3, "Exiting SetGetConfigCp::process retCode=%d", retCode);
    return handleOuput(retCode, opStat);
}

RaidManager* SetGetConfigCp::refreshedManager(CpController* cpControllerPtr,
                                              std::string& opStat) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm) {
        opStat = "Failed to get RAID Manager Instance";
        return nullptr;
    }
    rmPtr_ = rm;
    if (rm->initialize() != 0) {
        opStat = "Failed to initialize RM";
        return nullptr;
    }
    return rm;
}

int SetGetConfigCp::saveCFG(CpController* cpControllerPtr, KeyValuePairList* keyValListPtr,
                            std::string& opStat) {
    DEBUG_LOG(3, "Entering SetGetConfigCp::saveCFG");
    RaidManager* rm = refreshedManager(cpControllerPtr, opStat);
    if (!rm)
        return -1;
    PdList* drives = nullptr;
    if (rm->getPdList(&drives) != 0) {
        opStat = "Failed to get pdlist";
        return -1;
    }
    // A configuration saved mid-rebuild would name a drive in a state it
    // cannot come back to.
    for (U16 i = 0; drives && i < drives->getCount(); ++i) {
        PhysicalDevice* pd = drives->get(i);
        if (!pd)
            continue;
        bool missing = false;
        pd->isPdMissing(&missing);
        U16 state = 0;
        if (!missing && pd->getFwState(&state) == 0 && state == kPdStateRebuild) {
            opStat = "Rebuild is going on. Please save config later";
            return -1;
        }
    }
    std::string fileName = fileNameOf(keyValListPtr);
    ReplacingFile::clearLastError();
    const int status = rm->saveConfiguration(fileName.data());
    DEBUG_LOG(4, "SetGetConfigCp::saveCFG saveConfiguration returned with %d", status);
    if (status != 0) {
        // A file that could not be made or written is named with its cause.
        opStat = withReason("Failed to get config data", ReplacingFile::lastError());
        return -1;
    }
    opStat = "Config data is saved to the file";
    return 0;
}

int SetGetConfigCp::restoreCFG(CpController* cpControllerPtr, KeyValuePairList* keyValListPtr,
                               std::string& opStat) {
    DEBUG_LOG(3, "Entering SetGetConfigCp::restoreCFG");
    RaidManager* rm = refreshedManager(cpControllerPtr, opStat);
    if (!rm)
        return -1;
    std::string fileName = fileNameOf(keyValListPtr);
    const int status = rm->restoreConfiguration(fileName.data());
    DEBUG_LOG(4, "SetGetConfigCp::restoreCFG returned with %d", status);
    if (status != 0) {
        // The firmware's text, or the operation's failure where there is
        // none, with why: the refusal of a typed name, else the step the
        // restore stopped at (which says what was already changed).
        std::string text = getfwerrordescription(status);
        if (text.empty())
            text = OprStr + " Failed.";
        const std::string opened = withOpenReason(text);
        opStat = opened != text ? opened : withReason(text, savedcfg::failedStep());
        return -1;
    }
    opStat = "Config data is restored to the adapter";
    return 0;
}
