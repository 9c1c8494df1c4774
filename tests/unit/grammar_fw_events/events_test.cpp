// Event, log and diagnostics commands: events and event counters, terminal
// and dequeue logs, the full report, snapdumps, diagnostic buffers, drive
// performance statistics and failed NVMe devices.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/GrammarCorpus.h"

namespace {

using namespace grammarcorpus;

// Feeds command lines, already split into words, to the grammar and compares each parse with a
// written-out result: verb token, command id and attribute list, or the error text for a refused
// line. Each test holds a table of cases and passes it row by row to expectAccepted or
// expectRejected, so a new command form needs just a new row. An expected list opens with the
// attributes of the object path, supplied by kC0 or kDrive or spelled out, and the attributes of
// the options follow. The tests share no changing state and can run in any order.
const Attrs kDrive = {
    {TOKEN_OBJ_CONTROLLER, "0"}, {TOKEN_OBJ_ENCLOSURE, "252"}, {TOKEN_OBJ_SLOT, "3"}};

// The word that names the report (events, eventloginfo, pdfailevents, eventcounters) is expected
// as the last attribute, after its options, although it is typed before them. Options do not
// simply follow the typed order either: lastseqnum=7 file=p.csv yields the file path first, and
// lastoneday lastseqnum=7 yields the sequence number first. Showing and deleting share one command
// id, so the verb tells them apart, and del and delete give the same verb.
TEST(EventGrammar, EventReports) {
    // Rows worth tracing: type=latest=10 splits into TOKEN_LATEST with 10 and then TOKEN_RAID_TYPE
    // with latest. The list vd=0,2-3 is expanded to one attribute per drive, 0, 2 and 3, followed
    // by TOKEN_VD and the type. Event types keep the spelling typed, as SinceReboot shows, whereas
    // counter types turn into numbers, so renumbering the tokens changes the expected 818 and 387.
    // A class repeated in filter= is kept twice, and info arrives as TOKEN_PRINFO, unlike the
    // TOKEN_EVENT_ names of the other classes.
    const std::vector<Accepted> cases = {
        {{"/c0", "show", "events"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_EVENTS, ""}}},
        {{"/call", "show", "events", "type=SinceReboot"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         Attrs{
             {TOKEN_OBJ_CONTROLLER, "499"}, {TOKEN_RAID_TYPE, "SinceReboot"}, {TOKEN_EVENTS, ""}}},
        {{"/c0", "show", "events", "type=includedeleted"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "includedeleted"}, {TOKEN_EVENTS, ""}}},
        {{"/c0", "show", "events", "type=latest=10"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_LATEST, "10"}, {TOKEN_RAID_TYPE, "latest"}, {TOKEN_EVENTS, ""}}},
        {{"/c0", "show", "events", "type=ccincon", "vd=0,2-3"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_OBJ_VD, "0"},
                     {TOKEN_OBJ_VD, "2"},
                     {TOKEN_OBJ_VD, "3"},
                     {TOKEN_VD, "vd"},
                     {TOKEN_RAID_TYPE, "ccincon"},
                     {TOKEN_EVENTS, ""}}},
        // Each class is its own attribute; the filter carries the first word.
        {{"/c0", "show", "events", "filter=warning,critical,warning", "file=e.txt"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_EVENT_WARNING, ""},
                     {TOKEN_EVENT_CRITICAL, ""},
                     {TOKEN_EVENT_WARNING, ""},
                     {TOKEN_FILTER, "warning"},
                     {TOKEN_FILEPATH, "e.txt"},
                     {TOKEN_EVENTS, ""}}},
        {{"/c0", "show", "events", "type=sinceshutdown", "filter=info,fatal", "file=e.txt"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "sinceshutdown"},
                     {TOKEN_PRINFO, ""},
                     {TOKEN_EVENT_FATAL, ""},
                     {TOKEN_FILTER, "info"},
                     {TOKEN_FILEPATH, "e.txt"},
                     {TOKEN_EVENTS, ""}}},
        {{"/c0", "show", "eventloginfo"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_EVENTLOG_INFO, ""}}},
        {{"/c0", "show", "pdfailevents", "file=p.csv"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_FILEPATH, "p.csv"}, {TOKEN_PDFAILEVENTS, ""}}},
        {{"/c0", "show", "pdfailevents", "lastoneday"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_LASTONEDAY, ""}, {TOKEN_PDFAILEVENTS, ""}}},
        {{"/c0", "show", "pdfailevents", "lastseqnum=7", "file=p.csv"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_FILEPATH, "p.csv"}, {TOKEN_LASTSEQNUM, "7"}, {TOKEN_PDFAILEVENTS, ""}}},
        {{"/c0", "show", "pdfailevents", "lastoneday", "lastseqnum=7"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_LASTSEQNUM, "7"}, {TOKEN_LASTONEDAY, ""}, {TOKEN_PDFAILEVENTS, ""}}},
        // Counter types are stored as token ids.
        {{"/c0", "show", "eventcounters", "type=sas"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "818"}, {TOKEN_EVENT_COUNTERS, ""}}},
        {{"/c0", "show", "eventcounters"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_EVENT_COUNTERS, ""}}},
        {{"/c0", "del", "events"},
         TOKEN_DELETE,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_EVENTS, ""}}},
        {{"/c0", "delete", "eventcounters", "type=pcie"},
         TOKEN_DELETE,
         TOKEN_CPID_CTRL_EVNT_INFO,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "387"}, {TOKEN_EVENT_COUNTERS, ""}}},
    };
    // Besides verb, command id and attributes, expectAccepted checks what the parse printed, so a
    // row also fails if an accepted command prints something unexpected.
    for (const auto& c : cases)
        expectAccepted(c);
}

