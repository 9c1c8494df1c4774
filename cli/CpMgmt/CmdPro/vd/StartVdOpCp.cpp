// Starting initialisation, consistency check and secure erase, one row per
// drive; the migration is in StartVdOpCpMigrate.cpp.
#include "cli/CpMgmt/CmdPro/vd/StartVdOpCp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/VdData.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"

namespace {

using vdnumbers::cliMessage;

constexpr size_t kPatternDigits = 8;
const char* const kAllowedOps = "the virtual drive's allowed operations";

// The erase modes in the order they are looked for, with the firmware's code.
struct EraseMode {
    int token;
    U8 code;
};
constexpr EraseMode kEraseModes[] = {
    {TOKEN_SIMPLE, 0},
    {TOKEN_NORMAL, 1},
    {TOKEN_THOROUGH, 2},
    {TOKEN_STANDARD, 0x80},
};

}  // namespace

StartVdOpCp::StartVdOpCp(U16 /*ctlType*/) {}

StartVdOpCp* StartVdOpCp::create(U16 ctlType) {
    return createForRaidController<StartVdOpCp>(ctlType);
}

ArrayList<unsigned short>* StartVdOpCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_START_VD_OPERATION);
}

std::string StartVdOpCp::osText() const {
    return cliMessage(isVD_ ? 55 : 57);
}

bool StartVdOpCp::endWith(const std::string& text) {
    handleOuput(-1, text);
    endStatus_ = -1;
    return false;
}

int StartVdOpCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering StartVdOpCp::process");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    cpController_ = cpControllerPtr;
    operation_.clear();
    // A migration's drive cut down to an address would be another drive.
    if (!driveNumbersFit(attrs))
        return handleOuput(-1, "Invalid PDs specified");

    const SetupTexts texts{"Memory Allocation Failed",
                           "Failed to communicate with the controller",
                           "Start Operation failed",
                           true,
                           "Start",
                           cliMessage(100),
                           cliMessage(102),
                           cliMessage(90),
                           cliMessage(92)};
    const int walked = walk(cpControllerPtr, attrs, texts);
    if (walked != kWalked) {
        DEBUG_LOG(3, "Exiting StartVdOpCp::process retCode=%d", walked);
        return walked;
    }

    std::string success;
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    if (operation_.empty()) {
        success = cliMessage(isVD_ ? 103 : 105);
    } else if (operation_ == res->STR_OBJ_MIGRATE) {
        char text[200];
        std::snprintf(text, sizeof(text), "Start %s Operation Success", res->STR_RECON_OBJ);
        success = text;
    } else {
        success = "Start " + operation_ + " Operation Success";
    }
    const int status = finish(success);
    DEBUG_LOG(3, "Exiting StartVdOpCp::process retCode=%d", status);
    return status;
}

bool StartVdOpCp::runOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) {
    DEBUG_LOG(4, "StartVdOpCp::runOne ld=%d", number);
    if (attrs.count(TOKEN_INIT) > 0) {
        startInit(vd, number, attrs);
    } else if (attrs.count(TOKEN_CC) > 0) {
        startCc(vd, number, attrs);
    } else if (attrs.count(TOKEN_MIGRATE) > 0 && attrs.count(TOKEN_ERASE) == 0) {
        return startMigrate(vd, number, attrs);
    } else if (attrs.count(TOKEN_ERASE) > 0) {
        startErase(vd, number, attrs);
    }
    return true;
}

int StartVdOpCp::judgeReads(VirtualDisk* vd, KeyValueAdapter& attrs, std::string* what,
                            std::string* operation) {
    int status = VdBgOpCp::judgeReads(vd, attrs, what, operation);
    bool valid = false;
    if (attrs.count(TOKEN_INIT) > 0) {
        *operation = "INIT";
        if (status == 0) {
            *what = kAllowedOps;
            status = vd->isVdValidToStartInit(&valid);
        }
    } else if (attrs.count(TOKEN_CC) > 0) {
        *operation = "CC";
        if (status == 0) {
            *what = kAllowedOps;
            status = vd->isVdValidToStartCC(&valid);
        }
    } else if (attrs.count(TOKEN_ERASE) > 0 && attrs.count(TOKEN_MIGRATE) == 0) {
        *operation = "ERASE";
    } else if (attrs.count(TOKEN_MIGRATE) > 0) {
        Resource* res = gResStr ? gResStr : Resource::getInstance();
        *operation = res->STR_OBJ_MIGRATE;
    }
    return status;
}

void StartVdOpCp::judgeOne(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) {
    // Init, check and erase are judged whole from what was read; a
    // migration by what the firmware allows of the drive.
    if (attrs.count(TOKEN_INIT) > 0)
        startInit(vd, number, attrs);
    else if (attrs.count(TOKEN_CC) > 0)
        startCc(vd, number, attrs);
    else if (attrs.count(TOKEN_MIGRATE) > 0 && attrs.count(TOKEN_ERASE) == 0)
        startMigrate(vd, number, attrs);
    else if (attrs.count(TOKEN_ERASE) > 0)
        startErase(vd, number, attrs);
}

