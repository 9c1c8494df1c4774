// SPDM certificate slots and out-of-band management settings against the
// simulated firmware: slots shown, a signing request exported to a file, a
// chain imported (and sealed), saved back and invalidated, every refusal
// leaving the slots as they were; out-of-band settings shown, set and shown
// again, refusals changing nothing. Certificate chains are bytes the tests
// make themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

// Runs the tool's certificate-slot and out-of-band commands against a simulated controller and
// checks four things: exit code, command status, files left in the working directory, and
// controller state. Small builders make the argument lists, and small readers pick the status,
// slot row or stored certificates out of a run. A SimHost keeps its state and its request log from
// one run to the next, so tests that chain commands depend on their order, while table-driven
// cases build a new host each. Refusals are proved by comparing state before and after, by
// counting requests sent, or both.
const char kConfigPageGet[] = "0x01400100";
// An opcode here picks the request that a fault rule answers or, through requestsOf, the requests
// that are counted. kConfigPageGet and kOobGet serve only in fault rules.
const char kExportCsr[] = "0x01300100";
const char kImportChain[] = "0x01300200";
const char kSlotMgmt[] = "0x01300300";
const char kOobGet[] = "0x0B060000";
const char kOobSet[] = "0x0B050000";

// A made-up chain of `size` bytes that opens like a DER sequence.
std::string chainBytes(size_t size, unsigned seed = 7) {
    // Size 0 gives an empty string, and a size below 2 keeps the pattern byte without the DER
    // opening.
    std::string bytes(size, '\0');
    // Values run from 1 to 251 and are never zero, so zero padding or a cut in a saved chain shows
    // up as a difference. With the default seed, byte 2 is (2 * 31 + 7) % 251 + 1 = 70. The
    // pattern repeats only after 251 bytes, so shorter shifts are noticed too.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed) % 251 + 1);
    if (size >= 2) {
        bytes[0] = '\x30';
        bytes[1] = '\x82';
    }
    return bytes;
}

// Group and slot are strings so that tests can pass values out of range, such as "256". The
// positions matter: the geometry test builds its trace from elements 1, 4 and 5 (verb, group and
// slot), so extra words go at the end.
std::vector<std::string> spdm(const std::string& verb, const std::string& group,
                              const std::string& slot, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"/c0",         verb, "security", "spdm", "slotgroup=" + group,
                                     "slot=" + slot};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Takes its list by value, so the argument lists held in case tables stay without the J.
std::vector<std::string> withJ(std::vector<std::string> args) {
    args.push_back("J");
    return args;
}

// A block without a command status gives an empty object, and descriptionOf then gives an empty
// string, so a missing status fails the comparison instead of throwing.
json statusOf(const e2e::RunResult& r) {
    return e2e::controllerBlock(r).value("Command Status", json::object());
}

std::string descriptionOf(const e2e::RunResult& r) {
    return statusOf(r).value("Description", "");
}

// Runs a real show command, so it adds a run to the host but leaves the slots as they are.
// Anything other than exactly one row gives an empty object, which no caller's expectation
// matches.
json slotRow(const e2e::SimHost& host, const std::string& group, const std::string& slot) {
    const e2e::RunResult r = host.run(withJ(spdm("show", group, slot)));
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const json rows = e2e::controllerBlock(r)["Response Data"]["Slot Status Details"];
    return rows.is_array() && rows.size() == 1 ? rows[0] : json::object();
}

// Reads the simulator's own record rather than the tool's output, so a "nothing changed" check
// does not rest on what the tool reports.
json certificatesOf(const e2e::SimHost& host) {
    return host.state()["controllers"][0]["platformSecurity"].value("certificates", json::array());
}

// Counts over the whole life of the host, not just the last run. A test that runs several commands
// on one host must allow for requests sent earlier.
size_t requestsOf(const e2e::SimHost& host, const std::string& opcode) {
    return host.mailboxes(opcode).size();
}

// Files a run left in its working directory besides the tool's own logs.
std::vector<std::string> leftFiles(const e2e::RunResult& r) {
    // The log is matched by prefix, so names that merely begin with tovrane.log are skipped as
    // well. The two input names are skipped because tests plant them; a planted out.csr is still
    // listed.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : r.files) {
        if (name.rfind("tovrane.log", 0) != 0 && name != "subject.txt" && name != "chain.der")
            names.push_back(name);
    }
    return names;
}

