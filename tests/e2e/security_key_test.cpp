// The controller's drive-security key against the simulated key state
// machine: create, verify, change, delete, key ids, key files and every
// refusal, in text and J. Every run is at debug level 4 and afterwards the
// debug log, the transcript, the state folder, the working directory and
// standard output and error are searched for the test keys, as text and in
// hex: none may be there.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"

namespace {

using nlohmann::json;

const std::string kKey = "Tv7!secure-Key01";
const std::string kNewKey = "N3w#Brisan-key22";
const std::string kWrongKey = "Wr0ng!key-Bravo9";
const std::string kPhrase = "Pp9$phrase-Alpha";
const std::string kFileKey = "F1le*Key-Charlie";
const std::string k33 = "Aa1!" + std::string(29, 'x');  // strong, one character too long
// Secrets holding blanks, quotes and "=", searched for piece by piece: no
// part of them may show anywhere.
const std::string kSpacedKey = "Zq8!Head Tail#77";
const std::string kSpacedPhrase = "Pp4$Left Right%9";
const std::string kQuotedKey = "\"Qu0te! Mid=Eq\"";
const std::string kSpacedOldKey = "Ol6$Lock Side@4";
const std::string kForeignSpaced = "Fo5#Alien Drive!3";
const std::string kLeakSearched[] = {
    kKey,       kNewKey,   kWrongKey, kPhrase,  kFileKey,   k33,      "Zq8!Head",  "Tail#77",
    "Pp4$Left", "Right%9", "Qu0te!",  "Mid=Eq", "Ol6$Lock", "Side@4", "Fo5#Alien", "Drive!3"};

const char kLockKeyCreate[] = "0x01150100";
const char kLockKeyRekey[] = "0x01150700";
const char kLockKeyVerify[] = "0x01150500";
const char kLockKeyDestroy[] = "0x01150900";

std::string hexOf(const std::string& text, bool upper) {
    static const char lowerDigits[] = "0123456789abcdef";
    static const char upperDigits[] = "0123456789ABCDEF";
    const char* digits = upper ? upperDigits : lowerDigits;
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Every regular file under `dir`, by path.
void filesUnder(const std::string& dir, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            filesUnder(path, out);
        else if (S_ISREG(st.st_mode))
            out.push_back(path);
    }
    closedir(d);
}

// Where a secret turns up in `text`, or "".
std::string leakIn(const std::string& text) {
    for (const std::string& secret : kLeakSearched) {
        for (const std::string& form : {secret, hexOf(secret, false), hexOf(secret, true)}) {
            if (text.find(form) != std::string::npos)
                return form;
        }
    }
    return "";
}

// keyCommand: the run reached the key processor, whose log lines then
// must be there for the search to mean something.
void expectNoLeak(const e2e::RunResult& r, const e2e::SimHost& host, bool keyCommand = true) {
    EXPECT_EQ(leakIn(r.out), "") << "standard output";
    EXPECT_EQ(leakIn(r.err), "") << "standard error";
    std::vector<std::string> files;
    filesUnder(r.workDir, files);
    filesUnder(host.dir(), files);
    for (const std::string& path : files)
        EXPECT_EQ(leakIn(e2e::fileText(path)), "") << path;
    // The search means something only when the run logged at level 4.
    auto log = r.files.find("tovrane.log");
    ASSERT_NE(log, r.files.end());
    EXPECT_NE(log->second.find("level=4"), std::string::npos);
    EXPECT_NE(log->second.find("ThMain::main processing for command="), std::string::npos);
    if (keyCommand) {
        EXPECT_NE(log->second.find("ScrtyCp::process"), std::string::npos);
    }
}

// A key file outside every folder a run uses, so that the search of the
// working directory never finds the key it was given to read.
std::string keyFile(const std::string& text) {
    const std::string path = e2e::makeTempDir() + "/keys.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct KeyRun {
    e2e::RunResult r;
    json block;  // the J run's first result block (empty for text)
};

// One run of a key command at debug level 4, checked for leaks.
KeyRun keyRun(const e2e::SimHost& host, std::vector<std::string> args, bool j) {
    if (j)
        args.push_back("J");
    e2e::RunOptions options;
    options.files["tovraneconf.ini"] = "DEBUGLEVEL=4\n";
    KeyRun run{host.runWith(args, options), json::object()};
    EXPECT_XML_OK(run.r);
    if (j)
        FIRST_JSON_BLOCK(run.r, run.block);
    expectNoLeak(run.r, host);
    return run;
}

const json& status(const KeyRun& run) {
    return run.block["Command Status"];
}

// The J run's single row: under "Controller Properties" on success, as
// detailed status on failure.
json rowOf(const KeyRun& run) {
    const json& s = status(run);
    if (s.value("Status", "") == "Success")
        return run.block["Response Data"]["Controller Properties"].at(0);
    return s["Detailed Status"].at(0);
}

const json& lockKey(const e2e::SimHost& host, int ctrl = 0) {
    static json state;
    state = host.state();
    return state["controllers"][ctrl]["lockKey"];
}

void editState(const e2e::SimHost& host, const std::function<void(json&)>& change) {
    json state = host.state();
    change(state);
    std::ofstream(host.dir() + "/state.json") << state.dump(2);
}

size_t requestsOf(const e2e::SimHost& host, const char* opcode) {
    return host.mailboxes(opcode).size();
}

void expectRow(const KeyRun& run, const std::string& method, int errCd, const std::string& text) {
    const json row = rowOf(run);
    EXPECT_EQ(row.value("Method", "?"), method) << row.dump();
    if (errCd == 0 && status(run).value("Status", "") == "Success") {
        EXPECT_EQ(row.value("Result", ""), text) << row.dump();
        EXPECT_FALSE(row.contains("ErrCd"));
    } else if (errCd == 0) {
        EXPECT_EQ(row.value("Result", ""), text) << row.dump();
    } else {
        EXPECT_EQ(row.value("Result", ""), "-") << row.dump();
        // The writers print a negative number as 255.
        EXPECT_EQ(row.value("ErrCd", 0), errCd < 0 ? 255 : errCd) << row.dump();
        EXPECT_EQ(row.value("ErrMsg", ""), text) << row.dump();
    }
}

TEST(SecurityKey, CreateVerifyChangeAndDelete) {
    e2e::SimHost host;
    KeyRun set = keyRun(host, {"/c0", "set", "securitykey=" + kKey, "keyid=Tovrane-c0"}, true);
    EXPECT_EQ(set.r.exitCode, 0) << set.r.out;
    EXPECT_EQ(status(set).value("Status", ""), "Success");
    expectRow(set, "set Key", 0, "Success");
    EXPECT_EQ(rowOf(set).value("Ctrl", -1), 0);
    EXPECT_EQ(lockKey(host)["key"].value("keyId", ""), "Tovrane-c0");
    EXPECT_EQ(requestsOf(host, kLockKeyCreate), 1u);

    // A second key while one is held is refused before anything is sent.
    KeyRun again = keyRun(host, {"/c0", "set", "securitykey=" + kNewKey}, true);
    EXPECT_NE(again.r.exitCode, 0);
    EXPECT_EQ(status(again).value("Status", ""), "Failure");
    expectRow(again, "Set Security", 0, "FW Already Has Key");
    EXPECT_EQ(requestsOf(host, kLockKeyCreate), 1u);

    KeyRun good = keyRun(host, {"/c0", "compare", "securitykey=" + kKey}, true);
    EXPECT_EQ(good.r.exitCode, 0) << good.r.out;
    expectRow(good, "compare Key", 0, "Success");

    KeyRun bad = keyRun(host, {"/c0", "compare", "securitykey=" + kWrongKey}, true);
    EXPECT_EQ(bad.r.exitCode, 70);
    EXPECT_EQ(status(bad).value("Status", ""), "Failure");
    EXPECT_EQ(rowOf(bad).value("ErrCd", 0), 70);

    // The wrong old key: the new key is made but the rekey refuses it, and
    // the row says which key is in force. The refused change leaves the
    // controller as it was, byte for byte.
    const std::string beforeWrongOld = host.stateText();
    KeyRun wrongOld = keyRun(
        host, {"/c0", "set", "securitykey=" + kNewKey, "oldsecuritykey=" + kWrongKey}, true);
    EXPECT_EQ(wrongOld.r.exitCode, 72);
    EXPECT_EQ(host.stateText(), beforeWrongOld);
    EXPECT_FALSE(lockKey(host).contains("pending"));
    expectRow(wrongOld, "update Key", 72,
              "rekeyLock failed; the new security key was created but not applied, the old "
              "security key stays in force");
    EXPECT_EQ(keyRun(host, {"/c0", "compare", "securitykey=" + kKey}, false).r.exitCode, 0);
    EXPECT_EQ(keyRun(host, {"/c0", "compare", "securitykey=" + kNewKey}, false).r.exitCode, 70);

    KeyRun change = keyRun(
        host, {"/c0", "set", "securitykey=" + kNewKey, "oldsecuritykey=" + kKey}, true);
    EXPECT_EQ(change.r.exitCode, 0) << change.r.out;
    expectRow(change, "update Key", 0, "Success");
    EXPECT_EQ(host.mailboxes(kLockKeyRekey).size(), 2u);
    EXPECT_EQ(keyRun(host, {"/c0", "compare", "securitykey=" + kNewKey}, false).r.exitCode, 0);
    EXPECT_EQ(lockKey(host)["key"].value("keyId", ""), "Tovrane-c0");

    // The key id alone, on a controller that holds a key.
    KeyRun keyId = keyRun(host, {"/c0", "set", "securitykey", "keyid=Renamed-7"}, true);
    EXPECT_EQ(keyId.r.exitCode, 0) << keyId.r.out;
    expectRow(keyId, "set Keyid", 0, "Success");
    EXPECT_EQ(lockKey(host)["key"].value("keyId", ""), "Renamed-7");

    // Drives secured with the key keep it.
    const int drive = host.state()["controllers"][0]["drives"][0].value("deviceId", -1);
    editState(host, [&](json& s) { s["controllers"][0]["lockKey"]["securedDrives"] = {drive}; });
    KeyRun refused = keyRun(host, {"/c0", "delete", "securitykey"}, true);
    EXPECT_EQ(refused.r.exitCode, 75);
    EXPECT_EQ(rowOf(refused).value("Method", ""), "delete Key");
    EXPECT_EQ(rowOf(refused).value("ErrCd", 0), 75);
    EXPECT_TRUE(lockKey(host).contains("key"));

    editState(host, [](json& s) { s["controllers"][0]["lockKey"].erase("securedDrives"); });
    KeyRun deleted = keyRun(host, {"/c0", "del", "securitykey"}, true);
    EXPECT_EQ(deleted.r.exitCode, 0) << deleted.r.out;
    expectRow(deleted, "delete Key", 0, "Success");
    EXPECT_FALSE(lockKey(host).contains("key"));

    KeyRun none = keyRun(host, {"/c0", "delete", "securitykey"}, true);
    EXPECT_NE(none.r.exitCode, 0);
    EXPECT_EQ(status(none).value("Status", ""), "Failure");
    expectRow(none, "delete Key", 0, "There is no Security key");
    EXPECT_EQ(requestsOf(host, kLockKeyDestroy), 2u);
}

TEST(SecurityKey, TextOutput) {
    e2e::SimHost host;
    KeyRun set = keyRun(host, {"/c0", "set", "securitykey=" + kKey}, false);
    EXPECT_EQ(set.r.exitCode, 0);
    EXPECT_GOLDEN("security_key/set_c0.txt", e2e::hostIndependentPayload(set.r.out));
    KeyRun bad = keyRun(host, {"/c0", "compare", "securitykey=" + kWrongKey}, false);
    EXPECT_EQ(bad.r.exitCode, 70);
    EXPECT_GOLDEN("security_key/compare_wrong_c0.txt", e2e::hostIndependentPayload(bad.r.out));
    KeyRun overlong = keyRun(host, {"/c0", "compare", "securitykey=" + k33}, false);
    EXPECT_EQ(overlong.r.exitCode, 255);
    EXPECT_GOLDEN("security_key/compare_overlong_c0.txt",
                  e2e::hostIndependentPayload(overlong.r.out));
    // A key to set fails the strength rule when it is too long.
    KeyRun invalid = keyRun(host, {"/c0", "delete", "securitykey"}, false);
    EXPECT_EQ(invalid.r.exitCode, 0) << invalid.r.out;
    invalid = keyRun(host, {"/c0", "set", "securitykey=" + k33}, false);
    EXPECT_EQ(invalid.r.exitCode, 255);
    EXPECT_GOLDEN("security_key/set_overlong_c0.txt", e2e::hostIndependentPayload(invalid.r.out));
}

// Every way a secret can be typed: with blanks, quotes or "=" inside, as
// arguments of their own, in a key file, as a foreign configuration's key,
// or the whole command as one argument. No piece of it reaches the log,
// the transcript, the state or the output, whether the command runs or not.
TEST(SecurityKey, NoPartOfASecretShowsWhateverItHolds) {
    const std::string file =
        keyFile("securitykey " + kSpacedKey + "\npassphrase " + kSpacedPhrase + "\n");
    const std::vector<std::vector<std::string>> commands = {
        {"/c0", "set", "securitykey=" + kSpacedKey},
        {"/c0", "set", "securitykey=" + kKey, "passphrase=" + kSpacedPhrase},
        {"/c0", "set", "securitykey", "=", kSpacedKey},
        {"/c0", "set", "securitykey=", kSpacedKey},
        {"/c0", "set", "securitykey", kSpacedKey},
        {"/c0", "set", "securitykey=" + kQuotedKey},
        {"/c0", "set", "SECURITYKEY=" + kKey, "OldSecurityKey=" + kSpacedOldKey},
        {"/c0", "compare", "securitykey=Zq8!Head=Tail#77"},
        {"/c0", "set", "securitykey", "file=" + file},
        {"/c0", "compare", "securitykey", "file=" + keyFile("securitykey " + kSpacedKey + "\n")},
        {"/c0/fall", "import", "securitykey=" + kForeignSpaced},
        {"/c0/fall", "show", "all", "securitykey", "=", kForeignSpaced},
        {"/c0 set securitykey=" + kSpacedKey},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(e2e::joinedArgs(args));
        e2e::SimHost host;
        e2e::RunOptions options;
        options.files["tovraneconf.ini"] = "DEBUGLEVEL=4\n";
        const e2e::RunResult r = host.runWith(args, options);
        EXPECT_XML_OK(r);
        expectNoLeak(r, host, false);
    }
}

// Refused before the firmware is asked: nothing reaches it and the run fails.
TEST(SecurityKey, RefusalsSendNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string method;  // "" for a refusal without a row
        int errCd;
        std::string text;  // the row's message, or the description without a row
    };
    const std::string keyId256(256, 'k');
    const std::vector<Case> cases = {
        // Longer than 32 bytes fails the key-strength rule, whatever else the key holds.
        {"33-character key", {"set", "securitykey=" + k33}, "Set Security", -1, "Invalid Key"},
        {"33-character pass phrase", {"set", "securitykey=" + kKey, "passphrase=" + k33},
         "Set Security", -1, "Invalid Key"},
        {"33-character old key", {"set", "securitykey=" + kKey, "oldsecuritykey=" + k33},
         "Set Security", -1, "Old security key is longer than 32 characters"},
        {"33-character key compared", {"compare", "securitykey=" + k33}, "compare Key", -1,
         "Security key is longer than 32 characters"},
        {"7-character key", {"set", "securitykey=Ab1!xyz"}, "Set Security", -1, "Invalid Key"},
        {"no special character", {"set", "securitykey=Abcdefg12"}, "Set Security", -1,
         "Invalid Key"},
        {"weak pass phrase", {"set", "securitykey=" + kKey, "passphrase=password"},
         "Set Security", -1, "Invalid Key"},
        {"256-character key id alone", {"set", "securitykey", "keyid=" + keyId256}, "set Keyid",
         0, "KeyId Wrong Length"},
        {"256-character key id with a key", {"set", "securitykey=" + kKey, "keyid=" + keyId256},
         "Set Security", -1, "Invalid Key"},
        {"key management server", {"set", "securitykey", "useekms"}, "Set Security using EKMS",
         -1, "External Key Management Server is not supported"},
        {"volatile key", {"set", "securitykey=" + kKey, "volatilekey=on"}, "", 0,
         "VolatileKey is not supported"},
        {"key file missing", {"set", "securitykey", "file=/nonexistent/keys.txt"}, "", 0,
         "source file not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SimHost host;
        std::vector<std::string> args = {"/c0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        KeyRun run = keyRun(host, args, true);
        EXPECT_EQ(run.r.exitCode, 255) << run.r.out;
        EXPECT_EQ(status(run).value("Status", ""), "Failure");
        if (c.method.empty())
            EXPECT_EQ(status(run).value("Description", ""), c.text);
        else
            expectRow(run, c.method, c.errCd, c.text);
        // A key that fails the checks is named in the description as well.
        if (c.text == "Invalid Key") {
            EXPECT_EQ(status(run).value("Description", ""), "Invalid Key");
        }
        for (const char* op : {kLockKeyCreate, kLockKeyRekey, kLockKeyVerify, kLockKeyDestroy})
            EXPECT_EQ(requestsOf(host, op), 0u) << op;
        EXPECT_FALSE(lockKey(host).contains("key"));
    }
}

TEST(SecurityKey, KeyFile) {
    e2e::SimHost host;
    const std::string good =
        keyFile("# the key of controller 0\r\n\r\nsecuritykey   " + kFileKey +
                "\r\nKeyId\tnot-taken\r\nkeyid File id 1\r\n");
    KeyRun set = keyRun(host, {"/c0", "set", "securitykey", "file=" + good}, true);
    EXPECT_EQ(set.r.exitCode, 0) << set.r.out;
    expectRow(set, "set Key", 0, "Success");
    EXPECT_EQ(lockKey(host)["key"].value("keyId", ""), "File id 1");

    const std::string compare = keyFile("SECURITYKEY " + kFileKey + "\n");
    KeyRun verified = keyRun(host, {"/c0", "compare", "securitykey", "file=" + compare}, true);
    EXPECT_EQ(verified.r.exitCode, 0) << verified.r.out;
    expectRow(verified, "compare Key", 0, "Success");

    struct Case {
        const char* name;
        std::string text;
        bool compare;
        std::string method;  // "" for a refusal without a row
        std::string message;
    };
    const std::vector<Case> cases = {
        {"pass phrase to compare", "securitykey " + kFileKey + "\npassphrase " + kPhrase + "\n",
         true, "", "invalid options present in the file"},
        {"pass phrase alone", "passphrase " + kPhrase + "\n", false, "",
         "invalid options present in the file"},
        {"unknown name after a valid line", "securitykey " + kFileKey + "\nsecret x\n", false, "",
         "invalid input"},
        {"volatile key", "securitykey " + kFileKey + "\nvolatilekey on\n", false, "",
         "VolatileKey is not supported"},
        {"comments only", "# nothing\n", false, "Set Security", "Invalid Key"},
        {"33-character key", "securitykey " + k33 + "\n", false, "Set Security", "Invalid Key"},
        {"too large", "# " + std::string(20000, 'c') + "\n", false, "",
         "key file is larger than 16384 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SimHost fresh;
        KeyRun run = keyRun(fresh,
                         {"/c0", c.compare ? "compare" : "set", "securitykey",
                          "file=" + keyFile(c.text)},
                         true);
        EXPECT_EQ(run.r.exitCode, 255) << run.r.out;
        EXPECT_EQ(status(run).value("Status", ""), "Failure");
        if (c.method.empty())
            EXPECT_EQ(status(run).value("Description", ""), c.message);
        else
            expectRow(run, c.method, -1, c.message);
        EXPECT_FALSE(lockKey(fresh).contains("key"));
    }
}

// On the controllers of OEM code 2 the pass phrase is the key: a different
// key typed beside it is refused rather than dropped.
TEST(SecurityKey, PassPhraseAsKey) {
    const std::string scenario = e2e::builtInHostWith(
        "oem_code_2", [](json& s) { s["controllers"][0]["oem"] = 2; }, {"/c0", "show"});
    {
        e2e::SimHost host(scenario);
        KeyRun run = keyRun(host, {"/c0", "set", "securitykey=" + kKey, "passphrase=" + kPhrase},
                         true);
        EXPECT_EQ(run.r.exitCode, 255);
        expectRow(run, "Set Security", -1,
                  "Security key and passphrase differ; this controller uses the passphrase as "
                  "the security key");
        EXPECT_EQ(requestsOf(host, kLockKeyCreate), 0u);
    }
    {
        e2e::SimHost host(scenario);
        KeyRun run = keyRun(host, {"/c0", "set", "securitykey=" + kPhrase, "passphrase=" + kPhrase},
                         true);
        EXPECT_EQ(run.r.exitCode, 0) << run.r.out;
        expectRow(run, "set Key", 0, "Success");
        EXPECT_EQ(keyRun(host, {"/c0", "compare", "securitykey=" + kPhrase}, false).r.exitCode,
                  0);
    }
}

// Each controller's run takes the key from the command itself. The host is
// the built-in one without its IT adapter, so /call reaches the two RAID
// boards alone.
TEST(SecurityKey, EveryController) {
    e2e::SimHost host(std::string(TOVRANE_FIXTURES) + "/sim/raid_only.json");
    KeyRun run = keyRun(host, {"/call", "set", "securitykey=" + kKey}, false);
    EXPECT_EQ(run.r.exitCode, 0) << run.r.out;
    EXPECT_TRUE(lockKey(host, 0).contains("key"));
    EXPECT_TRUE(lockKey(host, 1).contains("key"));
    EXPECT_EQ(keyRun(host, {"/c1", "compare", "securitykey=" + kKey}, false).r.exitCode, 0);
}

}  // namespace
