// PHY, lane and PCIe link commands: what each form parses to, and the texts
// the grammar refuses.
#include <string>
#include <vector>

#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

const Attrs kPhy1 = {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_PHY, "1"}};
const Attrs kPhyAll = {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_PHY, "499"}};
const Attrs kLanes0to3 = {{TOKEN_OBJ_CONTROLLER, "0"},
                          {TOKEN_OBJ_LANE, "0"},
                          {TOKEN_OBJ_LANE, "1"},
                          {TOKEN_OBJ_LANE, "2"},
                          {TOKEN_OBJ_LANE, "3"}};
const Attrs kLaneAll = {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_LANE, "499"}};

TEST(PhyGrammar, PhyForms) {
    const int id = TOKEN_CPID_CTRL_PHYINFO;
    const std::vector<Accepted> cases = {
        {{"/c0/p1", "show"}, TOKEN_SHOW, id, kPhy1 + Attrs{{TOKEN_PHY_SHOW, ""}}},
        {{"/c0/p0-3", "show", "all"},
         TOKEN_SHOW,
         id,
         Attrs{{TOKEN_OBJ_CONTROLLER, "0"},
               {TOKEN_OBJ_PHY, "0"},
               {TOKEN_OBJ_PHY, "1"},
               {TOKEN_OBJ_PHY, "2"},
               {TOKEN_OBJ_PHY, "3"},
               {TOKEN_ALL, ""}}},
        {{"/c0/pall", "show", "phyerrorcounters"},
         TOKEN_SHOW,
         id,
         kPhyAll + Attrs{{TOKEN_PHY_ERROR_COUNTERS, ""}}},
        {{"/c0/p1", "show", "phyevents"}, TOKEN_SHOW, id, kPhy1 + Attrs{{TOKEN_PHY_EVENTS, ""}}},
        {{"/c0/p1", "compare", "linkspeed=12"},
         TOKEN_COMPARE,
         id,
         kPhy1 + Attrs{{TOKEN_COMPARE, ""}, {TOKEN_PHY_LINK_SPEED, "12"}}},
        // Speeds are kept as typed, whole or with a fraction.
        {{"/c0/p2", "set", "linkspeed=22.5"},
         TOKEN_SET,
         id,
         Attrs{{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_PHY, "2"}, {TOKEN_PHY_LINK_SPEED, "22.5"}}},
        {{"/c0/p1", "set", "linkspeed=12"},
         TOKEN_SET,
         id,
         kPhy1 + Attrs{{TOKEN_PHY_LINK_SPEED, "12"}}},
        {{"/c0/pall", "set", "state=off"}, TOKEN_SET, id, kPhyAll + Attrs{{TOKEN_STATE, "off"}}},
        {{"/c0/p1", "set", "state=ON"}, TOKEN_SET, id, kPhy1 + Attrs{{TOKEN_STATE, "ON"}}},
        {{"/c0/p1", "reset"}, TOKEN_RESET, id, kPhy1 + Attrs{{TOKEN_RESET, ""}}},
        {{"/c0/p1", "reset", "hard"}, TOKEN_RESET, id, kPhy1 + Attrs{{TOKEN_HARD, ""}}},
        {{"/c0/p1", "reset", "errorlog"}, TOKEN_RESET, id, kPhy1 + Attrs{{TOKEN_ERRORLOG, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(PhyGrammar, LaneAndLinkForms) {
    const std::vector<Accepted> cases = {
        {{"/c0/ln0-3", "show"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_LANEINFO,
         kLanes0to3 + Attrs{{TOKEN_LANE_SHOW, ""}}},
        {{"/c0/lnall", "show"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_LANEINFO,
         kLaneAll + Attrs{{TOKEN_LANE_SHOW, ""}}},
        {{"/c0/ln0-3", "set", "lanespeed=8"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_LANEINFO,
         kLanes0to3 + Attrs{{TOKEN_PCI_LANE_SPEED, "8"}}},
        {{"/c0/lnall", "set", "lanespeed=2.5"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_LANEINFO,
         kLaneAll + Attrs{{TOKEN_PCI_LANE_SPEED, "2.5"}}},
        {{"/c0/lnall", "set", "clockmode=1"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROP_FACT,
         kLaneAll + Attrs{{TOKEN_CLOCKMODE, "1"}}},
        {{"/c0", "set", "pcilinkspeed=3"},
         TOKEN_SET,
         TOKEN_CPID_FACTORY_SET_PCILINKSPPED,
         kC0 + Attrs{{TOKEN_PCI_SET_LINKSPEED, "3"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(PhyGrammar, RefusedTexts) {
    const std::vector<Rejected> cases = {
        {{"/c0/p2", "compare", "linkspeed=22.5"},
         "syntax error, unexpected TOKEN_DEC_NUMBER, expecting TOKEN_NUMBER"},
        {{"/c0/p0", "show", "all", "phyevents"},
         "syntax error, unexpected TOKEN_PHY_EVENTS, expecting $end"},
        {{"/c0/p1", "reset", "hard", "errorlog"},
         "syntax error, unexpected TOKEN_ERRORLOG, expecting $end"},
        {{"/c0/p1", "set"},
         "syntax error, unexpected $end, expecting TOKEN_STATE or TOKEN_PHY_LINK_SPEED"},
        {{"/c0/lnall", "set", "clockmode=1.5"},
         "syntax error, unexpected TOKEN_DEC_NUMBER, expecting TOKEN_NUMBER"},
        {{"/c0/p0-300", "show"}, "Invalid object range or count"},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

}  // namespace
