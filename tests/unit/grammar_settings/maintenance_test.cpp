// Controller maintenance: patrol read, diagnostics, one-word operations,
// flash-region erase and the connector multiplexer mode.
#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

TEST(GrammarMaintenance, AcceptedForms) {
    const Attrs pr = c0({{TOKEN_PATROLREAD, ""}});
    const std::vector<Accepted> cases = {
        {{"/c0", "start", "pr"}, TOKEN_START, TOKEN_CPID_CTRL_START, pr},
        {{"/c0", "stop", "patrolread"}, TOKEN_STOP, TOKEN_CPID_CTRL_STOP, pr},
        {{"/c0", "abort", "pr"}, TOKEN_STOP, TOKEN_CPID_CTRL_STOP, pr},
        {{"/c0", "pause", "pr"}, TOKEN_PAUSE, TOKEN_CPID_CTRL_SUSPEND, pr},
        {{"/c0", "resume", "PatrolRead"}, TOKEN_RESUME, TOKEN_CPID_CTRL_RESUME, pr},
        {{"/c0", "start", "diag"}, TOKEN_START, TOKEN_CPID_CTRL_START_DIAG, c0({{TOKEN_DIAG, ""}})},
        {{"/c0", "start", "diag", "duration=10"},
         TOKEN_START,
         TOKEN_CPID_CTRL_START_DIAG,
         c0({{TOKEN_DURATION, "10"}, {TOKEN_DIAG, ""}})},
        {{"/c0", "start", "diag", "duration=10", "type=2"},
         TOKEN_START,
         TOKEN_CPID_DIAG_OPTIONS,
         c0({{TOKEN_DURATION, "10"}, {TOKEN_RAID_TYPE, "2"}, {TOKEN_DIAG, ""}})},
        {{"/c0", "start", "diag", "type=2"},
         TOKEN_START,
         TOKEN_CPID_DIAG_OPTIONS,
         c0({{TOKEN_RAID_TYPE, "2"}, {TOKEN_DIAG, ""}})},
        {{"/c0", "shutdown"}, TOKEN_SHUTDOWN, TOKEN_CPID_CTRL_SHUTDOWN, c0({})},
        {{"/call", "restart"},
         TOKEN_RESTART,
         TOKEN_CPID_CTRL_RESTART,
         {{TOKEN_OBJ_CONTROLLER, "499"}}},
        {{"/c0", "flushcache"}, TOKEN_FLUSH, TOKEN_CPID_FLUSH_CACHE, c0({})},
        {{"/c0", "flasherase"}, TOKEN_FLASHERASE, TOKEN_CPID_CTRL_FLASHERASE, c0({})},
        {{"/c0", "erase", "nvsram"}, TOKEN_ERASE, TOKEN_CPID_CTRL_ERASE, c0({{TOKEN_NVSRAM, ""}})},
        {{"/c0", "erase", "fwbackup"},
         TOKEN_ERASE,
         TOKEN_CPID_CTRL_ERASE,
         c0({{TOKEN_FWBACKUP, ""}})},
        {{"/c0", "erase", "perconfpage"},
         TOKEN_ERASE,
         TOKEN_CPID_CTRL_ERASE,
         c0({{TOKEN_PERCONFPAGE, ""}})},
        {{"/c0", "erase", "mpb"}, TOKEN_ERASE, TOKEN_CPID_CTRL_ERASE, c0({{TOKEN_MPB, ""}})},
        {{"/c0", "erase", "bootservices"},
         TOKEN_ERASE,
         TOKEN_CPID_CTRL_ERASE,
         c0({{TOKEN_BOOTSERVICES, ""}})},
        {{"/c0", "erase", "kxfw"}, TOKEN_ERASE, TOKEN_CPID_CTRL_ERASE, c0({{TOKEN_KXFW, ""}})},
        {{"/c0", "erase", "all"}, TOKEN_ERASE, TOKEN_CPID_CTRL_ERASE, c0({{TOKEN_ALL, ""}})},
        // excludemfg stands in place of all.
        {{"/c0", "erase", "all", "excludemfg"},
         TOKEN_ERASE,
         TOKEN_CPID_CTRL_ERASE,
         c0({{TOKEN_EXCLUDEMFG, ""}})},
        {{"/c0", "erase", "all", "file=x.bin"},
         TOKEN_ERASE,
         TOKEN_CPID_KX_CTRL_ERASE,
         c0({{TOKEN_FILEPATH, "x.bin"}, {TOKEN_ALL, ""}})},
        {{"/c0", "erase", "all", "excludemfg", "file=x.bin"},
         TOKEN_ERASE,
         TOKEN_CPID_KX_CTRL_ERASE,
         c0({{TOKEN_FILEPATH, "x.bin"}, {TOKEN_EXCLUDEMFG, ""}})},
        {{"/c0/m0-2", "show"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_CONNECTORMODE,
         c0({{TOKEN_OBJ_CONNECTORMODE, "0"},
             {TOKEN_OBJ_CONNECTORMODE, "1"},
             {TOKEN_OBJ_CONNECTORMODE, "2"}})},
        {{"/c0/mall", "show"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_CONNECTORMODE,
         c0({{TOKEN_OBJ_CONNECTORMODE, "499"}})},
        {{"/c0/m1,0", "set", "mode=auto"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_CONNECTORMODE,
         c0({{TOKEN_OBJ_CONNECTORMODE, "1"}, {TOKEN_OBJ_CONNECTORMODE, "0"}, {TOKEN_MODE, "299"}})},
        // For all connectors the mode comes first.
        {{"/c0/mall", "set", "mode=AUTO"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_CONNECTORMODE,
         c0({{TOKEN_MODE, "299"}, {TOKEN_OBJ_CONNECTORMODE, "499"}})},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(GrammarMaintenance, RejectedForms) {
    const std::vector<Rejected> cases = {
        {{"/c0", "suspend", "pr"}, "syntax error, unexpected TOKEN_SUSPEND"},
        {{"/c0", "start", "diag", "type=2", "duration=10"},
         "syntax error, unexpected TOKEN_DURATION, expecting $end"},
        {{"/c0", "erase", "excludemfg"}, "syntax error, unexpected TOKEN_EXCLUDEMFG"},
        {{"/c0", "erase", "nvsram", "file=x.bin"},
         "syntax error, unexpected TOKEN_FILEPATH, expecting $end"},
        {{"/c0/m0", "set", "mode=internal"},
         "syntax error, unexpected TOKEN_UNKNOWN, expecting TOKEN_MUXINTERNAL or TOKEN_MUXEXTERNAL "
         "or TOKEN_MUXAUTO"},
        {{"/c0/m0", "set"}, "syntax error, unexpected $end, expecting TOKEN_MODE"},
        {{"/c0/m1,256", "show"}, "Invalid object range or count "},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

}  // namespace
