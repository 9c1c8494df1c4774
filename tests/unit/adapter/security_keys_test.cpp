// The controller's drive-security key: the requests the data object sends,
// the key's life on the simulated firmware (create, verify, change, recover,
// destroy) with the statuses the firmware gives, texts the request records
// cannot hold refused before anything is sent, no key left in the debug log,
// the transcript, the state or the working folder, the security answers of
// the controller information, and the Enterprise Key management section.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLockKey.h"
#include "sim/corbelix/SimSha256.h"
#include "tests/support/Golden.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/ReportDump.h"
#include "tests/unit/adapter/RequestLog.h"

using namespace adaptertest;
using requestlog::requests;

namespace {

// Planted by fault rules; none of the key statuses in the tests below has this value, so it can
// only stem from a rule.
constexpr int kRefused = 4;

// Keys that no hex digest, mailbox or log word can contain by chance.
const std::string kKey1 = "Blue#Heron-42xQ";
const std::string kKey2 = "Quiet&Lynx-7Zpv";
// Differs from kKey1 in the last character alone, so a comparison that stopped early would take it
// for the right key.
const std::string kWrong = "Blue#Heron-42xR";
const std::string kPhrase = "Pass!Phrase-9Kw";
const std::string kForeign = "Old@Array-31Mn";

// The filter for the request log: the traffic an adapter makes for other reasons, such as loading
// the controller information, stays out of the expected lists.
const std::set<U32> kKeyOpcodes = {
    KX_DCMD_CTRL_LOCK_KEY_CREATE,        KX_DCMD_CTRL_LOCK_KEY_SUGGEST_PASSPHRASE,
    KX_DCMD_CTRL_LOCK_KEY_KEYID_GET,     KX_DCMD_CTRL_LOCK_KEY_KEYID_SET,
    KX_DCMD_CTRL_LOCK_KEY_VERIFY_ESCROW, KX_DCMD_CTRL_LOCK_KEY_REKEY,
    KX_DCMD_CTRL_LOCK_KEY_FROM_ESCROW,   KX_DCMD_CTRL_LOCK_KEY_DESTROY};

std::string s(long long v) {
    return std::to_string(v);
}

// The capability words of a scenario for the bits `announce` sets.
Json words(const std::function<void(KX_CTRL_INFO&)>& announce) {
    // Sets the bits through the record's own fields and then copies the words out, so no scenario
    // has to spell out a bit mask. The record is cleared first, which leaves the other
    // capabilities off.
    auto info = std::make_unique<KX_CTRL_INFO>();
    std::memset(info.get(), 0, sizeof(KX_CTRL_INFO));
    announce(*info);
    auto word = [](const void* bits, size_t size) {
        U32 w = 0;
        // Copies into the low bytes of a zeroed word on a little-endian host, so the two-byte
        // field prints with four leading zeros. The text buffer takes "0x", eight digits and the
        // terminator, 11 characters in all.
        std::memcpy(&w, bits, size);
        char text[11];
        std::snprintf(text, sizeof(text), "0x%08X", w);
        return std::string(text);
    };
    return {{"adapterOperations", word(&info->adapterOperations, 4)},
            {"adapterOperations4", word(&info->adapterOperations4, 2)},
            {"adapterOperations6", word(&info->adapterOperationExt.adapterOperations6, 4)}};
}

// The smallest set of capabilities that allows a lock key. Volatile keys and keys from a server
// stay unannounced, and the refusal cases rely on that.
void security(KX_CTRL_INFO& i) {
    i.adapterOperations.supportSecurity = 1;
}

void everything(KX_CTRL_INFO& i) {
    security(i);
    i.adapterOperations.supportEKM = 1;
    i.adapterOperationExt.adapterOperations6.supportTemporaryKey = 1;
}

// The salted digest the firmware keeps of a secret, for keys a scenario holds.
Json digestOf(const std::string& secret, U8 saltByte) {
    // The salt is hashed before the secret. A scenario's digest has to be built in the order the
    // simulator uses, or the right key would fail to verify. 16 salt bytes give 32 hex digits and
    // the digest gives 64.
    std::vector<U8> salt(16, saltByte);
    corbelixsim::Sha256 h;
    h.update(salt.data(), salt.size());
    h.update(secret.data(), secret.size());
    const auto d = h.finish();
    return {{"salt", hexOf(salt.data(), salt.size())}, {"digest", hexOf(d.data(), d.size())}};
}

// Lets a test begin with a key already in force, with no create request in the log beforehand.
Json heldKey(const std::string& secret, const char* keyId, const char* binding = "controller") {
    Json key = digestOf(secret, 0x5C);
    key["keyId"] = keyId;
    key["binding"] = binding;
    return key;
}

Json secureController(Json patch = Json::object(),
                      const std::function<void(KX_CTRL_INFO&)>& announce = everything) {
    Json base = {{"capabilities", words(announce)}};
    // A call that passes {} hands over a null value and not an empty object. Merging null would
    // replace the whole base and lose the capability words, so it is skipped.
    if (!patch.is_null())
        base.merge_patch(patch);
    return oneController(base);
}

using Step = std::function<std::string(Adapter&)>;

// Runs the steps in order on the first controller's Adapter: their answers,
// one per line.
std::string runSteps(const SimHost& host, const std::vector<Step>& steps) {
    // The steps share one Adapter in one run, so a later step sees the records an earlier one left
    // in the cache. A second runSteps on the same host starts with a new Adapter and finds what
    // the simulator saved.
    return host.run([&] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        std::string text;
        for (const Step& step : steps)
            text += step(*adapter) + "\n";
        return text;
    });
}

