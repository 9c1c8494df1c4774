// The host around the driver: the platform's files (/etc/brisan, the control
// node, the PCI utility), the programs the libraries run, the console
// environment, uname and the storage library. Paths the stand-in does not
// own go to the real file system, so the libraries' settings and debug log
// files behave as on the host; the stand-in never runs a real program.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hvk/HvkPlatform.h"
#include "sim/hvk/HvkHostStorage.h"
#include "sim/hvk/HvkSim.h"
#include "sim/hvk/HvkSimFds.h"

namespace hvksim {

// Only descriptors that simFdGet reports as kNode may be passed here. hvkIoctl makes that check
// first and sends real descriptors to the system's ioctl instead.
int nodeIoctl(int fd, unsigned long request, void* argument);

namespace {

// These paths are compared as exact strings, so a spelling with a doubled slash or a relative form
// is not recognised and goes to the real file system.
constexpr const char* kBrisan = "/etc/brisan";
constexpr const char* kNode = "/dev/quinto3ctl";
// Serves both as the folder's own path and as the prefix of the entries below it. Code that wants
// an entry adds the slash itself.
constexpr const char* kProcScsi = "/proc/scsi/quintoscsih";
constexpr const char* kPciInfo = "pci-info";
constexpr const char* kDefaultPciInfo = "/usr/libexec/pci-info";
// Storage-library statuses (ours).
constexpr hvk::HvkStatus kStorageNotFound = 0xBAD0004;
// The one failure status that the HvkuserCompat calls return. The errno behind it goes only into
// the transcript line, and HvkuserStatus_CodeToErrno later turns this status into EIO.
constexpr hvk::HvkStatus kCompatFailed = 0xBAD0003;

// Paths whose answers belong to the simulated host, also where the host
// leaves them out (later requests read them).
bool ownedPath(const std::string& p) {
    // rfind with position 0 is a starts-with test, so every path beginning with the /proc folder's
    // name is owned, even when no adapter has such an entry. Callers that treat storage paths
    // separately must test hostStoragePath before this function, because it answers true for those
    // as well.
    if (p == kBrisan || p == kNode || p.rfind(kProcScsi, 0) == 0 ||
        hostStoragePath(p))
        return true;
    // The PCI utility is recognised by its last component in any folder. "/opt/x/pci-info" is
    // therefore owned and gives ENOENT unless the scenario lists it, instead of reaching a real
    // file of that name. A path without a slash is compared whole.
    const size_t slash = p.rfind('/');
    return p.substr(slash == std::string::npos ? 0 : slash + 1) == kPciInfo;
}

// Finds the scenario's description of a program, or null when the simulated host does not have it.
// The pointer leads into the session's own data, so use it while the session lock is held and do
// not keep it.
const Json* programOf(const Session& s, const std::string& path) {
    const Json& programs = member(platformFacts(s), "programs");
    // Once the scenario has a "programs" object, that object is the whole list: a host that names
    // other programs but not the PCI utility has no PCI utility.
    if (programs.is_object()) {
        auto it = programs.find(path);
        return it != programs.end() ? &*it : nullptr;
    }
    // A host that names no program has the PCI utility where the platform keeps it.
    static const Json* builtIn = new Json(Json::object());
    // The built-in entry is an empty object, so mode, uid and exit status fall back to the
    // callers' defaults and runProgram reaches runPciInfo.
    return path == kDefaultPciInfo ? builtIn : nullptr;
}

// 0 with st filled, or an errno, for a path the stand-in owns.
// The driver's /proc entries: per adapter a file named by its SCSI host
// number (`scsiHost`, default minor + 1) whose text names its instance as
// "ioc<minor>" (`procEntry` instead). A driver reached through its control
// node makes them; on a host without one the folder is not there.
struct ProcEntry {
    // The name is the bare file name without the folder. The text is the whole content that a
    // reader gets.
    std::string name, text;
};
// Builds the entries afresh from the scenario on every call, in the order of the adapters. Stat,
// open and scandir all use it, so the three agree on which files exist.
std::vector<ProcEntry> procEntries(const Session& s) {
    std::vector<ProcEntry> out;
    if (!flag(platformFacts(s), "controlNode", false))
        return out;
    const Json& adapters = member(s.hvk, "adapters");
    if (!adapters.is_array())
        return out;
    for (const Json& a : adapters) {
        const int minor = static_cast<int>(num(a, "minor", 0));
        ProcEntry e;
        const Json& host = member(a, "scsiHost");
        // A string is taken as it stands and a number is printed in decimal. With neither, minor 0
        // becomes "1" and minor 2 becomes "3".
        e.name = host.is_string() ? host.get<std::string>()
                                  : std::to_string(host.is_number() ? host.get<uint64_t>() : uint64_t(minor) + 1);
        if (a.contains("procEntry") && a["procEntry"].is_string()) {
            e.text = a["procEntry"].get<std::string>();
        } else {
            const Json& pci = member(a, "pci");
            const Json& facts = member(a, "iocFacts");
            // dump() writes a JSON string with its quotes, which the erase below removes, while a
            // JSON number comes out in decimal. "0x00E6" thus prints as 0x00E6, but the number 230
            // prints as 230.
            std::string device = pci.is_object() && pci.contains("deviceId") ? pci["deviceId"].dump() : "0x00E6";
            device.erase(std::remove(device.begin(), device.end(), '"'), device.end());
            std::string fw = facts.is_object() && facts.contains("fwVersion") ? facts["fwVersion"].dump() : "0";
            fw.erase(std::remove(fw.begin(), fw.end(), '"'), fw.end());
            // With no optional members, minor 0 gives "ioc0: ZUQSAS0x00E6, FwRev=0h, Ports=1" and
            // a newline.
            e.text = "ioc" + std::to_string(minor) + ": ZUQSAS" + device + ", FwRev=" + fw + "h, Ports=1\n";
        }
        out.push_back(std::move(e));
    }
    return out;
}

// Returns a pointer into the given vector, or null. The caller has to keep the vector in a named
// variable for as long as it uses the entry.
const ProcEntry* procEntryAt(const std::vector<ProcEntry>& entries, const std::string& p) {
    const std::string folder = std::string(kProcScsi) + "/";
    if (p.rfind(folder, 0) != 0)
        return nullptr;
    // The rest of the path after the folder must equal the name completely, so "1" does not match
    // "10", and a deeper path matches nothing unless a name holds a slash.
    for (const ProcEntry& e : entries)
        if (p.compare(folder.size(), std::string::npos, e.name) == 0)
            return &e;
    return nullptr;
}

// The text of each open /proc entry and how far it has been read.
struct OpenText {
    // A copy made at open time, so later changes to the scenario's data do not alter what an open
    // descriptor reads.
    std::string text;
    size_t offset = 0;
};
// Guards gTexts alone. hvkOpen takes it while it holds the session lock, so code that holds this
// mutex must not go on to take the session lock, or two threads could block each other.
std::mutex gTextsMutex;
// Keyed by the simulated descriptor. hvkOpen adds the entry and hvkClose removes it.
std::map<int, OpenText> gTexts;

// Answers for the simulated host's own files, but not for storage paths, which hostStorageStat
// handles. The result is cleared first, so after an error it holds only defaults. The errno is
// returned rather than set, which lets callers record it in the transcript before calling fail.
int ownedStat(const Session& s, const std::string& p, hvk::HvkFileStat* st) {
    *st = hvk::HvkFileStat();
    const Json& facts = platformFacts(s);
    if (p == kBrisan) {
        // A host without the member is not the hypervisor: the HBA libraries
        // stay out of its runs, which stay as the RAID side prints them.
        if (!flag(facts, "brisan", s.hvk.is_object()))
            return ENOENT;
        st->isRegular = true;
        st->mode = 0644;
        st->size = 24;
        return 0;
    }
    if (p == kNode) {
        if (!flag(facts, "controlNode", false))
            return ENOENT;
        st->isCharDevice = true;
        st->mode = 0600;
        return 0;
    }
    // The exact folder is tested before the prefix test below. In the other order the folder would
    // be looked up as an entry and give ENOENT.
    if (p == kProcScsi) {
        if (!flag(platformFacts(s), "controlNode", false))
            return ENOENT;
        st->isDirectory = true;
        st->mode = 0555;
        return 0;
    }
    if (p.rfind(kProcScsi, 0) == 0) {
        // Without a control node the list is empty, so entries vanish together with their folder
        // and need no test of their own here.
        const std::vector<ProcEntry> entries = procEntries(s);
        const ProcEntry* e = procEntryAt(entries, p);
        if (!e)
            return ENOENT;
        st->isRegular = true;
        st->mode = 0444;
        st->size = 0;  // as /proc says of its files
        return 0;
    }
    if (const Json* prog = programOf(s, p)) {
        st->isRegular = true;
        // The permission bits come from the scenario as a plain number. JSON has no octal form, so
        // mode 0755 is written there as 493.
        st->mode = static_cast<uint32_t>(num(*prog, "mode", 0755));
        st->uid = static_cast<uint32_t>(num(*prog, "uid", 0));
        st->size = 16384;
        return 0;
    }
    return ENOENT;
}

// Translates a real stat result into the platform's form. The file type goes into the flags and is
// masked out of mode: a regular file with st_mode 0100644 gives isRegular and mode 0644.
void fillStat(const struct stat& in, hvk::HvkFileStat* st) {
    st->isRegular = S_ISREG(in.st_mode);
    st->isDirectory = S_ISDIR(in.st_mode);
    st->isCharDevice = S_ISCHR(in.st_mode);
    st->isSymlink = S_ISLNK(in.st_mode);
    st->mode = in.st_mode & 07777;
    st->uid = in.st_uid;
    st->size = static_cast<uint64_t>(in.st_size);
}

// Sets errno as the last step before returning. Callers finish their transcript line first, so
// nothing done for the transcript can replace the value that the program sees.
int fail(int err) {
    errno = err;
    return -1;
}

// Asks the scenario whether a fault applies to this call. For file calls the path travels in the
// program field, and the operation is the call's name, such as "open".
std::optional<FaultEffect> matchCall(Session& s, const char* kind, const std::string& program = "",
                                     const char* operation = "") {
    CallKey key;
    key.kind = kind;
    key.program = program;
    key.operation = operation;
    return s.faults.match(key);
}

// Shared body of hvkStat and hvkLstat. The order of the cases matters: bad pointers first, then an
// injected fault, then storage paths, then the other owned paths, and last the real file system.
// If ownedPath were asked before hostStoragePath, it would claim the storage paths and ownedStat
// would not know them.
int statCall(const char* call, const char* path, hvk::HvkFileStat* st, bool follow) {
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    Session& s = session();
    TranscriptLine line = startLine("fs");
    line["call"] = call;
    line["path"] = path ? path : "";
    std::optional<FaultEffect> fault = matchCall(s, "fs", path ? path : "", call);
    int err = 0;
    if (!path || !st)
        err = EFAULT;
    else if (fault && fault->err)
        err = fault->err;
    else if (hostStoragePath(path))
        err = hostStorageStat(s, path, follow, st);
    else if (ownedPath(path))
        err = ownedStat(s, path, st);
    else {
        // errno is read straight after the failing call, before the transcript work that follows
        // can change it.
        struct stat in;
        if ((follow ? ::stat(path, &in) : ::lstat(path, &in)) != 0)
            err = errno;
        else
            fillStat(in, st);
    }
    finishLine(s, line, err ? -1 : 0, err, fault);
    return err ? fail(err) : 0;
}

// What a simulated program writes and its exit status.
struct ProgramRun {
    // Raw bytes, possibly with zeros among them, so always use its size and never treat it as a C
    // string.
    std::string output;
    int exitStatus = 0;
};

// The PCI utility: "-b B -s S -f F -c" gives the configuration space of the
// adapter at that location, as raw bytes.
bool runPciInfo(Session& s, const std::vector<std::string>& args, ProgramRun* run) {
    // -1 marks an option that was not given. The check after the loop refuses it, along with
    // negative numbers.
    long bus = -1, dev = -1, fn = -1;
    bool space = false;
    for (size_t i = 1; i < args.size(); ++i) {
        // Consumes the argument after the option by advancing the loop's own index. It fails when
        // there is none or when text is left after the decimal number: "3" is accepted, while
        // "0x3" stops at the x and leads to the usage message.
        auto value = [&](long* into) {
            if (i + 1 >= args.size())
                return false;
            char* end = nullptr;
            *into = std::strtol(args[++i].c_str(), &end, 10);
            return end && *end == '\0';
        };
        // Each arm yields true when the argument is bad. The -c arm sets the flag by assignment
        // and so yields false, and the final true catches unknown options.
        if (args[i] == "-b" ? !value(&bus)
            : args[i] == "-s" ? !value(&dev)
            : args[i] == "-f" ? !value(&fn)
            : args[i] == "-c" ? !(space = true)
                              : true) {
            run->output = "pci-info: usage: pci-info -b BUS -s SLOT -f FUNCTION -c\n";
            run->exitStatus = 2;
            return true;
        }
    }
    if (!space || bus < 0 || dev < 0 || fn < 0) {
        run->output = "pci-info: usage: pci-info -b BUS -s SLOT -f FUNCTION -c\n";
        run->exitStatus = 2;
        return true;
    }
    // The first adapter with this location wins. "-b 3 -s 0 -f 0 -c" finds the adapter whose pci
    // member has bus 3, device 0 and function 0.
    for (int i = 0; i < adapterCount(s); ++i) {
        const Json& pci = member(*adapterAt(s, i), "pci");
        if (static_cast<long>(num(pci, "bus")) == bus && static_cast<long>(num(pci, "device")) == dev &&
            static_cast<long>(num(pci, "function")) == fn) {
            uint8_t bytes[256];
            configSpace(*adapterAt(s, i), false, bytes);
            // The length is given explicitly because configuration space holds zero bytes, at
            // which a C string would end.
            run->output.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
            return true;
        }
    }
    run->output = "pci-info: no device at that location\n";
    run->exitStatus = 1;
    return true;
}

// Runs a program of the simulated host; false (errno set) when it cannot start.
bool runProgram(Session& s, const char* const argv[], TranscriptLine& line, ProgramRun* run,
                std::optional<FaultEffect>* fault, int* err) {
    *err = 0;
    // Only absolute paths start. The base name taken further down also relies on this, since it
    // expects a slash to be there.
    if (!argv || !argv[0] || argv[0][0] != '/') {
        *err = EINVAL;
        return false;
    }
    std::vector<std::string> args;
    // Arguments past the 64th are dropped without an error, and the transcript shows the shortened
    // list as well.
    for (const char* const* a = argv; *a && args.size() < 64; ++a)
        args.emplace_back(*a);
    Json argj = Json::array();
    for (const std::string& a : args)
        argj.push_back(a);
    // Recorded before the fault and the lookup are tried, so the transcript names the program even
    // when it does not start.
    line["program"] = args[0];
    line["argv"] = argj;
    *fault = matchCall(s, "proc", args[0]);
    // An errno in the fault means that the program did not start at all. A fault with only an
    // output or an exit status lets it run and replaces those results further down.
    if (*fault && (*fault)->err) {
        *err = (*fault)->err;
        return false;
    }
    const Json* prog = programOf(s, args[0]);
    if (!prog) {
        *err = ENOENT;
        return false;
    }
    const std::string base = args[0].substr(args[0].rfind('/') + 1);
    // Output written in the scenario comes before the built-in utility, so a listed pci-info can
    // be given any answer. outputHex is tried first, and the plain text is used when it yields no
    // bytes.
    if (prog->contains("output") || prog->contains("outputHex")) {
        std::vector<uint8_t> bytes;
        if (imageBytes(member(*prog, "outputHex"), bytes))
            run->output.assign(bytes.begin(), bytes.end());
        else
            run->output = text(*prog, "output");
        run->exitStatus = static_cast<int>(num(*prog, "exitStatus"));
    } else if (base == kPciInfo) {
        runPciInfo(s, args, run);
    } else {
        run->exitStatus = static_cast<int>(num(*prog, "exitStatus"));
    }
    // Applied last, so a fault overrides both the scenario's output and that of the utility.
    // Output and exit status are replaced independently of each other.
    if (*fault && (*fault)->output)
        run->output = *(*fault)->output;
    if (*fault && (*fault)->exitStatus)
        run->exitStatus = *(*fault)->exitStatus;
    line["exitStatus"] = run->exitStatus;
    line["outputSize"] = run->output.size();
    return true;
}

// What PClose still needs after POpen has returned. The program has already finished by then, so
// only its exit status is left.
struct Popened {
    int exitStatus = 0;
};
// Created on first use and kept until the process ends, so it can still be used while static
// objects are being destroyed. The session lock, held by both POpen and PClose, protects it.
std::map<pid_t, Popened>& popened() {
    static auto* m = new std::map<pid_t, Popened>;
    return *m;
}
// The next made-up process number. On Linux a pid stays below 4194304, so these numbers cannot
// name a real process. It is changed under the session lock only.
pid_t nextPid = 0x7F000000;

}  // namespace

}  // namespace hvksim

