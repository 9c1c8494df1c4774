// /cx show|delete events and /cx show|delete eventcounters against a
// scripted adapter: the log read in batches (wrapped, one entry, empty, an
// answer claiming more than asked), the counter tables by their Flags, the
// resets and their order, the refusals, and how failures are reported.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/events/ITSwEvtCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"

namespace {

constexpr U8 kIt = ControllerId::LIB_KIND_IT;
constexpr U8 kIr = ControllerId::LIB_KIND_IR3;

// One read of the log as the adapter saw it. The size tells how many entries were asked for: 264
// is 8 + 256, one entry.
struct Fetch {
    U32 seqNum;
    U32 dataSize;
};

// An adapter's event log numbered in 16 bits, its page-250 counters and
// its counter resets, answered as the access library answers them.
struct EventAdapter {
    std::vector<U32> log;  // sequence numbers, oldest first
    // Handed out as it stands when the sequence numbers are asked for. holds() keeps it in step
    // with `log`.
    KX_EVT_LOG_INFO info{};
    U32 seqStatus = 0;
    // 0 means no failure, since the count has already reached 1 when it is compared.
    U32 fetchStatusAt = 0;  // the fetch (from 1) that fails with 0x8004
    U32 claimCount = 0;     // when set, every answer claims this count
    U32 clearStatus = 0;
    // In both pages the tests put the Flags at byte 8 and the counters from byte 12 on, four bytes
    // each.
    std::vector<U8> sasPage = std::vector<U8>(72, 0);
    std::vector<U8> pciePage = std::vector<U8>(64, 0);
    U32 sasStatus = 0, pcieStatus = 0;
    // Indexed by the operation byte of the reset: 4 is the SAS counters, 5 the PCIe counters.
    U32 resetStatus[6] = {};

    // These three records grow over all runs of one adapter; install() does not empty them. A test
    // that runs the same adapter twice clears what it compares.
    std::vector<Fetch> fetches;
    std::vector<U8> pageReads;              // extended page types, in order
    std::vector<std::pair<U8, U8>> resets;  // operation, phy

    // A log from `oldest` holding `count` entries.
    void holds(U32 oldest, U32 count) {
        // The numbers wrap at 16 bits: holds(65534, 4) gives 65534, 65535, 0, 1, so the newest
        // number can be smaller than the oldest.
        log.clear();
        for (U32 i = 0; i < count; ++i)
            log.push_back((oldest + i) & 0xFFFF);
        // An empty log leaves every number 0, so oldest and newest are equal, just as they are for
        // a log of one entry.
        info = {};
        if (count) {
            info.oldestSeqNum = info.clearSeqNum = log.front();
            info.newestSeqNum = log.back();
        }
    }

    void install() {
        // The function keeps `this`, so the adapter must stay alive while the library can still be
        // called.
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 { return answer(p); });
    }

