#include "bench/ReplayPlan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <type_traits>

namespace bench {

namespace {

using nlohmann::json;

// Members that tell what the request was, as opposed to what it got back.
bool isAnswerMember(const std::string& key) {
    static const std::set<std::string> kAnswer = {"status",   "pid",       "changed",  "fault",
                                                  "count",    "scsiStatus", "sense",   "senseKey",
                                                  "iocStatus", "logInfo",  "transferCount", "errno",
                                                  "thread",   "handle"};
    return kAnswer.count(key) != 0;
}

bool number(const json& line, const char* key, U64& out, bool required = false) {
    auto it = line.find(key);
    if (it == line.end())
        return !required;
    if (it->is_number_unsigned()) {
        out = it->get<U64>();
        return true;
    }
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        char* end = nullptr;
        errno = 0;
        out = std::strtoull(s.c_str(), &end, 0);
        return !s.empty() && errno == 0 && *end == '\0';
    }
    return false;
}

bool hexBytes(const json& line, const char* key, U8* out, size_t room, size_t& count) {
    count = 0;
    auto it = line.find(key);
    if (it == line.end())
        return true;
    if (!it->is_string())
        return false;
    const std::string& s = it->get_ref<const std::string&>();
    if (s.size() % 2 != 0 || s.size() / 2 > room)
        return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        unsigned v = 0;
        if (std::sscanf(s.c_str() + i, "%2x", &v) != 1)
            return false;
        out[count++] = static_cast<U8>(v);
    }
    return true;
}

U8 direction(const json& line) {
    auto it = line.find("dir");
    if (it == line.end() || !it->is_string())
        return 0;
    const std::string& d = it->get_ref<const std::string&>();
    return d == "write" ? 1 : d == "read" ? 2 : d == "both" ? 3 : 0;
}

std::string text(const json& line, const char* key) {
    auto it = line.find(key);
    return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A member into a field of the plan; an absent member leaves it at zero
// unless it is required, a value the field cannot hold is refused.
template <typename T>
bool field(const json& line, const char* key, T& out, bool required = false) {
    U64 v = 0;
    if (!number(line, key, v, required) || v > std::numeric_limits<T>::max())
        return false;
    out = static_cast<T>(v);
    return true;
}

// The process of the first line that opens a session; null when none does.
template <typename Opens>
json firstSession(const std::vector<json>& lines, Opens opens) {
    for (const json& line : lines) {
        if (opens(line) && line.contains("pid"))
            return line["pid"];
    }
    return json();
}

// Counts a read of a request already read since the last change: the line
// without what it got back names the request. A read that was not answered
// (`answered` false) read nothing, so the next one like it is no repeat.
void noteRead(const json& line, std::set<std::string>& seen, PlanSummary& summary,
              bool answered = true) {
    json key = json::object();
    for (auto it = line.begin(); it != line.end(); ++it) {
        if (!isAnswerMember(it.key()))
            key[it.key()] = it.value();
    }
    const std::string k = key.dump();
    if (answered ? !seen.insert(k).second : seen.count(k) != 0) {
        ++summary.repeats;
        ++summary.repeated[k];
    }
}

bool planLine(const json& line, PlannedRequest& r, std::string& error) {
    const std::string kind = text(line, "kind");
    bool ok = field(line, "cmdType", r.cmdType) && field(line, "cmd", r.cmd) &&
              field(line, "ctrlId", r.ctrlId) && field(line, "dataSize", r.dataSize) &&
              field(line, "appsSupportEXTConfig", r.extConfig) && field(line, "length", r.length) &&
              field(line, "target", r.target);
    r.dir = direction(line);
    size_t n = 0;
    if (kind == "dcmd") {
        r.kind = Kind::Dcmd;
        ok = ok && field(line, "opcode", r.opcode, true) && hexBytes(line, "mbox", r.head, 12, n);
    } else if (kind == "scsi") {
        r.kind = Kind::Scsi;
        r.device = text(line, "device") == "pd" ? 1 : 0;
        ok = ok && field(line, "lun", r.lun) && hexBytes(line, "cdb", r.head, 16, n);
        r.headLength = static_cast<U8>(n);
    } else if (kind == "stp") {
        r.kind = Kind::Stp;
        ok = ok && hexBytes(line, "fis", r.head, 20, n);
        if (ok && n == 0) {  // older transcripts keep only the command byte
            r.head[0] = 0x27;
            r.head[1] = 0x80;
            ok = field(line, "fisCommand", r.head[2]);
        }
        ok = ok && field(line, "fisResponseLen", r.responseLength) &&
             field(line, "stpFlags", r.flags);
    } else if (kind == "nvme") {
        r.kind = Kind::Nvme;
        ok = ok && field(line, "nvmeOpcode", r.head[0]) &&
             hexBytes(line, "cdw10", r.head + 1, 4, n) && field(line, "nvmeFlags", r.flags);
        size_t entry = 0;
        ok = ok && hexBytes(line, "command", r.nvmeCommand, sizeof(r.nvmeCommand), entry);
        r.hasNvmeCommand = entry == sizeof(r.nvmeCommand);
    } else if (kind == "smp") {
        r.kind = Kind::Smp;
        ok = ok && field(line, "sasAddress", r.sasAddress) && field(line, "port", r.lun) &&
             field(line, "requestLen", r.responseLength) && field(line, "smpFunction", r.head[0]);
    } else {
        r.kind = Kind::Library;
    }
    if (!ok)
        error = "a request line does not say what it asked for: " + line.dump();
    return ok;
}

}  // namespace