namespace hvk {

using hvksim::finishLine;
using hvksim::Json;
using hvksim::Session;
using hvksim::startLine;
using hvksim::TranscriptLine;
using simcommon::flag;
using simcommon::member;
using simcommon::text;

// Tells whether the caller runs in the console environment, which is false unless the scenario
// says so. On failure *inConsole is left untouched, so callers must look at the status first.
HvkStatus HvkuserCompat_InCOS(bool* inConsole) {
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    TranscriptLine line = startLine("proc");
    line["call"] = "inCOS";
    std::optional<hvksim::FaultEffect> fault = hvksim::matchCall(s, "proc");
    if ((fault && (fault->inCOSFails || fault->err)) || !inConsole) {
        finishLine(s, line, hvksim::kCompatFailed, 0, fault);
        return hvksim::kCompatFailed;
    }
    *inConsole = flag(hvksim::platformFacts(s), "console", false);
    line["inConsole"] = *inConsole;
    finishLine(s, line, 0, 0, fault);
    return 0;
}

// The simulated program runs to its end before this returns. Its output is then put into a real
// pipe, so the caller reads it with ordinary calls and sees end of file after the last byte. A
// success must be paired with HvkuserCompat_PClose, which closes the read end and removes the pid.
HvkStatus HvkuserCompat_POpen(const char* const argv[], HvkProcess* process) {
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    TranscriptLine line = startLine("proc");
    line["call"] = "popen";
    hvksim::ProgramRun run;
    std::optional<hvksim::FaultEffect> fault;
    int err = 0;
    int fds[2] = {-1, -1};
    // A null process stops this before anything runs and leaves err at 0, which is why the failure
    // branch records EINVAL in that case.
    bool ok = process && hvksim::runProgram(s, argv, line, &run, &fault, &err);
    if (ok && ::pipe2(fds, O_CLOEXEC) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        finishLine(s, line, hvksim::kCompatFailed, err ? err : EINVAL, fault);
        return hvksim::kCompatFailed;
    }
    // The output waits in the pipe for the reader; what a pipe cannot hold
    // at once is left out.
    const size_t n = std::min<size_t>(run.output.size(), 65536);
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    // A write may take only part of the data, so the loop continues from where it stopped. The
    // write end is non-blocking: nobody reads yet, and a blocking write to a full pipe would hang
    // this thread while it holds the session lock. Of 70000 bytes at most 65536 are offered.
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fds[1], run.output.data() + done, n - done);
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    ::close(fds[1]);
    // From here on the caller owns the read end. The write end is closed already, without which
    // the reader would wait forever for the end of the output.
    process->outputFd = fds[0];
    process->pid = hvksim::nextPid++;
    hvksim::popened()[process->pid].exitStatus = run.exitStatus;
    line["pid"] = static_cast<long>(process->pid);
    finishLine(s, line, 0, 0, fault);
    return 0;
}

