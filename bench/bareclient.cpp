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
//       the command cannot avoid.
//
// Only the library's records are shared with the tool (header-only layouts
// and their builders);
// nothing of the tool is linked in, so its own cost is not in these figures.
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
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

namespace {

using bench::PlannedRequest;

int usage() {
    std::fprintf(stderr,
                 "usage: tovrane-bareclient floor [--lib PATH]\n"
                 "       tovrane-bareclient plan TRANSCRIPT PLAN\n"
                 "       tovrane-bareclient replay PLAN [--lib PATH]\n");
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
            h.encapsulatedNVMeCmd[0] = r.head[0];
            std::memcpy(h.encapsulatedNVMeCmd + 40, r.head + 1, 4);  // command dword 10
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
    }
    entry(&p);
}

int runReplay(PROCESSLIBCOMMANDPTR entry, const std::string& planFile) {
    std::vector<PlannedRequest> plan;
    std::string error;
    if (!bench::readPlan(planFile, plan, error)) {
        std::fprintf(stderr, "tovrane-bareclient: %s\n", error.c_str());
        return 1;
    }
    std::vector<U8> buf;
    for (const PlannedRequest& r : plan)
        send(entry, r, buf);
    return 0;
}

int runPlan(const std::string& transcript, const std::string& planFile) {
    std::ifstream in(transcript);
    if (!in) {
        std::fprintf(stderr, "tovrane-bareclient: cannot read %s: %s\n", transcript.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::vector<nlohmann::json> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            std::fprintf(stderr, "tovrane-bareclient: %s: a line is not a JSON object\n",
                         transcript.c_str());
            return 1;
        }
        lines.push_back(std::move(j));
    }
    bench::PlanSummary summary;
    std::vector<PlannedRequest> plan;
    std::string error;
    if (!bench::planFromTranscript(lines, plan, summary, error)) {
        std::fprintf(stderr, "tovrane-bareclient: %s: %s\n", transcript.c_str(), error.c_str());
        return 1;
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
        return args.size() == 2 && lib.empty() ? runPlan(args[0], args[1]) : usage();
    if (mode != "floor" && mode != "replay")
        return usage();
    if (args.size() != (mode == "floor" ? 0u : 1u))
        return usage();
    PROCESSLIBCOMMANDPTR entry = loadLibrary(lib);
    if (!entry)
        return 1;
    return mode == "floor" ? runFloor(entry) : runReplay(entry, args[0]);
}
