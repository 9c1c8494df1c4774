// /c2 show|export|import|set|get security spdm of the IT adapter against
// the stand-in firmware: the built-in host has one slot group of two slots,
// slot 0 holding a sealed chain and slot 1 empty. A signing request is
// exported, the chain made for it imported, saved back and invalidated; each
// refusal of the adapter ends with its text, a failing exit code and the
// slots as they were.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"

namespace {

using nlohmann::json;

const char kSlot0[] = "0x10000000";
const char kSlot1[] = "0x10000001";

// One state folder, run after run, as on one machine; the built-in host
// unless a scenario is named.
struct Host {
    std::string scenario;
    std::string simDir = e2e::makeTempDir();

    e2e::RunResult run(std::vector<std::string> args,
                       std::map<std::string, std::string> files = {}) const {
        args.push_back("J");
        e2e::RunOptions options;
        options.env["TOVRANE_SIM_DIR"] = simDir;
        if (!scenario.empty())
            options.env["TOVRANE_SIM_SCENARIO"] = scenario;
        options.workDir = e2e::makeTempDir();
        options.files = std::move(files);
        options.files["corbelixconfit.ini"] = "DEBUGDIR=" + options.workDir + "\n";
        e2e::RunResult r = e2e::run(args, options);
        EXPECT_EQ(e2e::xmlProblems(r.out), "");
        return r;
    }
    void faults(const json& rules) const { std::ofstream(simDir + "/hvk-faults.json") << rules.dump(); }
    // The kept image of a slot's security page (empty before any change).
    std::string slotImage(const char* address) const {
        std::ifstream in(simDir + "/hvk-state.json");
        if (!in)
            return "";
        const json state = json::parse(in);
        for (const json& a : state["adapters"])
            if (a.value("minor", -1) == 0)
                return a["pages"]["15/0x1F/0"]["instances"][address].value("nvram", "");
        return "";
    }
    // The kept state as it stands on disk, byte for byte.
    std::string stateBytes() const {
        std::ifstream in(simDir + "/hvk-state.json", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The security TOOLBOX requests of the transcript, by their operation
    // (the controller information also reads the PSoC over its own tool).
    std::vector<int> toolOperations() const {
        std::vector<int> ops;
        std::ifstream in(simDir + "/hvk-transcript.jsonl");
        for (std::string line; std::getline(in, line);) {
            const json l = json::parse(line, nullptr, false);
            if (l.is_object() && l.value("function", "") == "0x17" && l.value("tool", "") == "0x09")
                ops.push_back(l.value("toolOperation", -1));
        }
        return ops;
    }
};

std::vector<std::string> spdm(const std::string& verb, const std::string& slot,
                              std::vector<std::string> more = {}, const std::string& group = "0") {
    std::vector<std::string> args = {"/c2", verb, "security", "spdm", "slotgroup=" + group,
                                     "slot=" + slot};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

json statusOf(const e2e::RunResult& r) {
    return e2e::controllerBlock(r).value("Command Status", json::object());
}
std::string descriptionOf(const e2e::RunResult& r) { return statusOf(r).value("Description", ""); }

void expectFailure(const e2e::RunResult& r, const std::string& description) {
    EXPECT_EQ(statusOf(r).value("Status", ""), "Failure") << r.out;
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_EQ(descriptionOf(r), description) << r.out;
}

json slotRow(const Host& host, const std::string& slot) {
    const e2e::RunResult r = host.run(spdm("show", slot));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json rows = e2e::controllerBlock(r)["Response Data"]["Slot Status Details"];
    return rows.is_array() && rows.size() == 1 ? rows[0] : json::object();
}

// The chain the adapter accepts for an exported request: one certificate
// that carries the request (and with it the request's public key).
std::string chainFor(const std::string& csr) {
    std::string chain = "\x30\x82";
    chain += static_cast<char>(csr.size() >> 8);
    chain += static_cast<char>(csr.size() & 0xFF);
    return chain + csr;
}

const std::map<std::string, std::string> kSubject = {{"subject.txt", "  CN=hba-c2, O=Tovrane\n"}};

TEST(HbaSpdm, ShowsTheSealedAndTheEmptySlot) {
    Host host;
    EXPECT_EQ(slotRow(host, "0"), json({{"SlotGroup", 0},
                                        {"Slot", 0},
                                        {"IsEmpty", "No"},
                                        {"ContainsCertificate", "Yes"},
                                        {"Sealed", "Yes"},
                                        {"Base Algorithm", "TPM_ALG_ECDSA_ECC_NIST_P256"},
                                        {"Hash Algorithm", "TPM_ALG_SHA_384"}}));
    // The empty slot's page read is refused "invalid state": no certificate.
    EXPECT_EQ(slotRow(host, "1"),
              json({{"SlotGroup", 0}, {"Slot", 1}, {"IsEmpty", "Yes"}, {"ContainsCertificate", "No"}}));
    expectFailure(host.run(spdm("get", "1", {"file=got.der"})), "Security page is empty for this slot");
    expectFailure(host.run(spdm("show", "2")), "Invalid Slot");
    expectFailure(host.run(spdm("show", "0", {}, "1")), "Invalid Slotgroup");
    EXPECT_TRUE(host.toolOperations().empty());
}

TEST(HbaSpdm, ExportImportGetAndInvalidateASlot) {
    Host host;
    const e2e::RunResult exported = host.run(spdm("export", "1", {"subject=subject.txt", "file=out.csr"}), kSubject);
    ASSERT_EQ(exported.exitCode, 0) << exported.out;
    EXPECT_EQ(descriptionOf(exported), "Export Certificate Signing Request");
    ASSERT_EQ(exported.files.count("out.csr"), 1u);
    const std::string csr = exported.files.at("out.csr");
    ASSERT_GT(csr.size(), 40u);
    EXPECT_EQ(csr[0], '\x30');
    EXPECT_NE(csr.find("CN=hba-c2, O=Tovrane"), std::string::npos) << "the trimmed subject";
    // A key pair waits for its chain: the slot is in use but holds none.
    EXPECT_EQ(slotRow(host, "1"),
              json({{"SlotGroup", 0}, {"Slot", 1}, {"IsEmpty", "No"}, {"ContainsCertificate", "No"}}));

    const std::string chain = chainFor(csr);
    const e2e::RunResult imported = host.run(spdm("import", "1", {"file=chain.der"}), {{"chain.der", chain}});
    ASSERT_EQ(imported.exitCode, 0) << imported.out;
    EXPECT_EQ(descriptionOf(imported), "Import Certificate Chain");
    EXPECT_EQ(slotRow(host, "1").value("Sealed", ""), "No");
    EXPECT_EQ(slotRow(host, "1").value("ContainsCertificate", ""), "Yes");

    const e2e::RunResult saved = host.run(spdm("get", "1", {"file=got.der"}));
    ASSERT_EQ(saved.exitCode, 0) << saved.out;
    EXPECT_EQ(descriptionOf(saved), "Get Certificate Chain");
    EXPECT_EQ(saved.files.at("got.der"), chain);

    const e2e::RunResult unforced = host.run(spdm("set", "1", {"invalidate"}));
    EXPECT_NE(unforced.exitCode, 0);
    const e2e::RunResult invalidated = host.run(spdm("set", "1", {"invalidate", "force"}));
    ASSERT_EQ(invalidated.exitCode, 0) << invalidated.out;
    EXPECT_EQ(descriptionOf(invalidated), "Invalidate Slot Certificate Chain");
    EXPECT_EQ(slotRow(host, "1").value("IsEmpty", ""), "Yes");
    EXPECT_EQ(host.toolOperations(), std::vector<int>({1, 2, 3})) << "nothing sent unforced";
}

// The built-in host whose slot 1 the adapter cannot seal.
std::string unsealableHost() {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/hvk/default-host.json");
    json patch = json::parse(in);
    for (json& op : patch)
        if (op.value("path", "") == "/hvk")
            for (json& adapter : op["value"]["adapters"])
                if (adapter.value("minor", -1) == 0)
                    adapter["spdm"] = {{"unsealable", json::array({kSlot1})}};
    const std::string path = e2e::makeTempDir() + "/unsealable.json";
    std::ofstream(path) << patch.dump();
    return path;
}

struct Refusal {
    const char* name;
    bool exportFirst;  // slot 1's request exported before
    std::vector<std::string> args;
    std::string chain;  // chain.der, when the command imports
    const char* description;
    bool unsealable = false;
};

TEST(HbaSpdm, TheAdaptersRefusalsChangeNoSlot) {
    const std::vector<Refusal> cases = {
        {"import without export", false, spdm("import", "1", {"file=chain.der"}), chainFor("x"),
         "Import initiated without export or another import in process."},
        {"second export", true, spdm("export", "1", {"subject=subject.txt", "file=again.csr"}), "",
         "Another export operation in process."},
        {"chain not for the request", true, spdm("import", "1", {"file=chain.der"}),
         chainFor("not the request"), "Imported certificate chain failed firmware validation."},
        {"not a chain", true, spdm("import", "1", {"file=chain.der"}), std::string(64, 'z'),
         "Imported certificate chain failed firmware validation."},
        {"slot that cannot be sealed", true, spdm("import", "1", {"file=chain.der", "seal"}), "",
         "Cannot seal the slot.", true},
        {"export of the sealed slot", false, spdm("export", "0", {"subject=subject.txt", "file=s.csr"}),
         "", "Contents of the specified slot cannot be altered."},
        {"import into the sealed slot", false, spdm("import", "0", {"file=chain.der"}), chainFor("x"),
         "Contents of the specified slot cannot be altered."},
        {"invalidate the sealed slot", false, spdm("set", "0", {"invalidate", "force"}), "",
         "Contents of the specified slot cannot be altered."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        if (c.unsealable)
            host.scenario = unsealableHost();
        // The slots as kept before the command.
        ASSERT_EQ(host.run(spdm("show", "1")).exitCode, 0);
        std::string csr;
        if (c.exportFirst) {
            const e2e::RunResult first =
                host.run(spdm("export", "1", {"subject=subject.txt", "file=out.csr"}), kSubject);
            ASSERT_EQ(first.exitCode, 0) << first.out;
            csr = first.files.at("out.csr");
        }
        std::map<std::string, std::string> files = kSubject;
        files["chain.der"] = c.chain.empty() ? chainFor(csr) : c.chain;
        const std::string slot0 = host.slotImage(kSlot0), slot1 = host.slotImage(kSlot1);
        const std::string before = host.stateBytes();
        const e2e::RunResult r = host.run(c.args, files);
        expectFailure(r, c.description);
        EXPECT_EQ(host.slotImage(kSlot0), slot0);
        EXPECT_EQ(host.slotImage(kSlot1), slot1);
        // Nothing else of the adapter changed either.
        EXPECT_EQ(host.stateBytes(), before);
        for (const auto& [name, bytes] : r.files)
            EXPECT_EQ(name.find(".csr"), std::string::npos) << "no request file after a refusal";
    }
}

TEST(HbaSpdm, ADriverThatNeverAnswersIsNoInvalidation) {
    Host host;
    const e2e::RunResult exported =
        host.run(spdm("export", "1", {"subject=subject.txt", "file=out.csr"}), kSubject);
    ASSERT_EQ(exported.exitCode, 0) << exported.out;
    const std::string before = host.slotImage(kSlot1);
    host.faults({{"kind", "mpi"}, {"function", "0x17"}, {"noReply", true}});
    expectFailure(host.run(spdm("set", "1", {"invalidate", "force"})), "Command failed by OS");
    EXPECT_EQ(host.slotImage(kSlot1), before);
}

}  // namespace
