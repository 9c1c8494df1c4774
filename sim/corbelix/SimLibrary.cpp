// The entry of the simulated RAID access library: checks the library record,
// runs the session commands and the controller commands, hands firmware
// requests to their handlers and writes one transcript line per request.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <utility>

#include "sim/common/SimFaultTally.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimSha256.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

Session& session() {
    static Session s;
    return s;
}

// Commands arrive on any thread of the caller; a controller serves one at a time.
std::mutex& entryMutex() {
    static std::mutex m;
    return m;
}

void complain(const std::string& message) {
    std::fprintf(stderr, "corbelix-sim: %s\n", message.c_str());
}

const char* kindOf(U8 type, U8 cmd) {
    if (type == QJ_SYSTEM_CMD_TYPE) {
        switch (cmd) {
            case QJ_INIT_LIB:
                return "init";
            case QJ_GET_CTRL_LIST:
                return "ctrlList";
            case QJ_EXIT_LIB:
                return "exit";
        }
    } else if (type == QJ_CTRL_CMD_TYPE) {
        switch (cmd) {
            case QJ_GET_CTRL_INFO:
                return "ctrlInfo";
            case QJ_GET_PCI_INFO:
                return "pciInfo";
            case QJ_GET_DRIVER_VER:
                return "driverVersion";
        }
    } else if (type == QJ_PASSTHRU_CMD_TYPE) {
        switch (cmd) {
            case QJ_SCSI_PASSTHRU:
                return "scsi";
            case QJ_STP_PASSTHRU:
                return "stp";
            case QJ_DCMD_PASSTHRU:
                return "dcmd";
            case QJ_NVME_ENCAP_PASSTHRU:
                return "nvme";
            case QJ_SMP_PASSTHRU_EXT:
                return "smp";
        }
    }
    return "unknown";
}

// Reads the host from the folder's state, else from the named scenario, else
// the built-in host; a host that did not come from the state is written there.
void loadHost(Session& s) {
    Json doc;
    bool fromState = false;
    std::string source = "the built-in host";
    if (!s.dir.empty())
        fromState = readJsonFile(s.dir + "/" + kStateFile, doc);
    if (fromState) {
        source = s.dir + "/" + kStateFile;
    } else {
        const char* scenario = std::getenv("TOVRANE_SIM_SCENARIO");
        if (scenario && scenario[0] != '\0') {
            source = scenario;
            if (!readJsonFile(scenario, doc))
                throw ScenarioError(std::string(scenario) + ": no such scenario");
            // A JSON Patch describes a host as changes to the built-in one.
            if (doc.is_array()) {
                try {
                    doc = defaultHostDocument().patch(doc);
                } catch (const Json::exception& e) {
                    throw ScenarioError(std::string(scenario) + ": " + e.what());
                }
            }
        } else {
            doc = defaultHostDocument();
        }
    }
    // The host's `hvk` member is the HBA stand-in's, which keeps its own
    // state: this library neither keeps a copy nor reads it again each run.
    if (!fromState && doc.is_object())
        doc.erase("hvk");
    try {
        s.host.load(std::move(doc));
    } catch (const ScenarioError& e) {
        throw ScenarioError(source + ": " + e.what());
    }
    s.unsaved = !fromState;

    s.faults.clear();
    s.faults.add(s.host.faults());
    if (!s.dir.empty()) {
        Json extra;
        const std::string path = s.dir + "/" + kFaultFile;
        if (readJsonFile(path, extra)) {
            try {
                validateFaults(extra, "faults");
            } catch (const ScenarioError& e) {
                throw ScenarioError(path + ": " + e.what());
            }
            s.faults.add(extra);
        }
    }
}

// What the session's fault rules matched and did joins what earlier
// sessions of the folder counted; written while the folder is still held.
void addFaultTally(Session& s) {
    if (s.dir.empty() || !s.lock.held() || s.faults.empty())
        return;
    try {
        simcommon::addToTallyFile(s.dir + "/" + kFaultTallyFile, s.faults.tally());
    } catch (const std::exception& e) {
        complain(e.what());
    }
}

