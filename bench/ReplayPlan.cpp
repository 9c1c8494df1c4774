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
    static const std::set<std::string> kAnswer = {"status", "pid",   "changed",  "fault",
                                                  "count",  "scsiStatus", "sense", "senseKey"};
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
    json pid;
    for (const json& line : lines) {
        if (text(line, "kind") == "init" && line.contains("pid")) {
            pid = line["pid"];
            break;
        }
    }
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
        json key = json::object();
        for (auto it = line.begin(); it != line.end(); ++it) {
            if (!isAnswerMember(it.key()))
                key[it.key()] = it.value();
        }
        const std::string k = key.dump();
        if (!seen.insert(k).second) {
            ++summary.repeats;
            ++summary.repeated[k];
        }
        if (r.dir == 3)
            ++summary.withoutData;
        plan.push_back(r);
    }
    summary.replayed = plan.size();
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
        ok = static_cast<U8>(plan[i].kind) <= static_cast<U8>(Kind::Smp);
    if (!ok) {
        plan.clear();
        error = file + ": not a request plan";
    }
    return ok;
}

}  // namespace bench