    // Chooses by command type and command. A record that matches none of the branches gets 0x800E,
    // so an unexpected one shows up as a failure.
    U32 answer(QJ_LIB_CMD_PARAM_T* p) {
        if (p->cmdType == QJ_EVENT_CMD_TYPE && p->cmd == QJ_GET_EVENT_SEQUENCE_INFO) {
            if (seqStatus == 0)
                std::memcpy(p->pData, &info, sizeof(info));
            return seqStatus;
        }
        if (p->cmdType == QJ_EVENT_CMD_TYPE && p->cmd == QJ_GET_EVENT_DETAILS) {
            // Noted before the failure check, so the read that fails is counted and its request
            // can be compared.
            fetches.push_back({p->evtRef.seqNum, p->dataSize});
            if (fetches.size() == fetchStatusAt)
                return 0x8004;
            std::memset(p->pData, 0, p->dataSize);
            auto* bytes = static_cast<U8*>(p->pData);
            // Entries that fit behind the 8 bytes at the front: 8200 gives 32, 1032 gives 4 and
            // 264 gives 1.
            const U32 room = (p->dataSize - 8) / 256;
            U32 filled = 0;
            size_t at = 0;
            // Looks for the entry by its number, not by its size, which keeps working across the
            // wrap. A number that is not in the log fills nothing and gives a count of 0.
            while (at < log.size() && log[at] != p->evtRef.seqNum)
                ++at;
            for (; at < log.size() && filled < room; ++at, ++filled) {
                KX_EVT_DETAIL e;
                std::memset(&e, 0, sizeof(e));
                e.seqNum = log[at];
                // 0xFF in the top byte makes the stamp seconds since reboot, so the printed text
                // does not depend on the zone of the machine.
                e.timeStamp = 0xFF000000 | log[at];
                std::strcpy(e.description, "An event");
                // The size of a list with `filled` entries is also the offset of the next one: 8
                // for the first, 264 for the second.
                std::memcpy(bytes + kxEvtListSize(filled), &e, sizeof(e));
            }
            // The claimed count replaces the true one while the entries stay as they are, so a
            // reader that believes it would run past the data it asked for.
            const U32 count = claimCount ? claimCount : filled;
            std::memcpy(bytes, &count, sizeof(count));
            return 0;
        }
        if (p->cmdType == QJ_EVENT_CMD_TYPE && p->cmd == QJ_CLEAR_EVENTS)
            return clearStatus;
        if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_PHY_LINK_RESET) {
            EXPECT_EQ(static_cast<void*>(p->pData), nullptr);
            EXPECT_EQ(static_cast<U32>(p->dataSize), 0u);
            resets.emplace_back(p->cmdParam_1b[0], p->cmdParam_1b[1]);
            // The bound keeps the index inside the six entries of resetStatus.
            return p->cmdParam_1b[0] < 6 ? resetStatus[p->cmdParam_1b[0]] : 0x800E;
        }
        if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_DCMD_PASSTHRU) {
            KX_SAS_CONFIG_PAGE* head = fakehba::pageRequest(p);
            EXPECT_EQ(head->pageNumber, 250);
            EXPECT_EQ(head->action, KX_MPI2_CONFIG_ACTION_READ_CURRENT);
            pageReads.push_back(head->extPageType);
            // Any type other than SAS is served the PCIe page, so the tests compare pageReads to
            // see which types were really asked for.
            const bool sas = head->extPageType == KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT;
            const std::vector<U8>& page = sas ? sasPage : pciePage;
            const U32 status = sas ? sasStatus : pcieStatus;
            // The page goes behind the request head, and only on success: a failed read leaves the
            // buffer as the processor sent it.
            if (status == 0)
                std::memcpy(reinterpret_cast<U8*>(head) + KX_SAS_CONFIG_PAGE_HEAD, page.data(),
                            page.size());
            return status;
        }
        return 0x800E;
    }
};

// Writes in the byte order of the machine at any offset, aligned or not. The four bytes must lie
// inside the page.
void put32(std::vector<U8>& page, size_t at, U32 v) {
    std::memcpy(page.data() + at, &v, sizeof(v));
}
void put16(std::vector<U8>& page, size_t at, U16 v) {
    std::memcpy(page.data() + at, &v, sizeof(v));
}

struct Result {
    int status = 0;
    std::string printed;  // the console lines
    // The ordered kind keeps members as they were written, so comparing with a parsed text also
    // checks their order. After run() it holds the first controller's object, not the whole
    // document.
    nlohmann::ordered_json block;

    // A missing member reads as an empty string, so the comparison fails with a readable value.
    std::string text(const char* key) const {
        return block["Command Status"].value(key, std::string());
    }
    // Each printed event has this text once, so the matches are the events.
    size_t eventsPrinted() const {
        size_t n = 0;
        for (size_t at = printed.find("seqNum: 0x"); at != std::string::npos;
             at = printed.find("seqNum: 0x", at + 1))
            ++n;
        return n;
    }
};

