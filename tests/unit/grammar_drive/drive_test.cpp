// Drive commands on a drive path and the controller-level drive commands:
// what each form parses to, and the texts the grammar refuses.
#include <string>
#include <vector>

#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

const std::string kDrive = "/c0/e252/s3";
const Attrs kDriveAttrs = {
    {TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_ENCLOSURE, "252"}, {TOKEN_OBJ_SLOT, "3"}};

TEST(DriveGrammar, ShowForms) {
    const std::vector<Accepted> cases = {
        {{kDrive, "show"}, TOKEN_SHOW, TOKEN_CPID_SHOW_DRIVE_INFO, kDriveAttrs},
        {{kDrive, "show", "all"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRIVE_INFO,
         kDriveAttrs + Attrs{{TOKEN_ALL, ""}}},
        {{kDrive, "show", "securitykey", "keyid"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRIVE_INFO,
         kDriveAttrs + Attrs{{TOKEN_KEYID, ""}}},
        {{kDrive, "show", "poh"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRIVE_INFO,
         kDriveAttrs + Attrs{{TOKEN_POH, ""}}},
        {{kDrive, "show", "poh", "ignoreselftest"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRIVE_INFO,
         kDriveAttrs + Attrs{{TOKEN_POH, ""}, {TOKEN_IGNORESELFTEST, ""}}},
        {{kDrive, "show", "jbod"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRIVE_INFO,
         kDriveAttrs + Attrs{{TOKEN_JBOD, "0"}}},
        {{kDrive, "show", "jbod", "all"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRIVE_INFO,
         kDriveAttrs + Attrs{{TOKEN_JBOD, "1"}}},
        // Operation progress goes to its own processor.
        {{kDrive, "show", "rebuild"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRV_OPER_STAT,
         kDriveAttrs + Attrs{{TOKEN_REBUILD, ""}}},
        {{kDrive, "show", "init"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRV_OPER_STAT,
         kDriveAttrs + Attrs{{TOKEN_INITIALIZATION, ""}}},
        {{kDrive, "show", "pr"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRV_OPER_STAT,
         kDriveAttrs + Attrs{{TOKEN_PATROLREAD, ""}}},
        {{kDrive, "show", "sanitize"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRV_OPER_STAT,
         kDriveAttrs + Attrs{{TOKEN_SANITIZE, ""}}},
        // A slot without an enclosure gets 65535 after the slot.
        {{"/c0/s2", "show", "errorcounters"},
         TOKEN_SHOW,
         TOKEN_CPID_SHOW_DRV_OPER_STAT,
         Attrs{{TOKEN_OBJ_CONTROLLER, "0"},
               {TOKEN_OBJ_SLOT, "2"},
               {TOKEN_OBJ_ENCLOSURE, "65535"},
               {TOKEN_ERRORCOUNTERS, ""}}},
        {{kDrive, "show", "scnvram"},
         TOKEN_SHOW,
         TOKEN_CPID_SC_NVRAM,
         kDriveAttrs + Attrs{{TOKEN_SHOW, ""}, {TOKEN_SCNVRAM, ""}}},
        {{kDrive, "clear", "scnvram"},
         TOKEN_CLEAR,
         TOKEN_CPID_SC_NVRAM,
         kDriveAttrs + Attrs{{TOKEN_CLEAR, ""}, {TOKEN_SCNVRAM, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(DriveGrammar, HotSpareForms) {
    const std::vector<Accepted> cases = {
        {{kDrive, "add", "hotsparedrive"}, TOKEN_ADD, TOKEN_CPID_ADD_HSP_DRIVE, kDriveAttrs, 6},
        {{kDrive, "add", "hotsparedrive", "dgs=0,2", "enclaffinity"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_HSP_DRIVE,
         kDriveAttrs + Attrs{{TOKEN_ARRAYS, "0"},
                             {TOKEN_ARRAYS, "2"},
                             {TOKEN_DG, ""},
                             {TOKEN_ENCL_AFFINITY, ""}},
         6},
        {{kDrive, "add", "hotsparedrive", "dg=1-2"},
         TOKEN_ADD,
         TOKEN_CPID_ADD_HSP_DRIVE,
         kDriveAttrs + Attrs{{TOKEN_ARRAYS, "1"}, {TOKEN_ARRAYS, "2"}, {TOKEN_DG, ""}},
         6},
        // Both words give the verb delete.
        {{kDrive, "del", "hotsparedrive"}, TOKEN_DELETE, TOKEN_CPID_DELETE_HSP_DRIVE, kDriveAttrs},
        {{kDrive, "delete", "hotsparedrive"},
         TOKEN_DELETE,
         TOKEN_CPID_DELETE_HSP_DRIVE,
         kDriveAttrs},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(DriveGrammar, OperationForms) {
    const int start = TOKEN_START, startId = TOKEN_CPID_START_DRV_OPERATION;
    const std::vector<Accepted> cases = {
        {{kDrive, "start", "rebuild"}, start, startId, kDriveAttrs + Attrs{{TOKEN_REBUILD, ""}}},
        {{kDrive, "start", "initialization"},
         start,
         startId,
         kDriveAttrs + Attrs{{TOKEN_INITIALIZATION, ""}}},
        {{"/c0/eall/sall", "start", "locate"},
         start,
         startId,
         Attrs{{TOKEN_OBJ_CONTROLLER, "0"},
               {TOKEN_OBJ_ENCLOSURE, "499"},
               {TOKEN_OBJ_SLOT, "499"},
               {TOKEN_LOCATE, ""}}},
        {{kDrive, "start", "copyback", "target=252:5"},
         start,
         startId,
         kDriveAttrs + Attrs{{TOKEN_COPYBACK, ""}, {TOKEN_ENCDEVID, "252"}, {TOKEN_PD, "5"}}},
        {{kDrive, "start", "copyback", "target=:5"},
         start,
         startId,
         kDriveAttrs + Attrs{{TOKEN_COPYBACK, ""}, {TOKEN_ENCDEVID, "65535"}, {TOKEN_PD, "5"}}},
        // The pattern comes before the operation, simple when none is typed.
        {{kDrive, "start", "erase"},
         start,
         startId,
         kDriveAttrs + Attrs{{TOKEN_SIMPLE, ""}, {TOKEN_ERASE, ""}}},
        {{kDrive, "start", "erase", "thorough", "patterna=1", "patternb=2"},
         start,
         startId,
         kDriveAttrs + Attrs{{TOKEN_THOROUGH, ""},
                             {TOKEN_ERASEPATTERN_A, "1"},
                             {TOKEN_ERASEPATTERN_B, "2"},
                             {TOKEN_ERASE, ""}}},
        {{kDrive, "start", "sanitize", "overwrite", "invert", "overwritecount=3"},
         start,
         startId,
         kDriveAttrs + Attrs{{TOKEN_INVERT, "invert"},
                             {TOKEN_OVERWRITECOUNT, "3"},
                             {TOKEN_SANITIZE, ""},
                             {TOKEN_OVERWRITE, ""}}},
        {{kDrive, "start", "sanitize", "overwrite", "Ause", "invert", "overwritecount=2",
          "patterna=1", "patternb=2", "patternc=3", "patternd=4"},
         start,
         startId,
         kDriveAttrs + Attrs{{TOKEN_AUSE, "Ause"},
                             {TOKEN_INVERT, "invert"},
                             {TOKEN_OVERWRITECOUNT, "2"},
                             {TOKEN_ERASEPATTERN_A, "1"},
                             {TOKEN_ERASEPATTERN_B, "2"},
                             {TOKEN_ERASEPATTERN_C, "3"},
                             {TOKEN_ERASEPATTERN_D, "4"},
                             {TOKEN_SANITIZE, ""},
                             {TOKEN_OVERWRITE, ""}}},
        {{kDrive, "start", "sanitize", "cryptoerase", "ause"},
         start,
         startId,
         kDriveAttrs + Attrs{{TOKEN_AUSE, "ause"}, {TOKEN_SANITIZE, ""}, {TOKEN_CRYPTOERASE, ""}}},
        {{kDrive, "start", "sanitize", "blockerase"},
         start,
         startId,
         kDriveAttrs + Attrs{{TOKEN_SANITIZE, ""}, {TOKEN_BLOCKERASE, ""}}},
        // abort is stop.
        {{kDrive, "abort", "copyback"},
         TOKEN_STOP,
         TOKEN_CPID_STOP_DRV_OPERATION,
         kDriveAttrs + Attrs{{TOKEN_COPYBACK, ""}}},
        {{kDrive, "stop", "init"},
         TOKEN_STOP,
         TOKEN_CPID_STOP_DRV_OPERATION,
         kDriveAttrs + Attrs{{TOKEN_INITIALIZATION, ""}}},
        {{kDrive, "stop", "erase"},
         TOKEN_STOP,
         TOKEN_CPID_STOP_DRV_OPERATION,
         kDriveAttrs + Attrs{{TOKEN_ERASE, ""}}},
        {{kDrive, "pause", "rebuild"},
         TOKEN_PAUSE,
         TOKEN_CPID_PAUSE_DRV_OPERATION,
         kDriveAttrs + Attrs{{TOKEN_REBUILD, ""}}},
        {{kDrive, "resume", "copyback"},
         TOKEN_RESUME,
         TOKEN_CPID_RESUME_DRV_OPERATION,
         kDriveAttrs + Attrs{{TOKEN_COPYBACK, ""}}},
        {{kDrive, "reset", "phyerrorcounters"},
         TOKEN_RESET,
         TOKEN_CPID_CTRL_RESET_PHY_ERROR,
         kDriveAttrs + Attrs{{TOKEN_PHY_ERROR_COUNTERS, ""}}},
        {{kDrive, "reset", "errorcounters", "type=1"},
         TOKEN_RESET,
         TOKEN_CPID_CTRL_RESET_PHY_ERROR,
         kDriveAttrs + Attrs{{TOKEN_ERRORCOUNTERS, ""}, {TOKEN_RAID_TYPE, "1"}}},
        // Spinning and instant secure erase are served as start operations.
        {{kDrive, "spinup"}, TOKEN_SET, startId, kDriveAttrs + Attrs{{TOKEN_SPINUP, ""}}},
        {{kDrive, "spindown"}, TOKEN_SET, startId, kDriveAttrs + Attrs{{TOKEN_SPINDOWN, ""}}},
        {{kDrive, "secureerase"}, start, startId, kDriveAttrs + Attrs{{TOKEN_SECUREERASE, ""}}},
        {{kDrive, "secureerase", "force"},
         start,
         startId,
         kDriveAttrs + Attrs{{TOKEN_FORCE, ""}, {TOKEN_SECUREERASE, ""}}},
        {{kDrive, "insert", "dgs=1", "array=2", "row=3"},
         TOKEN_INSERT,
         TOKEN_CPID_REPLACE_MISSING_DRV,
         kDriveAttrs + Attrs{{TOKEN_DG, "1"}, {TOKEN_ARRAY, "2"}, {TOKEN_ROWNUM, "3"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(DriveGrammar, StateForms) {
    const int set = TOKEN_SET, id = TOKEN_CPID_SET_DRV_STATE;
    const std::vector<Accepted> cases = {
        {{kDrive, "set", "offline"}, set, id, kDriveAttrs + Attrs{{TOKEN_OFFLINE, ""}}},
        {{kDrive, "set", "online"}, set, id, kDriveAttrs + Attrs{{TOKEN_ONLINE, ""}}},
        {{kDrive, "set", "missing"}, set, id, kDriveAttrs + Attrs{{TOKEN_MISSING, ""}}},
        {{kDrive, "set", "good"}, set, id, kDriveAttrs + Attrs{{TOKEN_GOOD, ""}}},
        // good force appends in one action, jbod force as each part completes.
        {{kDrive, "set", "good", "force"},
         set,
         id,
         kDriveAttrs + Attrs{{TOKEN_GOOD, ""}, {TOKEN_FORCE, ""}}},
        {{kDrive, "set", "jbod"}, set, id, kDriveAttrs + Attrs{{TOKEN_JBOD, ""}}},
        {{kDrive, "set", "jbod", "force"},
         set,
         id,
         kDriveAttrs + Attrs{{TOKEN_FORCE, ""}, {TOKEN_JBOD, ""}}},
        {{kDrive, "set", "bootdrive=on"},
         set,
         id,
         kDriveAttrs + Attrs{{TOKEN_ON, ""}, {TOKEN_BOOTDRIVE, ""}}},
        {{kDrive, "set", "bootdrive=off"},
         set,
         id,
         kDriveAttrs + Attrs{{TOKEN_OFF, ""}, {TOKEN_BOOTDRIVE, ""}}},
        {{kDrive, "set", "security=on"}, set, id, kDriveAttrs + Attrs{{TOKEN_SECURITY, "427"}}},
        {{kDrive, "set", "taskmgmt", "abort"},
         set,
         id,
         kDriveAttrs + Attrs{{TOKEN_STOP, ""}, {TOKEN_TASKMGMT, ""}}},
        {{kDrive, "set", "taskmgmt", "reset"},
         set,
         id,
         kDriveAttrs + Attrs{{TOKEN_RESET, ""}, {TOKEN_TASKMGMT, ""}}},
        {{kDrive, "set", "taskmgmt", "lunreset"},
         set,
         id,
         kDriveAttrs + Attrs{{TOKEN_LUNRESET, ""}, {TOKEN_TASKMGMT, ""}}},
        // Leaving JBOD is a state change with the verb set.
        {{kDrive, "del", "jbod", "force"},
         set,
         id,
         kDriveAttrs + Attrs{{TOKEN_FORCE, ""}, {TOKEN_DELETE, ""}}},
        {{kDrive, "delete", "jbod"}, set, id, kDriveAttrs + Attrs{{TOKEN_DELETE, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(DriveGrammar, ControllerForms) {
    const std::vector<Accepted> cases = {
        {{"/c0", "set", "challengeval"},
         TOKEN_SET,
         TOKEN_CPID_SC_DRIVE_AUTH,
         kC0 + Attrs{{TOKEN_SET, ""}, {TOKEN_CHALLENGEVAL, ""}}},
        {{"/c0", "verify", "challengeval"},
         TOKEN_VERIFY,
         TOKEN_CPID_SC_DRIVE_AUTH,
         kC0 + Attrs{{TOKEN_VERIFY, ""}, {TOKEN_CHALLENGEVAL, ""}}},
        {{"/c0", "set", "drivepowerstate=off", "drives=252:1-3"},
         TOKEN_SET,
         TOKEN_CPID_DRIVE_POWERSTATE,
         kC0 + Attrs{{TOKEN_OFF, ""},
                     {TOKEN_OBJ_PD, "1"},
                     {TOKEN_OBJ_ENCLOSURE, "252"},
                     {TOKEN_OBJ_PD, "2"},
                     {TOKEN_OBJ_ENCLOSURE, "252"},
                     {TOKEN_OBJ_PD, "3"},
                     {TOKEN_OBJ_ENCLOSURE, "252"},
                     {TOKEN_DG, "3"}}},
        // Bare slots have no enclosure; the count covers the whole list.
        {{"/c0", "set", "drivepowerstate=powercycle", "drive=4,7"},
         TOKEN_SET,
         TOKEN_CPID_DRIVE_POWERSTATE,
         kC0 + Attrs{{TOKEN_POWERCYCLE, ""},
                     {TOKEN_OBJ_PD, "4"},
                     {TOKEN_OBJ_ENCLOSURE, "65535"},
                     {TOKEN_OBJ_PD, "7"},
                     {TOKEN_OBJ_ENCLOSURE, "65535"},
                     {TOKEN_DG, "2"}}},
        {{"/c0", "set", "drivepowerstate=on", "drives=8:1,9:2"},
         TOKEN_SET,
         TOKEN_CPID_DRIVE_POWERSTATE,
         kC0 + Attrs{{TOKEN_ON, ""},
                     {TOKEN_OBJ_PD, "1"},
                     {TOKEN_OBJ_ENCLOSURE, "8"},
                     {TOKEN_OBJ_PD, "2"},
                     {TOKEN_OBJ_ENCLOSURE, "9"},
                     {TOKEN_DG, "2"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

TEST(DriveGrammar, RefusedTexts) {
    const std::vector<Rejected> cases = {
        {{kDrive, "show", "all", "poh"}, "syntax error, unexpected TOKEN_POH, expecting $end"},
        {{kDrive, "start", "copyback"}, "syntax error, unexpected $end, expecting TOKEN_TARGET"},
        {{kDrive, "pause", "locate"},
         "syntax error, unexpected TOKEN_LOCATE, expecting TOKEN_COPYBACK or TOKEN_REBUILD"},
        {{kDrive, "start", "sanitize", "overwrite", "patterna=1", "patternb=2"},
         "syntax error, unexpected $end, expecting TOKEN_ERASEPATTERN_C"},
        {{kDrive, "start", "sanitize", "overwrite", "patternb=1"},
         "syntax error, unexpected TOKEN_ERASEPATTERN_B, expecting $end"},
        {{kDrive, "stop", "sanitize"}, "syntax error, unexpected TOKEN_SANITIZE"},
        {{kDrive, "set", "security=off"}, "syntax error, unexpected TOKEN_OFF, expecting TOKEN_ON"},
        {{kDrive, "insert", "dg=1", "array=2"},
         "syntax error, unexpected $end, expecting TOKEN_ROWNUM"},
        {{"/c0", "set", "drivepowerstate=on"},
         "syntax error, unexpected $end, expecting TOKEN_DRIVES"},
        {{"/c0", "set", "drivepowerstate=on", "drives=all"},
         "syntax error, unexpected TOKEN_ALL, expecting TOKEN_NUMBER or "
         "TOKEN_RANGE_OF_NUMBERS or TOKEN_OBJ_DG"},
        // The list checks hold inside these forms too.
        {{"/c0", "set", "drivepowerstate=on", "drives=252:0-255"},
         "Invalid object range or count "},
        {{kDrive, "add", "hotsparedrive", "dgs=0-256"}, "Invalid object range or count "},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

// Exactly one drives= list: a second one is not a further group.
TEST(DriveGrammar, PowerStateTakesOneDriveList) {
    expectRejected({{"/c0", "set", "drivepowerstate=on", "drives=1", "drives=2"},
                    "syntax error, unexpected TOKEN_DRIVES, expecting $end"});
}

}  // namespace
