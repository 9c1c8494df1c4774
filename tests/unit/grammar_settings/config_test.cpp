// Configuration file, profiles, personality, out-of-band management and the
// SMART poll interval of directly attached drives.
#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

TEST(GrammarConfig, AcceptedForms) {
    const std::vector<Accepted> cases = {
        {{"/c0", "set", "config", "file=cfg.bin"},
         TOKEN_SET,
         TOKEN_CPID_SET_GET_CONFIG,
         c0({{TOKEN_FILEPATH, "cfg.bin"}})},
        {{"/c0", "get", "config", "file=cfg.bin"},
         TOKEN_GET,
         TOKEN_CPID_SET_GET_CONFIG,
         c0({{TOKEN_FILEPATH, "cfg.bin"}})},
        {{"/c0", "show", "profile"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_PRFL_INFO,
         c0({{TOKEN_PROFILE, ""}})},
        {{"/c0", "show", "profileid=3"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_PRFL_INFO,
         c0({{TOKEN_PROFILE_ID, "3"}})},
        {{"/c0", "set", "profile", "profileid=2"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_PRFL_INFO,
         c0({{TOKEN_PROFILE_ID, "2"}})},
        {{"/c0", "set", "personality=eHBA"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_PERSONALITY, "eHBA"}})},
        {{"/c0", "set", "personality=RAID"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_PERSONALITY, "RAID"}})},
        {{"/c0", "set", "personality", "behavior=none"},
         TOKEN_SET,
         TOKEN_CPID_SET_PERSONALITY,
         c0({{TOKEN_BEHAVIOR, "none"}})},
        {{"/c0", "set", "personality", "behavior", "multiinit=on"},
         TOKEN_SET,
         TOKEN_CPID_SET_PERSONALITY,
         c0({{TOKEN_MULTI_INIT, "on"}})},
        {{"/c0", "set", "personality", "behavior", "lowlatency=low", "immediate"},
         TOKEN_SET,
         TOKEN_CPID_SET_PERSONALITY,
         c0({{TOKEN_LOW_LATENCY, "low"}, {TOKEN_IMMEDIATE, ""}})},
        {{"/c0", "set", "personality", "behavior=jbod", "multipath=on", "sesmgmt=off", "immediate"},
         TOKEN_SET,
         TOKEN_CPID_SET_PERSONALITY,
         c0({{TOKEN_MULTIPATH, "on"},
             {TOKEN_SESMGMT, "off"},
             {TOKEN_IMMEDIATE, ""},
             {TOKEN_BEHAVIOR, "jbod"}})},
        {{"/c0", "set", "oob", "mode=pcie", "maxpayloadsize=64", "maxpacketsize=128", "spdm=on",
          "pldm=off"},
         TOKEN_SET,
         TOKEN_CPID_OOBINFO,
         c0({{TOKEN_SPDM, "on"},
             {TOKEN_PLDM, "off"},
             {TOKEN_SET, "pcie"},
             {TOKEN_PAYLOAD, "64"},
             {TOKEN_PACKET, "128"}})},
        {{"/c0", "set", "oob", "mode=PCIe", "maxpayloadsize=64", "maxpacketsize=128", "pldm=on"},
         TOKEN_SET,
         TOKEN_CPID_OOBINFO,
         c0({{TOKEN_PLDM, "on"},
             {TOKEN_SET, "PCIe"},
             {TOKEN_PAYLOAD, "64"},
             {TOKEN_PACKET, "128"}})},
        {{"/c0", "set", "oob", "mode=i2c", "maxpayloadsize=64", "maxpacketsize=128"},
         TOKEN_SET,
         TOKEN_CPID_OOBINFO,
         c0({{TOKEN_I, "2"}, {TOKEN_SET, "i"}, {TOKEN_PAYLOAD, "64"}, {TOKEN_PACKET, "128"}})},
        {{"/c0", "show", "oob"}, TOKEN_SHOW, TOKEN_CPID_OOBINFO, c0({{TOKEN_SHOW, ""}})},
        {{"/c0", "set", "smartpolldainterval=60"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROP_FACT,
         c0({{TOKEN_SET, "smartpolldainterval"}, {TOKEN_DA_SMARTPOLLINTERVAL, "60"}})},
        {{"/c0", "show", "SmartPollDaInterval"},
         TOKEN_SHOW,
         TOKEN_CPID_SET_CTRL_PROP_FACT,
         c0({{TOKEN_SHOW, "SmartPollDaInterval"},
             {TOKEN_DA_SMARTPOLLINTERVAL, "SmartPollDaInterval"}})},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(GrammarConfig, RejectedForms) {
    const std::vector<Rejected> cases = {
        {{"/c0", "set", "config"}, "syntax error, unexpected $end, expecting TOKEN_FILEPATH"},
        {{"/c0", "set", "profileid=2"}, "syntax error, unexpected TOKEN_PROFILE_ID"},
        {{"/c0", "set", "profile"}, "syntax error, unexpected $end, expecting TOKEN_PROFILE_ID"},
        {{"/c0", "set", "personality", "behavior"}, "syntax error, unexpected $end"},
        {{"/c0", "set", "personality=ir"},
         "syntax error, unexpected TOKEN_UNKNOWN, expecting TOKEN_JBOD or TOKEN_RAID_STR or "
         "TOKEN_HBA_STR or TOKEN_EHBA"},
        {{"/c0", "set", "oob", "mode=pcie", "maxpayloadsize=64", "maxpacketsize=128", "pldm=off",
          "spdm=on"},
         "syntax error, unexpected TOKEN_SPDM, expecting $end"},
        {{"/c0", "set", "oob", "mode=i2c", "maxpayloadsize=64", "maxpacketsize=128", "spdm=on"},
         "syntax error, unexpected TOKEN_SPDM, expecting $end"},
        {{"/c0", "set", "oob", "mode=pcie", "maxpacketsize=128", "maxpayloadsize=64"},
         "syntax error, unexpected TOKEN_PACKET, expecting TOKEN_PAYLOAD"},
        {{"/c0", "set", "oob", "mode=i3c", "maxpayloadsize=64", "maxpacketsize=128"},
         "Invalid object range or count "},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

// A failed bus check keeps what was appended before it; the help on help's
// own attribute follows.
TEST(GrammarConfig, BusCheckKeepsTheAttributesBeforeIt) {
    const auto p = testsupport::parseCommand(
        {"/c0", "set", "oob", "mode=i3c", "maxpayloadsize=64", "maxpacketsize=128"});
    ASSERT_GE(p.attrs.size(), 2u);
    EXPECT_EQ(p.attrs[0], (std::pair<int, std::string>{TOKEN_OBJ_CONTROLLER, "0"}));
    EXPECT_EQ(p.attrs[1], (std::pair<int, std::string>{TOKEN_I, "3"}));
}

}  // namespace
