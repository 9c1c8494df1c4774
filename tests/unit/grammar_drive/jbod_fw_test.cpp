// JBOD objects and drive firmware download: what each form parses to, and
// the texts the grammar refuses.
#include <string>
#include <vector>

#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

// /c0/jbod3: the JBOD number comes with the path, the JBOD mark after the verb.
const Attrs kJbod3 = {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_EPD, "3"}, {TOKEN_OBJ_JBOD, "1"}};
// /c0/jbodall: both come after the verb.
const Attrs kJbodAll = {{TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_JBOD, "1"}, {TOKEN_OBJ_EPD, "499"}};

TEST(JbodGrammar, AddForms) {
    const std::vector<Accepted> cases = {
        {{"/c0", "add", "jbod"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 + Attrs{{TOKEN_OBJ_JBOD, "1"}, {TOKEN_OBJ_EPD, "jbod"}}},
        // Each drive group is followed by its own drive count.
        {{"/c0", "add", "JBOD", "drives=252:1", "drives=252:2,3"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_VD,
         kC0 + Attrs{{TOKEN_OBJ_JBOD, "1"},
                     {TOKEN_OBJ_EPD, "JBOD"},
                     {TOKEN_OBJ_PD, "1"},
                     {TOKEN_OBJ_ENCLOSURE, "252"},
                     {TOKEN_DG, "1"},
                     {TOKEN_OBJ_PD, "2"},
                     {TOKEN_OBJ_ENCLOSURE, "252"},
                     {TOKEN_OBJ_PD, "3"},
                     {TOKEN_OBJ_ENCLOSURE, "252"},
                     {TOKEN_DG, "2"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(JbodGrammar, ObjectForms) {
    const std::vector<Accepted> cases = {
        // show alone is the JBOD report; init and erase ask for progress.
        {{"/c0/jbod3", "show"}, TOKEN_SHOW, TOKEN_CPID_SHOW_EPD_INFO, kJbod3},
        {{"/c0/jbodall", "show"}, TOKEN_SHOW, TOKEN_CPID_SHOW_EPD_INFO, kJbodAll},
        {{"/c0/jbod3", "show", "all"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_EPD_INFO,
         kJbod3 + Attrs{{TOKEN_ALL, ""}}},
        {{"/c0/jbod3", "show", "unmap"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_EPD_INFO,
         kJbod3 + Attrs{{TOKEN_UNMAP, ""}}},
        {{"/c0/jbod3", "show", "init"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_VD_INFO,
         kJbod3 + Attrs{{TOKEN_INIT, ""}}},
        {{"/c0/jbodall", "show", "erase"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_VD_INFO,
         kJbodAll + Attrs{{TOKEN_ERASE, ""}}},
        {{"/c0/jbod3", "set", "bootdrive=on", "unmap=off"},
         TOKEN_SET,
         TOKEN_CPID_SET_VD_PROPERTY,
         kJbod3 + Attrs{{TOKEN_BOOTDRIVE, "427"}, {TOKEN_UNMAP, "428"}}},
        {{"/c0/jbodall", "set", "unmap=on"},
         TOKEN_SET,
         TOKEN_CPID_SET_VD_PROPERTY,
         kJbodAll + Attrs{{TOKEN_UNMAP, "427"}}},
        {{"/c0/jbod3,5", "start", "init", "full", "force"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         Attrs{{TOKEN_OBJ_CONTROLLER, "0"},
               {TOKEN_OBJ_EPD, "3"},
               {TOKEN_OBJ_EPD, "5"},
               {TOKEN_OBJ_JBOD, "1"},
               {TOKEN_INIT, ""},
               {TOKEN_FULL, ""},
               {TOKEN_FORCE, ""}}},
        {{"/c0/jbod3", "start", "init"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kJbod3 + Attrs{{TOKEN_INIT, ""}}},
        {{"/c0/jbod3", "start", "erase"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kJbod3 + Attrs{{TOKEN_SIMPLE, ""}, {TOKEN_ERASE, ""}}},
        {{"/c0/jbodall", "start", "erase", "normal", "patterna=1", "patternb=2", "force"},
         TOKEN_START,
         TOKEN_CPID_START_VD_OPERATION,
         kJbodAll + Attrs{{TOKEN_NORMAL, ""},
                          {TOKEN_ERASEPATTERN_A, "1"},
                          {TOKEN_ERASEPATTERN_B, "2"},
                          {TOKEN_ERASE, ""},
                          {TOKEN_FORCE, ""}}},
        {{"/c0/jbod3", "stop", "init"},
         TOKEN_STOP,
         TOKEN_CPID_STOP_VD_OPERATION,
         kJbod3 + Attrs{{TOKEN_INIT, ""}}},
        {{"/c0/jbodall", "abort", "erase"},
         TOKEN_STOP,
         TOKEN_CPID_STOP_VD_OPERATION,
         kJbodAll + Attrs{{TOKEN_ERASE, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(JbodGrammar, DeleteForms) {
    const std::vector<Accepted> cases = {
        // The list form marks the object after force, the all form before it.
        {{"/c0/jbod3", "del", "force"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         Attrs{{TOKEN_OBJ_CONTROLLER, "0"},
               {TOKEN_OBJ_EPD, "3"},
               {TOKEN_FORCE, "force"},
               {TOKEN_OBJ_JBOD, "1"}}},
        {{"/c0/jbod3-4", "delete"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         Attrs{{TOKEN_OBJ_CONTROLLER, "0"},
               {TOKEN_OBJ_EPD, "3"},
               {TOKEN_OBJ_EPD, "4"},
               {TOKEN_OBJ_JBOD, "1"}}},
        {{"/c0/jbodall", "del", "FORCE"},
         TOKEN_DEL,
         TOKEN_CPID_DEL_VD,
         kJbodAll + Attrs{{TOKEN_FORCE, "FORCE"}}},
        {{"/c0/jbodall", "delete"}, TOKEN_DEL, TOKEN_CPID_DEL_VD, kJbodAll},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(DriveFirmwareGrammar, DownloadForms) {
    const std::string drive = "/c0/e252/s3";
    const Attrs path = {
        {TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_ENCLOSURE, "252"}, {TOKEN_OBJ_SLOT, "3"}};
    const int verb = TOKEN_DOWNLOAD, id = TOKEN_CPID_PD_FW_DOWNLOAD;
    const std::vector<Accepted> cases = {
        {{drive, "download", "src=fw.bin", "satabridge", "mode=7", "parallel", "force",
          "chunksize=64"},
         verb,
         id,
         path + Attrs{{TOKEN_SOURCE_PATH, "fw.bin"},
                      {TOKEN_SATA_BRIDGE, ""},
                      {TOKEN_MODE, "7"},
                      {TOKEN_FORCE, ""},
                      {TOKEN_PARALLEL, ""},
                      {TOKEN_CHUNK_SIZE, "64"}}},
        {{drive, "download", "src=fw.bin", "mode=5", "parallel", "chunksize=64"},
         verb,
         id,
         path + Attrs{{TOKEN_SOURCE_PATH, "fw.bin"},
                      {TOKEN_MODE, "5"},
                      {TOKEN_PARALLEL, ""},
                      {TOKEN_CHUNK_SIZE, "64"}}},
        {{drive, "download", "src=/tmp/Fw.Bin"},
         verb,
         id,
         path + Attrs{{TOKEN_SOURCE_PATH, "/tmp/Fw.Bin"}}},
        {{drive, "download", "status"}, verb, id, path + Attrs{{TOKEN_STATUS, ""}}},
        // mode=e: the mode attributes follow activatenow and precede the chunk size.
        {{drive, "download", "src=fw.bin", "mode=e", "offline", "activatenow", "delay=15"},
         verb,
         id,
         path + Attrs{{TOKEN_SOURCE_PATH, "fw.bin"},
                      {TOKEN_OFFLINE, ""},
                      {TOKEN_DELAY, "15"},
                      {TOKEN_ACTIVATENOW, ""},
                      {TOKEN_MODE, ""},
                      {TOKEN_MODE_E, ""}}},
        {{drive, "download", "src=fw.bin", "mode=E", "chunksize=32"},
         verb,
         id,
         path + Attrs{{TOKEN_SOURCE_PATH, "fw.bin"},
                      {TOKEN_MODE, ""},
                      {TOKEN_MODE_E, ""},
                      {TOKEN_CHUNK_SIZE, "32"}}},
        {{drive, "download", "mode=f", "offline", "delay=5"},
         verb,
         id,
         path +
             Attrs{{TOKEN_OFFLINE, ""}, {TOKEN_DELAY, "5"}, {TOKEN_MODE, ""}, {TOKEN_MODE_F, ""}}},
        {{drive, "download", "mode=f"},
         verb,
         id,
         path + Attrs{{TOKEN_MODE, ""}, {TOKEN_MODE_F, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(JbodGrammar, RefusedTexts) {
    const std::string drive = "/c0/e252/s3";
    const std::vector<Rejected> cases = {
        {{"/c0/jbod3", "show", "all", "unmap"},
         "syntax error, unexpected TOKEN_UNMAP, expecting $end"},
        {{"/c0/jbod3", "set"},
         "syntax error, unexpected $end, expecting TOKEN_UNMAP or TOKEN_BOOTDRIVE"},
        {{"/c0/jbod3", "start"},
         "syntax error, unexpected $end, expecting TOKEN_ERASE or TOKEN_INIT"},
        {{"/c0/jbod3", "stop", "full"},
         "syntax error, unexpected TOKEN_FULL, expecting TOKEN_ERASE or TOKEN_INIT"},
        {{"/c0/jbod3", "start", "init", "force", "full"},
         "syntax error, unexpected TOKEN_FULL, expecting $end"},
        {{"/c0/jbod1,2,1", "show"}, "Duplicate objects not accepted "},
        {{drive, "download", "src=fw.bin", "delay=5"},
         "syntax error, unexpected TOKEN_DELAY, expecting $end"},
        {{drive, "download", "mode=f", "src=fw.bin"},
         "syntax error, unexpected TOKEN_SOURCE_PATH, expecting $end"},
        {{drive, "download", "mode=e"},
         "syntax error, unexpected TOKEN_OBJ_ENCLOSURE, expecting TOKEN_FOREIGN"},
        {{drive, "download", "src=fw.bin", "mode=e", "delay=5"},
         "syntax error, unexpected TOKEN_DELAY, expecting $end"},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

}  // namespace
