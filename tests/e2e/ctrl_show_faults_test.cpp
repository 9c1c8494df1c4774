// /c0 show and /c0 show all with each request of their transcript failed once
// by the simulated firmware: what the report then shows, its status and exit
// code; and what the two reports ask the firmware, request by request.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// A request as a fault rule names it: a DCMD by its opcode, a library
// command by its type and number. The session's own commands are left out.
std::string requestOf(const json& line) {
    const std::string kind = line.value("kind", "");
    if (kind == "dcmd")
        return line.value("opcode", "");
    if (kind == "init" || kind == "ctrlList" || kind == "exit")
        return "";
    return std::to_string(line.value("cmdType", 0)) + "," + std::to_string(line.value("cmd", 0));
}

json ruleOf(const std::string& request) {
    json rule;
    if (request.rfind("0x", 0) == 0) {
        rule["opcode"] = request;
    } else {
        const size_t comma = request.find(',');
        rule["cmdType"] = std::stoi(request.substr(0, comma));
        rule["cmd"] = std::stoi(request.substr(comma + 1));
    }
    return rule;
}

std::vector<std::string> distinctRequests(const std::vector<std::string>& args) {
    std::string dir;
    e2e::runOnHost(args, "", json(), &dir);
    std::vector<std::string> out;
    for (const json& line : e2e::transcriptOf(dir)) {
        const std::string r = requestOf(line);
        if (!r.empty() && std::find(out.begin(), out.end(), r) == out.end())
            out.push_back(r);
    }
    return out;
}

// What a report shows when one request fails.
enum class Outcome {
    NotInReport,  // the request is not part of this report
    Success,      // the failure is not the report's to show (or the read is made again)
    Section,      // the named section fails: the detailed status holds its text and the status
    Failure,      // the report fails, with the text of the processor that read it
    InfoFailed,   // the controller check's read: named with its status
    Incomplete,   // the snapshot's configuration could not be read
    Unread,       // the snapshot's drive list could not be read: the run's one failure block
    Unreadable,   // selection's read: the controller keeps its number and fails with its status
};

struct Expect {
    Outcome outcome;
    const char* text = nullptr;  // the detailed status's ErrMsg for Section
    long errCd = 0x8100;         // and its ErrCd: the failed read's status, whole
};

struct Row {
    const char* request;
    const char* what;
    Expect show;
    Expect showAll;
};

const Expect kOk{Outcome::Success};
const Expect kAbsent{Outcome::NotInReport};

