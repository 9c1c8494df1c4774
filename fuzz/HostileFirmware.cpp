#include "fuzz/HostileFirmware.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cli/CpMgmt/CmdPro/CpRegistration.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/CpMgmt/CpCtMgmt/CpControllerMgmt.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThUtil/ThPrint.h"
#include "cli/Thm/TaskhandManager.h"
#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/Tokenizer.h"
#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/support/FreshCommand.h"

namespace {

using Entry = U32 (*)(QJ_LIB_CMD_PARAM_T*);

enum class Mode { Simulated, Scripted, Recording };

Mode gMode = Mode::Simulated;
Entry gSimulated = nullptr;
Controller* gController = nullptr;
// The explored ids, which the controller goes on using.
ArrayList<ControllerId*>* gIds = nullptr;

const uint8_t* gScript = nullptr;
size_t gLeft = 0;
std::string* gRecord = nullptr;
bool gRecordTooLong = false;
size_t gRequests = 0;

// The statuses a script byte picks: firmware failures, the library's busy
// and failure statuses, and one the tool has no text for.
const U32 kStatuses[] = {1, 3, 12, 0x2D, 0xFF, 0x8046, 0x8017, 0x8100, 0x800A, 0x801A};

// The part of a request's record the firmware may write: the data of a DCMD,
// and the whole record of any other request.
struct Area {
    U8* data = nullptr;
    size_t size = 0;
};

Area answerArea(QJ_LIB_CMD_PARAM_T* p) {
    Area a;
    if (!p->pData)
        return a;
    if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_DCMD_PASSTHRU) {
        if (p->dataSize < sizeof(QJ_DCMD_INPUT_T))
            return a;
        auto* in = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
        if ((in->flags & QJ_DIR_READ) && in->pData) {
            a.data = static_cast<U8*>(in->pData);
            a.size = in->dataTransferLength;
        }
        return a;
    }
    a.data = static_cast<U8*>(p->pData);
    a.size = p->dataSize;
    return a;
}

U8 take() {
    if (gLeft == 0)
        return 0;
    --gLeft;
    return *gScript++;
}

U32 scriptedAnswer(QJ_LIB_CMD_PARAM_T* p) {
    if (gLeft == 0)
        return 1;
    const U8 pick = take();
    U32 status = 0;
    if (pick == 0xFF) {
        for (int i = 0; i < 4; ++i)
            status |= static_cast<U32>(take()) << (8 * i);
    } else if (pick != 0) {
        status = kStatuses[(pick - 1) % (sizeof kStatuses / sizeof kStatuses[0])];
    }
    size_t length = take();
    length |= static_cast<size_t>(take()) << 8;
    length = std::min(length, gLeft);
    const Area area = answerArea(p);
    if (area.data && length > 0)
        std::memcpy(area.data, gScript, std::min(length, area.size));
    gScript += length;
    gLeft -= length;
    return status;
}

U32 recordedAnswer(QJ_LIB_CMD_PARAM_T* p) {
    const Area area = answerArea(p);
    const std::vector<U8> before(area.data, area.data + area.size);
    const U32 status = gSimulated(p);
    // A replay writes the recorded bytes over what the tool handed, so the
    // bytes after the last one the library changed need no place in the seed.
    size_t length = area.size;
    while (length > 0 && area.data[length - 1] == before[length - 1])
        --length;
    if (length > 0xFFFF)
        gRecordTooLong = true;
    length = std::min<size_t>(length, 0xFFFF);
    if (status == 0) {
        gRecord->push_back('\0');
    } else {
        gRecord->push_back('\xFF');
        for (int i = 0; i < 4; ++i)
            gRecord->push_back(static_cast<char>((status >> (8 * i)) & 0xFF));
    }
    gRecord->push_back(static_cast<char>(length & 0xFF));
    gRecord->push_back(static_cast<char>(length >> 8));
    if (length > 0)
        gRecord->append(reinterpret_cast<const char*>(area.data), length);
    return status;
}

// The report of a run and the drive records it read stay in process-wide
// stores until the next processor clears them, which a process that runs one
// command never needs. An input that left them filled would carry its report
// into the next input and count as more allocations than releases, so that
// libFuzzer runs it again for a leak check.
void releaseRunResults() {
    g__objObj->Clear();
    g__arrStat->Clear();
    g__arrObjObj->Clear();
    std::string().swap(*g__errorDesc);
    std::string().swap(*g__OprStr);
    clearPdInfoList();
    delete pdInfoList;
    pdInfoList = nullptr;
}