bool planFromTranscript(const std::vector<json>& lines, std::vector<PlannedRequest>& plan,
                        PlanSummary& summary, std::string& error) {
    plan.clear();
    summary = PlanSummary();
    // A state folder shared by several runs holds all their sessions; the
    // plan is of the first.
    const json pid = firstSession(lines, [](const json& line) { return text(line, "kind") == "init"; });
    std::set<std::string> seen;
    for (const json& line : lines) {
        if (!pid.is_null() && line.value("pid", json()) != pid)
            continue;
        ++summary.requests;
        PlannedRequest r;
        if (!planLine(line, r, error))
            return false;
        const bool changed = line.value("changed", false);
        // A request that carries data to the firmware cannot be sent again:
        // the transcript keeps sizes, never the data.
        if (changed || r.dir == 1) {
            ++summary.notReplayed;
            // What was read before a change may be read again after it.
            if (changed)
                seen.clear();
            continue;
        }
        noteRead(line, seen, summary,
                 line.value("status", json()) == 0 && line.value("scsiStatus", 0) == 0);
        if (r.dir == 3)
            ++summary.withoutData;
        plan.push_back(r);
    }
    summary.replayed = plan.size();
    return true;
}

namespace {

constexpr U64 kMpiCallback = 27;
constexpr U64 kHardResetCallback = 22;
constexpr U64 kEventEnableCallback = 20;
constexpr U8 kFnScsiIo = 0x00, kFnIocFacts = 0x03, kFnConfig = 0x04, kFnPortFacts = 0x05, kFnUpload = 0x12,
             kFnRaidAction = 0x15, kFnRaidScsiIo = 0x16, kFnSep = 0x18, kFnSmp = 0x1A, kFnIoUnitControl = 0x1B,
             kFnSata = 0x1C, kFnNvme = 0x33;

// Requests that may change the adapter, by the rule of the libraries' read
// cache (hbalib/src/core/QjReadCache.cpp): all but the known reads, which
// are the facts, CONFIG reads, FW UPLOAD, pass-through that only brings data
// in, SMP reads, a slot's status and a volume's progress indicator. What was
// read before one of them may be read again after it.
bool hvkChanges(const PlannedRequest& r) {
    if (r.responseLength != 0)
        return true;  // data out
    switch (r.cmd) {
        case kFnIocFacts:
        case kFnPortFacts:
        case kFnUpload:
            return false;
        case kFnConfig:
            return r.head[0] != 0 && r.head[0] != 1 && r.head[0] != 5 && r.head[0] != 6;
        case kFnScsiIo:
        case kFnRaidScsiIo:
        case kFnSata:
        case kFnNvme:
            return r.length == 0;
        case kFnSmp:
            return r.head[0] >= 0x80;
        case kFnSep:
            return r.head[0] != 0x01;
        case kFnRaidAction:
            return r.head[0] != 0x01;
        default:
            return true;
    }
}

bool planHvkMpi(const json& line, PlannedRequest& r) {
    r.kind = Kind::HvkMpi;
    bool ok = field(line, "minor", r.ctrlId, true) && field(line, "function", r.cmd, true) &&
              field(line, "msgSize", r.dataSize, true) && field(line, "dataIn", r.length) &&
              field(line, "dataOut", r.responseLength) && field(line, "timeout", r.flags) &&
              field(line, "devHandle", r.target) && field(line, "lun", r.lun) &&
              field(line, "replySize", r.replySize) && field(line, "senseSize", r.senseSize);
    size_t n = 0;
    switch (r.cmd) {
        case kFnConfig: {
            U32 address = 0;
            U16 extLength = 0;
            ok = ok && field(line, "action", r.head[0], true) && field(line, "pageType", r.head[1], true) &&
                 field(line, "pageNumber", r.head[2], true) && field(line, "extPageType", r.head[3]) &&
                 field(line, "pageAddress", address) && field(line, "pageLength", r.head[8]) &&
                 field(line, "extPageLength", extLength);
            std::memcpy(r.head + 4, &address, 4);
            std::memcpy(r.head + 9, &extLength, 2);
            break;
        }
        case kFnScsiIo:
        case 0x16:
            ok = ok && hexBytes(line, "cdb", r.head, 16, n);
            r.headLength = static_cast<U8>(n);
            break;
        case kFnSata:
            ok = ok && hexBytes(line, "cdb", r.head, 20, n);
            break;
        case kFnNvme:
            ok = ok && field(line, "nvmeOpcode", r.head[0]);
            break;
        case kFnSmp: {
            ok = ok && field(line, "port", r.lun) && field(line, "smpFunction", r.head[0]) &&
                 field(line, "phy", r.head[1]);
            // Eight bytes in the message's order.
            U8 bytes[8] = {};
            size_t got = 0;
            ok = ok && hexBytes(line, "sasAddress", bytes, 8, got) && (got == 0 || got == 8);
            std::memcpy(&r.sasAddress, bytes, 8);
            break;
        }
        case kFnIoUnitControl:
            ok = ok && field(line, "operation", r.head[0]) && field(line, "phy", r.lun);
            break;
        case kFnUpload: {
            U32 offset = 0;
            ok = ok && field(line, "imageType", r.head[0], true) && field(line, "offset", offset) &&
                 field(line, "imageSize", r.opcode);
            std::memcpy(r.head + 4, &offset, 4);
            break;
        }
        case kFnRaidAction: {
            U16 volume = 0;
            U32 word = 0;
            ok = ok && field(line, "raidAction", r.head[0], true) && field(line, "volDevHandle", volume) &&
                 field(line, "physDiskNum", r.head[3]) && field(line, "actionDataWord", word);
            std::memcpy(r.head + 1, &volume, 2);
            std::memcpy(r.head + 4, &word, 4);
            break;
        }
        case kFnSep: {
            U16 enclosure = 0, slot = 0;
            ok = ok && field(line, "sepAction", r.head[0], true) && field(line, "enclosureHandle", enclosure) &&
                 field(line, "slot", slot);
            std::memcpy(r.head + 1, &enclosure, 2);
            std::memcpy(r.head + 3, &slot, 2);
            break;
        }
        default:
            break;
    }
    return ok;
}

}  // namespace

