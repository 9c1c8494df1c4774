#include "fuzz/HostileFirmware.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cli/CpMgmt/CmdPro/CpRegistration.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThUtil/ThPrint.h"
#include "cli/Thm/TaskhandManager.h"
#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/Tokenizer.h"
#include "fuzz/FreshParse.h"
#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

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

// The statuses a script byte picks: firmware failures, the library's busy
// and failure statuses, and one the tool has no text for.
const U32 kStatuses[] = {1, 3, 12, 0x2D, 0xFF, 0x8046, 0x8017, 0x8100, 0x800A, 0x801A};

// The part of a request's area the firmware writes: the data of a DCMD,
// a controller record, or what follows a pass-through head.
struct Area {
    U8* data = nullptr;
    size_t size = 0;
};

Area answerArea(QJ_LIB_CMD_PARAM_T* p) {
    Area a;
    if (!p->pData)
        return a;
    U8* base = static_cast<U8*>(p->pData);
    const size_t size = p->dataSize;
    auto after = [&](size_t head) {
        if (size > head) {
            a.data = base + head;
            a.size = size - head;
        }
    };
    if (p->cmdType == QJ_CTRL_CMD_TYPE) {
        a.data = base;
        a.size = size;
    } else if (p->cmdType == QJ_PASSTHRU_CMD_TYPE) {
        switch (p->cmd) {
            case QJ_DCMD_PASSTHRU: {
                if (size < sizeof(QJ_DCMD_INPUT_T))
                    break;
                auto* in = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
                if ((in->flags & QJ_DIR_READ) && in->pData) {
                    a.data = static_cast<U8*>(in->pData);
                    a.size = in->dataTransferLength;
                }
                break;
            }
            case QJ_SCSI_PASSTHRU:
                after(QJ_SCSI_PASSTHRU_HEAD_SIZE);
                break;
            case QJ_STP_PASSTHRU:
                after(QJ_STP_PASSTHRU_HEAD_SIZE);
                break;
            case QJ_NVME_ENCAP_PASSTHRU:
                after(QJ_NVME_ENCAPSULATION_HEAD_SIZE);
                break;
            case QJ_SMP_PASSTHRU_EXT:
                if (size >= QJ_SMP_PASSTHRU_EXT_HEAD_SIZE) {
                    auto* smp = static_cast<QJ_SMP_PASSTHRU_EXT_T*>(p->pData);
                    after(QJ_SMP_PASSTHRU_EXT_HEAD_SIZE);
                    a.size = std::min<size_t>(a.size, smp->responseLen);
                }
                break;
        }
    }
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
    const U32 status = gSimulated(p);
    const Area area = answerArea(p);
    // The tool hands zeroed areas, so trailing zeros need no bytes.
    size_t length = std::min<size_t>(area.size, 0xFFFF);
    while (length > 0 && area.data[length - 1] == 0)
        --length;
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

// One command as dispatch runs it on the first controller.
void runCommand(const std::vector<std::string>& words) {
    std::vector<std::string> args = {"tovrane"};
    args.insert(args.end(), words.begin(), words.end());
    token_C_All = false;
    isOEMzr = false;
    const std::string text = freshCommandText(args);
    {
        CmdObject command;
        Tokenizer tokenizer;
        if (tokenizer.tokenize(text, &command) && !tokenizer.isDummyParse()) {
            json::WriterFactory::setWriterType(command.getPrinterType());
            g_lCtMgmtCtrlCnt = 1;
            g_lCtMgmtCtrlCntIndex = 1;
            auto* copy = new CmdObject(&command, 0);
            copy->setDisplayControllerId(0);
            CpController* wrapper = CpControllerFactory::getInstance()->create(gController, copy);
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
}

void runAll() {
    runCommand({"/c0", "show", "all"});
    runCommand({"/c0/vall", "show", "all", "J"});
    runCommand({"/c0/eall/sall", "show", "all"});
}

}  // namespace

extern "C" U32 tovraneHostileAnswer(QJ_LIB_CMD_PARAM_T* param) {
    if (!param)
        return 1;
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
    setenv("TOVRANE_SIM_DIR", dir.c_str(), 1);
    unsetenv("TOVRANE_SIM_SCENARIO");
    void* sim = dlopen(SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!sim)
        return false;
    gSimulated = reinterpret_cast<Entry>(dlsym(sim, "ProcessLibCommand"));
    if (!gSimulated)
        return false;

    isKXOnly = true;
    initOemCpCtMgmt();
    ControllerMgmt* mgmt = ControllerMgmt::getInstance(255);
    initCtrlMgmt();
    gIds = mgmt->explore();
    if (!gIds || gIds->getCount() == 0)
        return false;
    gController = mgmt->detect(gIds->get(0));
    if (!gController)
        return false;
    gController->getControllerId()->setDisplayId(0);
    return true;
}

void runReports(const uint8_t* script, size_t size) {
    gMode = Mode::Scripted;
    gScript = script;
    gLeft = size;
    runAll();
    gMode = Mode::Simulated;
}

std::string recordReports() {
    std::string record;
    gRecord = &record;
    gMode = Mode::Recording;
    runAll();
    gMode = Mode::Simulated;
    gRecord = nullptr;
    return record;
}

}  // namespace hostile
