// The page readers of the HBA tool's phy, lane and SPDM slot commands on a
// hostile IT adapter: every configuration page, the lane table and the
// controller record come from the input, with headers and counts that claim
// anything and statuses that fail any call. The tool's page helpers and
// processors run unchanged; the access library's entries are answered here.
// No read or write may leave a buffer, and every command ends.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/port/ITCtLaneCp.h"
#include "cli/CpMgmt/CmdPro/port/ITCtPhyCp.h"
#include "cli/CpMgmt/CmdPro/security/SpdmSecurityCp.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/ThUtil/ThPrint.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

constexpr U32 kNoSuchPage = 0x8111;
constexpr U32 kNotHandled = 0x800E;

// What the adapter holds, one slot each; an empty slot is a page it lacks.
enum Slot {
    kSasUnit0,
    kSasUnit1,
    kSasPhy0,
    kSasPhy1,
    kSasPhy2,
    kMan5,
    kPcieUnit0,
    kPcieDevice0,
    kLaneTable,
    kMfgExt50,
    kSecurity0,
    kCtrlRecord,
    kSasDevice0,
    kPcieLink1,
    kPcieLink2,
    kSlots
};

// Library statuses a failing call answers: the tool's "missing page" and
// "slot without a chain" codes, ones whose low 8 bits are 0, and -1.
constexpr U32 kStatuses[] = {kNoSuchPage, 0x4008, 0x100, 1, 0xFFFFFFFFu, 0x800C, 0x8004, 0x80000000u};

struct Adapter {
    std::vector<U8> slot[kSlots];
    U32 failMask = 0;  // call n fails when bit n is set
    U32 failStatus = kNoSuchPage;
    bool failWithData = false;  // a failing call still fills the caller's buffer
    U8 ctrlFlags = 0;
    unsigned calls = 0;
    bool priming = false;  // the run's own controller-record read never fails
};
Adapter adapter;

int slotOfPage(U8 pageType, U8 extType, U8 number) {
    if (pageType == KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING)
        return number == 5 ? kMan5 : -1;
    if (pageType != KX_MPI2_CONFIG_PAGETYPE_EXTENDED)
        return -1;
    switch (extType) {
        case KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT:
            return number == 0 ? kSasUnit0 : number == 1 ? kSasUnit1 : -1;
        case KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY:
            return number <= 2 ? kSasPhy0 + number : -1;
        case KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE:
            return number == 0 ? kSasDevice0 : -1;
        case KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT:
            return number == 0 ? kPcieUnit0 : -1;
        case KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_DEVICE:
            return number == 0 ? kPcieDevice0 : -1;
        case KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_LINK:
            return number == 1 ? kPcieLink1 : number == 2 ? kPcieLink2 : -1;
        case KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING:
            return number == 50 ? kMfgExt50 : -1;
        case KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY:
            return number == 0 ? kSecurity0 : -1;
        default:
            return -1;
    }
}

// Fills all `room` bytes the caller declared, as a library filling the
// whole transfer would: the held bytes first, zeros after. A declared size
// larger than the caller's buffer shows at once.
void fillTransfer(U8* into, U32 room, const std::vector<U8>& held) {
    const size_t n = std::min<size_t>(room, held.size());
    if (n)
        std::memcpy(into, held.data(), n);
    if (room > n)
        std::memset(into + n, 0, room - n);
}

// Reads all `room` bytes the caller declared it sends.
void readTransfer(const U8* from, U32 room) {
    volatile U8 sum = 0;
    for (U32 i = 0; i < room; ++i)
        sum = static_cast<U8>(sum + from[i]);
    (void)sum;
}