// Every request of both reports, failed on its first call with a library
// status whose low byte is 0, which must count as a failure all the same.
const Row kRows[] = {
    {"1,0", "controller record of the library", {Outcome::Unreadable}, {Outcome::Unreadable}},
    {"0x010E8481", "OEM and readiness record", {Outcome::Unreadable}, {Outcome::Unreadable}},
    {"0x01010000", "controller information", {Outcome::InfoFailed}, {Outcome::InfoFailed}},
    {"0x02010000", "drive list", {Outcome::Unread}, {Outcome::Unread}},
    {"0x04010000", "configuration", {Outcome::Incomplete}, {Outcome::Incomplete}},
    {"0x02020000", "drive information", kOk, kOk},
    {"0x02010100", "drive list query", kOk, kOk},
    {"0x010E0301", "manufacturing record",
     {Outcome::Section, "Failed to get Controller information"},
     {Outcome::Section, "Failed to get Basic Information"}},
    {"0x010C0700", "host information",
     {Outcome::Section, "Failed to get Controller information"},
     {Outcome::Section, "Failed to get Basic Information"}},
    {"0x010E0201", "manufacturing defaults",
     {Outcome::Section, "Failed to get Controller information"}, kOk},
    {"1,11", "PCI information", kOk, {Outcome::Section, "Failed to get Basic Information"}},
    {"0x01080101", "controller time", kOk, kAbsent},
    {"1,19", "driver version", {Outcome::Section, "Failed to get Controller information"},
     {Outcome::Section, "Failed to get Version Info"}},
    // An unreadable first list leaves the component count 0, which the
    // controller data answers with -1 (printed as 255).
    {"0x010F0500", "flash component lists",
     {Outcome::Section, "Failed to get Dual Images Information", 255},
     {Outcome::Section, "Failed to get Dual Images Information", 255}},
    {"0x0C050000", "NVMe initialisation errors", kAbsent, kOk},
    {"0x05010000", "energy-pack status", {Outcome::Section, "Failed to get BBU Information"},
     kOk},
    {"0x011C0100", "personality", kOk, {Outcome::Section, "Failed to get Status Information"}},
    {"0x010E0302", "FRU record", kAbsent, kOk},
    {"0x01030100", "alarm", kAbsent, kOk},
    {"0x010F0600", "cache flash size", kAbsent, kOk},
    {"0x01020100", "controller properties", kAbsent,
     {Outcome::Section, "Failed to get Policies"}},
    {"0x010C0100", "BIOS settings", kAbsent, {Outcome::Section, "Failed to get Boot Information"}},
    {"0x01140200", "consistency-check schedule", kOk,
     {Outcome::Section, "Failed to get Schedule Task Information"}},
    {"0x01070200", "patrol-read schedule", kAbsent,
     {Outcome::Section, "Failed to get Schedule Task Information"}},
    {"0x05050100", "energy-pack properties", kOk, kOk},
    {"0x01400100", "configuration pages", kOk,
     {Outcome::Section, "Failed to get Security Protocol details"}},
    {"0x04070100", "automatic configuration", kAbsent, kOk},
    {"0x04060100", "foreign scan", {Outcome::Failure}, {Outcome::Failure}},
    {"0x03020000", "virtual-drive information", kOk, kOk},
    {"0x03080000", "virtual-drive progress", kOk, kOk},
    {"0x02060000", "drive progress", kOk, kOk},
    {"6,0", "SCSI pass-through", kOk, kOk},
    {"6,4", "NVMe pass-through", kOk, kOk},
    {"0x09010000", "enclosure list", {Outcome::Section, "Failed to get enclosure information"},
     {Outcome::Section, "Failed to get enclosure information"}},
    {"0x07010000", "PHY connections", kOk, kOk},
    {"0x07030000", "connectors", kOk, kOk},
    {"0x05030000", "energy-pack design", {Outcome::Section, "Failed to get BBU Information"},
     {Outcome::Section, "Failed to get BBU Information"}},
    {"0x05070100", "energy-pack modes", kOk, kOk},
};

void checkOutcome(const e2e::RunResult& r, const Expect& e, bool showAll) {
    EXPECT_XML_OK(r);
    ASSERT_GE(r.exitCode, 0) << "the run did not end by itself";
    const std::string text = e2e::payload(r.out);
    json doc;
    EXPECT_ONE_JSON(r, doc);
    ASSERT_TRUE(doc.contains("Controllers") && !doc["Controllers"].empty()) << text;
    const json& block = doc["Controllers"][0];
    const json& status = block["Command Status"];
    switch (e.outcome) {
        case Outcome::Success:
            EXPECT_EQ(status["Status"], "Success") << status;
            EXPECT_EQ(r.exitCode, 0);
            break;
        case Outcome::Section: {
            EXPECT_EQ(status["Status"], "Failure");
            ASSERT_TRUE(status.contains("Detailed Status")) << status;
            const json& detail = status["Detailed Status"];
            ASSERT_EQ(detail.size(), 1u) << status;
            EXPECT_EQ(detail[0]["ErrMsg"], e.text);
            EXPECT_EQ(detail[0]["ErrCd"], e.errCd);
            EXPECT_NE(r.exitCode, 0);
            // Every section still prints.
            if (showAll) {
                EXPECT_TRUE(block["Response Data"].contains("Basics"));
            }
            EXPECT_TRUE(block["Response Data"].contains("VD LIST"));
            EXPECT_TRUE(block["Response Data"].contains("PD LIST"));
            break;
        }
        case Outcome::Failure:
            EXPECT_EQ(status["Status"], "Failure");
            EXPECT_NE(r.exitCode, 0);
            break;
        case Outcome::InfoFailed:
            EXPECT_EQ(status["Description"].get<std::string>().rfind(
                          "Failed to get controller information (status 0x", 0),
                      0u)
                << status;
            EXPECT_NE(r.exitCode, 0);
            EXPECT_NE(r.exitCode, 250);
            break;
        case Outcome::Incomplete:
            EXPECT_EQ(status["Description"], "Incomplete configuration data received");
            EXPECT_NE(r.exitCode, 0);
            break;
        case Outcome::Unread:
            // Without its drive objects the snapshot fails as an invalid parameter.
            EXPECT_EQ(status["Status"], "Failure");
            EXPECT_EQ(status["Description"], "invalid arguments ");
            EXPECT_FALSE(block.contains("Response Data")) << block;
            EXPECT_EQ(r.exitCode, 3);
            break;
        case Outcome::Unreadable:
            // Never the report of the controller after it.
            EXPECT_EQ(status["Controller"], 0);
            EXPECT_EQ(status["Description"],
                      "Failed to get controller information (status 0x8100).");
            EXPECT_FALSE(block.contains("Response Data")) << block;
            EXPECT_EQ(r.exitCode, 255);
            break;
        default:
            ADD_FAILURE() << "no outcome to check";
    }
}

}  // namespace