bool planFromHvkTranscript(const std::vector<json>& lines, std::vector<PlannedRequest>& plan,
                           PlanSummary& summary, std::string& error) {
    const json pid = firstSession(lines, [](const json& line) {
        return text(line, "kind") == "session" && text(line, "event") == "start";
    });
    std::set<std::string> seen;
    for (const json& line : lines) {
        if (!pid.is_null() && line.value("pid", json()) != pid)
            continue;
        const std::string kind = text(line, "kind");
        // The replay opens its own session, begins each channel it opens
        // and closes them: those lines are not requests of their own.
        if (kind == "session" || kind == "destroy" || kind == "begin")
            continue;
        ++summary.requests;
        PlannedRequest r;
        bool ok = true;
        bool changes = false;
        if (kind == "mgmtInit") {
            // Every probe is sent again, those of minors without an adapter
            // too: discovery cannot avoid them. The minor is taken from the
            // interface name, which a probe that found nothing still has.
            r.kind = Kind::HvkOpen;
            const std::string name = text(line, "name");
            const size_t digits = name.find_first_of("0123456789");
            ok = field(line, "version", r.opcode, true) && digits != std::string::npos;
            if (ok)
                r.ctrlId = static_cast<U32>(std::strtoul(name.c_str() + digits, nullptr, 10));
        } else if (kind == "invoke" && line.value("callback", U64(0)) != kMpiCallback) {
            r.kind = Kind::HvkInvoke;
            ok = field(line, "minor", r.ctrlId, true) && field(line, "callback", r.opcode, true) &&
                 field(line, "size", r.dataSize, true) && field(line, "devHandle", r.target) &&
                 field(line, "length", r.length);
            // A hard reset and the event enable (it sets the driver's
            // logging mask) change the host.
            changes = r.opcode == kHardResetCallback || r.opcode == kEventEnableCallback ||
                      text(line, "direction") == "toLibrary";
        } else if (kind == "mpi" && !line.contains("ioctl")) {
            ok = planHvkMpi(line, r);
            changes = ok && hvkChanges(r);
        } else {
            ++summary.notReplayed;  // host calls, the control node
            continue;
        }
        if (!ok) {
            error = "a platform line does not say what it asked for: " + line.dump();
            return false;
        }
        if (changes) {
            ++summary.notReplayed;
            seen.clear();
            continue;
        }
        // A probe opens a channel: opening it again is no reread. A request
        // the firmware refused read nothing (an SCSI underrun is an answer).
        const std::string ioc = text(line, "iocStatus");
        if (r.kind != Kind::HvkOpen)
            noteRead(line, seen, summary,
                     line.value("status", json()) == 0 && (ioc.empty() || ioc == "0x0000" || ioc == "0x0045"));
        plan.push_back(r);
        ++summary.replayed;
    }
    return true;
}