U32 configPage(QJ_DCMD_INPUT_T* in) {
    if (!in->pData || in->dataTransferLength < KX_SAS_CONFIG_PAGE_HEAD)
        __builtin_trap();  // a request without room for its own head
    auto* head = static_cast<KX_SAS_CONFIG_PAGE*>(in->pData);
    U8* bytes = static_cast<U8*>(in->pData) + KX_SAS_CONFIG_PAGE_HEAD;
    const U32 room = in->dataTransferLength - KX_SAS_CONFIG_PAGE_HEAD;
    const int s = slotOfPage(head->pageType, head->extPageType, head->pageNumber);
    if (s < 0 || adapter.slot[s].empty())
        return kNoSuchPage;
    const std::vector<U8>& page = adapter.slot[s];
    switch (head->action) {
        case KX_MPI2_CONFIG_ACTION_PAGE_HEADER: {
            // The header claims whatever length the page's own header says.
            std::vector<U8> header(page.begin(), page.begin() + std::min<size_t>(page.size(), 8));
            fillTransfer(bytes, room, header);
            const U16 words = page.size() >= 6 ? static_cast<U16>(page[4] | page[5] << 8) : 0;
            if (head->pageType == KX_MPI2_CONFIG_PAGETYPE_EXTENDED)
                head->extPageLength = words;
            head->pageVersion = page[0];
            head->pageLength = page.size() >= 2 ? page[1] : 0;
            return 0;
        }
        case KX_MPI2_CONFIG_ACTION_READ_CURRENT:
        case KX_MPI2_CONFIG_ACTION_READ_NVRAM:
        case KX_MPI2_CONFIG_ACTION_READ_DEFAULT:
            fillTransfer(bytes, room, page);
            return 0;
        case KX_MPI2_CONFIG_ACTION_WRITE_CURRENT:
        case KX_MPI2_CONFIG_ACTION_WRITE_NVRAM:
            readTransfer(bytes, room);
            return 0;
        default:
            return 0x8019;
    }
}

U32 answer(QJ_LIB_CMD_PARAM_T* param) {
    if (param->cmdType == QJ_SYSTEM_CMD_TYPE &&
        (param->cmd == QJ_INIT_LIB || param->cmd == QJ_EXIT_LIB))
        return 0;
    const unsigned n = adapter.calls++;
    const bool fails = !adapter.priming && n < 32 && ((adapter.failMask >> n) & 1u);
    if (fails && !adapter.failWithData)
        return adapter.failStatus;

    U32 status = kNotHandled;
    if (param->cmdType == QJ_CTRL_CMD_TYPE && param->cmd == QJ_GET_CTRL_INFO) {
        if (!param->pData || param->dataSize < sizeof(KX_CTRL_INFO))
            __builtin_trap();
        auto* info = static_cast<KX_CTRL_INFO*>(param->pData);
        fillTransfer(static_cast<U8*>(param->pData), param->dataSize,
                     adapter.slot[kCtrlRecord]);
        auto& ops5 = info->adapterOperationExt.adapterOperations5;
        ops5.supportPCIe = adapter.ctrlFlags & 1;
        ops5.supportCurSpeedAndClkModeNVMe = (adapter.ctrlFlags >> 1) & 1;
        ops5.supportPlatformSec = (adapter.ctrlFlags >> 2) & 1;
        status = 0;
    } else if (param->cmdType == QJ_CTRL_CMD_TYPE && param->cmd == QJ_PHY_LINK_RESET) {
        status = 0;
    } else if (param->cmdType == QJ_PASSTHRU_CMD_TYPE && param->cmd == QJ_DCMD_PASSTHRU &&
               param->pData) {
        auto* in = static_cast<QJ_DCMD_INPUT_T*>(param->pData);
        switch (in->opCode) {
            case KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH:
            case KX_DCMD_CTRL_CONFIG_PAGE_GET:
                status = configPage(in);
                break;
            case KX_DCMD_PCIE_CONFIG_GET_LANE_CONNECTIONS:
                if (adapter.slot[kLaneTable].empty()) {
                    status = kNotHandled;
                    break;
                }
                fillTransfer(static_cast<U8*>(in->pData), in->dataTransferLength,
                             adapter.slot[kLaneTable]);
                status = 0;
                break;
            default:
                break;
        }
    }
    return fails ? adapter.failStatus : status;
}

// A slot's bytes: a length byte (below 128 that many bytes, else 16 per
// step above it, for the larger records) and then the bytes the input has.
void take(std::vector<U8>& into, const uint8_t*& data, size_t& size) {
    into.clear();
    if (size == 0)
        return;
    const size_t want = data[0] < 128 ? data[0] : 16u * (data[0] - 127u);
    ++data;
    --size;
    const size_t n = std::min(want, size);
    into.assign(data, data + n);
    data += n;
    size -= n;
}

// The run state the root processor resets before each command.
struct FreshRun : MWCliRootCp {
    static void start() {
        gConstructor();
        ThPrint::getInstance()->setDisplayValue(1);
        json::WriterFactory::setWriterType(json::JSONWriter);
        g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = 1;
        errorHandled = false;
        ctrlId = 2;
        FreshRun().clear();
    }
    // The shared result objects are reached through an instance.
    void clear() {
        arrStat.Clear();
        arrObjObj.Clear();
        objObj.Clear();
        errorDesc.clear();
        OprStr.clear();
        SplFlag = false;
    }
};