HvkStatus HvkuserCompat_PClose(HvkProcess* process, int* exitStatus) {
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    TranscriptLine line = startLine("proc");
    line["call"] = "pclose";
    // The pid alone identifies the run. An unknown pid, a null process or a second close of the
    // same process ends in the failure below with ECHILD in the transcript.
    auto it = process ? hvksim::popened().find(process->pid) : hvksim::popened().end();
    if (it == hvksim::popened().end()) {
        finishLine(s, line, hvksim::kCompatFailed, ECHILD, std::nullopt);
        return hvksim::kCompatFailed;
    }
    if (process->outputFd >= 0)
        ::close(process->outputFd);
    // Marks the descriptor as gone, so a later close cannot hit an unrelated file that was given
    // the same number.
    process->outputFd = -1;
    if (exitStatus)
        *exitStatus = it->second.exitStatus;
    // Has to come before the erase, which makes the iterator invalid.
    line["exitStatus"] = it->second.exitStatus;
    hvksim::popened().erase(it);
    process->pid = -1;
    finishLine(s, line, 0, 0, std::nullopt);
    return 0;
}

// Every status other than success and not-found becomes EIO, including the failures of the
// HvkuserCompat calls.
int HvkuserStatus_CodeToErrno(HvkStatus status) {
    return status == 0 ? 0 : status == hvksim::kStorageNotFound ? ENOENT : EIO;
}

