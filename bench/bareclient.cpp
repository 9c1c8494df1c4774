// tovrane-bareclient: the least a command can cost, measured with the same
// access library the tool loads.
//
//   tovrane-bareclient floor [--lib PATH]
//       init, the controller list, the controller information of each
//       controller, exit: what every command does before its own work.
//   tovrane-bareclient plan TRANSCRIPT PLAN
//       turns the transcript of one command's run into a request plan and
//       prints what the run asked for (requests, repeats, what is not replayed)
//       as one JSON object. Done once, outside the timed runs, so that a replay
//       costs the library calls and nothing of reading JSON.
//   tovrane-bareclient replay PLAN [--lib PATH]
//       sends the planned requests in their order: the firmware round trips
//       the command cannot avoid. Those of the HBA platform go straight to
//       the platform seam: the channels opened as the HBA library opens
//       them, its driver callbacks and MPI requests rebuilt from what the
//       platform's transcript says of them.
//   tovrane-bareclient plan TRANSCRIPT PLAN HVK-TRANSCRIPT
//       the same, with the HBA platform's calls of the run after the
//       library's requests.
//   tovrane-bareclient settle
//       opens the HBA platform's session and leaves: a host taken from a
//       scenario is kept in the state folder for the runs after it.
//
// Only the library's records are shared with the tool (header-only layouts
// and their builders), and the HBA library's channel signature with the
// platform stand-in behind the seam; nothing of the tool is linked in, so
// its own cost is not in these figures.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/ReplayPlan.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

using bench::PlannedRequest;

int usage() {
    std::fprintf(stderr,
                 "usage: tovrane-bareclient floor [--lib PATH]\n"
                 "       tovrane-bareclient plan TRANSCRIPT PLAN [HVK-TRANSCRIPT]\n"
                 "       tovrane-bareclient replay PLAN [--lib PATH]\n"
                 "       tovrane-bareclient settle\n");
    return 2;
}

std::string executableDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return "";
    path[n] = '\0';
    std::string p(path);
    return p.substr(0, p.rfind('/') + 1);
}

// The library beside this program or one folder up (build/bench/ holds this
// program, build/ the library and the tool).
PROCESSLIBCOMMANDPTR loadLibrary(const std::string& explicitPath) {
    std::vector<std::string> candidates;
    if (!explicitPath.empty()) {
        candidates.push_back(explicitPath);
    } else {
        const std::string dir = executableDirectory();
        candidates.push_back(dir + "libcorbelix.so");
        candidates.push_back(dir + "../libcorbelix.so");
    }
    std::string error;
    for (const std::string& c : candidates) {
        if (void* handle = dlopen(c.c_str(), RTLD_LAZY)) {
            if (void* entry = dlsym(handle, "ProcessLibCommand"))
                return reinterpret_cast<PROCESSLIBCOMMANDPTR>(entry);
            error = c + ": no ProcessLibCommand";
        } else {
            error = dlerror();
        }
    }
    std::fprintf(stderr, "tovrane-bareclient: %s\n", error.c_str());
    return nullptr;
}

U32 call(PROCESSLIBCOMMANDPTR entry, QJ_LIB_CMD_PARAM_T param) {
    return entry(&param);
}

int runFloor(PROCESSLIBCOMMANDPTR entry) {
    // Opened as the tool opens it.
    QJ_CTRL_LIST_T list;
    U32 st = call(entry, qjInitLibRequest(list));
    if (st != QJ_STATUS_SUCCESS) {
        std::fprintf(stderr, "tovrane-bareclient: init answered 0x%X\n", st);
        return 1;
    }
    std::memset(&list, 0, sizeof(list));
    st = call(entry, qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &list, sizeof(list)));
    int rc = st == QJ_STATUS_SUCCESS ? 0 : 1;
    const unsigned count = list.count < QJ_MAX_CONTROLLERS ? list.count : QJ_MAX_CONTROLLERS;
    for (unsigned i = 0; rc == 0 && i < count; ++i) {
        KX_CTRL_INFO info;
        if (call(entry, qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, list.ctrlId[i], &info,
                                     sizeof(info))) != QJ_STATUS_SUCCESS)
            rc = 1;
    }
    call(entry, qjLibRequest(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB, 0, nullptr, 0));
    if (rc != 0)
        std::fprintf(stderr, "tovrane-bareclient: the controller list or information failed\n");
    return rc;
}