// The built-in host with its platform-security member changed.
std::string hostWithSecurity(const std::string& name, const std::function<void(json&)>& change) {
    return e2e::builtInHostWith(
        name, [&](json& doc) { change(doc["controllers"][0]["platformSecurity"]); },
        {"/c0", "show"});
}

// ---------------------------------------------------------------- SPDM show

TEST(CtrlSpdm, ShowsSealedAndEmptySlots) {
    // Slot 0.0 is the sealed one on the built-in host and 1.3 an empty one; later tests rely on
    // 0.0 being sealed.
    e2e::expectGoldenRuns("spdm/show_sealed", spdm("show", "0", "0"), "");
    e2e::expectGoldenRuns("spdm/show_empty", spdm("show", "1", "3"), "");
}

TEST(CtrlSpdm, RefusesSlotsOutsideTheGeometryForEveryVerb) {
    struct Case {
        std::vector<std::string> args;
        const char* description;
    };
    // The built-in host has groups 0 and 1 with slots 0 to 3, so group 2 and slot 4 are the first
    // values past each limit. Every verb is tried because each must make the check itself or share
    // it.
    const std::vector<Case> cases = {
        {spdm("show", "2", "0"), "Invalid Slotgroup"},
        {spdm("show", "256", "0"), "Invalid Slotgroup"},  // its low 8 bits are a valid group
        {spdm("show", "0", "4"), "Invalid Slot"},
        {spdm("export", "2", "0", {"subject=subject.txt", "file=out.csr"}), "Invalid Slotgroup"},
        {spdm("import", "0", "4", {"file=chain.der"}), "Invalid Slot"},
        {spdm("set", "0", "260", {"invalidate", "force"}), "Invalid Slot"},
        {spdm("get", "2", "1", {"file=got.der"}), "Invalid Slotgroup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[4] + " " + c.args[5]);
        // A new host for each case starts the request counts at zero.
        e2e::SimHost host;
        e2e::RunOptions options;
        options.files = {{"subject.txt", "CN=host"}, {"chain.der", chainBytes(40)}};
        const e2e::RunResult r = host.runWith(withJ(c.args), options);
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(statusOf(r).value("Status", ""), "Failure");
        EXPECT_EQ(descriptionOf(r), c.description);
        EXPECT_TRUE(leftFiles(r).empty());
        // Page reads are left out of this count, since the limits come from a page that has to be
        // read first. Only the requests that act on a slot must be absent.
        for (const char* op : {kExportCsr, kImportChain, kSlotMgmt})
            EXPECT_EQ(requestsOf(host, op), 0u) << op;
    }
}

TEST(CtrlSpdm, ControllerWithoutPlatformSecurityIsRefused) {
    const e2e::RunResult r =
        e2e::runOnHost({"/c1", "show", "security", "spdm", "slotgroup=0", "slot=0", "J"}, "");
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(descriptionOf(r), "Platform security feature is not supported");
}

TEST(CtrlSpdm, GroupCountBeyondTheAlgorithmRecordsIsHeldToThem) {
    // A page 50 that claims 20 slot groups of 4 slots: only the eight
    // groups the page has algorithm records for can be named.
    std::string body(168, '\0');
    body[0] = 20;
    body[1] = 4;
    body[4] = 8;
    std::string hexBody;
    // The bytes are taken as unsigned so that the shift gives an index from 0 to 15 for any value.
    // The first byte, 20, becomes "14", and the 168 bytes become 336 digits.
    for (unsigned char c : body) {
        static const char digits[] = "0123456789abcdef";
        hexBody += digits[c >> 4];
        hexBody += digits[c & 15];
    }
    const std::string scenario = e2e::builtInHostWith(
        "page50_twenty_groups",
        [&](json& doc) {
            doc["controllers"][0]["mpiPages"]["extManufacturing"]["50"] = hexBody;
            // The host's own group count is set to eight as well, so that group 7, the highest one
            // the test expects to work, exists there.
            doc["controllers"][0]["platformSecurity"]["slotGroups"] = 8;
        },
        {"/c0", "show"});
    e2e::SimHost host(scenario);
    // Group 9 lies below the claimed 20 but past the eight records, so a refusal here shows that
    // the smaller number wins. Group 7 with slot 3 below is the last pair still accepted.
    const e2e::RunResult refused = host.run(withJ(spdm("show", "9", "0")));
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_EQ(descriptionOf(refused), "Invalid Slotgroup");
    const e2e::RunResult last = host.run(withJ(spdm("show", "7", "3")));
    EXPECT_EQ(last.exitCode, 0) << last.out;
    EXPECT_EQ(descriptionOf(last), "Show Slot status");
}

TEST(CtrlSpdm, PageReadRefusalsEndWithTheFirmwareStatus) {
    // Call 1 of the page reads is page 50, call 2 the slot's security page.
    for (int call : {1, 2}) {
        SCOPED_TRACE(call);
        e2e::SimHost host;
        // The braces make an array holding one rule object. The call member limits the rule to one
        // sending of the opcode, so the second round lets page 50 through and fails only the
        // slot's page.
        host.faults(json::array({{{"opcode", kConfigPageGet}, {"call", call}, {"status", 3}}}));
        const e2e::RunResult r = host.run(withJ(spdm("show", "0", "0")));
        // The firmware status itself becomes the exit code, unlike the 255 used when the tool
        // refuses on its own.
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(statusOf(r).value("Status", ""), "Failure");
        EXPECT_FALSE(e2e::controllerBlock(r).contains("Response Data"));
    }
}

// ------------------------------------------------- CSR, import, get, invalidate

TEST(CtrlSpdm, ChainLifecycleExportImportSaveSealInvalidate) {
    // One host serves the whole test, so each step builds on the slots the earlier ones left.
    // Moving a step changes the expected state and the request count further down.
    e2e::SimHost host;
    const std::string chain = chainBytes(300);
    e2e::RunOptions options;
    // The subject has leading and trailing blanks, a carriage return and a second line. The
    // request below must contain only the trimmed first line.
    options.files = {{"subject.txt", "  CN=tovrane-host, O=Tovrane Test \r\nsecond line\n"},
                     {"chain.der", chain}};

    // The signing request is saved exactly as the controller made it.
    const e2e::RunResult csr = host.runWith(
        withJ(spdm("export", "0", "1", {"subject=subject.txt", "file=out.csr"})), options);
    EXPECT_EQ(csr.exitCode, 0) << csr.out;
    EXPECT_EQ(descriptionOf(csr), "Export Certificate Signing Request");
    // An ASSERT, because the lookup that follows would throw if the file were missing.
    ASSERT_EQ(csr.files.count("out.csr"), 1u);
    EXPECT_EQ(csr.files.at("out.csr"),
              "-----BEGIN CERTIFICATE REQUEST-----\nsubject=CN=tovrane-host, O=Tovrane Test\n"
              "slot=0.1\n-----END CERTIFICATE REQUEST-----\n");
    EXPECT_EQ(leftFiles(csr), std::vector<std::string>{"out.csr"});

    const e2e::RunResult imported =
        host.runWith(withJ(spdm("import", "0", "1", {"file=chain.der"})), options);
    EXPECT_EQ(imported.exitCode, 0) << imported.out;
    EXPECT_EQ(descriptionOf(imported), "Import Certificate Chain");
    json row = slotRow(host, "0", "1");
    // The whole row is compared, so an extra member fails as well. An empty slot has only the
    // first four members, as the check after invalidation shows.
    EXPECT_EQ(row, json({{"SlotGroup", 0},
                         {"Slot", 1},
                         {"IsEmpty", "No"},
                         {"ContainsCertificate", "Yes"},
                         {"Sealed", "No"},
                         {"Base Algorithm", "TPM_ALG_ECDSA_ECC_NIST_P256"},
                         {"Hash Algorithm", "TPM_ALG_SHA_384"}}));

    const e2e::RunResult saved = host.run(withJ(spdm("get", "0", "1", {"file=got.der"})));
    EXPECT_EQ(saved.exitCode, 0) << saved.out;
    EXPECT_EQ(descriptionOf(saved), "Get Certificate Chain");
    ASSERT_EQ(saved.files.count("got.der"), 1u);
    // The chain is 300 bytes long, so its length does not fit in one byte and its pattern has
    // begun to repeat. The comparison covers both length and content.
    EXPECT_EQ(saved.files.at("got.der"), chain);

    // Sealed on import: the slot then refuses both a new chain and invalidation.
    const e2e::RunResult sealed =
        host.runWith(withJ(spdm("import", "1", "2", {"file=chain.der", "seal"})), options);
    EXPECT_EQ(sealed.exitCode, 0) << sealed.out;
    EXPECT_EQ(slotRow(host, "1", "2").value("Sealed", ""), "Yes");
    EXPECT_EQ(slotRow(host, "1", "2").value("Base Algorithm", ""), "TPM_ALG_ECDSA_ECC_NIST_P384");
    // Taken after both imports, so it holds the open chain in 0.1 and the sealed one in 1.2. It
    // serves for the forced attempt on the sealed slot and for the unforced one on the open slot.
    const json before = certificatesOf(host);
    // Only invalidation is tried on this slot; importing over a sealed slot is covered by
    // BadChainFilesChangeNothing. The request is sent, and the controller refuses it with status
    // 50.
    const e2e::RunResult refused = host.run(withJ(spdm("set", "1", "2", {"invalidate", "force"})));
    EXPECT_EQ(refused.exitCode, 50);
    EXPECT_EQ(statusOf(refused).value("Status", ""), "Failure");
    EXPECT_EQ(certificatesOf(host), before);

    // Invalidation asks for force and sends nothing without it.
    const e2e::RunResult unforced = host.run(withJ(spdm("set", "0", "1", {"invalidate"})));
    EXPECT_EQ(unforced.exitCode, 255);
    EXPECT_EQ(descriptionOf(unforced),
              "This is a destructive command and invalidates the slot. Please use 'force' option "
              "to confirm.");
    EXPECT_EQ(requestsOf(host, kSlotMgmt), 1u);  // the sealed slot's refused one
    EXPECT_EQ(certificatesOf(host), before);

    const e2e::RunResult invalidated =
        host.run(withJ(spdm("set", "0", "1", {"invalidate", "force"})));
    EXPECT_EQ(invalidated.exitCode, 0) << invalidated.out;
    EXPECT_EQ(descriptionOf(invalidated), "Invalidate Slot Certificate Chain");
    EXPECT_EQ(
        slotRow(host, "0", "1"),
        json({{"SlotGroup", 0}, {"Slot", 1}, {"IsEmpty", "Yes"}, {"ContainsCertificate", "No"}}));
    // A slot with no chain is refused by the tool with 255, and no empty got.der may be left
    // behind.
    const e2e::RunResult empty = host.run(withJ(spdm("get", "0", "1", {"file=got.der"})));
    EXPECT_EQ(empty.exitCode, 255);
    EXPECT_EQ(descriptionOf(empty), "Security page is empty for this slot");
    EXPECT_TRUE(leftFiles(empty).empty());
}

TEST(CtrlSpdm, TextOutputOfTheChainCommands) {
    e2e::SimHost host;
    e2e::RunOptions options;
    options.files = {{"subject.txt", "CN=text"}, {"chain.der", chainBytes(64)}};
    // The order is part of the test: get needs the chain that import stored, and invalidate comes
    // last because it removes it. The outputs are joined into one golden file, so reordering the
    // list changes that file too.
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"export", spdm("export", "0", "2", {"subject=subject.txt", "file=out.csr"})},
        {"import", spdm("import", "0", "2", {"file=chain.der"})},
        {"get", spdm("get", "0", "2", {"file=got.der"})},
        {"invalidate", spdm("set", "0", "2", {"invalidate", "force"})},
    };
    std::string text;
    for (const auto& [name, args] : runs) {
        const e2e::RunResult r = host.runWith(args, options);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << name;
        text += "==== " + name + " ====\n" + e2e::hostNeutralPayload(r);
    }
    EXPECT_GOLDEN("spdm/chain_commands.txt", text);
}

