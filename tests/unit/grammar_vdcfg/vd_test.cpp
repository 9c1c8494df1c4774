// Commands on existing virtual drives: reports, properties, background
// operations, expansion, preserved cache, bad-block tables and rebuild error
// counters.
#include <string>
#include <vector>

#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

TEST(VdGrammar, ShowReports) {
    struct Word {
        std::string typed;
        int key;
    };
    const std::vector<Word> words = {
        {"all", TOKEN_ALL},     {"init", TOKEN_INIT},
        {"cc", TOKEN_CC},       {"consistencycheck", TOKEN_CC},
        {"bgi", TOKEN_BGI},     {"autobgi", TOKEN_AUTOBGI},
        {"unmap", TOKEN_UNMAP}, {"migrate", TOKEN_MIGRATE},
        {"erase", TOKEN_ERASE},
    };
    expectAccepted({{"/c0/v0", "show"}, TOKEN_SHOW, TOKEN_CPID_SHOW_VD_INFO, kVd0});
    expectAccepted({{"/c0/vall", "show"}, TOKEN_SHOW, TOKEN_CPID_SHOW_VD_INFO, kAllVds});
    for (const auto& w : words) {
        expectAccepted({{"/c0/v0", "show", w.typed},
                        TOKEN_SHOW,
                        TOKEN_CPID_SHOW_VD_INFO,
                        kVd0 + Attrs{{w.key, ""}}});
        expectAccepted({{"/c0/vall", "show", w.typed},
                        TOKEN_SHOW,
                        TOKEN_CPID_SHOW_VD_INFO,
                        kAllVds + Attrs{{w.key, ""}}});
    }
}