// Sends one planned request with a zeroed data area of the size the tool
// gave. Statuses are not judged: the replay costs the round trip whatever
// the answer, and a replay of a successful run answers as it did.
void send(PROCESSLIBCOMMANDPTR entry, const PlannedRequest& r, std::vector<U8>& buf) {
    buf.assign(r.dataSize + r.length + 64, 0);
    QJ_LIB_CMD_PARAM_T p =
        qjLibRequest(r.cmdType, r.cmd, r.ctrlId, r.dataSize ? buf.data() : nullptr, r.dataSize);
    p.AppsSupportEXTConfig = r.extConfig;
    QJ_DCMD_INPUT_T dcmd;
    std::vector<U8> data;
    switch (r.kind) {
        case bench::Kind::Dcmd: {
            std::memset(&dcmd, 0, sizeof(dcmd));
            dcmd.dataTransferLength = r.length;
            dcmd.opCode = r.opcode;
            dcmd.flags = r.dir;
            std::memcpy(dcmd.mbox.b, r.head, sizeof(dcmd.mbox.b));
            data.assign(r.length ? r.length : 1, 0);
            dcmd.pData = r.length ? data.data() : nullptr;
            p.pData = &dcmd;
            p.dataSize = sizeof(dcmd);
            break;
        }
        case bench::Kind::Scsi: {
            QJ_SCSI_PASSTHRU_T h;
            std::memset(&h, 0, sizeof(h));
            h.targetId = static_cast<U16>(r.target);
            h.cmd = r.device;
            h.lun = r.lun;
            h.dir = r.dir;
            h.cdbLength = r.headLength;
            std::memcpy(h.cdb, r.head, sizeof(h.cdb));
            h.dataSize = r.length;
            std::memcpy(buf.data(), &h, sizeof(h));
            break;
        }
        case bench::Kind::Stp: {
            QJ_STP_PASSTHRU_T h;
            std::memset(&h, 0, sizeof(h));
            h.targetId = static_cast<U8>(r.target);
            h.dir = r.dir;
            h.stpFlags = r.flags;
            std::memcpy(h.fis, r.head, sizeof(h.fis));
            h.fisResponseLen = r.responseLength;
            h.dataLen = r.length;
            std::memcpy(buf.data(), &h, sizeof(h));
            break;
        }
        case bench::Kind::Nvme: {
            QJ_NVME_ENCAPSULATION_T h;
            std::memset(&h, 0, sizeof(h));
            h.targetId = static_cast<U16>(r.target);
            h.dir = r.dir;
            h.encapsulatedCmdLength = 64;
            if (r.hasNvmeCommand) {
                std::memcpy(h.encapsulatedNVMeCmd, r.nvmeCommand, sizeof(r.nvmeCommand));
            } else {
                h.encapsulatedNVMeCmd[0] = r.head[0];
                std::memcpy(h.encapsulatedNVMeCmd + 40, r.head + 1, 4);  // command dword 10
            }
            h.encapsulatedNVMeFlags = static_cast<U16>(r.flags);
            h.dataSize = r.length;
            std::memcpy(buf.data(), &h, sizeof(h));
            break;
        }
        case bench::Kind::Smp: {
            QJ_SMP_PASSTHRU_EXT_T h;
            std::memset(&h, 0, sizeof(h));
            h.sasAddr = r.sasAddress;
            h.dir = r.dir;
            h.sasPortNumber = r.lun;
            h.responseLen = r.length;
            h.requestLen = r.responseLength;
            std::memcpy(buf.data(), &h, sizeof(h));
            // The request frame: SMP frame type and the function.
            const size_t at = QJ_SMP_PASSTHRU_EXT_HEAD_SIZE + r.length;
            if (h.requestLen >= 2 && at + 2 <= buf.size()) {
                buf[at] = 0x40;
                buf[at + 1] = r.head[0];
            }
            break;
        }
        case bench::Kind::Library:
            break;
        case bench::Kind::HvkOpen:
        case bench::Kind::HvkInvoke:
        case bench::Kind::HvkMpi:
            return;  // the platform's, sent by hvkSend
    }
    entry(&p);
}