TEST(CtrlSpdm, BadChainFilesChangeNothing) {
    struct Case {
        const char* name;
        const char* file;   // the file= given
        std::string bytes;  // written as chain.der; none when empty and absent
        // This alone decides whether chain.der is written: true with no bytes gives the
        // zero-length file of the first case.
        bool present;
        const char* slot;
        int exitCode;
        const char* description;  // "" when the controller's text is not checked
        bool sent;                // the import reached the controller
    };
    // The cases fall into two kinds. The tool itself stops files that are too long or cannot be
    // opened, with 255 and nothing sent. An empty file and a sealed slot are left to the
    // controller, so one request is counted and its status, 3 or 50, is the exit code.
    const std::vector<Case> cases = {
        {"empty", "chain.der", "", true, "1", 3, "", true},
        {"oversized", "chain.der", chainBytes(4097), true, "1", 255,
         "File size is more than 4096 bytes", false},
        {"missing", "absent.der", "", false, "1", 255, "Failed to open the file", false},
        {"directory", ".", "", false, "1", 255, "Failed to open the file", false},
        {"sealed slot", "chain.der", chainBytes(100), true, "0", 50, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SimHost host;
        // A plain show comes before the snapshot, so that anything a first run writes to the state
        // is already in it and is not blamed on the import.
        host.run({"/c0", "show"});
        const json before = certificatesOf(host);
        e2e::RunOptions options;
        if (c.present)
            options.files["chain.der"] = c.bytes;
        const e2e::RunResult r = host.runWith(
            withJ(spdm("import", "0", c.slot, {std::string("file=") + c.file})), options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(statusOf(r).value("Status", ""), "Failure");
        // Tests the first character, so an empty description skips the comparison; the pointer
        // must never be null.
        if (*c.description) {
            EXPECT_EQ(descriptionOf(r), c.description);
        }
        EXPECT_EQ(requestsOf(host, kImportChain), c.sent ? 1u : 0u);
        EXPECT_EQ(certificatesOf(host), before);
    }
}

TEST(CtrlSpdm, ChainOfExactlyTheSlotCapacityIsImportedWhole) {
    e2e::SimHost host;
    // The largest size accepted; the oversized case above is one byte more. Reading the chain back
    // shows that the last bytes are neither dropped nor cut.
    const std::string chain = chainBytes(4096);
    e2e::RunOptions options;
    options.files = {{"chain.der", chain}};
    const e2e::RunResult r =
        host.runWith(withJ(spdm("import", "1", "0", {"file=chain.der"})), options);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const e2e::RunResult saved = host.run(withJ(spdm("get", "1", "0", {"file=got.der"})));
    EXPECT_EQ(saved.exitCode, 0);
    EXPECT_EQ(saved.files.at("got.der"), chain);
}

TEST(CtrlSpdm, SubjectFileIsJudgedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::string subject;  // written as subject.txt
        bool present;
        const char* description;
    };
    // 257 bytes is one past the limit. Both refusals must come before the export request, and
    // neither may leave out.csr behind.
    const std::vector<Case> cases = {
        {"missing", "", false, "Subject file not found"},
        {"too large", std::string(257, 'A'), true, "File size is more than 256 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SimHost host;
        e2e::RunOptions options;
        if (c.present)
            options.files["subject.txt"] = c.subject;
        const e2e::RunResult r = host.runWith(
            withJ(spdm("export", "0", "1", {"subject=subject.txt", "file=out.csr"})), options);
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(descriptionOf(r), c.description);
        EXPECT_EQ(requestsOf(host, kExportCsr), 0u);
        EXPECT_TRUE(leftFiles(r).empty());
    }
    // A file of exactly 256 bytes is taken; only its first 254 characters count.
    e2e::SimHost host;
    e2e::RunOptions options;
    // Three characters plus 253 make exactly 256 bytes. The check below expects 3 + 251 = 254 of
    // them followed directly by the line end, which shows that the last two were dropped.
    options.files["subject.txt"] = "CN=" + std::string(253, 'b');
    const e2e::RunResult r = host.runWith(
        withJ(spdm("export", "0", "1", {"subject=subject.txt", "file=out.csr"})), options);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.files.at("out.csr").find("subject=CN=" + std::string(251, 'b') + "\n"),
              std::string::npos);
}

TEST(CtrlSpdm, SigningRequestFileIsWholeOrAbsent) {
    struct Case {
        const char* name;
        json csrLength;  // the controller's request length; null: its own
        json faults;     // rules for the export
        int exitCode;
        const char* description;
        size_t fileBytes;  // 0: no file may be left
    };
    // The first two cases sit on either side of the 1024-byte limit. In the others a fault rule
    // answers the export: a plain refusal keeps its status as exit code, busy gives 250, and
    // status 89 counts as success with a message asking for a reset.
    const std::vector<Case> cases = {
        {"exactly 1024 bytes", 1024, json(), 0, "Export Certificate Signing Request", 1024},
        {"claims 1025 bytes", 1025, json(), 255, "Controller reported invalid CSR data length", 0},
        {"refused", json(), json::array({{{"opcode", kExportCsr}, {"status", 50}}}), 50, "", 0},
        {"busy", json(), json::array({{{"opcode", kExportCsr}, {"busy", true}}}), 250, "", 0},
        {"reset required", 256, json::array({{{"opcode", kExportCsr}, {"status", 89}}}), 0,
         "To complete the requested operation, please reset the controller", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scenario =
            c.csrLength.is_null()
                ? std::string()
                : hostWithSecurity("csr", [&](json& p) { p["csrLength"] = c.csrLength; });
        // An empty scenario means the built-in host, whose request length is its own.
        e2e::SimHost host(scenario);
        if (!c.faults.is_null())
            host.faults(c.faults);
        e2e::RunOptions options;
        options.files["subject.txt"] = "CN=host";
        // An older file of the same name stays as it was when the export fails.
        options.files["out.csr"] = "older request";
        const e2e::RunResult r = host.runWith(
            withJ(spdm("export", "0", "1", {"subject=subject.txt", "file=out.csr"})), options);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        if (*c.description) {
            EXPECT_EQ(descriptionOf(r), c.description);
        }
        // The planted out.csr makes this list the same in every case. A temporary or partial file
        // under another name would make it longer and fail the check.
        EXPECT_EQ(leftFiles(r), std::vector<std::string>{"out.csr"});
        // A successful export must replace the old file with one of the full length, and a failed
        // one must leave the old text. The reset-required case exits 0 with no size given, so for
        // it only the presence of the file is checked.
        if (c.fileBytes) {
            EXPECT_EQ(r.files.at("out.csr").size(), c.fileBytes);
        } else if (c.exitCode != 0) {
            EXPECT_EQ(r.files.at("out.csr"), "older request");
        }
    }
}

TEST(CtrlSpdm, ResetRequiredAfterAChangeCountsAsDone) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {kImportChain, spdm("import", "0", "1", {"file=chain.der"})},
        {kSlotMgmt, spdm("set", "0", "1", {"invalidate", "force"})},
    };
    for (const auto& [opcode, args] : cases) {
        SCOPED_TRACE(opcode);
        e2e::SimHost host;
        // The rule has no call member, so it is not tied to a particular sending. Only the
        // reporting of status 89 is tested here, not the state of the slot.
        host.faults(json::array({{{"opcode", opcode}, {"status", 89}}}));
        e2e::RunOptions options;
        options.files["chain.der"] = chainBytes(32);
        const e2e::RunResult r = host.runWith(withJ(args), options);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(statusOf(r).value("Status", ""), "Success");
        EXPECT_EQ(descriptionOf(r),
                  "To complete the requested operation, please reset the controller");
    }
}