void endSession(Session& s) {
    addFaultTally(s);
    s.initialised = false;
    s.host = Host();
    s.faults.clear();
    s.dirty = false;
    s.unsaved = false;
    s.transcript.release();
    s.lock.release();
}

void saveIfChanged(Session& s) {
    if (!s.unsaved || s.dir.empty())
        return;
    writeJsonFileAtomically(s.dir + "/" + kStateFile, std::as_const(s.host).doc());
    s.unsaved = false;
}

U32 fillList(Session& s, Call& c) {
    QJ_CTRL_LIST_T list;
    std::memset(&list, 0, sizeof(list));
    const std::vector<U32> indexes = s.host.controllerIndexes();
    size_t written = 0;
    for (; written < indexes.size() && written < QJ_MAX_CONTROLLERS; ++written)
        list.ctrlId[written] = indexes[written];
    list.count = static_cast<U16>(indexes.size());
    // The entries stay as they are, those past the last zeros.
    if (c.fault && c.fault->kind == FaultAction::kListCount)
        list.count = static_cast<U16>(c.fault->listCount.of(written, QJ_MAX_CONTROLLERS, 0xFFFF));
    c.line["count"] = list.count;
    c.deliver(c.param->pData, c.param->dataSize, &list, sizeof(list));
    return status::kOk;
}

U32 initLib(Session& s, Call& c) {
    QJ_LIB_CMD_PARAM_T& p = *c.param;
    c.line["appsSupportEXTConfig"] = p.AppsSupportEXTConfig;
    const U32 refusal = areaRefusal(p, sizeof(QJ_CTRL_LIST_T));
    if (refusal != status::kOk)
        return refusal;
    if (!s.initialised) {
        s.dir = stateDirFromEnvironment();
        try {
            if (!s.dir.empty()) {
                makeStateDir(s.dir);
                s.lock.acquire(s.dir, kLockFile);
            }
            s.transcript.setFolder(s.dir, kTranscriptFile);
            s.transcript.rotateIfLarge();
            loadHost(s);
            saveIfChanged(s);
            s.transcript.hold();
            s.owner = processId();
            std::random_device random;
            for (U8& b : s.digestSalt)
                b = static_cast<U8>(random());
        } catch (const StoreError& e) {
            complain(e.what());
            endSession(s);
            return status::kLibOsFailure;
        } catch (const ScenarioError& e) {
            complain(e.what());
            endSession(s);
            return status::kLibInvalidParameter;
        }
        s.initialised = true;
    }
    U32 answer = 0;
    if (faultAnswers(s, c, requestKey(p), &answer)) {
        // A library that failed to start holds nothing.
        if (answer != status::kOk)
            c.endSession = true;
        return answer;
    }
    return fillList(s, c);
}

U32 getCtrlList(Session& s, Call& c) {
    QJ_LIB_CMD_PARAM_T& p = *c.param;
    U32 answer = areaRefusal(p, sizeof(QJ_CTRL_LIST_T));
    if (answer != status::kOk)
        return answer;
    if (faultAnswers(s, c, requestKey(p), &answer))
        return answer;
    return fillList(s, c);
}

U32 exitLib(Session& s, Call& c) {
    QJ_LIB_CMD_PARAM_T& p = *c.param;
    U32 answer = 0;
    if (faultAnswers(s, c, requestKey(p), &answer))
        return answer;
    saveIfChanged(s);
    c.endSession = true;
    return status::kOk;
}