// Each log has a command id of its own, and the verb selects the action on it. Setting the
// terminal log stores the chosen mode as the value of TOKEN_TERMLOG in the case typed, while
// showing it carries just the type and deleting it adds nothing to the controller.
TEST(EventGrammar, LogsAndReport) {
    // The zeblog row gives logfile without a name, and the expected list still holds a file name,
    // Velsas.log, which the grammar fills in. The dequeue log takes its name from file= instead,
    // and it arrives under a different token, TOKEN_FILEPATH rather than TOKEN_LOG_FILE.
    const std::vector<Accepted> cases = {
        {{"/c0", "del", "termlog"}, TOKEN_DELETE, TOKEN_CPID_CTRL_TRMLOG, kC0},
        {{"/c0", "set", "termlog=OffThisBoot"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_TRMLOG,
         kC0 + Attrs{{TOKEN_TERMLOG, "OffThisBoot"}}},
        {{"/c0", "set", "termlog=on"},
         TOKEN_SET,
         TOKEN_CPID_CTRL_TRMLOG,
         kC0 + Attrs{{TOKEN_TERMLOG, "on"}}},
        // Without type= the contents are asked for.
        {{"/c0", "show", "termlog"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_TRMLOG,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "contents"}}},
        {{"/c0", "show", "termlog", "type=CONFIG"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_TRMLOG,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "CONFIG"}}},
        {{"/c0", "show", "dequeuelog", "file=d.txt"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_DQLOG,
         kC0 + Attrs{{TOKEN_FILEPATH, "d.txt"}}},
        {{"/c0", "show", "zeblog", "logfile"},
         TOKEN_SHOW,
         TOKEN_CPID_CTRL_MW_ZEBLOG,
         kC0 + Attrs{{TOKEN_MW_ZEBLOG, ""}, {TOKEN_LOG_FILE, "Velsas.log"}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

// The set command has two separate forms: state= alone, or a list of savecount, preboottrace and
// delayocr settings. The list keeps the typed order and does not merge repeats, so savecount=3 and
// a later savecount=4 both appear, in that order. RejectedForms holds the counterpart, where a
// savecount after state= is refused.
TEST(EventGrammar, Snapdumps) {
    // For get, id=2 needs a file and ends up behind the file path and the norttdump switch, though
    // it was typed first. With id=all no TOKEN_ID is produced: TOKEN_ALL with an empty value takes
    // its place, and no file is required. TOKEN_NORTTDUMP carries the word exactly as typed, so
    // the two spellings give different values, whereas TOKEN_FORCE has an empty one.
    const std::vector<Accepted> cases = {
        {{"/c0", "show", "snapdump"}, TOKEN_SHOW, TOKEN_CPID_SNAPDUMP, kC0},
        {{"/c0", "set", "snapdump", "state=ON"},
         TOKEN_SET,
         TOKEN_CPID_SNAPDUMP,
         kC0 + Attrs{{TOKEN_STATE, "ON"}}},
        {{"/c0", "set", "snapdump", "savecount=3", "preboottrace=off", "delayocr=5", "savecount=4"},
         TOKEN_SET,
         TOKEN_CPID_SNAPDUMP,
         kC0 + Attrs{{TOKEN_SAVECOUNT, "3"},
                     {TOKEN_PREBOOTTRACE, "off"},
                     {TOKEN_DELAYOCR, "5"},
                     {TOKEN_SAVECOUNT, "4"}}},
        {{"/c0", "get", "snapdump", "id=2", "file=s.zip", "norttdump"},
         TOKEN_GET,
         TOKEN_CPID_SNAPDUMP,
         kC0 + Attrs{{TOKEN_FILEPATH, "s.zip"}, {TOKEN_NORTTDUMP, "norttdump"}, {TOKEN_ID, "2"}}},
        {{"/c0", "get", "snapdump", "id=all"},
         TOKEN_GET,
         TOKEN_CPID_SNAPDUMP,
         kC0 + Attrs{{TOKEN_ALL, ""}}},
        {{"/c0", "get", "snapdump", "NoRttDump"},
         TOKEN_GET,
         TOKEN_CPID_SNAPDUMP,
         kC0 + Attrs{{TOKEN_NORTTDUMP, "NoRttDump"}}},
        {{"/c0", "delete", "snapdump", "force"},
         TOKEN_DELETE,
         TOKEN_CPID_SNAPDUMP,
         kC0 + Attrs{{TOKEN_FORCE, ""}}},
        {{"/c0", "del", "snapdump"}, TOKEN_DELETE, TOKEN_CPID_SNAPDUMP, kC0},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

// The verb is TOKEN_DB throughout, so the operation has to be read from the attributes. It stands
// last, after its options, except with type=all for get and delete, where TOKEN_ALL follows it.
// Set, get and delete reuse the general verb tokens as attributes, while register, query, release,
// read and unregister have TOKEN_DB_ tokens. The buffer type is a token with an empty value here,
// not a TOKEN_RAID_TYPE.
TEST(EventGrammar, DiagnosticBuffers) {
    // Position ties trigger details to their trigger. In the row with mpi twice, the list reads
    // mpi, 0x31, 0x4, mpi, 0x32, 0x4, and the order alone shows which loginfo belongs to which
    // mpi; sorting or merging attributes would lose that. TOKEN_MASTER carries the mask 0x1 when
    // set, but an empty value when it is just named in a get. The masks of register may be left
    // out, as the trace row with iopmask alone shows.
    const std::vector<Accepted> cases = {
        {{"/c0", "db", "register", "type=snapshot", "size=64", "prodmask=0x1", "iopmask=0x2",
          "plmask=0x3", "irmask=0x4"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_SNAPSHOT, ""},
                     {TOKEN_SIZE, "64"},
                     {TOKEN_PROD_MASK, "0x1"},
                     {TOKEN_IOP_MASK, "0x2"},
                     {TOKEN_PL_MASK, "0x3"},
                     {TOKEN_IR_MASK, "0x4"},
                     {TOKEN_DB_REGISTER, ""}}},
        {{"/c0", "db", "register", "type=trace", "iopmask=0x2"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_TRACE, ""}, {TOKEN_IOP_MASK, "0x2"}, {TOKEN_DB_REGISTER, ""}}},
        {{"/c0", "db", "query", "type=trace"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_TRACE, ""}, {TOKEN_DB_QUERY, ""}}},
        {{"/c0", "db", "release", "type=snapshot"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_SNAPSHOT, ""}, {TOKEN_DB_RELEASE, ""}}},
        {{"/c0", "db", "read", "type=trace", "file=r.bin"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_TRACE, ""}, {TOKEN_FILEPATH, "r.bin"}, {TOKEN_DB_READ, ""}}},
        {{"/c0", "db", "unregister", "type=trace"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_TRACE, ""}, {TOKEN_DB_UNREGISTER, ""}}},
        {{"/c0", "db", "set", "master=0x1", "event", "eventlogqualifier=2", "eventvalue=3", "scsi",
          "sensekey=4", "asc=5", "ascq=6"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_MASTER, "0x1"},
                     {TOKEN_EVENT, ""},
                     {TOKEN_EVENTLOGQUALIFIER, "2"},
                     {TOKEN_EVENTVALUE, "3"},
                     {TOKEN_SCSI, ""},
                     {TOKEN_SENSEKEY, "4"},
                     {TOKEN_ASC, "5"},
                     {TOKEN_ASCQ, "6"},
                     {TOKEN_SET, ""}}},
        {{"/c0", "db", "set", "mpi", "loginfo=0x31", "iocstatus=0x4", "mpi", "loginfo=0x32",
          "iocstatus=0x4"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_MPI, ""},
                     {TOKEN_LOGINFO, "0x31"},
                     {TOKEN_IOCSTATUS, "0x4"},
                     {TOKEN_MPI, ""},
                     {TOKEN_LOGINFO, "0x32"},
                     {TOKEN_IOCSTATUS, "0x4"},
                     {TOKEN_SET, ""}}},
        {{"/c0", "db", "get", "type=master,event,scsi"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_MASTER, ""}, {TOKEN_EVENT, ""}, {TOKEN_SCSI, ""}, {TOKEN_GET, ""}}},
        {{"/c0", "db", "get", "type=all"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_GET, ""}, {TOKEN_ALL, ""}}},
        {{"/c0", "db", "delete", "type=mpi"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_MPI, ""}, {TOKEN_DELETE, ""}}},
        {{"/c0", "db", "delete", "type=all"},
         TOKEN_DB,
         TOKEN_CPID_DIAG_BUFF,
         kC0 + Attrs{{TOKEN_DELETE, ""}, {TOKEN_ALL, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

// The verb does not mirror the typed word everywhere. Typing abort dpm gives TOKEN_STOP, and stop
// repair gives TOKEN_SHOW with TOKEN_STOP as an attribute, so code that handles repair cannot rely
// on the verb to tell show from stop.
TEST(EventGrammar, DrivePerformanceAndNvmeRepair) {
    // The dpmstat types are expected as numbers in text form, such as 788 for hist and 217 for
    // all, not as the typed words. In a path, all becomes 499 for enclosure and slot alike, and a
    // slot typed without an enclosure gets the enclosure 65535.
    const std::vector<Accepted> cases = {
        {{"/c0", "start", "dpm"}, TOKEN_START, TOKEN_CPID_DPM, kC0},
        {{"/c0", "abort", "dpm"}, TOKEN_STOP, TOKEN_CPID_DPM, kC0},
        {{"/c0/e252/s3", "show", "dpmstat", "type=hist"},
         TOKEN_SHOW,
         TOKEN_CPID_DPM,
         kDrive + Attrs{{TOKEN_RAID_TYPE, "788"}}},
        // A slot without enclosure: the enclosure comes after the slot.
        {{"/c0/s4", "show", "dpmstat", "type=ra"},
         TOKEN_SHOW,
         TOKEN_CPID_DPM,
         kC0 + Attrs{{TOKEN_OBJ_SLOT, "4"},
                     {TOKEN_OBJ_ENCLOSURE, "65535"},
                     {TOKEN_RAID_TYPE, "251"}}},
        {{"/c0/eall/sall", "show", "dpmstat", "type=ext"},
         TOKEN_SHOW,
         TOKEN_CPID_DPM,
         kC0 + Attrs{{TOKEN_OBJ_ENCLOSURE, "499"},
                     {TOKEN_OBJ_SLOT, "499"},
                     {TOKEN_RAID_TYPE, "790"}}},
        {{"/c0", "del", "dpmstat", "type=lct"},
         TOKEN_DELETE,
         TOKEN_CPID_DPM,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "789"}}},
        {{"/c0", "delete", "dpmstat", "type=all"},
         TOKEN_DELETE,
         TOKEN_CPID_DPM,
         kC0 + Attrs{{TOKEN_RAID_TYPE, "217"}}},
        {{"/c0", "show", "failednvmedevices"},
         TOKEN_SHOW,
         TOKEN_CPID_NVME_ERROR_HANDLER,
         kC0 + Attrs{{TOKEN_FAILEDNVMEDEVICES, ""}}},
        // The repair processor reads its operation from the attributes.
        {{"/c0/e252/s3", "show", "repair"},
         TOKEN_SHOW,
         TOKEN_CPID_NVME_ERROR_HANDLER,
         kDrive + Attrs{{TOKEN_SHOW, ""}, {TOKEN_REPAIR, ""}}},
        {{"/c0/e252/s3", "start", "repair", "force"},
         TOKEN_START,
         TOKEN_CPID_NVME_ERROR_HANDLER,
         kDrive + Attrs{{TOKEN_START, ""}, {TOKEN_REPAIR, ""}, {TOKEN_FORCE, ""}}},
        {{"/c0/e252/s3", "stop", "repair"},
         TOKEN_SHOW,
         TOKEN_CPID_NVME_ERROR_HANDLER,
         kDrive + Attrs{{TOKEN_STOP, ""}, {TOKEN_REPAIR, ""}}},
    };
    for (const auto& c : cases)
        expectAccepted(c);
}

// Pins the order and completeness rules that the accepted rows cannot show. Where a message says
// expecting $end, the command was already complete and the extra word is what broke it: filter=
// closes an events command, so a type= behind it fails, though the two are accepted the other way
// round.
TEST(EventGrammar, RejectedForms) {
    // Messages name the tokens that could have come next, so adding an alternative to the grammar
    // at such a point changes the expected text even if the command stays refused. The diagnostic
    // triggers run in the order master, event, mpi, scsi: scsi,mpi fails at the comma, since
    // nothing may follow scsi, and master,master fails at the second word. The row with vd=255 is
    // well formed and fails on its value instead; the space at the end of its message is part of
    // the text.
    const std::vector<Rejected> cases = {
        {{"/c0", "show", "events", "filter=warning", "type=sincereboot"},
         "syntax error, unexpected TOKEN_RAID_TYPE, expecting $end"},
        {{"/c0", "show", "pdfailevents", "lastseqnum=7", "lastoneday"},
         "syntax error, unexpected TOKEN_LASTONEDAY, expecting $end"},
        {{"/c0", "show", "events", "type=ccincon", "vd=all"},
         "syntax error, unexpected TOKEN_ALL, expecting TOKEN_NUMBER or TOKEN_RANGE_OF_NUMBERS"},
        // The checks of the virtual-drive list apply.
        {{"/c0", "show", "events", "type=ccincon", "vd=255"}, "Invalid object range or count "},
        {{"/c0", "show", "termlog", "type=all"},
         "syntax error, unexpected TOKEN_ALL, expecting TOKEN_CONFIG or TOKEN_CONTENTS"},
        {{"/c0", "set", "snapdump", "state=on", "savecount=3"},
         "syntax error, unexpected TOKEN_SAVECOUNT, expecting $end"},
        {{"/c0", "get", "snapdump", "id=2"},
         "syntax error, unexpected $end, expecting TOKEN_FILEPATH"},
        {{"/c0", "db", "register", "type=trace", "iopmask=1", "prodmask=2"},
         "syntax error, unexpected TOKEN_PROD_MASK, expecting $end"},
        {{"/c0", "db", "set"},
         "syntax error, unexpected $end, expecting TOKEN_MASTER or TOKEN_EVENT or TOKEN_MPI or "
         "TOKEN_SCSI"},
        {{"/c0", "db", "set", "scsi", "sensekey=4", "asc=5", "ascq=6", "mpi", "loginfo=1",
          "iocstatus=2"},
         "syntax error, unexpected TOKEN_MPI, expecting $end"},
        {{"/c0", "db", "get", "type=scsi,mpi"},
         "syntax error, unexpected TOKEN_COMMA, expecting $end"},
        {{"/c0", "db", "get", "type=master,master"},
         "syntax error, unexpected TOKEN_MASTER, expecting TOKEN_EVENT or TOKEN_MPI or TOKEN_SCSI"},
        {{"/c0/e252/s3", "show", "dpmstat"},
         "syntax error, unexpected $end, expecting TOKEN_RAID_TYPE"},
    };
    for (const auto& c : cases)
        expectRejected(c);
}

}  // namespace