const char* HvkuserStatus_CodeToString(HvkStatus status) {
    return status == 0                          ? "Success"
           : status == hvksim::kStorageNotFound ? "Not found"
                                                : "Failure";
}

// Follows a symbolic link to its target, while hvkLstat describes the link itself. The difference
// reaches only the storage library and the real file system, as the other owned files are never
// links.
int hvkStat(const char* path, HvkFileStat* st) {
    return hvksim::statCall("stat", path, st, true);
}

int hvkLstat(const char* path, HvkFileStat* st) {
    return hvksim::statCall("lstat", path, st, false);
}

// Opens a path in one of three ways: as a simulated descriptor, through the storage library, or in
// the real file system. The special cases have to stand before the general ownedPath case, because
// that one refuses every file it finds. Returns the descriptor, or -1 with errno set.
int hvkOpen(const char* path, int flags) {
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    TranscriptLine line = startLine("fs");
    line["call"] = "open";
    line["path"] = path ? path : "";
    std::optional<hvksim::FaultEffect> fault = hvksim::matchCall(s, "fs", path ? path : "", "open");
    int fd = -1, err = 0;
    if (!path) {
        err = EFAULT;
    } else if (fault && fault->err) {
        err = fault->err;
    } else if (std::string(path) == hvksim::kNode) {
        // Only used to ask whether the node exists, so a host without one gives ENOENT before the
        // access mode is looked at.
        HvkFileStat st;
        err = hvksim::ownedStat(s, path, &st);
        // The control node opens only for reading and writing together. O_RDONLY and O_WRONLY both
        // give EACCES.
        if (!err && (flags & O_ACCMODE) != O_RDWR)
            err = EACCES;
        if (!err)
            fd = hvksim::simFdCreate(hvksim::SimFd::kNode, -1);
    } else if (hvksim::hostStoragePath(path)) {
        err = hvksim::hostStorageOpen(s, path, flags, &fd);
    } else if (std::string(path).rfind(std::string(hvksim::kProcScsi) + "/", 0) == 0) {
        // Kept in a local variable because the entry found below points into it.
        const std::vector<hvksim::ProcEntry> entries = hvksim::procEntries(s);
        const hvksim::ProcEntry* e = hvksim::procEntryAt(entries, path);
        if (!e)
            err = ENOENT;
        else if ((flags & O_ACCMODE) != O_RDONLY)
            err = EACCES;
        if (!err) {
            fd = hvksim::simFdCreate(hvksim::SimFd::kText, -1);
            std::lock_guard<std::mutex> texts(hvksim::gTextsMutex);
            // The text is copied because the entries are gone once this call returns.
            hvksim::gTexts[fd].text = e->text;
        }
    } else if (hvksim::ownedPath(path)) {
        // The simulated host's files are stat'ed and run, not read.
        HvkFileStat st;
        err = hvksim::ownedStat(s, path, &st);
        if (!err)
            err = EACCES;
    } else {
        // A file this call creates is the caller's alone.
        fd = ::open(path, flags | O_CLOEXEC, 0600);
        if (fd < 0)
            err = errno;
    }
    if (fd >= 0)
        line["fd"] = fd;
    finishLine(s, line, fd >= 0 ? 0 : -1, err, fault);
    return fd >= 0 ? fd : hvksim::fail(err);
}

