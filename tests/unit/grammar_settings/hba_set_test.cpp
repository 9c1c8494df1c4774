// HBA controller settings: single options, SAS addresses, boot record, VPD.
#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

TEST(GrammarHbaSet, AcceptedForms) {
    const Attrs htbOn = {{TOKEN_HTB, "427"},
                         {TOKEN_HTB_MAX, "64"},
                         {TOKEN_HTB_MIN, "16"},
                         {TOKEN_HTB_DEC_SIZE, "8"}};
    const std::vector<Accepted> cases = {
        {{"/c0", "set", "assemblynumber=A12-x"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_ASSEMBLYNUMBER, "A12-x"}})},
        {{"/c0", "set", "tracernumber=SK0123"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_TRACERNUMBER, "SK0123"}})},
        {{"/c0", "set", "htbparams", "maxsize=64", "minsize=16", "decrementsize=8"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0(htbOn)},
        {{"/c0", "set", "htbparams=on", "maxsize=64", "minsize=16", "decrementsize=8"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0(htbOn)},
        {{"/c0", "set", "htbparams=off"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_HTB, "428"}})},
        {{"/c0", "set", "refclk=1"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_REFCLOCK, "1"}})},
        {{"/c0", "set", "perst=2"}, TOKEN_SET, TOKEN_CPID_SET_CTRL_PROPS, c0({{TOKEN_PERST, "2"}})},
        {{"/c0", "set", "sasaddress=500605B0"},
         TOKEN_SET,
         TOKEN_CPID_SET_SASADDRESS,
         c0({{TOKEN_SASADDRESS, "500605B0"}})},
        {{"/c0", "set", "sasadd=5000ABCD"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_SASADD, "5000ABCD"}})},
        {{"/c0", "set", "sasadd=5000ABCD", "devicename"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_SASADD, "5000ABCD"}, {TOKEN_DEVICENAME, ""}})},
        {{"/c0", "set", "sasaddhi=5000ABCD", "sasaddlow=1122"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_SASADDHI, "5000ABCD"}, {TOKEN_SASADDLOW, "1122"}})},
        {{"/c0", "set", "sasaddhi=5000ABCD", "sasaddlow=1122", "methodport"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_SASADDHI, "5000ABCD"}, {TOKEN_SASADDLOW, "1122"}, {TOKEN_METHODPORT, ""}})},
        {{"/c0", "set", "sbr"}, TOKEN_SET, TOKEN_CPID_SET_CTRL_PROPS, c0({{TOKEN_SBR, ""}})},
        {{"/c0", "set", "sbr", "file=img.bin"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_FILEPATH, "img.bin"}, {TOKEN_FWTYPE, "0"}, {TOKEN_SBR, ""}})},
        // The command's own id survives fwtype=2, which would make it a flash.
        {{"/c0", "set", "sbr", "file=img.bin", "locale=active", "fwtype=2"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         c0({{TOKEN_FILEPATH, "img.bin"},
             {TOKEN_ACTIVE, "active"},
             {TOKEN_LOCALE, "active"},
             {TOKEN_FWTYPE, "2"},
             {TOKEN_SBR, ""}})},
        {{"/c0", "set", "updatevpd", "file=vpd.bin", "fwtype=2"},
         TOKEN_SET,
         TOKEN_CPID_SET_QN_VPD,
         c0({{TOKEN_FILEPATH, "vpd.bin"},
             {TOKEN_FWTYPE, "2"},
             {TOKEN_UPDATE_VPD, ""},
             {TOKEN_SET, ""}})},
        {{"/c0", "get", "sbr", "primary", "file=a.bin"},
         TOKEN_GET,
         TOKEN_CPID_GET_SBR,
         c0({{TOKEN_FILEPATH, "a.bin"}, {TOKEN_SBR, ""}, {TOKEN_PRIMARY, ""}})},
        {{"/c0", "get", "sbr", "secondary", "file=a.bin"},
         TOKEN_GET,
         TOKEN_CPID_GET_SBR,
         c0({{TOKEN_FILEPATH, "a.bin"}, {TOKEN_SBR, ""}, {TOKEN_SECONDARY, ""}})},
        {{"/call", "set", "refclk=0", "j"},
         TOKEN_SET,
         TOKEN_CPID_SET_CTRL_PROPS,
         {{TOKEN_OBJ_CONTROLLER, "499"}, {TOKEN_REFCLOCK, "0"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(GrammarHbaSet, RejectedForms) {
    const std::vector<Rejected> cases = {
        {{"/c0", "set", "assemblynumber=A12", "tracernumber=B34"},
         "syntax error, unexpected TOKEN_TRACERNUMBER, expecting $end"},
        {{"/c0", "set", "htbparams", "minsize=16", "maxsize=64", "decrementsize=8"},
         "syntax error, unexpected TOKEN_HTB_MIN, expecting TOKEN_EQUAL or TOKEN_HTB_MAX"},
        {{"/c0", "set", "htbparams=on"}, "syntax error, unexpected $end, expecting TOKEN_HTB_MAX"},
        {{"/c0", "set", "htbparams", "maxsize=64", "minsize=16"},
         "syntax error, unexpected $end, expecting TOKEN_HTB_DEC_SIZE"},
        // The single option takes nothing after it, not even a property.
        {{"/c0", "set", "refclk=1", "perst=2"},
         "syntax error, unexpected TOKEN_PERST, expecting $end"},
        {{"/c0", "set", "perst=1", "rebuildrate=30"},
         "syntax error, unexpected TOKEN_REBUILDRATE, expecting $end"},
        {{"/c0", "set", "sasadd=5000ABCD", "devicename", "methodport"},
         "syntax error, unexpected TOKEN_METHODPORT, expecting $end"},
        {{"/c0", "set", "sasaddhi=5000ABCD"},
         "syntax error, unexpected $end, expecting TOKEN_SASADDLOW"},
        {{"/c0", "set", "updatevpd"}, "syntax error, unexpected $end, expecting TOKEN_FILEPATH"},
        {{"/c0", "get", "sbr", "file=a.bin"},
         "syntax error, unexpected TOKEN_FILEPATH, expecting TOKEN_PRIMARY or TOKEN_SECONDARY"},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

}  // namespace