// "0:Id-1" is a successful read. "50:unset" shows both the refusal and that the caller's text was
// left alone.
std::string keyIdOf(Adapter& a) {
    std::string id = "unset";
    const int status = a.getKeyID(id, 0);
    return s(status) + ":" + id;
}

std::string flagOf(const std::function<int(bool*)>& query) {
    bool value = false;
    const int status = query(&value);
    return s(status) + ":" + (value ? "1" : "0");
}

// The texts come in by value, which gives the adapter strings of its own to work on and keeps the
// shared constants out of its reach. With settings 4 a new key is accepted beside the one in force
// and waits for rekey; without it, a second create is refused with 67.
std::string create(Adapter& a, std::string key, std::string phrase, std::string id,
                   U8 isVolatile = 0, int settings = 0) {
    return s(a.createLockKey(key, phrase, id, isVolatile, settings));
}

std::string verify(Adapter& a, std::string key) {
    return s(a.verifyLockKey(key, 0));
}

// Takes the old key, not the new one: the new key must have been sent before by create with
// settings 4. With nothing waiting the answer is 71.
std::string rekey(Adapter& a, std::string oldKey) {
    return s(a.rekeyLock(oldKey));
}

std::string recover(Adapter& a, std::string key) {
    return s(a.lockKeyFromEscrow(key));
}

// Binary mode keeps the bytes as they are, so a search for a secret sees the real content. A file
// that can't be opened gives an empty string.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives the digits in either case, since a dump in a log may use one or the other. The cast to
// unsigned char is needed because toupper is undefined for negative values.
std::string hexText(const std::string& text, bool upper) {
    std::string h = hexOf(text.data(), text.size());
    if (upper)
        for (char& c : h)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return h;
}

}  // namespace

TEST(AdapterSecurityKeys, EachRequestGoesOutAsTheFirmwareTakesIt) {
    // Starts with a key, because verify, rekey and the change of the key id all need one in force.
    SimHost host(secureController({{"lockKey", {{"key", heldKey(kKey1, "Id-1")}}}}));
    const std::string out =
        runSteps(host, {
                           [](Adapter& a) { return create(a, kKey2, "", "Id-2", 1, 4); },
                           [](Adapter& a) { return s(a.createLockKeyUseEKMS(16)); },
                           [](Adapter& a) { return s(a.createLockKeyUseEKMS(20)); },
                           [](Adapter& a) { return verify(a, kKey1); },
                           [](Adapter& a) { return rekey(a, kKey1); },
                           [](Adapter& a) { return s(a.RekeyLockKeyinEKMS()); },
                           [](Adapter& a) { return recover(a, kForeign); },
                           [](Adapter& a) {
                               // The second argument shows up in the third mailbox byte, as
                               // "ffff01" in the expected request.
                               std::string id;
                               return s(a.getKeyID(id, 1));
                           },
                           [](Adapter& a) {
                               std::string id = "Id-3";
                               return s(a.setKeyID(id));
                           },
                           [](Adapter& a) {
                               std::string key;
                               return s(a.getSuggestedSecurityKey(key));
                           },
                           [](Adapter& a) { return s(a.destroyLockKey()); },
                       });
    // The server's boot agent is not there; the key was changed by then, so
    // the second rekey finds nothing waiting; no foreign key to recover.
    EXPECT_EQ(out, "0\n90\n90\n0\n0\n71\n73\n0\n0\n0\n0\n");
    // Each entry holds the opcode, the twelve mailbox bytes, the direction, the data size and the
    // status. The first byte carries the settings: 16 is sent as 10 and 20 as 14 in hex, while
    // settings 4 for a volatile key gives 24, which is 4 plus 20 hex for volatile.
    EXPECT_EQ(requests(host, kKeyOpcodes), (std::vector<std::string>{
                                               "0x01150100 240000000000000000000000 write 364 0",
                                               "0x01150100 100000000000000000000000 write 364 90",
                                               "0x01150100 140000000000000000000000 write 364 90",
                                               "0x01150500 000000000000000000000000 write 104 0",
                                               "0x01150700 000000000000000000000000 write 104 0",
                                               "0x01150700 000000000000000000000000 write 104 71",
                                               "0x01150800 000000000000000000000000 write 104 73",
                                               "0x01150301 ffff01000000000000000000 read 256 0",
                                               "0x01150302 ffff00000000000000000000 write 256 0",
                                               "0x01150200 000000000000000000000000 read 256 0",
                                               "0x01150900 000000000000000000000000 none 0 0",
                                           }));
}

