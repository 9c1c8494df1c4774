// Enclosure and energy-pack commands: enclosure reports, clock and firmware
// download; energy-pack settings, learn cycle, reports and retention test.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

const Attrs kE252 = {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_ENCLOSURE, "252"}};
const Attrs kE8 = {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_ENCLOSURE, "8"}};
const Attrs kBbu = {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_BBU, ""}};
const Attrs kHm = {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_HM, ""}};

TEST(EnclosureGrammar, ReportsAndClock) {
    const std::vector<Accepted> cases = {
        {{"/c0/e252", "show"}, TOKEN_SHOW, TOKEN_CPID_SHOW_ENCL_INFO, kE252},
        {{"/c0/eall", "show"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_ENCL_INFO,
         kC0 + Attrs{{TOKEN_OBJ_ENCLOSURE, "499"}}},
        {{"/c0/e252,253", "show", "all"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_ENCL_INFO,
         kC0 + Attrs{{TOKEN_OBJ_ENCLOSURE, "252"}, {TOKEN_OBJ_ENCLOSURE, "253"}, {TOKEN_ALL, ""}}},
        {{"/c0/e252", "show", "status", "extended"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_ENCL_INFO,
         kE252 + Attrs{{TOKEN_STATUS, ""}, {TOKEN_EXTENDED, ""}}},
        {{"/c0/e252", "show", "phyerrorcounters"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_ENCL_INFO,
         kE252 + Attrs{{TOKEN_PHY_ERROR_COUNTERS, ""}}},
        // The time attribute carries the path's first slash.
        {{"/c0/e252", "set", "time=systemtime"},
         TOKEN_SET,
         TOKEN_CPID_SET_ENCL_INFO,
         kE252 + Attrs{{TOKEN_TIME, "/"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(EnclosureGrammar, FirmwareDownload) {
    const Attrs src = {{TOKEN_SOURCE_PATH, "f.bin"}};
    const std::vector<Accepted> cases = {
        {{"/c0/e8", "download", "src=f.bin"}, TOKEN_DOWNLOAD, TOKEN_CPID_PD_FW_DOWNLOAD, kE8 + src},
        {{"/c0/e8", "download", "src=f.bin", "forceactivate", "mode=5", "bufferid=2",
          "chunksize=64"},
         TOKEN_DOWNLOAD,
         TOKEN_CPID_PD_FW_DOWNLOAD,
         kE8 + src +
             Attrs{{TOKEN_FORCEACTIVATE, ""},
                   {TOKEN_MODE, "5"},
                   {TOKEN_BUFFERID, "2"},
                   {TOKEN_CHUNK_SIZE, "64"}}},
        {{"/c0/e8", "download", "src=f.bin", "mode=7", "chunksize=64"},
         TOKEN_DOWNLOAD,
         TOKEN_CPID_PD_FW_DOWNLOAD,
         kE8 + src + Attrs{{TOKEN_MODE, "7"}, {TOKEN_CHUNK_SIZE, "64"}}},
        // mode=e: offline and the activation delay come ahead of the mode.
        {{"/c0/e8", "download", "src=f.bin", "mode=e", "offline", "forceactivate", "delay=10",
          "bufferid=1"},
         TOKEN_DOWNLOAD,
         TOKEN_CPID_PD_FW_DOWNLOAD,
         kE8 + src +
             Attrs{{TOKEN_OFFLINE, ""},
                   {TOKEN_DELAY, "10"},
                   {TOKEN_FORCEACTIVATE, ""},
                   {TOKEN_MODE, ""},
                   {TOKEN_MODE_E, ""},
                   {TOKEN_BUFFERID, "1"}}},
        {{"/c0/e8", "download", "src=f.bin", "mode=E", "chunksize=3"},
         TOKEN_DOWNLOAD,
         TOKEN_CPID_PD_FW_DOWNLOAD,
         kE8 + src + Attrs{{TOKEN_MODE, ""}, {TOKEN_MODE_E, ""}, {TOKEN_CHUNK_SIZE, "3"}}},
        {{"/c0/e8", "download", "mode=f", "offline", "delay=5", "bufferid=3"},
         TOKEN_DOWNLOAD,
         TOKEN_CPID_PD_FW_DOWNLOAD,
         kE8 + Attrs{{TOKEN_OFFLINE, ""},
                     {TOKEN_DELAY, "5"},
                     {TOKEN_MODE, ""},
                     {TOKEN_MODE_F, ""},
                     {TOKEN_BUFFERID, "3"}}},
        {{"/c0/e8-9", "download", "src=f.bin"},
         TOKEN_DOWNLOAD,
         TOKEN_CPID_PD_FW_DOWNLOAD,
         kC0 + Attrs{{TOKEN_OBJ_ENCLOSURE, "8"}, {TOKEN_OBJ_ENCLOSURE, "9"}} + src},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(EnergyPackGrammar, SettingsLearnAndTests) {
    const std::vector<Accepted> cases = {
        {{"/c0/bbu", "set", "learndelayinterval=10"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_BBUSET,
         kBbu + Attrs{{TOKEN_BBULEARN_INT, "10"}}},
        // The day and, after a blank, the hour: two attributes under one key.
        {{"/c0/hm", "set", "learnstarttime=sat", "23", "learndelayinterval=10"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_BBUSET,
         kHm + Attrs{{TOKEN_BBULEARN_STARTTIME, "sat"},
                     {TOKEN_BBULEARN_STARTTIME, "23"},
                     {TOKEN_BBULEARN_INT, "10"}}},
        {{"/c0/bbu", "set", "bbumode=2", "autolearnmode=1", "powermode=Sleep", "writeaccess=sealed",
          "learnstarttime=off", "bbumode=3"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_BBUSET,
         kBbu + Attrs{{TOKEN_BBUMODE, "2"},
                      {TOKEN_BBUAUTOLEARNMODE, "1"},
                      {TOKEN_POWERMODE, "Sleep"},
                      {TOKEN_WRITEACCESS, "sealed"},
                      {TOKEN_BBULEARN_STARTTIME, "off"},
                      {TOKEN_BBUMODE, "3"}}},
        {{"/c0/bbu", "start", "learn"},
         TOKEN_START,
         TOKEN_CPID_CTRL_BBUSET,
         kBbu + Attrs{{TOKEN_LEARNJOB, ""}}},
        {{"/c0/hm", "start", "retentiontest"},
         TOKEN_START,
         TOKEN_CPID_BBU_RETENTIONTEST,
         kHm + Attrs{{TOKEN_RETENTIONTEST, ""}}},
        {{"/c0/bbu", "set", "mfg", "file=m.bin"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_BBUMFG,
         kBbu + Attrs{{TOKEN_FILEPATH, "m.bin"}, {TOKEN_MFG, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(EnergyPackGrammar, Reports) {
    const std::vector<Accepted> cases = {
        {{"/c0/bbu", "show"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_BBUINFO,
         kBbu + Attrs{{TOKEN_BBU_SHOW, ""}}},
        {{"/call/hm", "show"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_BBUINFO,
         Attrs{{TOKEN_OBJ_CONTROLLER, "499"}, {TOKEN_OBJ_HM, ""}, {TOKEN_BBU_SHOW, ""}}},
        // Named reports replace the default one.
        {{"/c0/bbu", "show", "all", "status"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_BBUINFO,
         kBbu + Attrs{{TOKEN_ALL, ""}, {TOKEN_STATUS, ""}}},
        {{"/c0/bbu", "show", "learn", "properties", "modes", "learn"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_BBUINFO,
         kBbu + Attrs{{TOKEN_LEARNJOB, ""},
                      {TOKEN_BBU_PROP, ""},
                      {TOKEN_MODES, ""},
                      {TOKEN_LEARNJOB, ""}}},
        {{"/c0/bbu", "show", "gasgauge", "offset=0x10", "numbytes=16"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_BBUINFO,
         kBbu + Attrs{{TOKEN_BBU_GASGAUGEGEEPDATA, ""},
                      {TOKEN_OFFSET, "0x10"},
                      {TOKEN_NUMBYTES, "16"}}},
        {{"/c0", "show", "ep"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_MCINFO,
         kC0 + Attrs{{TOKEN_ENERGYPACK, ""}}},
        {{"/c0", "show", "EnergyPack"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_MCINFO,
         kC0 + Attrs{{TOKEN_ENERGYPACK, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(EnclosureAndEnergyPackGrammar, RejectedForms) {
    const std::vector<Rejected> cases = {
        {{"/c0/e252", "show", "status", "all"},
         "syntax error, unexpected TOKEN_ALL, expecting $end"},
        {{"/c0/e252", "set", "time=now"},
         "syntax error, unexpected TOKEN_UNKNOWN, expecting TOKEN_SYSTEMTIME"},
        // The download names its enclosures one by one: no /eall.
        {{"/c0/eall", "download", "src=f.bin"},
         "syntax error, unexpected TOKEN_DOWNLOAD, expecting TOKEN_SHOW or TOKEN_SET or "
         "TOKEN_SLASH"},
        {{"/c0/e8", "download", "src=f.bin", "mode=e", "delay=10"},
         "syntax error, unexpected TOKEN_DELAY, expecting $end"},
        {{"/c0/e8", "download", "mode=f", "chunksize=4"},
         "syntax error, unexpected TOKEN_CHUNK_SIZE, expecting $end"},
        {{"/c0/e8", "download", "src=f.bin", "bufferid=1", "mode=5"},
         "syntax error, unexpected TOKEN_MODE, expecting $end"},
        {{"/c0/bbu", "set", "learnstarttime=mon"},
         "syntax error, unexpected $end, expecting TOKEN_NUMBER"},
        {{"/c0/bbu", "set", "mfg", "file=m", "learndelayinterval=3"},
         "syntax error, unexpected TOKEN_BBULEARN_INT, expecting $end"},
        {{"/c0/hm", "start", "retentiontest", "learn"},
         "syntax error, unexpected TOKEN_LEARNJOB, expecting $end"},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

}  // namespace
