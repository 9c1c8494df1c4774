// Controller security key, SPDM certificate slots, patrol-read and
// consistency-check schedules.
#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

TEST(GrammarSecurityKey, AcceptedForms) {
    const int cp = TOKEN_CPID_CTRL_SCRTY;
    const std::vector<Accepted> cases = {
        // Secrets reach the processor exactly as typed, whatever they hold.
        {{"/c0", "set", "securitykey=Pa$$w0rd!#1", "oldsecuritykey=Old=Key1", "passphrase=p@ss",
          "keyid=Id-7", "volatilekey=ON"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_SECURITYKEY, "Pa$$w0rd!#1"},
             {TOKEN_OLDSECURITYKEY, "Old=Key1"},
             {TOKEN_PASSPHRASE, "p@ss"},
             {TOKEN_KEYID, "Id-7"},
             {TOKEN_VOLATILEKEY, "ON"}})},
        {{"/c0", "set", "securitykey=Key1"}, TOKEN_SET, cp, c0({{TOKEN_SECURITYKEY, "Key1"}})},
        {{"/c0", "set", "securitykey=Key1", "keyid=Id1", "volatilekey=off"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_SECURITYKEY, "Key1"}, {TOKEN_KEYID, "Id1"}, {TOKEN_VOLATILEKEY, "off"}})},
        {{"/c0", "set", "securitykey=Key1", "oldsecuritykey=Key0"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_SECURITYKEY, "Key1"}, {TOKEN_OLDSECURITYKEY, "Key0"}})},
        {{"/c0", "set", "securitykey", "keyid=Id1"}, TOKEN_SET, cp, c0({{TOKEN_KEYID, "Id1"}})},
        {{"/c0", "set", "securitykey", "file=keys.txt"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_FILEPATH, "keys.txt"}})},
        {{"/c0", "set", "securitykey", "useekms"}, TOKEN_SET, cp, c0({{TOKEN_USE_EKMS, ""}})},
        {{"/c0", "delete", "securitykey"}, TOKEN_DELETE, cp, c0({})},
        {{"/c0", "del", "securitykey"}, TOKEN_DELETE, cp, c0({})},
        {{"/c0", "compare", "securitykey=Key1"},
         TOKEN_COMPARE,
         cp,
         c0({{TOKEN_SECURITYKEY, "Key1"}})},
        {{"/c0", "compare", "securitykey", "file=k.txt"},
         TOKEN_COMPARE,
         cp,
         c0({{TOKEN_FILEPATH, "k.txt"}})},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(GrammarSecurityKey, RejectedForms) {
    const std::vector<Rejected> cases = {
        // The options come in the fixed order passphrase, keyid, volatilekey.
        {{"/c0", "set", "securitykey=K1", "keyid=I1", "passphrase=P1"},
         "syntax error, unexpected TOKEN_PASSPHRASE, expecting $end"},
        {{"/c0", "set", "securitykey=K1", "passphrase=P1", "passphrase=P2"},
         "syntax error, unexpected TOKEN_PASSPHRASE, expecting $end"},
        {{"/c0", "set", "securitykey"},
         "syntax error, unexpected $end, expecting TOKEN_KEYID or TOKEN_EQUAL or TOKEN_FILEPATH or "
         "TOKEN_USE_EKMS"},
        {{"/c0", "set", "securitykey", "keyid=I1", "volatilekey=on"},
         "syntax error, unexpected TOKEN_VOLATILEKEY, expecting $end"},
        {{"/c0", "compare", "securitykey=K1", "keyid=I1"},
         "syntax error, unexpected TOKEN_KEYID, expecting $end"},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

TEST(GrammarSpdm, AcceptedForms) {
    const int cp = TOKEN_CPID_SPDM_SECURITY;
    const std::vector<Accepted> cases = {
        {{"/c0", "show", "security", "spdm", "slotgroup=1", "slot=2"},
         TOKEN_SHOW,
         cp,
         c0({{TOKEN_SLOTGROUP, "1"}, {TOKEN_SLOT, "2"}})},
        // The inner options' attributes come before the slot's.
        {{"/c0", "export", "security", "spdm", "slotgroup=1", "slot=2", "subject=CN=host,O=x",
          "file=csr.pem"},
         TOKEN_EXPORT,
         cp,
         c0({{TOKEN_FILEPATH, "csr.pem"},
             {TOKEN_SLOTGROUP, "1"},
             {TOKEN_SLOT, "2"},
             {TOKEN_SUBJECT, "CN=host,O=x"}})},
        {{"/c0", "import", "security", "spdm", "slotgroup=0", "slot=3", "file=chain.pem", "SEAL"},
         TOKEN_IMPORT,
         cp,
         c0({{TOKEN_FILEPATH, "chain.pem"},
             {TOKEN_SEAL, "SEAL"},
             {TOKEN_SLOTGROUP, "0"},
             {TOKEN_SLOT, "3"}})},
        {{"/c0", "import", "security", "spdm", "slotgroup=0", "slot=3", "file=chain.pem"},
         TOKEN_IMPORT,
         cp,
         c0({{TOKEN_FILEPATH, "chain.pem"}, {TOKEN_SLOTGROUP, "0"}, {TOKEN_SLOT, "3"}})},
        {{"/c0", "set", "security", "spdm", "slotgroup=1", "slot=2", "invalidate", "force"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_FORCE, ""},
             {TOKEN_SLOTGROUP, "1"},
             {TOKEN_SLOT, "2"},
             {TOKEN_INVALIDATE, ""}})},
        {{"/c0", "set", "security", "spdm", "slotgroup=1", "slot=2", "invalidate"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_SLOTGROUP, "1"}, {TOKEN_SLOT, "2"}, {TOKEN_INVALIDATE, ""}})},
        {{"/c0", "get", "security", "spdm", "slotgroup=1", "slot=2", "file=cert.pem"},
         TOKEN_GET,
         cp,
         c0({{TOKEN_FILEPATH, "cert.pem"}, {TOKEN_SLOTGROUP, "1"}, {TOKEN_SLOT, "2"}})},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(GrammarSpdm, RejectedForms) {
    const std::vector<Rejected> cases = {
        {{"/c0", "show", "security", "spdm", "slot=2", "slotgroup=1"},
         "syntax error, unexpected TOKEN_SLOT, expecting TOKEN_SLOTGROUP"},
        {{"/c0", "export", "security", "spdm", "slotgroup=1", "slot=2", "file=csr.pem"},
         "syntax error, unexpected TOKEN_FILEPATH, expecting TOKEN_SUBJECT"},
        {{"/c0", "set", "security", "spdm", "slotgroup=1", "slot=2"},
         "syntax error, unexpected $end, expecting TOKEN_INVALIDATE"},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

TEST(GrammarSchedule, AcceptedForms) {
    const int cp = TOKEN_CPID_SET_CTRL_PROPS;
    const Attrs start = {{TOKEN_STARTTIME, "2024"},
                         {TOKEN_STARTTIME, "01"},
                         {TOKEN_STARTTIME, "31"},
                         {TOKEN_STARTTIME, "10"}};
    Attrs prAll = start;
    prAll.insert(prAll.end(), {{TOKEN_INCLUDESSDS, "onlymixed"},
                               {TOKEN_UNCFGAREAS, "off"},
                               {TOKEN_OBJ_VD, "0"},
                               {TOKEN_OBJ_VD, "2"},
                               {TOKEN_OBJ_VD, "3"},
                               {TOKEN_EXCLUDE_VD, "ExcludeVd"},
                               {TOKEN_PATROLREAD, ""}});
    Attrs ccStart = start;
    ccStart.insert(ccStart.end(), {{TOKEN_MODE, "conc"}, {TOKEN_CC, ""}});
    const std::vector<Accepted> cases = {
        {{"/c0", "set", "pr=on", "mode=auto"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_MODE, "auto"}, {TOKEN_PATROLREAD, ""}})},
        {{"/c0", "set", "patrolread=OFF"}, TOKEN_SET, cp, c0({{TOKEN_PATROLREAD, "OFF"}})},
        {{"/c0", "set", "pr", "mode=manual", "delay=5", "maxconcurrentpd=4"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_MODE, "manual"},
             {TOKEN_DELAY, "5"},
             {TOKEN_MAXCONCURRENT_PD, "4"},
             {TOKEN_PATROLREAD, ""}})},
        // The "=on mode=" item may follow other items; items may repeat.
        {{"/c0", "set", "pr", "delay=5", "=on", "mode=auto", "delay=6"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_DELAY, "5"},
             {TOKEN_MODE, "auto"},
             {TOKEN_DELAY, "6"},
             {TOKEN_PATROLREAD, ""}})},
        {{"/c0", "set", "pr", "starttime=2024/01/31", "10", "includessds=onlymixed",
          "uncfgareas=off", "ExcludeVd=0,2-3"},
         TOKEN_SET,
         cp,
         c0(prAll)},
        {{"/c0", "set", "pr", "starttime=2024\\01\\31", "10"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_STARTTIME, "2024"},
             {TOKEN_STARTTIME, "01"},
             {TOKEN_STARTTIME, "31"},
             {TOKEN_STARTTIME, "10"},
             {TOKEN_PATROLREAD, ""}})},
        {{"/c0", "set", "cc=seq", "delay=3", "excludevd=none"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_MODE, "seq"}, {TOKEN_DELAY, "3"}, {TOKEN_EXCLUDE_VD, "none"}, {TOKEN_CC, ""}})},
        {{"/c0", "set", "consistencycheck=off"},
         TOKEN_SET,
         cp,
         c0({{TOKEN_MODE, "off"}, {TOKEN_CC, ""}})},
        {{"/c0", "set", "cc", "starttime=2024/01/31", "10", "=conc"}, TOKEN_SET, cp, c0(ccStart)},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(GrammarSchedule, RejectedForms) {
    const std::vector<Rejected> cases = {
        {{"/c0", "set", "pr=on"}, "syntax error, unexpected $end, expecting TOKEN_MODE"},
        {{"/c0", "set", "pr"}, "syntax error, unexpected $end"},
        {{"/c0", "set", "cc"},
         "syntax error, unexpected $end, expecting TOKEN_EQUAL or TOKEN_STARTTIME or "
         "TOKEN_EXCLUDE_VD or TOKEN_DELAY"},
        {{"/c0", "set", "pr=off", "delay=5"},
         "syntax error, unexpected TOKEN_DELAY, expecting $end"},
        // Schedules and controller properties do not share a command.
        {{"/c0", "set", "pr=off", "rebuildrate=30"},
         "syntax error, unexpected TOKEN_REBUILDRATE, expecting $end"},
        // Items of the other schedule.
        {{"/c0", "set", "cc", "maxconcurrentpd=4"},
         "syntax error, unexpected TOKEN_MAXCONCURRENT_PD, expecting TOKEN_EQUAL or "
         "TOKEN_STARTTIME or "
         "TOKEN_EXCLUDE_VD or TOKEN_DELAY"},
        {{"/c0", "set", "pr=seq"},
         "syntax error, unexpected TOKEN_SEQ, expecting TOKEN_ON or TOKEN_OFF"},
        {{"/c0", "set", "pr", "starttime=2024/01/31"},
         "syntax error, unexpected $end, expecting TOKEN_NUMBER"},
        {{"/c0", "set", "pr", "excludevd=255"}, "Invalid object range or count "},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

}  // namespace