TEST(AdapterSecurityKeys, KeyIsCreatedVerifiedChangedAndDestroyedAcrossRuns) {
    // Begins with no key at all, so the first question for the key id is refused with 50.
    SimHost host(secureController());
    const Step setId = [](Adapter& a) {
        std::string id = "Id-9";
        return s(a.setKeyID(id));
    };
    // One life of a key in eight steps: no key yet, created, a second create refused with 67, the
    // right key verified with 0, the wrong one refused with 70, then the id read, changed and read
    // again.
    EXPECT_EQ(runSteps(host, {
                                 [](Adapter& a) { return keyIdOf(a); },
                                 [](Adapter& a) { return create(a, kKey1, kPhrase, "Id-1"); },
                                 [](Adapter& a) { return create(a, kKey2, "", "Id-2"); },
                                 [](Adapter& a) { return verify(a, kKey1); },
                                 [](Adapter& a) { return verify(a, kWrong); },
                                 [](Adapter& a) { return keyIdOf(a); },
                                 setId,
                                 [](Adapter& a) { return keyIdOf(a); },
                             }),
              "50:unset\n0\n67\n0\n70\n0:Id-1\n0\n0:Id-9\n");
    const Json kept = host.state()["controllers"][0]["lockKey"]["key"];
    EXPECT_EQ(kept["keyId"], "Id-9");
    EXPECT_EQ(kept["binding"], "user");  // a pass phrase was given
    // 16 bytes of salt and 32 of digest, each written as two hex digits. The key itself is not
    // needed to verify a candidate.
    EXPECT_EQ(kept["salt"].get<std::string>().size(), 32u);
    EXPECT_EQ(kept["digest"].get<std::string>().size(), 64u);
    EXPECT_TRUE(kept.contains("passPhrase"));

    // A later run finds the key; a change needs the old key, and a refused
    // change leaves the old key in force and no new key waiting: the change
    // starts again from its first step.
    EXPECT_EQ(runSteps(host, {
                                 [](Adapter& a) { return verify(a, kKey1); },
                                 [](Adapter& a) { return create(a, kKey2, "", "", 0, 4); },
                                 [](Adapter& a) { return rekey(a, kWrong); },
                                 [](Adapter& a) { return verify(a, kKey1); },
                                 [](Adapter& a) { return rekey(a, kKey1); },
                                 [](Adapter& a) { return create(a, kKey2, "", "", 0, 4); },
                                 [](Adapter& a) { return rekey(a, kKey1); },
                                 [](Adapter& a) { return verify(a, kKey1); },
                                 [](Adapter& a) { return verify(a, kKey2); },
                                 [](Adapter& a) { return keyIdOf(a); },
                                 [](Adapter& a) { return rekey(a, kKey2); },
                                 [](Adapter& a) { return s(a.destroyLockKey()); },
                                 [](Adapter& a) { return s(a.destroyLockKey()); },
                                 [](Adapter& a) { return verify(a, kKey2); },
                                 [](Adapter& a) { return rekey(a, kKey2); },
                                 [](Adapter& a) { return keyIdOf(a); },
                                 [](Adapter& a) { return create(a, kKey1, "", "Id-5"); },
                             }),
              "0\n0\n72\n0\n71\n0\n0\n70\n0\n0:Id-9\n71\n0\n50\n69\n71\n50:unset\n0\n");
    // The last create came without a pass phrase, which binds the key to the controller and not to
    // the user. Earlier in the run, the change to kKey2 passed an empty id and the old "Id-9"
    // stayed.
    EXPECT_EQ(host.state()["controllers"][0]["lockKey"]["key"]["binding"], "controller");
}

TEST(AdapterSecurityKeys, KeyInUseBySecuredDrivesIsNotDestroyed) {
    // Drive 9 is listed as secured with this key, and destroying the key would lock its data away
    // for good.
    SimHost host(
        secureController({{"lockKey", {{"key", heldKey(kKey1, "Id-1")}, {"securedDrives", {9}}}}}));
    EXPECT_EQ(runSteps(host, {[](Adapter& a) { return s(a.destroyLockKey()); },
                              [](Adapter& a) { return verify(a, kKey1); },
                              [](Adapter& a) { return keyIdOf(a); }}),
              "75\n0\n0:Id-1\n");
    // The refused destroy has changed nothing: the key still verifies and the list of secured
    // drives is as before.
    EXPECT_EQ(host.state()["controllers"][0]["lockKey"]["securedDrives"], Json::array({9}));

    // A secured drive the controller does not have is the scenario's fault.
    SimHost broken(secureController(
        {{"lockKey", {{"key", heldKey(kKey1, "Id-1")}, {"securedDrives", {77}}}}}));
    EXPECT_EQ(runSteps(broken, {[](Adapter& a) { return s(a.destroyLockKey()); }}), "32791\n");
}