// Empties the run's shared result objects, as the root processor does
// before each command.
struct SharedResults : MWCliRootCp {
    // Works through a temporary object because the members inherited here are shared with the
    // processor that runs afterwards.
    void clear() {
        arrStat.Clear();
        arrObjObj.Clear();
        objObj.Clear();
        errorDesc.clear();
        OprStr.clear();
        SplFlag = false;
    }
};

// The printed text without its XML escapes.
std::string unescaped(std::string text) {
    // The ampersand comes last. Decoded first, it would turn "&amp;lt;" into "&lt;" and then into
    // "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& e : entities)
        for (size_t at = text.find(e.first); at != std::string::npos;
             at = text.find(e.first, at + 1))
            text.replace(at, std::strlen(e.first), e.second);
    return text;
}

// The processor on /c2 of library kind `kind`, run as the dispatch runs it
// (a JSON run: the event lines go to standard error).
Result run(EventAdapter& adapter, U16 verb, const std::vector<std::pair<U16, std::string>>& opts,
           U8 kind = kIt) {
    adapter.install();
    CmdObject cmd;
    cmd.setTokenId(verb);
    // Owns the options: the command gets plain pointers to them, so they must last until process()
    // returns.
    std::vector<std::unique_ptr<KeyValue>> values;
    for (const auto& o : opts) {
        values.push_back(std::make_unique<KeyValue>(o.first, o.second));
        cmd.getAttributeList()->add(values.back().get());
    }
    // The controller is given up through deleteSelf() and not by a plain delete.
    struct Deleter {
        void operator()(Controller* c) const { c->deleteSelf(); }
    };
    QjItCtrlId id(0, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, 2);
    // Set before the controller is created from this id. The kind is what the tests later find as
    // the library of each call.
    id.setControllerType(kind);
    std::unique_ptr<Controller, Deleter> controller(QjItController::create(&id));
    CpController wrapper(controller.get(), nullptr);
    SharedResults().clear();
    hbaclitest::FreshRun::start();
    Result r;
    std::string out;
    {
        ITSwEvtCp processor;
        // Descriptor 1 takes the JSON document and descriptor 2 the event lines, so the two can be
        // checked apart.
        testsupport::FdCapture stdoutText(1), console(2);
        r.status = processor.process(&wrapper, &cmd);
        // The document has to be ended while descriptor 1 is still captured. Otherwise its end
        // would be missing from `out` and the parse below would fail.
        json::Writer::endDocument();
        out = unescaped(stdoutText.finish());
        r.printed = console.finish();
    }
    // Process-wide setting, put back for the tests that follow.
    json::WriterFactory::setWriterType(json::LegacyWriter);
    // All of the output is parsed, from its first character, so a stray line on standard output is
    // a failure too.
    r.block = nlohmann::ordered_json::parse(out, nullptr, false);
    if (r.block.is_discarded())
        ADD_FAILURE() << "not one JSON document:\n" << out;
    if (r.block.is_object() && r.block.contains("Controllers"))
        r.block = r.block["Controllers"][0];
    return r;
}

const std::pair<U16, std::string> kEvents{TOKEN_EVENTS, ""};
const std::pair<U16, std::string> kCounters{TOKEN_EVENT_COUNTERS, ""};
// The value of the type option is the token's number written as text, not the word the user types.
const std::pair<U16, std::string> kSas{TOKEN_RAID_TYPE, std::to_string(TOKEN_SAS)};
const std::pair<U16, std::string> kPcie{TOKEN_RAID_TYPE, std::to_string(TOKEN_PCIE)};