TEST(CtrlShowFaults, EachRequestOfTheReportsFailedOnce) {
    for (bool showAll : {false, true}) {
        const std::vector<std::string> args =
            showAll ? std::vector<std::string>{"/c0", "show", "all", "J"}
                    : std::vector<std::string>{"/c0", "show", "J"};
        SCOPED_TRACE(showAll ? "show all" : "show");
        const std::vector<std::string> requests = distinctRequests(args);
        std::map<std::string, const Row*> table;
        for (const Row& row : kRows)
            table[row.request] = &row;
        // The table covers exactly the requests the report makes.
        for (const std::string& request : requests)
            EXPECT_TRUE(table.count(request)) << "request " << request << " has no row";
        for (const Row& row : kRows) {
            const Expect& e = showAll ? row.showAll : row.show;
            const bool made =
                std::find(requests.begin(), requests.end(), row.request) != requests.end();
            EXPECT_EQ(made, e.outcome != Outcome::NotInReport) << row.request;
            if (!made)
                continue;
            SCOPED_TRACE(std::string(row.request) + " " + row.what);
            json rule = ruleOf(row.request);
            rule["call"] = 1;
            rule["status"] = "0x8100";
            checkOutcome(e2e::runOnHost(args, "", json::array({rule})), e, showAll);
        }
    }
}

namespace {

// The transcript of a run as one line per request: "opcode mailbox-byte-0",
// or the library command, with its count, in the order first sent.
std::string requestCounts(const std::vector<json>& lines) {
    std::vector<std::string> order;
    std::map<std::string, int> counts;
    for (const json& l : lines) {
        std::string r = requestOf(l);
        if (r.empty())
            continue;
        if (l.value("kind", "") == "dcmd")
            r += " " + l.value("mbox", "").substr(0, 2);
        if (counts[r]++ == 0)
            order.push_back(r);
    }
    std::ostringstream out;
    for (const std::string& r : order)
        out << r << " " << counts[r] << "\n";
    return out.str();
}

// Each configuration snapshot starts with a fresh drive list (two reads:
// the head, then the list); the records the controller data holds are read
// at most once within one snapshot's life.
void expectHeldRecordsReadOnce(const std::vector<json>& lines) {
    const std::set<std::string> held = {
        "0x01020100", "0x010C0100", "0x010E0201", "0x05020000",
        "0x07010000", "0x07020100", "0x07030000"};
    std::map<std::string, int> seen;
    int snapshot = 0;
    std::string previous;
    for (const json& l : lines) {
        const std::string op = l.value("opcode", "");
        if (op == "0x02010000" && previous != "0x02010000") {
            ++snapshot;
            seen.clear();
        }
        previous = op;
        if (!held.count(op))
            continue;
        const std::string key = op + " " + l.value("mbox", "").substr(0, 2);
        EXPECT_EQ(++seen[key], 1) << key << " read again in snapshot " << snapshot;
    }
}

}  // namespace

// What the reports ask the firmware, request by request (a golden file to
// review when a report changes), and no held record asked for twice.
TEST(CtrlShowFaults, TheReportsSendWhatTheyRead) {
    struct Case {
        const char* golden;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"show_all_requests", {"/c0", "show", "all", "J"}},
        {"show_requests", {"/c0", "show", "J"}},
        {"show_linkconfig_requests", {"/c0", "show", "linkconfig", "J"}},
        {"show_gf_requests", {"/c0", "show", "gf", "J"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        std::string dir;
        const auto r = e2e::runOnHost(c.args, "", json(), &dir);
        EXPECT_EQ(r.exitCode, 0);
        const std::vector<json> lines = e2e::transcriptOf(dir);
        expectHeldRecordsReadOnce(lines);
        EXPECT_GOLDEN(std::string("showall/") + c.golden + ".txt", requestCounts(lines));
    }
}