TEST(AdapterSecurityKeys, ForeignKeyUnlocksOnceAndAWrongOneIsRefused) {
    // Foreign keys are held as a salted digest as well, so the scenario never contains the text of
    // the key.
    Json foreign = digestOf(kForeign, 0x11);
    foreign["keyId"] = "Old-Array";
    SimHost host(secureController({{"lockKey", {{"foreignKeys", {foreign}}}}}));
    // A wrong key gives 72 and leaves the entry waiting, so the right one still works after it.
    // Success removes the entry, and the same key is then refused with 73, as nothing is left to
    // unlock.
    EXPECT_EQ(runSteps(host, {[](Adapter& a) { return recover(a, kWrong); },
                              [](Adapter& a) { return recover(a, kForeign); },
                              [](Adapter& a) { return recover(a, kForeign); }}),
              "72\n0\n73\n");
    EXPECT_EQ(host.state()["controllers"][0]["lockKey"]["foreignKeys"], Json::array());
}

TEST(AdapterSecurityKeys, FirmwareRefusalsArePassedUpWhole) {
    // The faults stand apart from the scenario so that a case can add a rule to any prepared
    // controller. A null means the refusal must come from the firmware's own judgement.
    struct Case {
        const char* name;
        Json scenario;
        Json faults;
        Step step;
        const char* answer;
    };
    Json withAgent = secureController({{"bios", {{"EKMStatus", 0x10}}}});
    // 0x8100 is 33024 in decimal. Its low byte is zero, so a path that narrowed the status to
    // eight bits would report success; the case demands the full number.
    const Case cases[] = {
        {"security not announced", secureController({}, [](KX_CTRL_INFO&) {}), nullptr,
         [](Adapter& a) { return create(a, kKey1, "", "Id-1"); }, "66"},
        {"security not announced, key id", secureController({}, [](KX_CTRL_INFO&) {}), nullptr,
         keyIdOf, "66:unset"},
        {"volatile key not announced", secureController({}, security), nullptr,
         [](Adapter& a) { return create(a, kKey1, "", "Id-1", 1); }, "3"},
        {"server not announced", secureController({}, security), nullptr,
         [](Adapter& a) { return s(a.createLockKeyUseEKMS(16)); }, "3"},
        {"empty key", secureController(), nullptr,
         [](Adapter& a) { return create(a, "", "", "Id-1"); }, "3"},
        {"key from the server", withAgent, nullptr,
         [](Adapter& a) {
             // A key from the server reads back as binding 4. There is no local text to compare
             // with, so verifying kKey1 answers 69, the same as with no key.
             std::string done = s(a.createLockKeyUseEKMS(16));
             U8 binding = 0;
             const int status = a.getlockKeyBinding(&binding);
             return done + "," + s(status) + ":" + s(binding) + "," + verify(a, kKey1);
         },
         "0,0:4,69"},
        {"library status with a zero low byte", secureController(),
         Json::array({Json{{"opcode", KX_DCMD_CTRL_LOCK_KEY_CREATE}, {"status", 0x8100}}}),
         [](Adapter& a) { return create(a, kKey1, "", "Id-1"); }, "33024"},
        {"failed key-id read leaves the text", secureController(),
         Json::array({Json{{"opcode", KX_DCMD_CTRL_LOCK_KEY_KEYID_GET}, {"status", kRefused}}}),
         [](Adapter& a) {
             // Both texts begin as "unset". The id keeps it because its read is refused; the
             // suggested key, asked for next, arrives with its 24 characters, so the fault touches
             // one opcode and not the adapter as a whole.
             std::string id = "unset";
             std::string key = "unset";
             const int idStatus = a.getKeyID(id, 1);
             const int keyStatus = a.getSuggestedSecurityKey(key);
             return s(idStatus) + ":" + id + "," + s(keyStatus) + ":" + s(key.size());
         },
         "4:unset,0:24"},
    };
    for (const Case& c : cases) {
        // The table is const, so the rules go into a copy of the scenario.
        Json scenario = c.scenario;
        if (!c.faults.is_null())
            scenario["faults"] = c.faults;
        SimHost host(scenario);
        EXPECT_EQ(runSteps(host, {c.step}), std::string(c.answer) + "\n") << c.name;
    }
}