struct Command {
    CmdObject cmd;
    std::vector<std::unique_ptr<KeyValue>> values;
    void add(U16 token, const std::string& value = "") {
        values.push_back(std::make_unique<KeyValue>(token, value));
        cmd.getAttributeList()->add(values.back().get());
    }
};

// Runs a new processor T on /c2, IT library controller 0.
template <class T>
int runProcessor(Command& command) {
    struct Deleter {
        void operator()(Controller* c) const { c->deleteSelf(); }
    };
    QjItCtrlId id(0, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, 2);
    id.setControllerType(ControllerId::LIB_KIND_IT);
    std::unique_ptr<Controller, Deleter> controller(QjItController::create(&id));
    CpController wrapper(controller.get(), nullptr);
    FreshRun::start();
    T processor;
    const int status = processor.process(&wrapper, &command.cmd);
    json::Writer::endDocument();
    json::WriterFactory::setWriterType(json::LegacyWriter);
    return status;
}

// A named object value: the input's number, or now and then one that is no
// number at all.
std::string named(U8 b) {
    return b == 0xFF ? std::string("x") : std::to_string(b);
}

}  // namespace

// The access libraries' entries, answered from the input.
U32 ProcessLibCommandIT(QJ_LIB_CMD_PARAM_T* param) {
    return answer(param);
}
U32 ProcessLibCommandIR3(QJ_LIB_CMD_PARAM_T* param) {
    return answer(param);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The result blocks and the debug log are not judged here; they would
    // only slow the runs and fill the disk.
    _logLevel = 0;
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, 1);
        ::close(null);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // command, three object numbers, controller flags, failure mask (4),
    // status choice.
    constexpr size_t kHead = 10;
    if (size < kHead)
        return 0;
    const U8 which = data[0];
    const U8 numbers[3] = {data[1], data[2], data[3]};
    adapter.ctrlFlags = data[4];
    adapter.failMask = static_cast<U32>(data[5]) | static_cast<U32>(data[6]) << 8 |
                       static_cast<U32>(data[7]) << 16 | static_cast<U32>(data[8]) << 24;
    adapter.failStatus = kStatuses[data[9] % (sizeof(kStatuses) / sizeof(kStatuses[0]))];
    adapter.failWithData = (data[9] & 0x80) != 0;
    data += kHead;
    size -= kHead;
    for (auto& s : adapter.slot)
        take(s, data, size);

    // The controller record is held for the run once read; each input
    // starts from its own.
    adapter.calls = 0;
    adapter.priming = true;
    KX_CTRL_INFO info;
    getQjCtrlInfo(ControllerId::LIB_KIND_IT, 0, &info, true);
    adapter.priming = false;
    adapter.calls = 0;

    // Bit 7: named objects (as many as bits 5-6 say) instead of all.
    const bool all = (which & 0x80) == 0;
    const int count = 1 + ((which >> 5) & 3) % 3;
    Command command;
    switch (which & 0x7) {
        case 0:
        case 1:
        case 2:
        case 3: {
            if (all) {
                command.add(TOKEN_OBJ_PHY, std::to_string(TOKEN_OBJ_ALL));
            } else {
                for (int i = 0; i < count; ++i)
                    command.add(TOKEN_OBJ_PHY, named(numbers[i]));
            }
            const U16 tokens[] = {TOKEN_PHY_SHOW, TOKEN_PHY_ERROR_COUNTERS, TOKEN_PHY_EVENTS};
            if ((which & 0x7) == 3) {
                command.cmd.setTokenId(TOKEN_SET);
                command.add(TOKEN_STATE, (which & 0x10) ? "on" : "off");
            } else {
                command.cmd.setTokenId(TOKEN_SHOW);
                command.add(tokens[which & 0x7]);
            }
            runProcessor<ITCtPhyCp>(command);
            break;
        }
        case 4:
        case 5: {
            command.cmd.setTokenId(TOKEN_SHOW);
            if (all) {
                command.add(TOKEN_OBJ_LANE, std::to_string(TOKEN_OBJ_ALL));
            } else {
                for (int i = 0; i < count; ++i)
                    command.add(TOKEN_OBJ_LANE, named(numbers[i]));
            }
            command.add(TOKEN_LANE_SHOW);
            runProcessor<ITCtLaneCp>(command);
            break;
        }
        default: {
            command.cmd.setTokenId(TOKEN_SHOW);
            command.add(TOKEN_SLOTGROUP, std::to_string(numbers[0] & 0x0F));
            command.add(TOKEN_SLOT, std::to_string(numbers[1] & 0x0F));
            runProcessor<SpdmSecurityCp>(command);
            break;
        }
    }
    return 0;
}