TEST(HbaEventsProcessor, TheLogIsReadInBatchesFromItsOldestEntry) {
    struct Case {
        const char* name;
        U32 oldest, count;
        U32 claim;
        std::vector<Fetch> fetches;
        std::vector<U32> shown;  // first and last shown, then how many
        const char* description;
    };
    // A batch holds at most 32 entries. 100 entries take three of 8200 bytes and one of 4 entries
    // (1032). Across the wrap, 65530 + 32 is 26 in 16 bits, and the 15 entries left take 8 + 15 *
    // 256 = 3848 bytes. The empty log is still read once, since its numbers look like those of a
    // single entry; the count of 0 in the answer tells them apart.
    const Case cases[] = {
        {"100 entries",
         1,
         100,
         0,
         {{1, 8200}, {33, 8200}, {65, 8200}, {97, 1032}},
         {1, 100, 100},
         "Show Events Succeeded."},
        {"one entry (newest equals oldest)",
         100,
         1,
         0,
         {{100, 264}},
         {100, 100, 1},
         "Show Events Succeeded."},
        {"a log that wrapped",
         65534,
         4,
         0,
         {{65534, 1032}},
         {65534, 1, 4},
         "Show Events Succeeded."},
        {"a batch across the wrap",
         65530,
         47,
         0,
         {{65530, 8200}, {26, 3848}},
         {65530, 40, 47},
         "Show Events Succeeded."},
        {"an answer claiming more than asked",
         7,
         3,
         200,
         {{7, 776}},
         {7, 9, 3},
         "Show Events Succeeded."},
        {"an empty log", 0, 0, 0, {{0, 264}}, {0, 0, 0}, "No events logged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventAdapter adapter;
        adapter.holds(c.oldest, c.count);
        adapter.claimCount = c.claim;
        const Result r = run(adapter, TOKEN_SHOW, {kEvents});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.text("Status"), "Success");
        EXPECT_EQ(r.text("Description"), c.description);
        ASSERT_EQ(adapter.fetches.size(), c.fetches.size());
        for (size_t i = 0; i < c.fetches.size(); ++i) {
            EXPECT_EQ(adapter.fetches[i].seqNum, c.fetches[i].seqNum) << i;
            EXPECT_EQ(adapter.fetches[i].dataSize, c.fetches[i].dataSize) << i;
        }
        // The case that claims 200 entries asked for 3, and 3 is what may be printed.
        EXPECT_EQ(r.eventsPrinted(), c.shown[2]);
        if (c.shown[2]) {
            char first[32], last[32];
            std::snprintf(first, sizeof first, "seqNum: 0x%08x", c.shown[0]);
            std::snprintf(last, sizeof last, "seqNum: 0x%08x", c.shown[1]);
            // The first match of the bare prefix must be the first expected number, and the last
            // match the last one, so both ends of the order are checked.
            EXPECT_EQ(r.printed.find("seqNum: 0x"), r.printed.find(first)) << r.printed;
            EXPECT_EQ(r.printed.rfind("seqNum: 0x"), r.printed.find(last)) << r.printed;
        }
        // Events go to the console lines only; the block carries just the command status.
        EXPECT_FALSE(r.block.contains("Response Data"));
    }
}

TEST(HbaEventsProcessor, AFailingReadKeepsWhatWasPrintedAndFails) {
    struct Case {
        const char* name;
        U32 seqStatus, fetchStatusAt;
        size_t printed;
        int status;
    };
    // When the third batch fails, the two before it have already printed 2 * 32 = 64 events. They
    // stay, and only the status tells of the failure.
    const Case cases[] = {
        {"the sequence numbers", 0x800B, 0, 0, 0x800B},
        {"the first batch", 0, 1, 0, 0x8004},
        {"the third batch", 0, 3, 64, 0x8004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventAdapter adapter;
        adapter.holds(1, 100);
        adapter.seqStatus = c.seqStatus;
        adapter.fetchStatusAt = c.fetchStatusAt;
        const Result r = run(adapter, TOKEN_SHOW, {kEvents});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.eventsPrinted(), c.printed);
        EXPECT_EQ(r.text("Status"), "Failure");
        EXPECT_EQ(r.text("Description"), "Show Events Failed.");
        ASSERT_EQ(r.block["Command Status"]["Detailed Status"].size(), 1u) << r.block.dump();
        const auto& row = r.block["Command Status"]["Detailed Status"][0];
        EXPECT_EQ(row["Ctrl"], 2);
        EXPECT_EQ(row["Status"], "Failed");
        EXPECT_EQ(row["Method"], "Show Events");
        // The row carries the library's code in full, the same value that process() returns.
        EXPECT_EQ(row["ErrCd"], c.status);
        EXPECT_FALSE(row.value("ErrMsg", std::string()).empty());
    }
}