TEST(AdapterSecurityKeys, TextsTheRecordsCannotHoldAreRefusedBeforeAnythingIsSent) {
    // A key or pass phrase may fill its field of 32 characters to the last one, with no terminator
    // behind it. 31 and 33 lie on either side of that limit.
    const std::string k32(32, 'K'), k31(31, 'K'), k33(33, 'K'), k40(40, 'K');
    // The id needs a terminator inside its 256 bytes, so 255 characters is the longest it may be.
    const std::string id255(255, 'i'), id256(256, 'i');
    // Put together in pieces, since a plain literal would end at the zero byte. Such a key has to
    // be refused: read as C text it would be cut to "Key" and protect far less than the user
    // believes.
    const std::string withNul = std::string("Key") + '\0' + "Tail";
    SimHost host(secureController());
    const std::string out = runSteps(
        host, {
                  [&](Adapter& a) { return create(a, k40, "", "Id"); },
                  [&](Adapter& a) { return create(a, k33, "", "Id"); },
                  [&](Adapter& a) { return create(a, k32, k33, "Id"); },
                  [&](Adapter& a) { return create(a, k32, "", id256); },
                  [&](Adapter& a) { return create(a, withNul, "", "Id"); },
                  [&](Adapter& a) {
                      std::string id = id256;
                      return s(a.setKeyID(id));
                  },
                  [&](Adapter& a) { return create(a, k32, k32, id255); },
                  [&](Adapter& a) { return verify(a, k33); },
                  [&](Adapter& a) { return rekey(a, k33); },
                  [&](Adapter& a) { return recover(a, k33); },
                  [&](Adapter& a) { return verify(a, k32); },
                  [&](Adapter& a) { return verify(a, k31); },
                  [&](Adapter& a) { return keyIdOf(a) == "0:" + id255 ? "whole id" : "cut id"; },
              });
    // A 32-character key verifies and its first 31 characters don't, so the full field is
    // compared. "whole id" shows that all 255 characters came back.
    EXPECT_EQ(out, "-1\n-1\n-1\n-1\n-1\n-1\n0\n-1\n-1\n-1\n0\n70\nwhole id\n");
    // Thirteen steps, four requests: the nine that answered -1 left no trace in the log. The wrong
    // 31-character key was sent, because it fits the record and only the firmware can judge it.
    EXPECT_EQ(requests(host, kKeyOpcodes),
              (std::vector<std::string>{"0x01150100 000000000000000000000000 write 364 0",
                                        "0x01150500 000000000000000000000000 write 104 0",
                                        "0x01150500 000000000000000000000000 write 104 70",
                                        "0x01150301 ffff00000000000000000000 read 256 0"}));
}

TEST(AdapterSecurityKeys, NoKeyReachesTheLogTheTranscriptTheStateOrTheWorkingFolder) {
    Json foreign = digestOf(kForeign, 0x22);
    SimHost host(secureController({{"lockKey", {{"foreignKeys", {foreign}}}}}));
    // The settings file has to be in the folder before the run starts. Level 4 makes the logger
    // write the entry and exit lines that are looked for below.
    std::ofstream(host.dir() + "/tovraneconf.ini") << "DEBUGLEVEL=4\n";
    const std::string suggested = host.run([] {
        // A log this process inherited would not have read the folder's settings.
        DebugFileLogger::destroyInstance();
        DebugFileLogger::getInstance(false);
        // Declared outside the inner block, so the suggested key outlives the adapter and can be
        // returned.
        std::string key;
        {
            // The block ends the adapter's life before the logger is destroyed, so whatever its
            // destructor logs still lands in the file.
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            Adapter& a = *adapter;
            create(a, kKey1, kPhrase, "Id-1");
            verify(a, kKey1);
            verify(a, kWrong);
            create(a, kKey2, kPhrase, "Id-2", 0, 4);
            // Takes the failing path on purpose: error messages are a likely place for a key to
            // slip into the log. It answers 72, which the log check below looks for.
            rekey(a, kWrong);
            rekey(a, kKey1);
            recover(a, kForeign);
            // 45 characters, too many for the record. The key is refused before sending, and the
            // refusal must not print it either.
            create(a, kKey2 + kKey1 + kKey2, "", "Id-3");
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)a.getSuggestedSecurityKey(key);
            a.destroyLockKey();
        }
        DebugFileLogger::destroyInstance();
        return key;
    });
    // Must stop the test: an empty text would be "found" in each file, and the text "no adapter"
    // would make the search worthless. The 24 characters prove that a key was really handed out.
    ASSERT_EQ(suggested.size(), 24u);
    const std::string log = fileText(host.dir() + "/tovrane.log");
    // Finding no key in a log proves something only if the log was written. These two lines show
    // that the key methods were traced and that the failed change was recorded with its status.
    EXPECT_NE(log.find("Entering AdapterDataOxu::createLockKey"), std::string::npos);
    EXPECT_NE(log.find("Exiting AdapterDataOxu::rekeyLock retCode = 72"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(host.dir() + "/state/transcript.jsonl"));
    EXPECT_TRUE(std::filesystem::exists(host.dir() + "/state/state.json"));

    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host.dir())) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string text = fileText(entry.path());
        for (const std::string& secret : {kKey1, kKey2, kWrong, kPhrase, kForeign, suggested}) {
            // Searches for the plain text and for its hex digits in both cases, since a raw dump
            // of a request record would show the key as bytes.
            for (const std::string& form : {secret, hexText(secret, false), hexText(secret, true)})
                EXPECT_EQ(text.find(form), std::string::npos)
                    << entry.path() << " holds a key (" << form << ")";
        }
    }
    // Guards against a walk that looked at too little and therefore found nothing.
    EXPECT_GE(files, 4u);  // scenario, state, transcript, log at least
}