// Reads are not written to the transcript. A descriptor unknown to simFdGet is a real one, such as
// a log file or the pipe from HvkuserCompat_POpen, and goes to the system.
ssize_t hvkRead(int fd, void* buffer, size_t size) {
    hvksim::SimFd f;
    if (hvksim::simFdGet(fd, &f)) {
        if (f.kind == hvksim::SimFd::kDisk)
            return hvksim::hostStorageRead(fd, buffer, size);
        if (f.kind == hvksim::SimFd::kText) {
            std::lock_guard<std::mutex> texts(hvksim::gTextsMutex);
            hvksim::OpenText& t = hvksim::gTexts[fd];
            // The inner min keeps the unsigned subtraction from wrapping below zero. A 38-byte
            // text read with size 16 gives 16, 16, 6 and then 0, which the reader takes as end of
            // file.
            const size_t n = std::min(size, t.text.size() - std::min(t.offset, t.text.size()));
            if (n)
                std::memcpy(buffer, t.text.data() + t.offset, n);
            t.offset += n;
            return static_cast<ssize_t>(n);
        }
        errno = EINVAL;
        return -1;
    }
    return ::read(fd, buffer, size);
}

// A simulated disk or text descriptor gets ENOTTY, as a file that is no such device would.
int hvkIoctl(int fd, unsigned long request, void* argument) {
    hvksim::SimFd f;
    if (hvksim::simFdGet(fd, &f)) {
        if (f.kind != hvksim::SimFd::kNode)
            return hvksim::fail(ENOTTY);
        return hvksim::nodeIoctl(fd, request, argument);
    }
    return ::ioctl(fd, request, argument);
}