// ---- the HBA platform ------------------------------------------------------------------------

template <typename T>
void put(std::vector<U8>& b, size_t at, T v) {
    if (at + sizeof v <= b.size())
        std::memcpy(b.data() + at, &v, sizeof v);
}

// The channels the replay opened, by minor: the last one opened answers.
struct HvkChannels {
    std::map<U32, hvk::HvkMgmtHandle> open;
    std::vector<hvk::HvkMgmtHandle> all;
    ~HvkChannels() {
        for (hvk::HvkMgmtHandle h : all)
            hvk::hvk_MgmtUserDestroy(h);
    }
};

void hvkOpen(HvkChannels& channels, const PlannedRequest& r) {
    // An integrated-RAID instance accepts only its own library's callback
    // table: with the HBA library's, every channel would be refused.
    const bool ir = (r.opcode >> 24) == (qjir::IrDriverProfile().versionBase >> 24);
    hvk::HvkMgmtSignature sig =
        qjcore::QJMakeSignature(ir ? qjir::IrDriverProfile() : qjit::ItDriverProfile(), r.ctrlId);
    sig.version = r.opcode;
    hvk::HvkMgmtHandle handle = 0;
    if (hvk::hvk_MgmtUserInit(&sig, 0, &handle) != 0)
        return;
    channels.all.push_back(handle);
    if (hvk::hvk_MgmtUserBegin(handle) == 0)
        channels.open[r.ctrlId] = handle;
}

// The MPI message a transcript line describes, as the library builds it.
std::vector<U8> hvkMessage(const PlannedRequest& r) {
    std::vector<U8> m(std::max<U32>(r.dataSize, 4), 0);
    m[3] = r.cmd;
    const U16 handle = static_cast<U16>(r.target);
    switch (r.cmd) {
        case 0x04:  // CONFIG
            m[0] = r.head[0];
            put<U16>(m, 4, static_cast<U16>(r.head[9] | r.head[10] << 8));
            put<U8>(m, 6, r.head[3]);
            put<U8>(m, 21, r.head[8]);
            put<U8>(m, 22, r.head[2]);
            put<U8>(m, 23, r.head[1]);
            {
                U32 address = 0;
                std::memcpy(&address, r.head + 4, 4);
                put<U32>(m, 24, address);
            }
            break;
        case 0x00:  // SCSI IO
        case 0x16:
            put<U16>(m, 0, handle);
            put<U32>(m, 28, r.length);
            put<U16>(m, 36, r.headLength);
            put<U8>(m, 53, r.lun);
            put<U32>(m, 60, r.length ? 0x02000000u : 0u);
            if (m.size() >= 64 + 16)
                std::memcpy(m.data() + 64, r.head, 16);
            break;
        case 0x1C:  // SATA pass-through: the command FIS from byte 24
            put<U16>(m, 0, handle);
            put<U32>(m, 20, r.length);
            if (m.size() >= 24 + 20)
                std::memcpy(m.data() + 24, r.head, 20);
            break;
        case 0x33:  // NVMe encapsulated: the command from byte 32
            put<U16>(m, 0, handle);
            put<U16>(m, 4, static_cast<U16>(m.size() > 32 ? std::min<size_t>(m.size() - 32, 64) : 0));
            put<U16>(m, 26, static_cast<U16>(r.length ? 0x0002 : 0));
            put<U32>(m, 28, r.length);
            put<U8>(m, 32, r.head[0]);
            break;
        case 0x12: {  // FW UPLOAD: a piece of a flash region
            U32 offset = 0;
            std::memcpy(&offset, r.head + 4, 4);
            m[0] = r.head[0];
            put<U32>(m, 24, offset);
            put<U32>(m, 28, r.opcode);
            break;
        }
        case 0x18:  // enclosure processor: a slot's status
            put<U16>(m, 0, handle);
            m[4] = r.head[0];
            put<U16>(m, 28, static_cast<U16>(r.head[3] | r.head[4] << 8));
            put<U16>(m, 30, static_cast<U16>(r.head[1] | r.head[2] << 8));
            break;
        case 0x1A:  // SMP: the request frame follows the message
            m[0] = 0x80;
            m[1] = r.lun;
            put<U16>(m, 4, static_cast<U16>(m.size() > 32 ? m.size() - 32 : 0));
            put<U64>(m, 16, r.sasAddress);
            put<U8>(m, 32, 0x40);
            put<U8>(m, 33, r.head[0]);
            if (m.size() > 41)
                put<U8>(m, 41, r.head[1]);
            break;
        case 0x15:  // RAID ACTION: a volume's progress indicator
            m[0] = r.head[0];
            put<U16>(m, 4, static_cast<U16>(r.head[1] | r.head[2] << 8));
            m[6] = r.head[3];
            if (m.size() >= 20)
                std::memcpy(m.data() + 16, r.head + 4, 4);
            break;
        default:
            break;
    }
    return m;
}