// QJ_GET_CTRL_INFO, QJ_GET_PCI_INFO and QJ_GET_DRIVER_VER: one fixed record each.
U32 ctrlRecord(Session& s, Call& c) {
    QJ_LIB_CMD_PARAM_T& p = *c.param;
    size_t need = 0;
    switch (p.cmd) {
        case QJ_GET_CTRL_INFO:
            need = sizeof(KX_CTRL_INFO);
            break;
        case QJ_GET_PCI_INFO:
            need = sizeof(KX_DRV_PCI_INFORMATION);
            break;
        case QJ_GET_DRIVER_VER:
            need = sizeof(KX_DRV_DRIVER_VERSION);
            break;
        default:
            return status::kLibInvalidCommand;
    }
    U32 answer = areaRefusal(p, need);
    if (answer != status::kOk)
        return answer;
    const Json* ctrl = servingController(s, c, requestKey(p), &answer);
    if (!ctrl)
        return answer;
    if (p.cmd == QJ_GET_CTRL_INFO) {
        KX_CTRL_INFO info;
        fillCtrlInfo(std::as_const(s.host).doc(), *ctrl, info);
        c.deliver(p.pData, p.dataSize, &info, sizeof(info));
    } else if (p.cmd == QJ_GET_PCI_INFO) {
        KX_DRV_PCI_INFORMATION pci;
        fillPciInfo(*ctrl, pci);
        c.deliver(p.pData, p.dataSize, &pci, sizeof(pci));
    } else {
        KX_DRV_DRIVER_VERSION ver;
        fillDriverVersion(std::as_const(s.host).doc(), ver);
        c.deliver(p.pData, p.dataSize, &ver, sizeof(ver));
    }
    return status::kOk;
}

U32 dispatch(Session& s, Call& c) {
    QJ_LIB_CMD_PARAM_T& p = *c.param;
    // The library reads the caller's area in place; an area it cannot reach is refused
    // before anything else.
    if (p.dataSize != 0 && !p.pData)
        return status::kLibBadPointer;
    if (p.cmdType == QJ_SYSTEM_CMD_TYPE && p.cmd == QJ_INIT_LIB)
        return initLib(s, c);
    if (!s.initialised)
        return status::kLibNotInitialised;
    switch (p.cmdType) {
        case QJ_SYSTEM_CMD_TYPE:
            if (p.cmd == QJ_GET_CTRL_LIST)
                return getCtrlList(s, c);
            if (p.cmd == QJ_EXIT_LIB)
                return exitLib(s, c);
            return status::kLibInvalidCommand;
        case QJ_CTRL_CMD_TYPE:
            return ctrlRecord(s, c);
        case QJ_PASSTHRU_CMD_TYPE:
            switch (p.cmd) {
                case QJ_SCSI_PASSTHRU:
                    return handleScsi(s, c);
                case QJ_STP_PASSTHRU:
                    return handleStp(s, c);
                case QJ_DCMD_PASSTHRU:
                    return handleDcmd(s, c);
                case QJ_NVME_ENCAP_PASSTHRU:
                    return handleNvme(s, c);
                case QJ_SMP_PASSTHRU_EXT:
                    return handleSmp(s, c);
            }
            return status::kLibInvalidCommand;
    }
    return status::kLibInvalidCommand;
}

U32 run(QJ_LIB_CMD_PARAM_T* param) {
    Session& s = session();
    if (!param) {
        // Without a record there is nothing to name in the transcript but the refusal.
        TranscriptLine line;
        line["kind"] = "unknown";
        line["status"] = status::kLibBadPointer;
        line["pid"] = processId();
        s.transcript.append(line);
        return status::kLibBadPointer;
    }
    if (!s.initialised && !(param->cmdType == QJ_SYSTEM_CMD_TYPE && param->cmd == QJ_INIT_LIB))
        s.transcript.setFolder(stateDirFromEnvironment(), kTranscriptFile);

    Call c;
    c.param = param;
    c.line["kind"] = kindOf(param->cmdType, param->cmd);
    c.line["cmdType"] = param->cmdType;
    c.line["cmd"] = param->cmd;
    c.line["ctrlId"] = param->ctrlId;
    c.line["dataSize"] = param->dataSize;

    U32 answer = status::kLibInvalidCommand;
    try {
        answer = dispatch(s, c);
        // A short answer may come with a status of its own; refusals stand.
        if (answer == status::kOk && c.fault && c.fault->kind == FaultAction::kShortData &&
            c.fault->status)
            answer = *c.fault->status;
        // Tests tell the requests that changed the host from those that only read it.
        if (s.dirty && !s.dir.empty())
            c.line["changed"] = true;
    } catch (const std::bad_alloc&) {
        answer = status::kLibNoMemory;
    } catch (const StoreError& e) {
        complain(e.what());
        answer = status::kLibOsFailure;
    } catch (const std::exception& e) {
        complain(e.what());
        answer = status::kLibOsFailure;
    }
    // A change made before a failure is kept as well, as the controller keeps it.
    s.unsaved = s.unsaved || s.dirty;
    s.dirty = false;
    s.host.endRequest();
    if (c.fault)
        c.line["fault"] = c.fault->describe();
    c.line["status"] = answer;
    c.line["pid"] = processId();
    // The line goes out before the lock is given up, so that the transcript
    // shows sessions of different processes one after the other.
    s.transcript.append(c.line);
    // A session's start is in the file while it runs, for those waiting on
    // the lock; its other lines go out in large writes.
    if (param->cmdType == QJ_SYSTEM_CMD_TYPE && param->cmd == QJ_INIT_LIB)
        s.transcript.flush();
    if (c.endSession)
        endSession(s);
    return answer;
}

}  // namespace

