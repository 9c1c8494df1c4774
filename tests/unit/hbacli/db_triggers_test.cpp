// /cx db get, set and delete of the diagnostic triggers against a scripted
// driver: the kinds in their order, the merge of new and held entries, the
// entry limits, the failure rows and the parse refusals.
#include "db_fixture.h"

namespace {

using dbtest::Command;
using dbtest::Driver;
using dbtest::Result;
using dbtest::runOn;
using nlohmann::ordered_json;

// Runs get, set and delete of the diagnostic triggers from attribute list to printed JSON and
// compares the outcome with what the scripted driver saw. The tests look at the order of (type,
// action) calls, the lists the driver holds afterwards, and the description and rows reported. The
// three operations treat failure differently: a get goes on to the remaining kinds, while a set or
// delete stops at the first failure and reports the rest as not tried. A set first reads the lists
// it will extend and judges them, and only then sends its first change.
constexpr U32 kGet = QJ_DIAGNOSTIC_TRIGGER_ACTION_GET;
constexpr U32 kSet = QJ_DIAGNOSTIC_TRIGGER_ACTION_SET;
constexpr U32 kClear = QJ_DIAGNOSTIC_TRIGGER_ACTION_CLEAR;
constexpr U32 kMaster = QJ_DIAGNOSTIC_TRIGGER_TYPE_MASTER;
constexpr U32 kEvent = QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_EVENT;
constexpr U32 kScsi = QJ_DIAGNOSTIC_TRIGGER_TYPE_SCSI_SENSE;
constexpr U32 kMpi = QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_LOGINFO;

// A get or delete of the kinds named (TOKEN_ALL for every kind).
void addKinds(Command& c, U16 operation, const std::vector<U16>& named) {
    // The kinds go in ahead of the operation, the same order the buffer form of Command uses.
    for (U16 k : named)
        c.add(k);
    c.add(operation);
}

// Both are typed text read as hexadecimal, with or without 0x. The qualifier comes first here,
// whereas the driver's entry holds the event value first.
struct EventGroup {
    const char* qualifier;
    const char* value;
};

// The groups of a set: a master value (null: none) and event groups; the
// caller adds the other groups and the operation.
void addEvents(Command& c, const char* master, const std::vector<EventGroup>& groups) {
    // A null leaves the token out altogether, so the command has no master part and no master call
    // is expected.
    if (master)
        c.add(TOKEN_MASTER, master);
    // Each group is a TOKEN_EVENT without a value followed by its qualifier and value, so repeated
    // groups stay apart in the flat attribute list.
    for (const EventGroup& g : groups)
        c.add(TOKEN_EVENT).add(TOKEN_EVENTLOGQUALIFIER, g.qualifier).add(TOKEN_EVENTVALUE, g.value);
}

// Drops sizes and data and keeps the order. Requests the driver refused are included.
std::vector<std::pair<U32, U32>> sequence(const Driver& d) {
    std::vector<std::pair<U32, U32>> seen;
    for (const dbtest::TriggerCall& t : d.triggers)
        seen.emplace_back(t.type, t.action);
    return seen;
}

// NumEntries takes the count as given, while the loop stops at the 20 entries filled here. A count
// of 25 or 65535 thus makes the driver claim more than it holds without writing past them.
void holdEvents(Driver& d, U32 count) {
    d.events.NumEntries = count;
    for (U32 i = 0; i < count && i < 20; ++i)
        d.events.EventTriggerEntry[i] = {static_cast<U16>(0x100 + i), static_cast<U16>(i)};
}

TEST(HbaDbGet, EveryKindInOrderAndOnlyTheMasterWhenTheListsAreEmpty) {
    Driver d;
    d.master = 0;
    Command cmd;
    addKinds(cmd, TOKEN_GET, {TOKEN_ALL});
    const Result r = runOn(d, cmd);
    ASSERT_EQ(r.status, 0) << r.printed;
    // All four kinds are read even though three lists are empty; an empty list just adds no
    // section to the response.
    EXPECT_EQ(sequence(d), (std::vector<std::pair<U32, U32>>{
                               {kMaster, kGet}, {kEvent, kGet}, {kMpi, kGet}, {kScsi, kGet}}));
    EXPECT_EQ(r.description(), "Get Trigger");
    // Comparing the whole dump also proves that no other section is present. A master value of 0
    // counts as a value found, and a get prints it with a trailing space.
    EXPECT_EQ(
        r.block["Response Data"].dump(),
        R"({"Master Trigger Information":[{"Operation":"Master Trigger Value","Message":"0x0 "}]})");
}

TEST(HbaDbGet, HeldEntriesAreShownUpToTwentyAndNothingFoundIsSaidSo) {
    {
        Driver d;
        Command cmd;
        addKinds(cmd, TOKEN_GET, {TOKEN_EVENT});
        const Result r = runOn(d, cmd);
        EXPECT_EQ(r.status, 0);
        // Finding nothing is no error: the status stays 0 and only the description differs. The
        // master was not asked for here, so its value cannot fill the answer.
        EXPECT_EQ(r.description(), "No valid values found for Get Trigger");
        EXPECT_EQ(sequence(d), (std::vector<std::pair<U32, U32>>{{kEvent, kGet}}));
    }
    Driver d;
    d.master = 0xA;
    holdEvents(d, 25);  // a driver answering more than its list holds
    d.mpi.NumEntries = 1;
    d.mpi.MPITriggerEntry[0] = {0x4, 0, 0x31120000};
    d.scsi.NumEntries = 1;
    // The record holds ASCQ, ASC and SenseKey in that order, the reverse of the printed row: 0x01,
    // 0x29, 0x06 appear as 6, 41, 1.
    d.scsi.SCSITriggerEntry[0] = {0x01, 0x29, 0x06, 0};
    Command cmd;
    addKinds(cmd, TOKEN_GET, {TOKEN_MASTER, TOKEN_EVENT, TOKEN_MPI, TOKEN_SCSI});
    const Result r = runOn(d, cmd);
    ASSERT_EQ(r.status, 0) << r.printed;
    const ordered_json& data = r.block["Response Data"];
    EXPECT_EQ(data["Master Trigger Information"][0]["Message"], "0xA ");
    // The driver claims 25 entries, but the processor must stop at the 20 the list can hold.
    ASSERT_EQ(data["Event Trigger Information"].size(), 20u);
    // The last entry is index 19: 0x100 + 19 is 275, with 19 as its qualifier.
    EXPECT_EQ(data["Event Trigger Information"][19].dump(),
              R"({"Event Value":275,"Event Qualifier":19})");
    EXPECT_EQ(data["MPI Trigger Information"].dump(),
              R"([{"IOC Status":4,"IOC LogInfo":823263232}])");
    EXPECT_EQ(data["SCSI Trigger Information"].dump(), R"([{"SenseKey":6,"ASC":41,"ASCQ":1}])");
}

TEST(HbaDbGet, AFailedMpiReadIsLabelledApiTriggerAndTheOthersStillShow) {
    Driver d;
    holdEvents(d, 1);
    d.triggerStatus[{kMpi, kGet}] = 0x8017;
    Command cmd;
    addKinds(cmd, TOKEN_GET, {TOKEN_ALL});
    const Result r = runOn(d, cmd);
    // The failed kind decides the status of the whole command, although three of the four reads
    // succeeded.
    EXPECT_EQ(r.status, 0x8017);
    EXPECT_EQ(r.description(), getQJErrorString(0x8017));
    ASSERT_EQ(r.block["Command Status"]["Detailed Status"].size(), 1u) << r.printed;
    const ordered_json& row = r.block["Command Status"]["Detailed Status"][0];
    // A get labels this kind "API Trigger", whereas a failed set or delete calls it "MPI Trigger".
    EXPECT_EQ(row["Operation"], "API Trigger");
    EXPECT_EQ(row["Message"], getQJErrorString(0x8017));
    EXPECT_EQ(row["ErrorCode"], 0x8017);
    EXPECT_TRUE(r.block["Response Data"].contains("Master Trigger Information"));
    EXPECT_TRUE(r.block["Response Data"].contains("Event Trigger Information"));
    // The SCSI list, read after the failed MPI one, is still asked for.
    EXPECT_EQ(d.triggers.size(), 4u);
}

TEST(HbaDbSet, MasterValuesUpToFAreSentAndShown) {
    struct Case {
        const char* typed;
        const char* refusal;  // null: set
        U32 sent;
    };
    // Values are hexadecimal, so "10" is 16 and one above the limit F, which gives the range
    // message. Nine digits do not fit 32 bits and Z is no digit; both give the other message.
    const Case cases[] = {
        {"F", nullptr, 0xF},
        {"0x3", nullptr, 3},
        {"10", "Invalid value provided for Master Trigger.", 0},
        {"123456789", "User specified Master trigger entry is invalid", 0},
        {"0xZ", "User specified Master trigger entry is invalid", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Driver d;
        Command cmd;
        addEvents(cmd, c.typed, {});
        cmd.add(TOKEN_SET);
        const Result r = runOn(d, cmd);
        if (c.refusal) {
            EXPECT_EQ(r.status, -1);
            EXPECT_EQ(r.description(), c.refusal);
            // A refusal comes from checking the typed text, so the driver must not have seen any
            // trigger call.
            EXPECT_TRUE(d.triggers.empty());
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.printed;
        EXPECT_EQ(r.description(), "Set Trigger");
        EXPECT_EQ(d.master, c.sent);
        // No get comes first: the master is a single value, with no list to merge into.
        EXPECT_EQ(sequence(d), (std::vector<std::pair<U32, U32>>{{kMaster, kSet}}));
        // A set prints the value without the trailing space that a get adds.
        char shown[16];
        std::snprintf(shown, sizeof(shown), "0x%X", c.sent);
        EXPECT_EQ(r.block["Response Data"]["Master Trigger Information"][0]["Message"], shown);
    }
}

TEST(HbaDbSet, NewEntriesGoFirstAndOnlyTheyAreShown) {
    Driver d;
    holdEvents(d, 3);
    // Overwrites the third held entry with the same value and qualifier as the first new one, to
    // show that the merge does not drop duplicates.
    d.events.EventTriggerEntry[2] = {0x10, 1};  // a duplicate of a new one is kept
    Command cmd;
    addEvents(cmd, nullptr, {{"1", "0x10"}, {"0x2", "FFFF"}});
    cmd.add(TOKEN_SET);
    const Result r = runOn(d, cmd);
    ASSERT_EQ(r.status, 0) << r.printed;
    EXPECT_EQ(sequence(d), (std::vector<std::pair<U32, U32>>{{kEvent, kGet}, {kEvent, kSet}}));
    // Two new entries and three held ones make five. The new ones lead in the order typed, and the
    // held ones follow in their old order.
    ASSERT_EQ(d.events.NumEntries, 5u);
    const std::vector<std::pair<U16, U16>> expected = {
        {0x10, 1}, {0xFFFF, 2}, {0x100, 0}, {0x101, 1}, {0x10, 1}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(d.events.EventTriggerEntry[i].EventValue, expected[i].first) << i;
        EXPECT_EQ(d.events.EventTriggerEntry[i].LogEntryQualifier, expected[i].second) << i;
    }
    EXPECT_EQ(
        r.block["Response Data"]["Event Trigger Information"].dump(),
        R"([{"Event Value":16,"Event Qualifier":1},{"Event Value":65535,"Event Qualifier":2}])");
}

TEST(HbaDbSet, ListsAreHeldToTwentyEntries) {
    struct Case {
        const char* name;
        U32 held;
        size_t groups;
        int status;
        const char* description;
        std::vector<std::pair<U32, U32>> sent;
    };
    const char* full = "Number of entries for Event trigger reached max count.";
    // New and held entries are added up: 0 + 20 fits exactly, while 20 + 1 and 10 + 11 both make
    // 21 and are refused with -1. The 65535 case is refused for the held count itself and so has
    // its own status and text.
    const Case cases[] = {
        {"twenty on none",
         0,
         20,
         0,
         "Set Trigger",
         {{kEvent, kGet}, {kMpi, kGet}, {kMaster, kSet}, {kEvent, kSet}, {kMpi, kSet}}},
        // Every list is judged before the first set: the master is not set
        // and the MPI kind is not read.
        {"one on twenty", 20, 1, -1, full, {{kEvent, kGet}}},
        {"eleven on ten", 10, 11, -1, full, {{kEvent, kGet}}},
        // Refused before anything is sent: the list could not hold them.
        {"twenty-one groups", 0, 21, -1, full, {}},
        // A count no list holds fails the command before anything is set.
        {"driver holds 65535", 65535, 1, 0x8126, "Invalid number of trigger entries",
         {{kEvent, kGet}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        holdEvents(d, c.held);
        // The groups are all alike, yet each takes a slot of its own, so twenty copies fill the
        // list.
        std::vector<EventGroup> groups(c.groups, EventGroup{"7", "0x16"});
        Command cmd;
        addEvents(cmd, "1", groups);
        // The MPI group is in every case so that the sequence shows whether a refused event list
        // also keeps the MPI kind from being read.
        cmd.add(TOKEN_MPI).add(TOKEN_LOGINFO, "31120000").add(TOKEN_IOCSTATUS, "4").add(TOKEN_SET);
        const Result r = runOn(d, cmd);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.description(), c.description);
        EXPECT_EQ(sequence(d), c.sent);
        if (c.status == 0) {
            EXPECT_EQ(d.events.NumEntries, 20u);
        }
        if (c.status == 0x8126) {
            const ordered_json& row = r.block["Command Status"]["Detailed Status"][0];
            EXPECT_EQ(row["Operation"], "Event Trigger");
            EXPECT_EQ(row["ErrorCode"], 0x8126);
            // The MPI list is still empty, so the valid MPI group was not set on its own.
            EXPECT_EQ(d.mpi.NumEntries, 0u);
        }
    }
}

TEST(HbaDbSet, EntryValuesAreRefusedInTheirOrder) {
    struct Case {
        std::vector<std::pair<U16, std::string>> options;
        const char* refusal;
    };
    // Several rows hold two bad values to pin the order of the checks: qualifier before event
    // value, and sense key before ASC. The limits follow the field widths: "10000" is 65536, one
    // too many for 16 bits, and "100" is 256, one too many for a byte. The last row has a valid
    // master, which must not be sent either.
    const Case cases[] = {
        {{{TOKEN_EVENT, ""}, {TOKEN_EVENTLOGQUALIFIER, "12345"}, {TOKEN_EVENTVALUE, "G"}},
         "User specified Event Log qualifier is invalid"},
        {{{TOKEN_EVENT, ""}, {TOKEN_EVENTLOGQUALIFIER, "1"}, {TOKEN_EVENTVALUE, "G"}},
         "User specified Event Value is invalid"},
        {{{TOKEN_MPI, ""}, {TOKEN_LOGINFO, "123456789"}, {TOKEN_IOCSTATUS, "4"}},
         "User specified IOC LogInfo is invalid"},
        {{{TOKEN_MPI, ""}, {TOKEN_LOGINFO, "1"}, {TOKEN_IOCSTATUS, "10000"}},
         "User specified IOC Status is invalid"},
        {{{TOKEN_SCSI, ""}, {TOKEN_SENSEKEY, "100"}, {TOKEN_ASC, "G"}, {TOKEN_ASCQ, "1"}},
         "User specified SCSI Senseky is invalid"},
        {{{TOKEN_SCSI, ""}, {TOKEN_SENSEKEY, "6"}, {TOKEN_ASC, "G"}, {TOKEN_ASCQ, "1"}},
         "User specified ASC is invalid"},
        {{{TOKEN_SCSI, ""}, {TOKEN_SENSEKEY, "6"}, {TOKEN_ASC, "29"}, {TOKEN_ASCQ, "0x123"}},
         "User specified ASCQ is invalid"},
        {{{TOKEN_MASTER, "3"},
          {TOKEN_SCSI, ""},
          {TOKEN_SENSEKEY, "6"},
          {TOKEN_ASC, "29"},
          {TOKEN_ASCQ, "0x123"}},
         "User specified ASCQ is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        Driver d;
        Command cmd;
        for (const auto& o : c.options)
            cmd.add(o.first, o.second);
        cmd.add(TOKEN_SET);
        const Result r = runOn(d, cmd);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.description(), c.refusal);
        // The empty list matters most for the row with the master: a bad value in a later group
        // holds back the good one before it.
        EXPECT_TRUE(d.triggers.empty());
    }
}

TEST(HbaDbSet, AllThirtyTwoBitsOfALogInfoAndEverySenseByteAreKept) {
    Driver d;
    Command cmd;
    cmd.add(TOKEN_MPI).add(TOKEN_LOGINFO, "0xFFFFFFFF").add(TOKEN_IOCSTATUS, "0x4");
    cmd.add(TOKEN_SCSI).add(TOKEN_SENSEKEY, "6").add(TOKEN_ASC, "0x29").add(TOKEN_ASCQ, "ff");
    cmd.add(TOKEN_SET);
    const Result r = runOn(d, cmd);
    ASSERT_EQ(r.status, 0) << r.printed;
    // All 32 bits set is the case where a signed conversion would go wrong; the dump below must
    // show 4294967295 and not -1.
    EXPECT_EQ(d.mpi.MPITriggerEntry[0].IOCLoginfo, 0xFFFFFFFFu);
    EXPECT_EQ(d.mpi.MPITriggerEntry[0].IOCStatus, 4);
    EXPECT_EQ(d.scsi.SCSITriggerEntry[0].SenseKey, 6);
    EXPECT_EQ(d.scsi.SCSITriggerEntry[0].ASC, 0x29);
    EXPECT_EQ(d.scsi.SCSITriggerEntry[0].ASCQ, 0xFF);
    EXPECT_EQ(r.block["Response Data"].dump(),
              R"({"MPI Trigger Information":[{"IOC Status":4,"IOC LogInfo":4294967295}],)"
              R"("SCSI Trigger Information":[{"SenseKey":6,"ASC":41,"ASCQ":255}]})");
}

// A set cannot be taken back: the first failed one stops the rest, and the
// rows name what was set, what failed and what was not tried.
TEST(HbaDbSet, AFailedSetStopsTheRestAndTheRowsSayWhatWasSet) {
    Driver d;
    // Only the set is scripted to fail. The get of the same kind succeeds, so the command passes
    // the merge and fails halfway through its changes.
    d.triggerStatus[{kMpi, kSet}] = 0x816D;
    Command cmd;
    cmd.add(TOKEN_MASTER, "1");
    cmd.add(TOKEN_MPI).add(TOKEN_LOGINFO, "1").add(TOKEN_IOCSTATUS, "2");
    cmd.add(TOKEN_SCSI).add(TOKEN_SENSEKEY, "6").add(TOKEN_ASC, "29").add(TOKEN_ASCQ, "0");
    cmd.add(TOKEN_SET);
    const Result r = runOn(d, cmd);
    EXPECT_EQ(r.status, 0x816D);
    EXPECT_EQ(r.description(), "Invalid trigger entries");
    const ordered_json& rows = r.block["Command Status"]["Detailed Status"];
    // One row for each kind asked for. The event kind was not in the command and gets none.
    ASSERT_EQ(rows.size(), 3u) << r.printed;
    EXPECT_EQ(rows[0]["Operation"], "Master Trigger");
    EXPECT_EQ(rows[0]["Message"], "Set");
    EXPECT_EQ(rows[1]["Operation"], "MPI Trigger");
    EXPECT_EQ(rows[1]["ErrorCode"], 0x816D);
    EXPECT_EQ(rows[2]["Operation"], "SCSI Trigger");
    EXPECT_EQ(rows[2]["Message"], "Not set: an earlier trigger failed");
    // The SCSI list was read and merged but its set was not sent, so the driver's copy is
    // unchanged.
    EXPECT_EQ(d.scsi.NumEntries, 0u);
    // Both gets come before the first set, and the master has none.
    EXPECT_EQ(sequence(d), (std::vector<std::pair<U32, U32>>{
                               {kMpi, kGet}, {kScsi, kGet}, {kMaster, kSet}, {kMpi, kSet}}));
}

TEST(HbaDbDelete, EachKindIsClearedUntilAFailureWhichKeepsItsListAndTheRest) {
    Driver d;
    d.master = 3;
    holdEvents(d, 2);
    d.mpi.NumEntries = 1;
    d.scsi.NumEntries = 1;
    // The scripted status returns before the driver wipes its record, which is why the MPI entry
    // is still counted below.
    d.triggerStatus[{kMpi, kClear}] = 0x816A;
    Command cmd;
    addKinds(cmd, TOKEN_DELETE, {TOKEN_ALL});
    const Result r = runOn(d, cmd);
    EXPECT_EQ(r.status, 0x816A);
    EXPECT_EQ(r.description(), "Invalid trigger ioctl");
    // The clears build on each other: none is sent after the one that failed.
    EXPECT_EQ(sequence(d), (std::vector<std::pair<U32, U32>>{
                               {kMaster, kClear}, {kEvent, kClear}, {kMpi, kClear}}));
    // Clears that succeeded before the failure stay in effect; nothing is restored.
    EXPECT_EQ(d.master, 0u);
    EXPECT_EQ(d.events.NumEntries, 0u);
    EXPECT_EQ(d.mpi.NumEntries, 1u);
    EXPECT_EQ(d.scsi.NumEntries, 1u);
    // A row per kind asked for: cleared, the failure, and not tried.
    const ordered_json& rows = r.block["Command Status"]["Detailed Status"];
    ASSERT_EQ(rows.size(), 4u) << r.printed;
    EXPECT_EQ(rows[0]["Message"], "Master Trigger successfully cleared.");
    EXPECT_EQ(rows[1]["Message"], "Event Trigger successfully cleared.");
    // 33130 is 0x816A in decimal, as JSON prints numbers.
    EXPECT_EQ(rows[2].dump(),
              R"({"Operation":"MPI Trigger","Message":"Invalid trigger ioctl","ErrorCode":33130})");
    EXPECT_EQ(rows[3]["Operation"], "SCSI Trigger");
    EXPECT_EQ(rows[3]["Message"], "Not cleared: an earlier trigger failed");

    // Naming one kind sends one clear and leaves the others alone. No get comes before it, even
    // though the list is empty.
    Driver one;
    Command named;
    addKinds(named, TOKEN_DELETE, {TOKEN_EVENT});
    const Result only = runOn(one, named);
    EXPECT_EQ(only.status, 0);
    EXPECT_EQ(only.description(), "Delete Trigger");
    EXPECT_EQ(sequence(one), (std::vector<std::pair<U32, U32>>{{kEvent, kClear}}));
}

}  // namespace