void hvkSend(HvkChannels& channels, const PlannedRequest& r) {
    auto ch = channels.open.find(r.ctrlId);
    if (ch == channels.open.end())
        return;
    if (r.kind == bench::Kind::HvkInvoke) {
        std::vector<U8> record(std::max<U32>(r.dataSize, 8), 0), second(16, 0);
        if (r.opcode == KX_DRV_CB_DEVICE_MAP && record.size() >= sizeof(KX_DRV_DEVICE_MAP)) {
            KX_DRV_DEVICE_MAP map;
            std::memset(&map, 0, sizeof map);
            map.targetId = map.bus = KX_DRV_DEVICE_NOT_MAPPED;
            map.devHandle = static_cast<U16>(r.target);
            std::memcpy(record.data(), &map, sizeof map);
        }
        // The event page says in its head how much room follows it.
        if (r.opcode == KX_DRV_CB_EVENT_PAGE && record.size() >= 12)
            put<U32>(record, 8, r.length + 12);
        // The diagnostic callbacks take a second parameter.
        const bool two = r.opcode == 28 || (r.opcode >= 30 && r.opcode <= 35);
        hvk::hvk_MgmtUserCallbackInvokeInt(ch->second, 0, r.opcode, two ? 2 : 1, record.data(),
                                           two ? second.data() : nullptr);
        return;
    }
    std::vector<U8> message = hvkMessage(r);
    // The tool's own reply and sense room when the transcript names them, so
    // that the firmware is asked exactly what the tool asked (an SMP answer
    // comes in the reply frame).
    const U32 replyRoom = r.replySize ? r.replySize : (r.cmd == 0x1A ? 1100 : 256);
    const U32 senseRoom = r.replySize ? r.senseSize : 256;
    std::vector<U8> reply(std::max<U32>(replyRoom, 16), 0), dataIn(r.length ? r.length : 1, 0),
        sense(senseRoom ? senseRoom : 1, 0);
    put<U16>(reply, 14, KX_MPI2_IOCSTATUS_NO_REPLY);
    KX_DRV_NATIVE_MPI_CMD rec;
    std::memset(&rec, 0, sizeof rec);
    auto address = [](void* p) { return static_cast<U64>(reinterpret_cast<uintptr_t>(p)); };
    rec.timeout = r.flags;
    rec.replyAddress = address(reply.data());
    rec.replySize = replyRoom;
    rec.dataReadAddress = r.length ? address(dataIn.data()) : 0;
    rec.dataReadSize = r.length;
    rec.senseAddress = address(sense.data());
    rec.senseSize = senseRoom;
    rec.dataSgeOffset = message.size() / 4;
    rec.messageAddress = address(message.data());
    hvk::hvk_MgmtUserCallbackInvokeInt(ch->second, 0, KX_DRV_CB_MPI_COMMAND, 1, &rec, nullptr);
}