TEST(CtrlSpdm, ChainLengthBeyondTheSlotIsNotSaved) {
    // 5000 is more than the 4096 bytes a slot can hold. The first certificate record belongs to
    // slot 0.0, the one read below, and the tool must reject the length before it creates got.der.
    const std::string scenario =
        hostWithSecurity("long_chain", [](json& p) { p["certificates"][0]["chainLength"] = 5000; });
    e2e::SimHost host(scenario);
    const e2e::RunResult r = host.run(withJ(spdm("get", "0", "0", {"file=got.der"})));
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(descriptionOf(r), "Controller reported invalid certificate chain length");
    EXPECT_TRUE(leftFiles(r).empty());
}

// ---------------------------------------------------------------- OOB

std::vector<std::string> oobSet(const std::string& mode, const std::string& payload,
                                const std::string& packet) {
    return {"/c0",
            "set",
            "oob",
            "mode=" + mode,
            "maxpayloadsize=" + payload,
            "maxpacketsize=" + packet};
}

json oobState(const e2e::SimHost& host) {
    return host.state()["controllers"][0].value("outOfBand", json::object());
}

TEST(CtrlOob, ShowSetShowAgain) {
    e2e::expectGoldenRuns("spdm/oob_show", {"/c0", "show", "oob"}, "");
    e2e::expectGoldenRuns("spdm/oob_set", oobSet("i2c", "128", "256"), "");

    e2e::SimHost host;
    // The mode is given in capitals here and in lower case in the golden run above; both are
    // accepted. The state stores "i2c" while the output shows "I2C".
    const e2e::RunResult set = host.run(withJ(oobSet("I2C", "128", "256")));
    EXPECT_EQ(set.exitCode, 0) << set.out;
    const e2e::RunResult shown = host.run({"/c0", "show", "oob", "J"});
    EXPECT_EQ(shown.exitCode, 0);
    const json data = e2e::controllerBlock(shown)["Response Data"];
    EXPECT_EQ(data["Current OOB Info"],
              json::array({{{"Mode", "I2C"}, {"MaxPayloadSize", 128}, {"MaxPacketSize", 256}}}));
    // The defaults still read 32 and 64 after the set, so only the current settings have moved.
    EXPECT_EQ(data["Default OOB Info"],
              json::array({{{"Mode", "I2C"}, {"MaxPayloadSize", 32}, {"MaxPacketSize", 64}}}));

    // Sizes are judged whole against their 16-bit fields: 70000 and 65636
    // are refused before anything is sent, never cut to 4464 and 100.
    for (const char* size : {"70000", "65636"}) {
        // The mode and packet size differ from those stored, so a set that went through even in
        // part could show in the state. The host must still hold 128 and i2c from the earlier set.
        const e2e::RunResult wide = host.run(withJ(oobSet("pcie", size, "1024")));
        EXPECT_EQ(wide.exitCode, 255) << wide.out;
        EXPECT_EQ(e2e::cmdStatusOf(wide).value("Description", ""), "Invalid value");
        EXPECT_EQ(oobState(host).value("maxPayloadSize", 0), 128);
        EXPECT_EQ(oobState(host).value("mode", ""), "i2c");
    }
}