TEST(HbaEventsProcessor, CountersAreShownByTheirFlags) {
    EventAdapter adapter;
    // Bits 0 and 2 are set, so only the counters 100 and 102 may appear although all nine are
    // filled in.
    put16(adapter.sasPage, 8, 0x0005);
    for (U32 i = 0; i < 9; ++i)
        put32(adapter.sasPage, 12 + 4 * i, 100 + i);
    // Three bits for three counters, with values near the top of 32 bits: 0xFFFFFFF0 must print as
    // 4294967280 and not as a negative number.
    put16(adapter.pciePage, 8, 0x0007);
    for (U32 i = 0; i < 3; ++i)
        put32(adapter.pciePage, 12 + 4 * i, 0xFFFFFFF0u + i);

    Result r = run(adapter, TOKEN_SHOW, {kCounters});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text("Description"), "Show Event Counters Succeeded.");
    const std::vector<U8> both = {KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT,
                                  KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT};
    EXPECT_EQ(adapter.pageReads, both);
    const nlohmann::ordered_json sas = nlohmann::ordered_json::parse(
        R"([{"Ctrl_Prop":"Power Performance Change Counter","Value":100},
            {"Ctrl_Prop":"SAS Discovery Event Counter","Value":102}])");
    const nlohmann::ordered_json pcie = nlohmann::ordered_json::parse(
        R"([{"Ctrl_Prop":"PCIe Device Status Change Event Counter","Value":4294967280},
            {"Ctrl_Prop":"PCIe topology Change List Event Counter","Value":4294967281},
            {"Ctrl_Prop":"PCIe Link Event Counter","Value":4294967282}])");
    EXPECT_EQ(r.block["Response Data"]["SAS Event Counters"], sas) << r.block.dump();
    EXPECT_EQ(r.block["Response Data"]["PCIe Event Counters"], pcie) << r.block.dump();

    // type=pcie reads the PCIe page alone.
    adapter.pageReads.clear();
    r = run(adapter, TOKEN_SHOW, {kPcie, kCounters});
    EXPECT_EQ(adapter.pageReads, std::vector<U8>{KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT});
    EXPECT_FALSE(r.block["Response Data"].contains("SAS Event Counters"));
    EXPECT_EQ(r.block["Response Data"]["PCIe Event Counters"], pcie);

    // Every SAS bit names its counter, in bit order.
    put16(adapter.sasPage, 8, 0x01FF);
    // 0x01FF sets nine bits, so the row at index 8 belongs to bit 8 and shows 100 + 8.
    r = run(adapter, TOKEN_SHOW, {kSas, kCounters});
    const auto& all = r.block["Response Data"]["SAS Event Counters"];
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[8]["Ctrl_Prop"], "SAS Discovery Error Event Counter");
    EXPECT_EQ(all[8]["Value"], 108);
    EXPECT_EQ(all[6]["Ctrl_Prop"], "Enclosure Device Status Change Event Counter");
}