int hvkPoll(struct pollfd* fds, nfds_t count, int timeoutMs) {
    {
        // This lock lives only in the inner block. It has to be released before the wait below, or
        // no other thread could make a simulated call until the poll ends.
        std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
        Session& s = hvksim::session();
        std::optional<hvksim::FaultEffect> fault = hvksim::matchCall(s, "poll");
        // An injected errno ends the call before any waiting, so such a poll returns at once
        // whatever its timeout is.
        if (fault && fault->err) {
            TranscriptLine line = startLine("poll");
            line["size"] = static_cast<uint64_t>(count);
            line["timeoutMs"] = timeoutMs;
            finishLine(s, line, -1, fault->err, fault);
            return hvksim::fail(fault->err);
        }
    }
    if (!fds && count)
        return hvksim::fail(EFAULT);
    int err = 0;
    // The wait happens without the session lock, so other threads go on.
    const int ready = hvksim::simPoll(fds, count, timeoutMs, &err);
    // Taken a second time, now only to write the transcript line. Its place among the other lines
    // shows when the wait ended, not when it began.
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    TranscriptLine line = startLine("poll");
    line["size"] = static_cast<uint64_t>(count);
    line["timeoutMs"] = timeoutMs;
    line["ready"] = ready;
    finishLine(s, line, ready, err, std::nullopt);
    return ready;
}