void StartVdOpCp::startInit(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) {
    operation_ = "INIT";
    const bool full = attrs.count(TOKEN_FULL) > 0;
    // Every drive was judged from what was read before the first was
    // started: the start sends the request alone, with no read between two
    // starts.
    if (!judging()) {
        const int status = full ? vd->startFullInit() : vd->startFastInit();
        return addRow(number, operation_, status, fwTextOr(status, "Failed to start Init"));
    }
    bool valid = false;
    int status = vd->isVdValidToStartInit(&valid);
    if (!readOk(number, operation_, status, kAllowedOps))
        return;
    if (!valid)
        return addRow(number, operation_, -1, "Start FGI not possible");
    // A failed partition scan counts as partitions found.
    if (vd->isOSVD() && attrs.count(TOKEN_FORCE) == 0)
        return addRow(number, operation_, -1, osText());
    if (full) {
        status = vd->isVdValidToFullFGInit(&valid);
        if (!readOk(number, operation_, status, kAllowedOps))
            return;
        if (!valid)
            return addRow(number, operation_, -1, "Start FGI not possible");
    }
}

void StartVdOpCp::startCc(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) {
    operation_ = "CC";
    // Judged before the first drive was started, as an initialisation is.
    if (!judging()) {
        const int status = vd->startCc();
        return addRow(number, operation_, status, fwTextOr(status, "Failed to start CC"));
    }
    bool valid = false;
    int status = vd->isVdValidToStartCC(&valid);
    if (!readOk(number, operation_, status, kAllowedOps))
        return;
    if (!valid)
        return addRow(number, operation_, -1, "Start CC not possible");
    U8 consistent = 0;
    status = vd->getConsistentState(&consistent);
    if (!readOk(number, operation_, status, "the virtual drive's information"))
        return;
    if (!consistent && attrs.count(TOKEN_FORCE) == 0)
        return addRow(number, operation_, -1, "VD not Initialized");
}

void StartVdOpCp::startErase(VirtualDisk* vd, U8 number, KeyValueAdapter& attrs) {
    operation_ = "ERASE";
    // The drive's own checks are made while every drive is judged, before
    // the first erase starts; what the words typed refuse is judged then too.
    if (judging()) {
        VD_PROGRESS progress;
        std::memset(&progress, 0, sizeof(progress));
        if (!readOk(number, operation_, vd->getProgress(&progress), "the virtual drive's progress"))
            return;
        if (progress.active.erase)
            return addRow(number, operation_, -1, "Erase in progress");
        if (!vd->isStartSecureEraseAllowed())
            return addRow(number, operation_, -1, "Start ERASE not possible");
        U8 state = 0;
        const int stateStatus = vd->getState(&state);
        if (!readOk(number, operation_, stateStatus, "the virtual drive's information"))
            return;
        if (state == KX_LD_STATE_OFFLINE)
            return addRow(number, operation_, -1, "Invalid VD state");
    }

    bool modeFound = false;
    U8 mode = 0;
    for (const EraseMode& m : kEraseModes) {
        if (attrs.count(m.token) > 0) {
            mode = m.code;
            modeFound = true;
            break;
        }
    }
    if (!modeFound)
        return addRow(number, operation_, -1, "Invalid Erase option");

    U8 patterns[2] = {0, 0};
    const int patternKeys[2] = {TOKEN_ERASEPATTERN_A, TOKEN_ERASEPATTERN_B};
    for (int p = 0; p < 2; ++p) {
        KeyValue* kv = attrs.get(patternKeys[p], 0);
        if (!kv)
            continue;
        const std::string text = kv->getValue();
        if (text.size() > kPatternDigits)
            return addRow(number, operation_, -1, "Erase pattern exceeds 8 bits");
        // Worked out whole: digits above 1 can weigh more than 8 bits
        // hold, and such a pattern is refused rather than cut down.
        unsigned value = 0;
        for (char c : text)
            value = value * 2 + static_cast<unsigned>(c - '0');
        if (value > 0xFF)
            return addRow(number, operation_, -1, "Erase pattern exceeds 8 bits");
        patterns[p] = static_cast<U8>(value);
    }

    if (judging()) {
        if (vd->isOSVD() && attrs.count(TOKEN_FORCE) == 0)
            addRow(number, operation_, -1, osText());
        return;
    }
    const int status = vd->startSecureErase(mode, 0, patterns[0], patterns[1]);
    DEBUG_LOG(4, "StartVdOpCp::startErase mode=%u patterns=0x%02X/0x%02X status=%d", mode,
              patterns[0], patterns[1], status);
    addRow(number, operation_, status, fwTextOr(status, "Failed to start ERASE"));
}