json summaryJson(const PlanSummary& summary) {
    // The most repeated first: what a reader of the report looks for.
    std::vector<std::pair<std::string, size_t>> order(summary.repeated.begin(), summary.repeated.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    json repeated = json::array();
    for (const auto& r : order)
        repeated.push_back({{"request", json::parse(r.first)}, {"again", r.second}});
    return {{"requests", summary.requests},
            {"replayed", summary.replayed},
            {"notReplayed", summary.notReplayed},
            {"withoutData", summary.withoutData},
            {"repeats", summary.repeats},
            {"repeated", repeated}};
}

namespace {

// The plan is read inside the timed replay, so it is the requests' own bytes
// behind a mark: reading it costs next to nothing beside the requests. A
// plan is read only by the build that wrote it.
constexpr char kPlanMark[8] = {'T', 'V', 'P', 'L', 'A', 'N', '1', '\n'};
static_assert(std::is_trivially_copyable<PlannedRequest>::value, "a plan is written as bytes");

}  // namespace

bool writePlan(const std::string& file, const std::vector<PlannedRequest>& plan,
               std::string& error) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        return false;
    }
    const U64 count = plan.size();
    bool ok = std::fwrite(kPlanMark, sizeof(kPlanMark), 1, f) == 1 &&
              std::fwrite(&count, sizeof(count), 1, f) == 1 &&
              (plan.empty() || std::fwrite(plan.data(), sizeof(PlannedRequest), plan.size(), f) ==
                                   plan.size());
    ok = std::fflush(f) == 0 && ok && !std::ferror(f);
    if (std::fclose(f) != 0 || !ok) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool readPlan(const std::string& file, std::vector<PlannedRequest>& plan, std::string& error) {
    plan.clear();
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    char mark[sizeof(kPlanMark)] = {};
    U64 count = 0;
    bool ok = std::fread(mark, sizeof(mark), 1, f) == 1 &&
              std::memcmp(mark, kPlanMark, sizeof(mark)) == 0 &&
              std::fread(&count, sizeof(count), 1, f) == 1 && count <= (U64(1) << 32);
    if (ok) {
        plan.resize(static_cast<size_t>(count));
        ok = count == 0 || std::fread(plan.data(), sizeof(PlannedRequest), plan.size(), f) ==
                               plan.size();
        // Nothing may follow the requests the count announces.
        ok = ok && std::fgetc(f) == EOF;
    }
    std::fclose(f);
    for (size_t i = 0; ok && i < plan.size(); ++i)
        ok = static_cast<U8>(plan[i].kind) <= static_cast<U8>(Kind::HvkMpi);
    if (!ok) {
        plan.clear();
        error = file + ": not a request plan";
    }
    return ok;
}

}  // namespace bench