Session::~Session() {
    // Only the process that opened the session writes it: a forked child
    // that leaves through exit() holds a copy, not the session.
    if (!initialised || owner != processId())
        return;
    try {
        saveIfChanged(*this);
    } catch (const std::exception& e) {
        complain(e.what());
    }
    addFaultTally(*this);
}

ConfigRef liveConfig(const Json& ctrl) {
    return session().host.configuration(ctrl);
}

std::string dataDigest(const Session& s, const void* data, size_t n) {
    Sha256 h;
    h.update(s.digestSalt.data(), s.digestSalt.size());
    h.update(data, n);
    const Sha256::Digest d = h.finish();
    return hex(d.data(), 8);
}

size_t Call::deliver(void* dst, size_t capacity, const void* src, size_t n) const {
    if (!dst)
        return 0;
    size_t count = n < capacity ? n : capacity;
    if (fault && fault->kind == FaultAction::kShortData && fault->bytes < count)
        count = fault->bytes;
    if (count != 0)
        std::memcpy(dst, src, count);
    return count;
}

U32 areaRefusal(const QJ_LIB_CMD_PARAM_T& p, size_t need) {
    if (!p.pData)
        return status::kLibBadPointer;
    if (p.dataSize < need)
        return status::kLibBadSize;
    return status::kOk;
}

const Json* addressedController(const Session& s, Call& c) {
    return s.host.controller(c.param->ctrlId);
}

RequestKey requestKey(const QJ_LIB_CMD_PARAM_T& p) {
    return RequestKey{p.cmdType, p.cmd, p.ctrlId, false, 0, {}};
}

bool faultAnswers(Session& s, Call& c, const RequestKey& key, U32* answer) {
    c.fault = s.faults.match(key);
    if (!c.fault)
        return false;
    if (c.fault->kind == FaultAction::kStatus || c.fault->kind == FaultAction::kBusy) {
        *answer = c.fault->status.value_or(status::kOk);
        return true;
    }
    return false;
}

const Json* servingController(Session& s, Call& c, const RequestKey& key, U32* answer) {
    const Json* ctrl = addressedController(s, c);
    if (!ctrl) {
        *answer = status::kLibInvalidController;
        return nullptr;
    }
    return faultAnswers(s, c, key, answer) ? nullptr : ctrl;
}

}  // namespace corbelixsim

// For a test that reads the transcript in the middle of a session of its own
// process: writes the lines the session holds back. Not part of the access
// library's interface; the tool never calls it.
extern "C" __attribute__((visibility("default"))) void CorbelixSimFlushTranscript() {
    std::lock_guard<std::mutex> guard(corbelixsim::entryMutex());
    corbelixsim::session().transcript.flush();
}

extern "C" __attribute__((visibility("default"))) U32 ProcessLibCommand(QJ_LIB_CMD_PARAM_T* param) {
    std::lock_guard<std::mutex> guard(corbelixsim::entryMutex());
    try {
        return corbelixsim::run(param);
    } catch (...) {
        // Nothing may cross into the caller, not even a failed transcript line.
        return corbelixsim::status::kLibNoMemory;
    }
}