TEST(AdapterSecurityKeys, SuggestedKeysAreFreshAndMixCharacterClasses) {
    SimHost host(secureController());
    const std::string out = runSteps(
        host, {[](Adapter& adapter) {
            std::string a, b;
            // Judged by what it leaves: a failed read keeps the value set before.
            (void)adapter.getSuggestedSecurityKey(a);
            (void)adapter.getSuggestedSecurityKey(b);
            // Asks for at least one character out of each set. The sets leave out I, O, l, 0 and
            // 1, so a key whose only digit was a 0 would not count as having one.
            auto has = [&](const char* set) {
                return a.find_first_of(set) != std::string::npos ? "1" : "0";
            };
            return std::string(a != b ? "fresh " : "same ") + has("ABCDEFGHJKLMNPQRSTUVWXYZ") +
                   has("abcdefghijkmnopqrstuvwxyz") + has("23456789") + has("!#$%&*+-=?@^_");
        }});
    EXPECT_EQ(out, "fresh 1111\n");
    // Suggesting a key stores nothing: the controller has no lock key until create is called.
    EXPECT_FALSE(host.state()["controllers"][0].contains("lockKey"));
}

TEST(AdapterSecurityKeys, RebootFlagIsReadAfreshAndLaterGettersSeeTheNewCopy) {
    // The information is loaded and held when the first question is asked, before a key exists.
    // That makes the copy out of date after the create, which is what the steps show.
    SimHost host(secureController({{"lockKey", {{"rebootRequired", true}}}}));
    const auto assigned = [](Adapter& a) {
        return flagOf([&](bool* v) { return a.isLockKeyAssigned(v); });
    };
    EXPECT_EQ(
        runSteps(host, {assigned, [](Adapter& a) { return create(a, kKey1, "", "Id"); }, assigned,
                        [](Adapter& a) {
                            return flagOf([&](bool* v) { return a.islockKeyRebootRequired(v); });
                        },
                        assigned}),
        "0:0\n0\n0:0\n0:1\n0:1\n");
    // One read for the first question and one for the reboot flag. The create didn't refresh the
    // copy, so the third answer is still 0:0; the flag's read did, and the last answer becomes
    // 0:1.
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_GET_INFO).size(), 2u);
}

// ---- Answers of the held records ----

namespace {

// A data object of no controller: it answers from the records it is given,
// and any read it has to send fails with -1.
class Held : public AdapterDataOxu {
  public:
    Held() : AdapterDataOxu(nullptr, nullptr) {}
    // Makes a cleared record on the first call and returns the same one later, so several bits can
    // be set one after another. An object on which it was never called counts as unreadable.
    KX_CTRL_INFO& info() {
        if (!kxCtrlInfoPtr_) {
            kxCtrlInfoPtr_ = std::make_unique<KX_CTRL_INFO>();
            std::memset(kxCtrlInfoPtr_.get(), 0, sizeof(KX_CTRL_INFO));
        }
        return *kxCtrlInfoPtr_;
    }
    // Replaces the record at each call, unlike info(): a field set earlier is lost, so the values
    // must go in through the reference returned last.
    KX_BIOS_DATA& bios() {
        kxBiosDataPtr_ = std::make_unique<KX_BIOS_DATA>();
        std::memset(kxBiosDataPtr_.get(), 0, sizeof(KX_BIOS_DATA));
        return *kxBiosDataPtr_;
    }
    // Makes sure an information record exists too, then starts a cleared properties record,
    // dropping an earlier one.
    KX_CTRL_PROP& props() {
        info();
        kxCtrlPropPtr_ = std::make_unique<KX_CTRL_PROP>();
        std::memset(kxCtrlPropPtr_.get(), 0, sizeof(KX_CTRL_PROP));
        return *kxCtrlPropPtr_;
    }
    bool propsChanged() const { return kxAdpPropertiesChanged_; }
};

// Addresses the record by byte and bit and not by field name, so the test fails if a field moves
// in the layout or a getter looks at its neighbour. Bits count from the lowest: bit 2 is the value
// 4.
void setInfoBit(Held& h, unsigned byte, unsigned bit) {
    reinterpret_cast<U8*>(&h.info())[byte] |= static_cast<U8>(1u << bit);
}

// "status:value", "untouched" when the query, asked twice over two different
// presets, kept both.
template <typename Out>
std::string answered(const std::function<int(Out*)>& query) {
    // One preset isn't enough. For a bool the presets are true and false: a query that writes true
    // leaves the first as it was, and one that writes false leaves the second, so only a query
    // that writes nothing keeps both.
    const Out presets[2] = {static_cast<Out>(0x5A), static_cast<Out>(0)};
    Out first = presets[0];
    Out second = presets[1];
    const int status = query(&first);
    query(&second);
    if (first == presets[0] && second == presets[1])
        return s(status) + ":untouched";
    return s(status) + ":" + s(first);
}

}  // namespace