TEST(CtrlOob, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* description;  // "" when a failure row carries the reason
    };
    // Two kinds of refusal. A bad size exits 1 and gives its reason in a detailed row. The spdm
    // and pldm words are refused with 255 before any set request goes out, and both get the same
    // text, whether the value is on or off.
    const std::vector<Case> cases = {
        {"payload 0", oobSet("pcie", "0", "64"), 1, ""},
        {"packet 5000", oobSet("i2c", "64", "5000"), 1, ""},
        {"spdm on a RAID controller",
         {"/c0", "set", "oob", "mode=pcie", "maxpayloadsize=64", "maxpacketsize=64", "spdm=on"},
         255,
         "SPDM is Un-supported option for this controller"},
        {"pldm on a RAID controller",
         {"/c0", "set", "oob", "mode=pcie", "maxpayloadsize=64", "maxpacketsize=64", "pldm=off"},
         255,
         "SPDM is Un-supported option for this controller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SimHost host;
        host.run({"/c0", "show"});
        const json before = oobState(host);
        const e2e::RunResult r = host.run(withJ(c.args));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        const json status = statusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure");
        if (*c.description) {
            EXPECT_EQ(status.value("Description", ""), c.description);
            EXPECT_EQ(requestsOf(host, kOobSet), 0u);
        } else {
            // The array is compared whole, so exactly one row is allowed, and the blank at the end
            // of the message is part of it. The row carries error code 3 although the run exits
            // with 1.
            EXPECT_EQ(status["Detailed Status"], json::array({{{"Ctrl", 0},
                                                               {"Status", "Failed"},
                                                               {"Ctrl_Prop", "Mode"},
                                                               {"Value", "-"},
                                                               {"ErrMsg", "invalid arguments "},
                                                               {"ErrCd", 3}}}));
        }
        EXPECT_EQ(oobState(host), before);
    }
}

TEST(CtrlOob, RebootRequiredCountsAsDone) {
    e2e::FreshHost host;
    // A FreshHost takes its rules as a plain member, set before the runs, where a SimHost takes
    // them through a call. Status 116 on the set must still be reported as done.
    host.faults = json::array({{{"opcode", kOobSet}, {"status", 116}}});
    e2e::expectGoldenRuns("spdm/oob_set_reboot", oobSet("pcie", "64", "128"), host);
}

TEST(CtrlOob, OneFailedReadStillShowsTheOther) {
    e2e::FreshHost host;
    // Only the first read, that of the current settings, is refused, so the defaults from the
    // second read must still be printed.
    host.faults = json::array({{{"opcode", kOobGet}, {"call", 1}, {"status", 3}}});
    e2e::expectGoldenRuns("spdm/oob_show_current_refused", {"/c0", "show", "oob"}, host, 1);

    e2e::SimHost busy;
    // With no call member the busy answer is not limited to the first read. The run then ends with
    // 250, the same exit code a busy export gives.
    busy.faults(json::array({{{"opcode", kOobGet}, {"busy", true}}}));
    const e2e::RunResult r = busy.run({"/c0", "show", "oob", "J"});
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 250);
}

}  // namespace