TEST(HbaEventsProcessor, CounterPagesWithNoFlagsOrThatFail) {
    struct Case {
        const char* name;
        U16 sasFlags, pcieFlags;
        U32 sasStatus, pcieStatus;
        int status;
        bool sasTable, pcieTable;
    };
    // A page without flags is a success with no table. A failed page does not stop the other one
    // from being read, and when both fail the SAS status is returned because that page is read
    // first.
    const Case cases[] = {
        {"no flags set", 0, 0, 0, 0, 0, false, false},
        {"the SAS page fails, the PCIe page is read", 1, 1, 0x8111, 0, 0x8111, false, true},
        {"the PCIe page fails", 1, 1, 0, 0x8017, 0x8017, true, false},
        {"both fail: the first one counts", 1, 1, 0x8111, 0x8017, 0x8111, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventAdapter adapter;
        put16(adapter.sasPage, 8, c.sasFlags);
        put16(adapter.pciePage, 8, c.pcieFlags);
        adapter.sasStatus = c.sasStatus;
        adapter.pcieStatus = c.pcieStatus;
        const Result r = run(adapter, TOKEN_SHOW, {kCounters});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(adapter.pageReads.size(), 2u);
        EXPECT_EQ(r.text("Status"), c.status ? "Failure" : "Success");
        // Without the member this is a null value, for which contains() is false, so a block with
        // no tables needs no case of its own.
        const nlohmann::ordered_json data =
            r.block.value("Response Data", nlohmann::ordered_json());
        EXPECT_EQ(data.contains("SAS Event Counters"), c.sasTable);
        EXPECT_EQ(data.contains("PCIe Event Counters"), c.pcieTable);
        if (c.status) {
            const auto& row = r.block["Command Status"]["Detailed Status"][0];
            EXPECT_EQ(row["Method"], "Show Event Counters");
            EXPECT_EQ(row["ErrCd"], c.status);
        }
    }
}

TEST(HbaEventsProcessor, CounterResetsByType) {
    using Sent = std::vector<std::pair<U8, U8>>;
    struct Case {
        const char* name;
        std::vector<std::pair<U16, std::string>> options;
        U32 sasStatus, pcieStatus;
        // Pairs of operation and phy in the order sent; the phy is 0 in each.
        Sent sent;
        int status;
    };
    const Case cases[] = {
        {"no type: SAS, then PCIe", {kCounters}, 0, 0, {{4, 0}, {5, 0}}, 0},
        {"type=sas", {kSas, kCounters}, 0, 0, {{4, 0}}, 0},
        {"type=pcie", {kPcie, kCounters}, 0, 0, {{5, 0}}, 0},
        // A failed reset stops the rest: the PCIe counters are not tried.
        {"a failed SAS reset stays a failure", {kCounters}, 0x8004, 0, {{4, 0}}, 0x8004},
        {"a failed PCIe reset", {kCounters}, 0, 0x8017, {{4, 0}, {5, 0}}, 0x8017},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventAdapter adapter;
        adapter.resetStatus[4] = c.sasStatus;
        adapter.resetStatus[5] = c.pcieStatus;
        const Result r = run(adapter, TOKEN_DELETE, c.options);
        // Compares the order as well, and shows that nothing follows a reset that failed.
        EXPECT_EQ(adapter.resets, c.sent);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(r.text("Description"), "Delete Event Counters Succeeded.");
            const auto& rows = r.block["Response Data"]["Controller Properties"];
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0]["Method"], "Delete Event Counters");
            EXPECT_EQ(rows[0]["Value"], "Delete Event Counters");
        } else {
            EXPECT_EQ(r.text("Status"), "Failure");
            // Failure drops the success section even when the SAS counters were already reset.
            EXPECT_FALSE(r.block.contains("Response Data"));
            // The row of the reset that failed, after that of one cleared.
            const size_t failed = c.sasStatus != 0 ? 0 : 1;
            // After a failed PCIe reset, row 0 is that of the SAS reset that worked, so the error
            // is in row 1.
            EXPECT_EQ(r.block["Command Status"]["Detailed Status"][failed]["ErrCd"], c.status);
        }
    }
}