// One command as dispatch runs it on the first controller.
void runCommand(const std::vector<std::string>& words) {
    std::vector<std::string> args = {"tovrane"};
    args.insert(args.end(), words.begin(), words.end());
    token_C_All = false;
    isOEMzr = false;
    ctrlBusy = false;
    // Each input is a run of its own: nothing an earlier one read is answered
    // again without reaching the scripted firmware.
    if (gController)
        gController->forgetReads();
    const std::string text = testsupport::freshCommandText(args);
    {
        CmdObject command;
        Tokenizer tokenizer;
        if (tokenizer.tokenize(text, &command) && !tokenizer.isDummyParse()) {
            json::WriterFactory::setWriterType(command.getPrinterType());
            g_lCtMgmtCtrlCnt = 1;
            g_lCtMgmtCtrlCntIndex = 1;
            // Selection drops a controller whose readiness read fails, and
            // runs no command while one is busy.
            const bool ready =
                CpControllerMgmt::getInstance()->passesReadiness(gController) && !ctrlBusy;
            auto* copy = new CmdObject(&command, 0);
            copy->setDisplayControllerId(0);
            CpController* wrapper =
                ready ? CpControllerFactory::getInstance()->create(gController, copy) : nullptr;
            if (wrapper) {
                reg_cli_cp();
                initCmdSubPro();
                wrapper->process();
                delete wrapper;
            } else {
                delete copy;
            }
            json::Writer::endDocument();
        }
    }
    RaidManager::freeRmList();
    releaseAttributes();
    releaseTokenTexts();
    releaseRunResults();
}

const std::vector<std::string> kCommands[] = {
    {"/c0", "show", "all"},
    {"/c0/vall", "show", "all", "J"},
    {"/c0/eall/sall", "show", "all"},
};
constexpr size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

std::string gStateDir;

void removeStateDir() {
    std::error_code ignored;
    std::filesystem::remove_all(gStateDir, ignored);
}

}  // namespace

extern "C" U32 tovraneHostileAnswer(QJ_LIB_CMD_PARAM_T* param) {
    if (!param)
        return 1;
    if (gMode != Mode::Simulated)
        ++gRequests;
    switch (gMode) {
        case Mode::Scripted:
            return scriptedAnswer(param);
        case Mode::Recording:
            return recordedAnswer(param);
        case Mode::Simulated:
            break;
    }
    return gSimulated ? gSimulated(param) : 1;
}

namespace hostile {

bool setUp() {
    // The report texts are not the point here.
    if (!std::freopen("/dev/null", "w", stdout))
        return false;
    gConstructor();
    // The debug log would write every request of every input.
    _logLevel = 0;
    ThPrint::getInstance()->setDisplayValue(DISPLAY_VALUE_SCREEN);
    std::string dir = (std::filesystem::temp_directory_path() / "tovrane-hostile-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        return false;
    gStateDir = dir;
    std::atexit(removeStateDir);
    setenv("TOVRANE_SIM_DIR", dir.c_str(), 1);
    unsetenv("TOVRANE_SIM_SCENARIO");
    void* sim = dlopen(SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!sim)
        return false;
    gSimulated = reinterpret_cast<Entry>(dlsym(sim, "ProcessLibCommand"));
    if (!gSimulated)
        return false;

    isKXOnly = true;
    // Dispatch's set-up: the controller families and their back ends.
    CpControllerMgmt::getInstance();
    ControllerMgmt* mgmt = ControllerMgmt::getInstance(255);
    gIds = mgmt->explore();
    if (!gIds || gIds->getCount() == 0)
        return false;
    gController = mgmt->detect(gIds->get(0));
    if (!gController)
        return false;
    gController->getControllerId()->setDisplayId(0);
    return true;
}

Use runInput(const uint8_t* input, size_t size) {
    if (size == 0)
        return {};
    gMode = Mode::Scripted;
    gScript = input + 1;
    gLeft = size - 1;
    gRequests = 0;
    runCommand(kCommands[input[0] % kCommandCount]);
    gMode = Mode::Simulated;
    return {gRequests, gLeft};
}

std::vector<std::string> recordSeeds(std::vector<size_t>* requests) {
    std::vector<std::string> seeds;
    for (size_t i = 0; i < kCommandCount; ++i) {
        std::string record(1, static_cast<char>(i));
        gRecord = &record;
        gRecordTooLong = false;
        gRequests = 0;
        gMode = Mode::Recording;
        runCommand(kCommands[i]);
        gMode = Mode::Simulated;
        gRecord = nullptr;
        if (gRecordTooLong)
            record.clear();
        seeds.push_back(record);
        if (requests)
            requests->push_back(gRequests);
    }
    return seeds;
}

}  // namespace hostile