TEST(AdapterSecurityKeys, CapabilitiesAnswerFromTheirOwnBits) {
    struct Case {
        const char* name;
        // Where the capability's bit lies in the information record, given as an offset from its
        // start.
        unsigned byte, bit;
        std::function<std::string(AdapterDataOxu&)> ask;
        const char* on;
        const char* off;
        const char* unreadable;
    };
    using AD = AdapterDataOxu;
    // Wraps a getter with a status and an out-parameter. The member pointer is captured by value,
    // because the returned function outlives this call.
    auto flag = [](int (AD::*op)(bool*)) {
        return [op](AD& a) { return answered<bool>([&](bool* v) { return (a.*op)(v); }); };
    };
    // These getters return the bool itself and have no way to report a failure, so an unreadable
    // record answers "0", just like a capability that is off.
    auto plain = [](bool (AD::*op)()) {
        return [op](AD& a) { return std::string((a.*op)() ? "1" : "0"); };
    };
    const Case cases[] = {
        {"isSecurityEnabled", 1507, 2, flag(&AD::isSecurityEnabled), "0:1", "0:0", "-1:untouched"},
        {"isEKMSupported", 1507, 5, flag(&AD::isEKMSupported), "0:1", "0:0", "-1:untouched"},
        {"isLockKeyAssigned", 1528, 1, flag(&AD::isLockKeyAssigned), "0:1", "0:0", "-1:untouched"},
        {"isLockKeyFailed", 1528, 2, flag(&AD::isLockKeyFailed), "0:1", "0:0", "-1:untouched"},
        {"isSecurityOnJBODSupported", 2026, 2,
         [](AD& a) {
             return answered<U32>([&](U32* v) { return a.isSecurityOnJBODSupported(v); });
         },
         "0:1", "0:0", "-1:untouched"},
        {"isVolatileKeySupported", 2125, 4, plain(&AD::isVolatileKeySupported), "1", "0", "0"},
        {"isMakersAuthoritysupported", 2127, 2, plain(&AD::isMakersAuthoritysupported), "1", "0",
         "0"},
        {"isThirdPartyDriveLockSupported", 1519, 2, plain(&AD::isThirdPartyDriveLockSupported), "1",
         "0", "0"},
        {"isEncryptAlgorithmAES", 2044, 2, plain(&AD::isEncryptAlgorithmAES), "1", "0", "0"},
    };
    // Three objects for each getter: one with nothing but its own bit set, one with a cleared
    // record and one with no record. A getter tied to a wrong bit fails the first.
    for (const Case& c : cases) {
        Held on;
        setInfoBit(on, c.byte, c.bit);
        EXPECT_EQ(c.ask(on), c.on) << c.name;
        Held off;
        // The call is needed for its effect: without it the object would hold no record and would
        // be the unreadable case.
        off.info();
        EXPECT_EQ(c.ask(off), c.off) << c.name;
        Held unreadable;
        EXPECT_EQ(c.ask(unreadable), c.unreadable) << c.name;
    }
}

TEST(AdapterSecurityKeys, PassPhraseErrorUnlessAnAssignedKeyHasNotFailed) {
    struct Case {
        bool assigned, failed;
        const char* error;
    };
    // The four combinations of the two flags. A key that is not assigned counts as an error even
    // if it has not failed; only assigned and not failed gives 0.
    for (const Case& c : {Case{false, false, "0:1"}, Case{false, true, "0:1"},
                          Case{true, true, "0:1"}, Case{true, false, "0:0"}}) {
        Held h;
        h.info().adapterStatus.lockKeyAssigned = c.assigned;
        h.info().adapterStatus.lockKeyFailed = c.failed;
        EXPECT_EQ(answered<bool>([&](bool* v) { return h.isPassPhraseError(v); }), c.error)
            << c.assigned << c.failed;
    }
    Held unreadable;
    EXPECT_EQ(answered<bool>([&](bool* v) { return unreadable.isPassPhraseError(v); }),
              "-1:untouched");
}