TEST(VdGrammar, ShowFormsOfOtherProcessors) {
    const std::vector<Accepted> cases = {
        {{"/c0/v0", "show", "vfmap"},
         TOKEN_SHOW,
         TOKEN_CPID_LD_VFMAP,
         kVd0 + Attrs{{TOKEN_VFMAP, ""}}},
        // The expansion processor tells the report by the show attribute.
        {{"/c0/v0", "show", "expansion"},
         TOKEN_ADD,
         TOKEN_CPID_VD_EXPANSION,
         kVd0 + Attrs{{TOKEN_SHOW, "129"}}},
        {{"/c0/vall", "show", "expansion"},
         TOKEN_ADD,
         TOKEN_CPID_VD_EXPANSION,
         kAllVds + Attrs{{TOKEN_SHOW, "129"}}},
        {{"/c0/v1-2", "show", "bbmt"},
         TOKEN_SHOW,
         TOKEN_CPID_BBMT,
         kC0 + Attrs{{TOKEN_OBJ_VD, "1"}, {TOKEN_OBJ_VD, "2"}, {TOKEN_BBMT, ""}}},
        {{"/c0/vall", "show", "bbmt"},
         TOKEN_SHOW,
         TOKEN_CPID_BBMT,
         kAllVds + Attrs{{TOKEN_BBMT, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(VdGrammar, EveryPropertyValue) {
    struct Property {
        std::vector<std::string> typed;
        Attrs attrs;
    };
    const std::vector<Property> properties = {
        {{"wrcache=wt"}, {{TOKEN_WRITE_CACHE, "248"}}},
        {{"wrcache=wb"}, {{TOKEN_WRITE_CACHE, "247"}}},
        {{"wrcache=fwb"}, {{TOKEN_WRITE_CACHE, "528"}}},
        {{"wrcache=awb"}, {{TOKEN_WRITE_CACHE, "529"}}},
        {{"rdcache=ra"}, {{TOKEN_RC, "251"}}},
        {{"rdcache=nora"}, {{TOKEN_RC, "253"}}},
        {{"iopolicy=cached"}, {{TOKEN_IOPOLICY, "249"}}},
        {{"iopolicy=direct"}, {{TOKEN_IOPOLICY, "250"}}},
        {{"accesspolicy=rw"}, {{TOKEN_ACCPOLICY, "255"}}},
        {{"accesspolicy=ro"}, {{TOKEN_ACCPOLICY, "256"}}},
        {{"accesspolicy=blocked"}, {{TOKEN_ACCPOLICY, "257"}}},
        {{"accesspolicy=rmvblkd"}, {{TOKEN_ACCPOLICY, "530"}}},
        {{"pdcache=on"}, {{TOKEN_PDCACHE, "427"}}},
        {{"pdcache=off"}, {{TOKEN_PDCACHE, "428"}}},
        {{"pdcache=default"}, {{TOKEN_PDCACHE, "277"}}},
        {{"names=a,b"}, {{TOKEN_NAME, "a"}, {TOKEN_NAME, "b"}}},
        {{"autobgi=on"}, {{TOKEN_AUTOBGI, "427"}}},
        {{"ssdcaching=off"}, {{TOKEN_SSDCACHING, "428"}}},
        {{"security=on"}, {{TOKEN_SECURITY, "427"}}},
        {{"hidden=off"}, {{TOKEN_HIDE, "428"}}},
        {{"unmap=on"}, {{TOKEN_UNMAP, "427"}}},
        {{"bootdrive=off"}, {{TOKEN_BOOTDRIVE, "428"}}},
        {{"emulationtype=2"}, {{TOKEN_EMULATION_TYPE, "2"}}},
        {{"hostaccess=sharedaccess"}, {{TOKEN_HOSTACCESS, "725"}}},
        {{"hostaccess=exclusiveaccess"}, {{TOKEN_HOSTACCESS, "724"}}},
        {{"pi=off"}, {{TOKEN_PI, "428"}}},
        {{"cachebypasssize=1", "cachebypassmode=3"},
         {{TOKEN_CACHEBYPASSSIZE, "1"}, {TOKEN_CACHEBYPASSMODE, "3"}}},
    };
    for (const auto& p : properties) {
        std::vector<std::string> args = {"/c0/v0", "set"};
        args.insert(args.end(), p.typed.begin(), p.typed.end());
        expectAccepted({args, TOKEN_SET, TOKEN_CPID_SET_VD_PROPERTY, kVd0 + p.attrs});
    }
}

TEST(VdGrammar, SetPropertiesInTypedOrderLastProcessorWins) {
    const std::vector<Accepted> cases = {
        {{"/c0/v0", "set", "wrcache=wb", "rdcache=nora"},
         TOKEN_SET,
         TOKEN_CPID_SET_VD_PROPERTY,
         kVd0 + Attrs{{TOKEN_WRITE_CACHE, "247"}, {TOKEN_RC, "253"}}},
        {{"/c0/vall", "set", "wrcache=wt", "wrcache=wt"},
         TOKEN_SET,
         TOKEN_CPID_SET_VD_PROPERTY,
         kAllVds + Attrs{{TOKEN_WRITE_CACHE, "248"}, {TOKEN_WRITE_CACHE, "248"}}},
        // The access value comes before the function it maps.
        {{"/c0/v0", "set", "wrcache=wb", "vfmap", "pf", "access=ro"},
         TOKEN_SET,
         TOKEN_CPID_LD_VFMAP,
         kVd0 + Attrs{{TOKEN_WRITE_CACHE, "247"}, {TOKEN_ACCESS, "256"}, {TOKEN_PF, "pf"}}},
        {{"/c0/vall", "set", "vfmap", "vf=3", "access=hidden", "name=x"},
         TOKEN_SET,
         TOKEN_CPID_LD_VFMAP,
         kAllVds + Attrs{{TOKEN_ACCESS, "258"}, {TOKEN_VF, "3"}, {TOKEN_NAME, "x"}}},
        {{"/c0/v0", "set", "consistent=on", "force"},
         TOKEN_SET,
         TOKEN_CPID_SET_CONSIST_VD_PROPERTY,
         kVd0 + Attrs{{TOKEN_CONSISTENT, "427"}, {TOKEN_FORCE, ""}}},
        {{"/c0/v0", "set", "vfmap", "vf=1", "access=rw", "consistent=on"},
         TOKEN_SET,
         TOKEN_CPID_SET_CONSIST_VD_PROPERTY,
         kVd0 + Attrs{{TOKEN_ACCESS, "255"}, {TOKEN_VF, "1"}, {TOKEN_CONSISTENT, "427"}}},
        {{"/c0/v0", "set", "consistent=on", "vfmap", "pf", "access=blocked", "pi=off"},
         TOKEN_SET,
         TOKEN_CPID_LD_VFMAP,
         kVd0 + Attrs{{TOKEN_CONSISTENT, "427"},
                      {TOKEN_ACCESS, "257"},
                      {TOKEN_PF, "pf"},
                      {TOKEN_PI, "428"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(VdGrammar, StartOperations) {
    const std::vector<Accepted> cases = {
        {{"/c0/v0", "start", "init"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kVd0 + Attrs{{TOKEN_INIT, ""}}},
        {{"/c0/v0", "start", "init", "full", "force"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kVd0 + Attrs{{TOKEN_INIT, ""}, {TOKEN_FULL, ""}, {TOKEN_FORCE, ""}}},
        {{"/c0/vall", "start", "consistencycheck", "force"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kAllVds + Attrs{{TOKEN_CC, ""}, {TOKEN_FORCE, ""}}},
        {{"/c0/v0", "start", "migrate", "type=raid5", "option=add", "drives=252:3"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kVd0 + Attrs{{TOKEN_RAID_TYPE, "5"},
                      {TOKEN_OBJ_PD, "3"},
                      {TOKEN_OBJ_ENCLOSURE, "252"},
                      {TOKEN_DG, "1"},
                      {TOKEN_OPTION, "add"},
                      {TOKEN_ADD, ""},
                      {TOKEN_MIGRATE, ""}}},
        {{"/c0/v0", "start", "migrate", "r1", "option=Remove", "drives=252:3", "drives=4", "force"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kVd0 + Attrs{{TOKEN_RAID_TYPE, "1"},
                      {TOKEN_OBJ_PD, "3"},
                      {TOKEN_OBJ_ENCLOSURE, "252"},
                      {TOKEN_DG, "1"},
                      {TOKEN_OBJ_PD, "4"},
                      {TOKEN_OBJ_ENCLOSURE, "65535"},
                      {TOKEN_DG, "1"},
                      {TOKEN_OPTION, "Remove"},
                      {TOKEN_REMOVE, ""},
                      {TOKEN_FORCE, ""},
                      {TOKEN_MIGRATE, ""}}},
        {{"/c0/v0", "start", "migrate", "raid0"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kVd0 + Attrs{{TOKEN_RAID_TYPE, "0"}, {TOKEN_MIGRATE, ""}}},
        // Without a pattern word the erase is simple.
        {{"/c0/v0", "start", "erase"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kVd0 + Attrs{{TOKEN_SIMPLE, ""}, {TOKEN_ERASE, ""}}},
        {{"/c0/vall", "start", "erase", "thorough", "patterna=1", "patternb=2", "force"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kAllVds + Attrs{{TOKEN_THOROUGH, ""},
                         {TOKEN_ERASEPATTERN_A, "1"},
                         {TOKEN_ERASEPATTERN_B, "2"},
                         {TOKEN_ERASE, ""},
                         {TOKEN_FORCE, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(VdGrammar, StopPauseResume) {
    struct Verb {
        std::string typed;
        int verb;
        int cpid;
        std::vector<std::pair<std::string, int>> operations;
    };
    const std::vector<std::pair<std::string, int>> pausable = {
        {"cc", TOKEN_CC}, {"consistencycheck", TOKEN_CC}, {"bgi", TOKEN_BGI}};
    auto stoppable = pausable;
    stoppable.push_back({"init", TOKEN_INIT});
    stoppable.push_back({"erase", TOKEN_ERASE});
    const std::vector<Verb> verbs = {
        {"stop", TOKEN_STOP, TOKEN_CPID_STOP_VD_OPERATION, stoppable},
        {"abort", TOKEN_STOP, TOKEN_CPID_STOP_VD_OPERATION, stoppable},
        {"pause", TOKEN_PAUSE, TOKEN_CPID_SUSPEND_VD_OPERATION, pausable},
        {"resume", TOKEN_RESUME, TOKEN_CPID_RESUME_VD_OPERATION, pausable},
    };
    for (const auto& v : verbs) {
        for (const auto& op : v.operations) {
            expectAccepted(
                {{"/c0/v0", v.typed, op.first}, v.verb, v.cpid, kVd0 + Attrs{{op.second, ""}}});
            expectAccepted({{"/c0/vall", v.typed, op.first},
                            v.verb,
                            v.cpid,
                            kAllVds + Attrs{{op.second, ""}}});
        }
    }
}

TEST(VdGrammar, ExpansionPreservedCacheBbmtAndErrorCounters) {
    const std::vector<Accepted> cases = {
        {{"/c0/v0", "expand", "size=100gb", "expandarray"},
         TOKEN_ADD,
         TOKEN_CPID_VD_EXPANSION,
         kVd0 + Attrs{{TOKEN_EXPANDARRAY, "554"}, {TOKEN_SIZE, "209715200"}}},
        {{"/c0/v0", "expand", "sz=1.5tb"},
         TOKEN_ADD,
         TOKEN_CPID_VD_EXPANSION,
         kVd0 + Attrs{{TOKEN_SIZE, "3221225472"}}},
        // /vall comes after expandarray and before the size.
        {{"/c0/vall", "expand", "sz=10", "expandarray"},
         TOKEN_ADD,
         TOKEN_CPID_VD_EXPANSION,
         kC0 + Attrs{{TOKEN_EXPANDARRAY, "554"}, {TOKEN_OBJ_VD, "499"}, {TOKEN_SIZE, "20480"}}},
        {{"/c0/vall", "expand", "size=remaining"},
         TOKEN_ADD,
         TOKEN_CPID_VD_EXPANSION,
         kAllVds + Attrs{{TOKEN_SIZE, "remaining"}}},
        {{"/c0", "show", "preservedcache"},
         TOKEN_SHOW,
         TOKEN_CPID_PRESERVED_CACHE,
         kC0 + Attrs{{TOKEN_PRESERVED_CACHE, ""}}},
        {{"/c0/v0", "del", "preservedcache"},
         TOKEN_DELETE,
         TOKEN_CPID_PRESERVED_CACHE,
         kVd0 + Attrs{{TOKEN_PRESERVED_CACHE, ""}}},
        {{"/c0/v0", "delete", "preservedcache", "force"},
         TOKEN_DELETE,
         TOKEN_CPID_PRESERVED_CACHE,
         kVd0 + Attrs{{TOKEN_FORCE, ""}, {TOKEN_PRESERVED_CACHE, ""}}},
        {{"/c0/vall", "del", "preservedcache", "force"},
         TOKEN_DELETE,
         TOKEN_CPID_PRESERVED_CACHE,
         kC0 + Attrs{{TOKEN_FORCE, ""}, {TOKEN_OBJ_VD, "499"}, {TOKEN_PRESERVED_CACHE, ""}}},
        {{"/c0/v1", "del", "bbmt"},
         TOKEN_DELETE,
         TOKEN_CPID_BBMT,
         kC0 + Attrs{{TOKEN_OBJ_VD, "1"}, {TOKEN_BBMT, ""}}},
        {{"/c0/vall", "delete", "bbmt"},
         TOKEN_DELETE,
         TOKEN_CPID_BBMT,
         kAllVds + Attrs{{TOKEN_BBMT, ""}}},
        {{"/c0/v0", "reset", "rebuilderrorcounters"},
         TOKEN_RESET,
         TOKEN_CPID_LD_ERRORCOUNTERS,
         kVd0 + Attrs{{TOKEN_REBUILDERRORCOUNTERS, ""}}},
        {{"/c0/vall", "reset", "rebuilderrorcounters"},
         TOKEN_RESET,
         TOKEN_CPID_LD_ERRORCOUNTERS,
         kAllVds + Attrs{{TOKEN_REBUILDERRORCOUNTERS, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(VdGrammar, RefusedTexts) {
    const std::vector<Rejected> cases = {
        {{"/c0/v0", "show", "all", "unmap"},
         "syntax error, unexpected TOKEN_UNMAP, expecting $end"},
        {{"/c0/v0", "set"}, "syntax error, unexpected $end"},
        {{"/c0/v0", "start"},
         "syntax error, unexpected $end, expecting TOKEN_ERASE or TOKEN_CC or TOKEN_INIT or "
         "TOKEN_MIGRATE"},
        {{"/c0/v0", "pause", "init"},
         "syntax error, unexpected TOKEN_INIT, expecting TOKEN_CC or TOKEN_BGI"},
        {{"/c0/vall", "resume", "erase"},
         "syntax error, unexpected TOKEN_ERASE, expecting TOKEN_CC or TOKEN_BGI"},
        {{"/c0/v0", "stop", "full"},
         "syntax error, unexpected TOKEN_FULL, expecting TOKEN_ERASE or TOKEN_CC or TOKEN_INIT or "
         "TOKEN_BGI"},
        {{"/c0/v0", "set", "cbsize=1"},
         "syntax error, unexpected $end, expecting TOKEN_CACHEBYPASSMODE"},
        {{"/c0/v0", "set", "consistent=off"},
         "syntax error, unexpected TOKEN_OFF, expecting TOKEN_ON"},
        {{"/c0/v0", "set", "pi=on"}, "syntax error, unexpected TOKEN_ON, expecting TOKEN_OFF"},
        {{"/c0/v0", "set", "vfmap", "access=ro"},
         "syntax error, unexpected TOKEN_ACCESS, expecting TOKEN_PF or TOKEN_VF"},
        {{"/c0/v0", "set", "autobgi=default"},
         "syntax error, unexpected TOKEN_DEFAULT, expecting TOKEN_ON or TOKEN_OFF"},
        {{"/c0/v0", "start", "init", "force", "full"},
         "syntax error, unexpected TOKEN_FULL, expecting $end"},
        {{"/c0/v0", "start", "migrate", "r5", "option=add"},
         "syntax error, unexpected $end, expecting TOKEN_DRIVES"},
        {{"/c0/v0", "expand", "expandarray"},
         "syntax error, unexpected TOKEN_EXPANDARRAY, expecting TOKEN_SIZE"},
        {{"/c0/vall", "del", "bbmt", "force"},
         "syntax error, unexpected TOKEN_FORCE, expecting $end"},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

}  // namespace