TEST(HbaEventsProcessor, DeleteEvents) {
    EventAdapter adapter;
    Result r = run(adapter, TOKEN_DELETE, {kEvents});
    EXPECT_EQ(r.status, 0);
    // The clear is the only record: nothing is read from the log first.
    ASSERT_EQ(fakehba::calls().size(), 1u);
    EXPECT_EQ(fakehba::calls()[0].param.cmd, QJ_CLEAR_EVENTS);
    const nlohmann::ordered_json row = nlohmann::ordered_json::parse(
        R"({"Ctrl":2,"Status":"Success","Method":"Delete Events","Value":"Delete Events"})");
    EXPECT_EQ(r.block["Response Data"]["Controller Properties"],
              nlohmann::ordered_json::array({row}));
    EXPECT_EQ(r.text("Description"), "Delete Events Succeeded.");

    // 0x800A is 32778, the ErrCd expected below. The row is compared whole, so an extra member
    // would fail it.
    adapter.clearStatus = 0x800A;
    r = run(adapter, TOKEN_DELETE, {kEvents});
    EXPECT_EQ(r.status, 0x800A);
    EXPECT_EQ(r.text("Description"), "Delete Events Failed.");
    const nlohmann::ordered_json failed = nlohmann::ordered_json::parse(
        R"({"Ctrl":2,"Status":"Failed","Method":"Delete Events","ErrMsg":"Invalid controller",
            "ErrCd":32778})");
    EXPECT_EQ(r.block["Command Status"]["Detailed Status"],
              nlohmann::ordered_json::array({failed}));
}

TEST(HbaEventsProcessor, RefusedCommandsSendNothing) {
    struct Case {
        const char* name;
        U16 verb;
        std::vector<std::pair<U16, std::string>> options;
        U8 kind;
    };
    // One refused option is enough, even next to a valid `events`. The last two cases are refused
    // for the controller kind: the same options work on the other kind.
    const Case cases[] = {
        {"show events with a type", TOKEN_SHOW, {{TOKEN_RAID_TYPE, "600"}, kEvents}, kIt},
        {"show events with a filter",
         TOKEN_SHOW,
         {{TOKEN_PRINFO, ""}, {TOKEN_FILTER, ""}, kEvents},
         kIt},
        {"show events to a file", TOKEN_SHOW, {{TOKEN_FILEPATH, "e.txt"}, kEvents}, kIt},
        {"show eventloginfo", TOKEN_SHOW, {{TOKEN_EVENTLOG_INFO, ""}}, kIt},
        {"a consistency-check selection", TOKEN_SHOW, {{TOKEN_CCINCON, ""}, kEvents}, kIt},
        {"hard", TOKEN_DELETE, {{TOKEN_HARD, ""}, kEvents}, kIt},
        {"show eventcounters on IR", TOKEN_SHOW, {kCounters}, kIr},
        {"delete eventcounters type=sas on IR", TOKEN_DELETE, {kSas, kCounters}, kIr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventAdapter adapter;
        const Result r = run(adapter, c.verb, c.options, c.kind);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.text("Status"), "Failure");
        EXPECT_EQ(r.text("Description"), "Un-supported Command");
        // The refusal must come before the first library call, for the delete forms above all.
        EXPECT_TRUE(fakehba::calls().empty());
    }
}

TEST(HbaEventsProcessor, AnIntegratedRaidControllerKeepsItsEventLog) {
    EventAdapter adapter;
    adapter.holds(10, 2);
    Result r = run(adapter, TOKEN_SHOW, {kEvents}, kIr);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.eventsPrinted(), 2u);
    // Makes sure the loop below has calls to check.
    ASSERT_FALSE(fakehba::calls().empty());
    for (const fakehba::Call& call : fakehba::calls())
        EXPECT_EQ(call.library, kIr);
    r = run(adapter, TOKEN_DELETE, {kEvents}, kIr);
    EXPECT_EQ(r.status, 0);
    // The delete has to reach the same library as the show, and not the one for the other
    // controller kind.
    EXPECT_EQ(fakehba::calls().back().library, kIr);
}

}  // namespace