// Closes simulated and real descriptors alike.
int hvkClose(int fd) {
    hvksim::SimFd f;
    if (hvksim::simFdGet(fd, &f)) {
        if (f.kind == hvksim::SimFd::kDisk)
            hvksim::hostStorageClosed(fd);
        // The text goes before simFdClose gives the descriptor up. The other way round, another
        // thread could be given the same number and lose its new text to this erase.
        if (f.kind == hvksim::SimFd::kText) {
            std::lock_guard<std::mutex> texts(hvksim::gTextsMutex);
            hvksim::gTexts.erase(fd);
        }
        hvksim::simFdClose(fd);
        return 0;
    }
    return ::close(fd);
}

// Returns the length without the terminating zero, or -1 with errno set. Unlike the system's
// readlink, the real branch always ends the text with a zero.
ssize_t hvkReadLink(const char* path, char* buffer, size_t size) {
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    TranscriptLine line = startLine("fs");
    line["call"] = "readlink";
    line["path"] = path ? path : "";
    ssize_t n = -1;
    int err = 0;
    std::optional<hvksim::FaultEffect> fault = hvksim::matchCall(s, "fs", path ? path : "", "readlink");
    if (!path || !buffer || size == 0) {
        err = EINVAL;
    } else if (fault && fault->err) {
        err = fault->err;
    } else if (hvksim::hostStoragePath(path)) {
        n = hvksim::hostStorageReadLink(s, path, buffer, size, fault);
        // The storage library reports an error as a negative errno. It is split here into err and
        // a plain -1, so the code below treats all branches alike.
        if (n < 0) {
            err = static_cast<int>(-n);
            n = -1;
        }
    } else if (hvksim::ownedPath(path)) {
        HvkFileStat st;
        err = hvksim::ownedStat(s, path, &st);
        if (!err)
            err = EINVAL;  // none of the host's own files is a link
    } else {
        // One byte is kept back for the zero, so a buffer of 256 takes at most 255 characters, and
        // a longer target is cut without an error.
        n = ::readlink(path, buffer, size - 1);
        if (n < 0)
            err = errno;
        else
            buffer[n] = '\0';
    }
    finishLine(s, line, n < 0 ? -1 : 0, err, fault);
    if (n < 0)
        errno = err;
    return n;
}

