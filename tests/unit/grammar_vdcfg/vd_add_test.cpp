// Creating and deleting virtual drives and deleting the configuration: what
// each form parses to, and the texts the grammar refuses.
#include <string>
#include <vector>

#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

Attrs drive(const std::string& enclosure, const std::string& slot) {
    return {{TOKEN_OBJ_PD, slot}, {TOKEN_OBJ_ENCLOSURE, enclosure}};
}

Attrs group(const std::string& count) {
    return {{TOKEN_DG, count}};
}

TEST(VdAddGrammar, PlainForm) {
    const std::vector<Accepted> cases = {
        {{"/c0", "add", "vd", "r5", "drives=252:0-2"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "5"}} + drive("252", "0") + drive("252", "1") +
             drive("252", "2") + group("3")},
        // Sizes are appended one by one as blocks; remaining stays a word.
        {{"/c0", "add", "vd", "type=raid10", "size=100,1.5gb,remaining", "names=a,,b",
          "drives=252:0,1", "drives=d:3"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 +
             Attrs{{TOKEN_RAID_TYPE, "10"},
                   {TOKEN_SIZE, "204800"},
                   {TOKEN_SIZE, "3145728"},
                   {TOKEN_SIZE, "remaining"},
                   {TOKEN_NAME, "a"},
                   {TOKEN_NAME, "b"}} +
             drive("252", "0") + drive("252", "1") + group("2") + drive("65535", "3") + group("1")},
        // size=all appends nothing.
        {{"/c0", "add", "vd", "raid1", "sz=all", "drives=all"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "1"}, {TOKEN_OBJ_PD, "499"}} + group("0")},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

// Every option of the plain form in one command: each appends as it is read,
// in typed order, and may repeat.
TEST(VdAddGrammar, OptionsInTypedOrderAndRepeated) {
    struct Option {
        std::vector<std::string> typed;
        Attrs attrs;
    };
    const std::vector<Option> options = {
        {{"FORCE"}, {{TOKEN_FORCE, "FORCE"}}},
        {{"pdperarray=2"}, {{TOKEN_PD_PER_ARRAY, "2"}}},
        {{"pdcache=default"}, {{TOKEN_PDCACHE, "277"}}},
        {{"emulationtype=1"}, {{TOKEN_EMULATION_TYPE, "1"}}},
        {{"cbsize=1", "cbmode=2"}, {{TOKEN_CACHEBYPASSSIZE, "1"}, {TOKEN_CACHEBYPASSMODE, "2"}}},
        {{"wb"}, {{TOKEN_WB, "wb"}}},
        {{"wt"}, {{TOKEN_WT, "wt"}}},
        {{"fwb"}, {{TOKEN_FWB, "fwb"}}},
        {{"awb"}, {{TOKEN_AWB, "awb"}}},
        {{"pi"}, {{TOKEN_PI, "pi"}}},
        {{"sed"}, {{TOKEN_SED, "sed"}}},
        {{"ra"}, {{TOKEN_RA, "ra"}}},
        {{"nora"}, {{TOKEN_RAN, "nora"}}},
        {{"direct"}, {{TOKEN_DIO, "direct"}}},
        {{"cached"}, {{TOKEN_CIO, "cached"}}},
        {{"secure"}, {{TOKEN_SECURE, "secure"}}},
        {{"cachevd"}, {{TOKEN_CACHEVD, "cachevd"}}},
        {{"unmap"}, {{TOKEN_UNMAP, "unmap"}}},
        {{"reusetargetid"}, {{TOKEN_REUSETARGETID, "reusetargetid"}}},
        {{"strip=64"}, {{TOKEN_STRPSZ, "64"}}},
        {{"afterld=3"}, {{TOKEN_AFTERLD, "3"}}},
        {{"aftervd=4"}, {{TOKEN_AFTERLD, "4"}}},
        {{"exclusiveaccess"}, {{TOKEN_NONSHARED, "exclusiveaccess"}}},
        {{"wb"}, {{TOKEN_WB, "wb"}}},
    };
    std::vector<std::string> args = {"/c0", "add", "vd", "r1", "drives=252:0"};
    Attrs attrs = kC0 + Attrs{{TOKEN_RAID_TYPE, "1"}} + drive("252", "0") + group("1");
    for (const auto& o : options) {
        args.insert(args.end(), o.typed.begin(), o.typed.end());
        attrs = attrs + o.attrs;
    }
    expectAccepted({args, TOKEN_ADD, TOKEN_CPID_ADD_VD, attrs});
}

// The spare list counts its own entries and, like a drives= list, starts
// without an enclosure.
TEST(VdAddGrammar, SparesCountTheirOwnEntries) {
    const std::vector<Accepted> cases = {
        {{"/c0", "add", "vd", "r1", "drives=252:0,252:1", "drives=252:2,252:3", "spares=252:4"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "1"}} + drive("252", "0") + drive("252", "1") + group("2") +
             drive("252", "2") + drive("252", "3") + group("2") + drive("252", "4") +
             Attrs{{TOKEN_HOTSPARE, "1"}}},
        {{"/c0", "add", "vd", "r1", "drives=252:0-1", "spares=7,8:1-2,3", "wt"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "1"}} + drive("252", "0") + drive("252", "1") + group("2") +
             drive("65535", "7") + drive("8", "1") + drive("8", "2") + drive("8", "3") +
             Attrs{{TOKEN_HOTSPARE, "4"}, {TOKEN_WT, "wt"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(VdAddGrammar, EachForm) {
    const std::vector<Accepted> cases = {
        {{"/c0", "add", "vd", "each", "r0"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 + Attrs{{TOKEN_EACH, "each"}, {TOKEN_RAID_TYPE, "0"}}},
        {{"/c0", "add", "vd", "Each", "type=r0", "name=x", "drives=252:0", "drives=252:1", "wt",
          "pdcache=off", "strpsz=128", "force"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 + Attrs{{TOKEN_EACH, "Each"}, {TOKEN_RAID_TYPE, "0"}, {TOKEN_NAME, "x"}} +
             drive("252", "0") + group("1") + drive("252", "1") + group("1") +
             Attrs{{TOKEN_WT, "wt"},
                   {TOKEN_PDCACHE, "428"},
                   {TOKEN_STRPSZ, "128"},
                   {TOKEN_FORCE, "force"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(VdAddGrammar, SsdCachingForm) {
    const std::vector<Accepted> cases = {
        {{"/c0", "add", "vd", "cc", "r1", "drives=252:0", "wb", "assignvds=0,1"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 + Attrs{{TOKEN_AMBERTIDE, "cc"}, {TOKEN_RAID_TYPE, "1"}} + drive("252", "0") +
             group("1") +
             Attrs{{TOKEN_WB, "wb"},
                   {TOKEN_OBJ_VD, "0"},
                   {TOKEN_OBJ_VD, "1"},
                   {TOKEN_ASSIGNVD, "assignvds"}}},
        {{"/c0", "add", "vd", "ambertide", "raid0", "names=ssd", "drives=252:5"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 + Attrs{{TOKEN_AMBERTIDE, "ambertide"}, {TOKEN_RAID_TYPE, "0"}, {TOKEN_NAME, "ssd"}} +
             drive("252", "5") + group("1")},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(VdAddGrammar, Deletion) {
    const std::vector<Accepted> cases = {
        // Verb del whichever word is typed.
        {{"/c0/v2", "delete", "force"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         kC0 + Attrs{{TOKEN_OBJ_VD, "2"}, {TOKEN_FORCE, "force"}}},
        {{"/c0/v2", "del", "force"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         kC0 + Attrs{{TOKEN_OBJ_VD, "2"}, {TOKEN_FORCE, "force"}}},
        {{"/c0/v1,3-4", "del"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         kC0 + Attrs{{TOKEN_OBJ_VD, "1"}, {TOKEN_OBJ_VD, "3"}, {TOKEN_OBJ_VD, "4"}}},
        {{"/c0/v0", "del", "consistencycheck"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         kVd0 + Attrs{{TOKEN_AMBERTIDE, "consistencycheck"}}},
        {{"/c0/v0", "del", "discardcache"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         kVd0 + Attrs{{TOKEN_DISCARDCACHE, "discardcache"}}},
        {{"/c0/v0", "del", "force", "discardcache"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         kVd0 + Attrs{{TOKEN_FORCE, "force"}, {TOKEN_DISCARDCACHE, "discardcache"}}},
        // The /vall attribute comes right after the delete word.
        {{"/c0/vall", "del", "discardcache", "force"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         kAllVds + Attrs{{TOKEN_DISCARDCACHE, "discardcache"}, {TOKEN_FORCE, "force"}}},
        {{"/c0/vall", "delete", "ambertide"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         kAllVds + Attrs{{TOKEN_AMBERTIDE, "ambertide"}}},
        // The whole configuration: verb delete, the config attribute last.
        {{"/c0", "del", "config"},
         TOKEN_DELETE,
         TOKEN_CPID_DEL_VD,
         kC0 + Attrs{{TOKEN_CONFIG, ""}}},
        {{"/call", "delete", "config", "force"},
         TOKEN_DELETE,
         TOKEN_CPID_DEL_VD,
         Attrs{{TOKEN_OBJ_CONTROLLER, "499"}, {TOKEN_FORCE, "force"}, {TOKEN_CONFIG, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(VdAddGrammar, RefusedTexts) {
    const std::vector<Rejected> cases = {
        {{"/c0", "add", "vd", "r1", "drives=252:0", "cbsize=1"},
         "syntax error, unexpected $end, expecting TOKEN_CACHEBYPASSMODE"},
        {{"/c0", "add", "vd", "r1", "size=10", "drives=252:0", "size=20"},
         "syntax error, unexpected TOKEN_SIZE, expecting $end"},
        {{"/c0", "add", "vd", "each", "r0", "size=10"},
         "syntax error, unexpected TOKEN_SIZE, expecting $end"},
        {{"/c0", "add", "vd", "each", "r0", "drives=252:0", "spares=252:1"},
         "syntax error, unexpected TOKEN_HOTSPARE, expecting $end"},
        {{"/c0", "add", "vd", "each", "r0", "afterld=1"},
         "syntax error, unexpected TOKEN_AFTERLD, expecting $end"},
        {{"/c0", "add", "vd", "cc", "r1", "drives=252:0", "force"},
         "syntax error, unexpected TOKEN_FORCE, expecting $end"},
        {{"/c0", "add", "vd", "cc", "r1", "drives=252:0", "wb", "wt"},
         "syntax error, unexpected TOKEN_WT, expecting $end"},
        {{"/c0", "add", "vd", "cc", "r1"}, "syntax error, unexpected $end, expecting TOKEN_DRIVES"},
        {{"/c0/v0", "del", "force", "force"},
         "syntax error, unexpected TOKEN_FORCE, expecting $end"},
        {{"/c0/vall", "del", "cc", "force"},
         "syntax error, unexpected TOKEN_FORCE, expecting $end"},
        {{"/c0", "del", "config", "discardcache"},
         "syntax error, unexpected TOKEN_DISCARDCACHE, expecting $end"},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

}  // namespace
