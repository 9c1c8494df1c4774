// Disk groups, free space and foreign configurations.
#include <string>
#include <vector>

#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

const Attrs kDg1 = kC0 + Attrs{{TOKEN_OBJ_DG, "1"}};
const Attrs kAllDgs = kC0 + Attrs{{TOKEN_OBJ_DG, "499"}};

TEST(DgGrammar, ShowAndFreeSpace) {
    const std::vector<Accepted> cases = {
        {{"/c0/d1", "show"}, TOKEN_SHOW, TOKEN_CPID_SHOW_DG, kDg1},
        {{"/c0/dall", "show", "all", "mirror"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DG,
         kAllDgs + Attrs{{TOKEN_ALL, "217"}, {TOKEN_MIRROR, "300"}}},
        // cc here is the SSD-caching option, not a consistency check.
        {{"/c0/d0,2-3", "show", "cc", "ambertide", "all", "cc"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DG,
         kC0 + Attrs{{TOKEN_OBJ_DG, "0"},
                     {TOKEN_OBJ_DG, "2"},
                     {TOKEN_OBJ_DG, "3"},
                     {TOKEN_AMBERTIDE, "cc"},
                     {TOKEN_AMBERTIDE, "ambertide"},
                     {TOKEN_ALL, "217"},
                     {TOKEN_AMBERTIDE, "cc"}}},
        {{"/c0", "show", "freespace"}, TOKEN_SHOW, TOKEN_CPID_SHOW_FREESPACE, kC0},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(DgGrammar, SetOneProperty) {
    const std::vector<Accepted> cases = {
        {{"/c0/d1", "set", "security=on"},
         TOKEN_SET,
         TOKEN_CPID_SET_DG_PROPERTY,
         kDg1 + Attrs{{TOKEN_SECURITY, "427"}}},
        {{"/c0/d1", "set", "hidden=off"},
         TOKEN_SET,
         TOKEN_CPID_SET_DG_PROPERTY,
         kDg1 + Attrs{{TOKEN_HIDE, "428"}}},
        {{"/c0/d1", "set", "transport=on"},
         TOKEN_SET,
         TOKEN_CPID_SET_DG_PROPERTY,
         kDg1 + Attrs{{TOKEN_TRANSPORT, "427"}}},
        {{"/c0/d1", "set", "transport=on", "edhsp=on", "sdhsp=off"},
         TOKEN_SET,
         TOKEN_CPID_SET_DG_PROPERTY,
         kDg1 + Attrs{{TOKEN_EXCLUSIVE_DHSP, "427"},
                      {TOKEN_SHARED_DHSP, "428"},
                      {TOKEN_TRANSPORT, "427"}}},
        {{"/c0/d1", "set", "transport=off"},
         TOKEN_SET,
         TOKEN_CPID_SET_DG_PROPERTY,
         kDg1 + Attrs{{TOKEN_TRANSPORT, "428"}}},
        // The /dall attribute follows the property.
        {{"/c0/dall", "set", "transport=on", "sdhsp=off", "edhsp=on"},
         TOKEN_SET,
         TOKEN_CPID_SET_DG_PROPERTY,
         kC0 + Attrs{{TOKEN_SHARED_DHSP, "428"},
                     {TOKEN_EXCLUSIVE_DHSP, "427"},
                     {TOKEN_TRANSPORT, "427"},
                     {TOKEN_OBJ_DG, "499"}}},
        {{"/c0/dall", "set", "hidden=on"},
         TOKEN_SET,
         TOKEN_CPID_SET_DG_PROPERTY,
         kC0 + Attrs{{TOKEN_HIDE, "427"}, {TOKEN_OBJ_DG, "499"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(DgGrammar, Mirrors) {
    const std::vector<Accepted> cases = {
        {{"/c0/d1", "add", "mirror", "src=2"},
         TOKEN_ADD,
         TOKEN_CPID_DG_MIRROR,
         kDg1 + Attrs{{TOKEN_SOURCE_PATH, "2"}}},
        {{"/c0/d1", "add", "mirror", "src=2", "force"},
         TOKEN_ADD,
         TOKEN_CPID_DG_MIRROR,
         kDg1 + Attrs{{TOKEN_SOURCE_PATH, "2"}, {TOKEN_FORCE, ""}}},
        {{"/c0/dall", "add", "mirror", "src=3", "force"},
         TOKEN_ADD,
         TOKEN_CPID_DG_MIRROR,
         kAllDgs + Attrs{{TOKEN_SOURCE_PATH, "3"}, {TOKEN_FORCE, ""}}},
        {{"/c0/d1", "split", "mirror"}, TOKEN_SPLIT, TOKEN_CPID_DG_MIRROR, kDg1},
        {{"/c0/dall", "split", "mirror"}, TOKEN_SPLIT, TOKEN_CPID_DG_MIRROR, kAllDgs},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(ForeignGrammar, Operations) {
    const Attrs all = kC0 + Attrs{{TOKEN_OBJ_FOREIGN, "499"}};
    const Attrs f0 = kC0 + Attrs{{TOKEN_OBJ_FOREIGN, "0"}};
    const std::vector<Accepted> cases = {
        {{"/c0/fall", "show"}, TOKEN_SHOW, TOKEN_CPID_FOREIGN, all + Attrs{{TOKEN_SHOW, "show"}}},
        // The pass phrase is kept exactly as typed.
        {{"/c0/f0", "Show", "All", "securitykey=Ab#c=d;x"},
         TOKEN_SHOW,
         TOKEN_CPID_FOREIGN,
         f0 + Attrs{{TOKEN_KEY, "Ab#c=d;x"}, {TOKEN_SHOW, "Show"}, {TOKEN_ALL, "All"}}},
        {{"/c0/fall", "delete"}, TOKEN_DEL, TOKEN_CPID_FOREIGN, all + Attrs{{TOKEN_DEL, "delete"}}},
        {{"/c0/f0,1", "2", "del", "securitykey=pass"},
         TOKEN_DEL,
         TOKEN_CPID_FOREIGN,
         kC0 + Attrs{{TOKEN_OBJ_FOREIGN, "0"},
                     {TOKEN_OBJ_FOREIGN, "1"},
                     {TOKEN_OBJ_FOREIGN, "2"},
                     {TOKEN_KEY, "pass"},
                     {TOKEN_DEL, "del"}}},
        {{"/c0/fall", "import", "preview"},
         TOKEN_IMPORT,
         TOKEN_CPID_FOREIGN,
         all + Attrs{{TOKEN_PREVIEW, "preview"}, {TOKEN_IMPORT, "import"}}},
        {{"/c0/f0", "import", "preview", "securitykey=k1"},
         TOKEN_IMPORT,
         TOKEN_CPID_FOREIGN,
         f0 + Attrs{{TOKEN_PREVIEW, "preview"}, {TOKEN_KEY, "k1"}, {TOKEN_IMPORT, "import"}}},
        {{"/c0/f0", "import"},
         TOKEN_IMPORT,
         TOKEN_CPID_FOREIGN,
         f0 + Attrs{{TOKEN_IMPORT, "import"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(DgForeignGrammar, RefusedTexts) {
    const std::vector<Rejected> cases = {
        {{"/c0/d0", "set", "security=on", "hidden=on"},
         "syntax error, unexpected TOKEN_HIDE, expecting $end"},
        {{"/c0/d0", "set"},
         "syntax error, unexpected $end, expecting TOKEN_HIDE or TOKEN_TRANSPORT or "
         "TOKEN_SECURITY"},
        {{"/c0/d0", "set", "transport=off", "edhsp=on"},
         "syntax error, unexpected TOKEN_EXCLUSIVE_DHSP, expecting $end"},
        {{"/c0/d0", "set", "transport=on", "edhsp=on", "edhsp=off"},
         "syntax error, unexpected TOKEN_EXCLUSIVE_DHSP, expecting $end"},
        {{"/c0/d0", "add", "mirror"}, "syntax error, unexpected $end, expecting TOKEN_SOURCE_PATH"},
        {{"/c0/dall", "split"}, "syntax error, unexpected $end, expecting TOKEN_MIRROR"},
        {{"/c0/f0", "import", "securitykey=k1", "preview"},
         "syntax error, unexpected TOKEN_PREVIEW, expecting $end"},
        {{"/c0/fall", "del", "all"}, "syntax error, unexpected TOKEN_ALL, expecting $end"},
        {{"/c0/fall", "show", "preview"}, "syntax error, unexpected TOKEN_PREVIEW, expecting $end"},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

}  // namespace