// Returns the number of names and hands over an array whose strings and the array itself the
// caller has to free. On failure *names is set to null when the pointer was given.
int hvkScanDir(const char* path, char*** names) {
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    TranscriptLine line = startLine("fs");
    line["call"] = "scandir";
    line["path"] = path ? path : "";
    std::vector<std::string> found;
    int err = 0;
    std::optional<hvksim::FaultEffect> fault = hvksim::matchCall(s, "fs", path ? path : "", "scandir");
    if (!path || !names) {
        err = EFAULT;
    } else if (fault && fault->err) {
        err = fault->err;
    } else if (hvksim::hostStoragePath(path)) {
        err = hvksim::hostStorageScanDir(s, path, &found);
    } else if (std::string(path) == hvksim::kProcScsi) {
        HvkFileStat st;
        // When the folder is missing, err is set and whatever was collected is ignored further
        // down.
        err = hvksim::ownedStat(s, path, &st);
        for (const hvksim::ProcEntry& e : hvksim::procEntries(s))
            found.push_back(e.name);
    } else if (hvksim::ownedPath(path)) {
        err = ENOENT;
    } else if (DIR* dir = ::opendir(path)) {
        while (struct dirent* e = ::readdir(dir)) {
            // The real folder's own two entries are skipped, so all branches deliver only true
            // members.
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                found.emplace_back(e->d_name);
        }
        ::closedir(dir);
    } else {
        err = errno;
    }
    char** out = nullptr;
    if (!err) {
        // Sorted by bytes, so the result does not depend on the order in which a folder is read.
        // Host number "10" comes before "2".
        std::sort(found.begin(), found.end());
        // The extra slot stays null and ends the array. It also makes the allocation non-empty, so
        // an empty folder yields a valid array and a count of 0, not a failure.
        out = static_cast<char**>(std::calloc(found.size() + 1, sizeof(char*)));
        for (size_t i = 0; out && i < found.size(); ++i) {
            out[i] = ::strdup(found[i].c_str());
            if (!out[i]) {
                // Frees the copies made so far, so the caller never sees a half-filled array. The
                // null left in out then turns into ENOMEM.
                for (size_t j = 0; j < i; ++j)
                    std::free(out[j]);
                std::free(out);
                out = nullptr;
            }
        }
        if (!out)
            err = ENOMEM;
    }
    finishLine(s, line, err ? -1 : static_cast<int>(found.size()), err, fault);
    if (err) {
        if (names)
            *names = nullptr;
        return hvksim::fail(err);
    }
    *names = out;
    return static_cast<int>(found.size());
}

// Runs a program and copies its output into the caller's buffer. Returning 0 means only that the
// program started: a failing program shows in *exitStatus.
int hvkRun(const char* const argv[], char* output, size_t maxOutput, size_t* outputLength,
           int* exitStatus) {
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    TranscriptLine line = startLine("proc");
    line["call"] = "run";
    hvksim::ProgramRun run;
    std::optional<hvksim::FaultEffect> fault;
    int err = 0;
    if (!hvksim::runProgram(s, argv, line, &run, &fault, &err)) {
        finishLine(s, line, -1, err, fault);
        return hvksim::fail(err);
    }
    // Longer output is cut without notice and no zero is added, so callers must go by
    // *outputLength. Without a buffer that length is 0, even if the program wrote something.
    const size_t n = std::min(maxOutput, run.output.size());
    if (output && n)
        std::memcpy(output, run.output.data(), n);
    if (outputLength)
        *outputLength = output ? n : 0;
    if (exitStatus)
        *exitStatus = run.exitStatus;
    finishLine(s, line, 0, 0, fault);
    return 0;
}

int hvkUname(HvkUname* name) {
    std::lock_guard<std::recursive_mutex> held(hvksim::sessionMutex());
    Session& s = hvksim::session();
    TranscriptLine line = startLine("uname");
    std::optional<hvksim::FaultEffect> fault = hvksim::matchCall(s, "uname");
    if (!name || (fault && fault->err)) {
        // fault may be empty here, but then name is null and EFAULT is chosen. With a valid name
        // the condition above guarantees a fault with an errno.
        const int err = name ? fault->err : EFAULT;
        finishLine(s, line, -1, err, fault);
        return hvksim::fail(err);
    }
    const Json& u = member(hvksim::platformFacts(s), "uname");
    // snprintf cuts each value to its field and always ends it with a zero, so a long scenario
    // text cannot run into the next field.
    std::snprintf(name->sysname, sizeof name->sysname, "%s", text(u, "sysname", "HvKernel").c_str());
    std::snprintf(name->release, sizeof name->release, "%s", text(u, "release", "8.0.3").c_str());
    std::snprintf(name->version, sizeof name->version, "%s",
                  text(u, "version", "#1 SMP Release build-24022510").c_str());
    std::snprintf(name->machine, sizeof name->machine, "%s", text(u, "machine", "x86_64").c_str());
    finishLine(s, line, 0, 0, fault);
    return 0;
}

}  // namespace hvk