TEST(AdapterSecurityKeys, BindingBiosStatusAndPropertyAnswers) {
    Held h;
    h.info().lockKeyBinding = KX_CTRL_LOCK_KEY_BINDING_TPM;
    EXPECT_EQ(answered<U8>([&](U8* v) { return h.getlockKeyBinding(v); }), "0:3");
    // The whole byte is handed on, 0x11 as 17, and not reduced to a yes or no.
    h.bios().EKMStatus = 0x11;
    EXPECT_EQ(answered<U8>([&](U8* v) { return h.getbiosEKMStatus(v); }), "0:17");
    h.props().OnOffProperties.useFdeOnly = 1;
    EXPECT_EQ(answered<U32>([&](U32* v) { return h.getUseFDEOnlyEncrypt(v); }), "0:1");
    // Settings without a field: the answer is the property load's alone.
    for (auto op : {&AdapterDataOxu::getSecurityKeyPerPD, &AdapterDataOxu::setSecurityKeyPerPD,
                    &AdapterDataOxu::getSecureAllPDs, &AdapterDataOxu::setSecureAllPDs})
        EXPECT_EQ(answered<U32>([&](U32* v) { return (h.*op)(v); }), "0:untouched");
    // The two setters among these four answered 0 but marked nothing as changed, so they would
    // cause no write at the end of an update.
    EXPECT_FALSE(h.propsChanged());

    Held unreadable;
    EXPECT_EQ(answered<U8>([&](U8* v) { return unreadable.getlockKeyBinding(v); }), "-1:untouched");
    EXPECT_EQ(answered<U8>([&](U8* v) { return unreadable.getbiosEKMStatus(v); }), "-1:untouched");
    U32 on = 1;
    // With no properties to change, the setter has to fail and leave the change mark alone, or a
    // later commit would have a record to send that was never read.
    EXPECT_EQ(unreadable.setUseFDEOnlyEncrypt(&on), -1);
    EXPECT_FALSE(unreadable.propsChanged());
    for (auto op : {&AdapterDataOxu::getUseFDEOnlyEncrypt, &AdapterDataOxu::getSecurityKeyPerPD,
                    &AdapterDataOxu::getSecureAllPDs})
        EXPECT_EQ(answered<U32>([&](U32* v) { return (unreadable.*op)(v); }), "-1:untouched");
}

TEST(AdapterSecurityKeys, FdeOnlyEncryptionTakesBitZeroAndWaitsForTheEndOfTheUpdate) {
    SimHost host(secureController());
    const auto fdeOnly = [](Adapter& a) {
        return answered<U32>([&](U32* v) { return a.getUseFDEOnlyEncrypt(v); });
    };
    // The getter already answers from the pending record before the update ends, while the
    // controller gets the value with endCtlrPropUpdate.
    EXPECT_EQ(runSteps(host, {[](Adapter& a) { return s(a.beginCtlrPropUpdate()); },
                              [](Adapter& a) {
                                  // 3 has bit zero set, so the field becomes 1. Further down, 2
                                  // has that bit clear and turns the setting off, although it
                                  // isn't zero.
                                  U32 value = 3;
                                  return s(a.setUseFDEOnlyEncrypt(&value));
                              },
                              fdeOnly, [](Adapter& a) { return s(a.endCtlrPropUpdate()); }}),
              "0\n0\n0:1\n0\n");
    EXPECT_EQ(host.state()["controllers"][0]["properties"]["OnOffProperties"]["useFdeOnly"], true);
    // A new run with no begin and end around the setter: the value is accepted by itself and read
    // back at once.
    EXPECT_EQ(runSteps(host, {[](Adapter& a) {
                                  U32 value = 2;
                                  return s(a.setUseFDEOnlyEncrypt(&value));
                              },
                              fdeOnly}),
              "0\n0:0\n");
}

// ---- Enterprise Key management section ----

TEST(AdapterSecurityKeys, EnterpriseKeyManagementSection) {
    struct Case {
        const char* name;
        Json scenario;
    };
    // The three scenarios cover the section for the built-in host, for a key that came from the
    // server, and for a local key without a boot agent. The server's key has no digest, as the
    // controller holds no text of it.
    const Case cases[] = {
        {"built-in host", nullptr},
        {"server key, boot agent on bit 4",
         secureController({{"bios", {{"EKMStatus", 0x10}}},
                           {"lockKey", {{"key", {{"binding", "ekm"}, {"keyId", "EKM-1"}}}}}})},
        {"local key, no boot agent",
         secureController({{"lockKey", {{"key", heldKey(kKey1, "Id-1")}}}})},
    };
    // Gathers the cases into one text, each under a heading with its name and its status, so a
    // single golden file covers them and a difference points to its case.
    std::string text;
    for (const Case& c : cases) {
        SimHost host(c.scenario);
        text += std::string("== ") + c.name + "\n" +
                runSteps(host, {[](Adapter& a) {
                             json::Object obj;
                             const int status = a.getSecureEKMSDetails(obj);
                             return s(status) + "\n" + dump(obj);
                         }});
    }
    EXPECT_FIXTURE_GOLDEN("adapter/ekm_section.txt", text);
}

TEST(AdapterSecurityKeys, EnterpriseKeyManagementSectionStopsAtAFailedRead) {
    // With no controller information the method fails at its first step and must not leave a
    // half-built section behind.
    Held noInfo;
    json::Object empty;
    EXPECT_EQ(noInfo.getSecureEKMSDetails(empty), -1);
    EXPECT_TRUE(empty.Empty());

    // Here the information can be read but the BIOS data can't. The capability part is already in
    // the object by then and stays there, so a caller has to look at the -1 and not at whether the
    // object is empty.
    Held noBios;
    noBios.info().adapterOperations.supportEKM = 1;
    json::Object capabilityOnly;
    EXPECT_EQ(noBios.getSecureEKMSDetails(capabilityOnly), -1);
    EXPECT_EQ(memberNames(-1, capabilityOnly), "-1|Capability");
}