int runReplay(PROCESSLIBCOMMANDPTR entry, const std::string& planFile) {
    std::vector<PlannedRequest> plan;
    std::string error;
    if (!bench::readPlan(planFile, plan, error)) {
        std::fprintf(stderr, "tovrane-bareclient: %s\n", error.c_str());
        return 1;
    }
    std::vector<U8> buf;
    HvkChannels channels;
    for (const PlannedRequest& r : plan) {
        if (r.kind == bench::Kind::HvkOpen)
            hvkOpen(channels, r);
        else if (r.kind == bench::Kind::HvkInvoke || r.kind == bench::Kind::HvkMpi)
            hvkSend(channels, r);
        else
            send(entry, r, buf);
    }
    return 0;
}

bool readLines(const std::string& transcript, std::vector<nlohmann::json>& lines) {
    std::ifstream in(transcript);
    if (!in) {
        std::fprintf(stderr, "tovrane-bareclient: cannot read %s: %s\n", transcript.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            std::fprintf(stderr, "tovrane-bareclient: %s: a line is not a JSON object\n",
                         transcript.c_str());
            return false;
        }
        lines.push_back(std::move(j));
    }
    return true;
}

int runPlan(const std::string& transcript, const std::string& planFile, const std::string& hvkTranscript) {
    std::vector<nlohmann::json> lines;
    if (!readLines(transcript, lines))
        return 1;
    bench::PlanSummary summary;
    std::vector<PlannedRequest> plan;
    std::string error;
    if (!bench::planFromTranscript(lines, plan, summary, error)) {
        std::fprintf(stderr, "tovrane-bareclient: %s: %s\n", transcript.c_str(), error.c_str());
        return 1;
    }
    if (!hvkTranscript.empty()) {
        std::vector<nlohmann::json> hvkLines;
        if (!readLines(hvkTranscript, hvkLines))
            return 1;
        if (!bench::planFromHvkTranscript(hvkLines, plan, summary, error)) {
            std::fprintf(stderr, "tovrane-bareclient: %s: %s\n", hvkTranscript.c_str(), error.c_str());
            return 1;
        }
    }
    if (!bench::writePlan(planFile, plan, error)) {
        std::fprintf(stderr, "tovrane-bareclient: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", bench::summaryJson(summary).dump().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string mode = argv[1];
    std::vector<std::string> args;
    std::string lib;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lib") == 0 && i + 1 < argc)
            lib = argv[++i];
        else
            args.push_back(argv[i]);
    }
    if (mode == "plan")
        return (args.size() == 2 || args.size() == 3) && lib.empty()
                   ? runPlan(args[0], args[1], args.size() == 3 ? args[2] : std::string())
                   : usage();
    if (mode == "settle") {
        if (!args.empty() || !lib.empty())
            return usage();
        hvk::HvkUname name;
        return hvk::hvkUname(&name) == 0 ? 0 : 1;
    }
    if (mode != "floor" && mode != "replay")
        return usage();
    if (args.size() != (mode == "floor" ? 0u : 1u))
        return usage();
    PROCESSLIBCOMMANDPTR entry = loadLibrary(lib);
    if (!entry)
        return 1;
    return mode == "floor" ? runFloor(entry) : runReplay(entry, args[0]);
}
