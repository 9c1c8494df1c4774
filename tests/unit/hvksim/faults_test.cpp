// Faults by what they match and what they make of a call.
#include <errno.h>

#include <algorithm>
#include <functional>

#include "libmods/DataPro/KxMpiRaid.h"
#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

using Faults = DefaultHostTest;

// The rule counts only reads (action 1) of page type 1, number 0. With "call" and no "times" it
// acts once, on the second such read, and the third is served again.
TEST_F(Faults, AStatusOnOnePageKeyAndCall) {
    hvksim::injectFault(R"({"kind":"mpi","pageKey":"1/0","action":1,"call":2,"iocStatus":"0x0022"})");
    const uint16_t want[] = {0x0000, 0x0022, 0x0000};
    for (uint16_t w : want) {
        Mpi r = config(1, 1, 0, 0, 0, 28);
        r.send(h_);
        EXPECT_EQ(r.iocStatus(), w);
    }
    // Another page does not count.
    Mpi other = config(1, 9, 0, 0, 0, 76);
    other.send(h_);
    EXPECT_EQ(other.iocStatus(), 0);
    // Index 1 is the second request of the transcript. The text names the log info too, as zero,
    // though the rule gives none.
    EXPECT_EQ(linesOf("mpi")[1]["fault"], "iocStatus 0x0022 logInfo 0x00000000");
}

TEST_F(Faults, NotReadyStatusWithItsLogInfo) {
    // The rule names no kind and still applies to an MPI request; function 0x04 is the
    // configuration request.
    hvksim::injectFault(R"({"function":"0x04","iocStatus":"0x0020","logInfo":"0x000F0001"})");
    Mpi r = config(0, 1, 0);
    r.send(h_);
    EXPECT_EQ(r.iocStatus(), 0x0020);
    EXPECT_EQ(r.logInfo(), 0x000F0001u);
    // The IOC status is the little-endian word at bytes 14 and 15 of the reply, and its top bit
    // says that log info is present. iocStatus() gave 0x0020 above, so it leaves that bit out.
    EXPECT_EQ(r.reply[15] & 0x80, 0x80);  // the log info is there
}

struct ErrnoCase {
    const char* rule;
    std::vector<int> wantErrnos;  // per call; 0: served
};

TEST_F(Faults, ErrnoFaultsFailTheCallItself) {
    // "times" alone covers the first calls, a rule with neither "times" nor "call" covers each
    // call, and "call" alone covers that one call.
    const ErrnoCase cases[] = {
        {R"({"kind":"mpi","errno":"EAGAIN","times":2})", {EAGAIN, EAGAIN, 0, 0}},
        {R"({"kind":"mpi","errno":"EAGAIN"})", {EAGAIN, EAGAIN, EAGAIN, EAGAIN}},
        {R"({"kind":"mpi","errno":"EIO","call":3})", {0, 0, EIO, 0}},
    };
    for (const ErrnoCase& c : cases) {
        SCOPED_TRACE(c.rule);
        // Without this the unlimited EAGAIN of the second case would still be in force in the
        // third. A new rule counts from its own injection: "call":3 means the third request of
        // this turn, not of the test.
        hvksim::clearFaults();
        hvksim::injectFault(c.rule);
        for (int want : c.wantErrnos) {
            Mpi r = config(0, 1, 0);
            r.send(h_);
            EXPECT_EQ(r.err, want);
            // A failed call writes no reply.
            if (want) {
                // 0x7FFF is what iocStatus() reads from a reply area that nothing has written.
                EXPECT_EQ(r.iocStatus(), 0x7FFF);
            }
        }
    }
    // The last case ends with EIO and then a served call, so the error stands in the line before
    // the last one.
    const std::vector<Json> mpi = linesOf("mpi");
    EXPECT_EQ(mpi[mpi.size() - 2]["errno"], "EIO");
    EXPECT_FALSE(mpi.back().contains("errno"));
}

// An IOC FACTS request.
Mpi iocFacts() {
    Mpi m;
    m.message.assign(12, 0);
    m.message[3] = KX_MPI2_FUNCTION_IOC_FACTS;
    return m;
}

TEST_F(Faults, NoReplyLeavesTheSentinel) {
    hvksim::injectFault(R"({"kind":"mpi","function":3,"noReply":true})");
    Mpi m = iocFacts();
    m.send(h_);
    // The call itself succeeds, so only the value placed in the reply beforehand tells the caller
    // that no answer came.
    EXPECT_EQ(m.rc, 0);
    EXPECT_EQ(m.iocStatus(), 0x7FFF);
}

// Another function's reply, successful, with nothing of the request done:
// a page write leaves the page, and no data of a read arrives.
TEST_F(Faults, AnotherRepliesInPlaceOfTheRequest) {
    hvksim::injectFault(R"({"kind":"mpi","function":3,"otherReply":true})");
    Mpi facts = iocFacts();
    facts.send(h_);
    EXPECT_EQ(facts.rc, 0);
    // The reply is well formed and successful, and only its function byte gives it away. IOC FACTS
    // is answered as PORT FACTS here, and the configuration request below as IOC FACTS.
    EXPECT_EQ(facts.reply[3], KX_MPI2_FUNCTION_PORT_FACTS);
    EXPECT_EQ(facts.iocStatus(), 0);
    // The earlier rule remains, but it matches function 3 alone and so leaves this configuration
    // request to the new one.
    hvksim::injectFault(R"({"kind":"mpi","pageKey":"9/0","otherReply":true})");
    Mpi r = config(1, 9, 0, 0, 0, 76);
    // The fill makes a delivered byte visible: all 76 have to be 0xEE still after the call.
    r.dataIn.assign(76, 0xEE);
    r.send(h_);
    EXPECT_EQ(r.reply[3], KX_MPI2_FUNCTION_IOC_FACTS);
    EXPECT_EQ(r.iocStatus(), 0);
    EXPECT_EQ(r.dataIn, std::vector<uint8_t>(76, 0xEE));
    EXPECT_EQ(linesOf("mpi").back()["fault"], "otherReply");
    EXPECT_EQ(linesOf("mpi").back()["transferCount"], 0);
}

TEST_F(Faults, ShortDataDeliversLess) {
    hvksim::injectFault(R"({"pageKey":"9/0","shortData":8})");
    Mpi r = config(1, 9, 0, 0, 0, 76);
    r.dataIn.assign(76, 0xEE);
    r.send(h_);
    EXPECT_EQ(r.iocStatus(), 0);
    // Bytes 0 to 7 may be written and byte 8 is the first that must not be. The status stays 0, so
    // a short answer shows in the data and the transfer count, not as an error.
    EXPECT_EQ(r.dataIn[8], 0xEE);
    EXPECT_EQ(linesOf("mpi").back()["transferCount"], 8);
}

TEST_F(Faults, AHostileAdapterClaimsThirtyPhysAndLongPages) {
    hvksim::injectFault(R"({"pageKey":"9/5","hostile":true})");
    Mpi head = config(0, 9, 5);
    head.send(h_);
    // Byte 21 is the page length in the header, counted in four-byte units: 0xFF claims 1020
    // bytes, while the read below offers room for 32.
    EXPECT_EQ(head.reply[21], 0xFF);
    Mpi r = config(1, 9, 5, 0, 0, 32);
    r.send(h_);
    EXPECT_EQ(r.dataIn[4], 30);
    EXPECT_EQ(r.dataIn.size(), 32u);  // never past the buffer
    hvksim::injectFault(R"({"kind":"invoke","callback":17,"hostile":true})");
    KX_DRV_PCI_CONFIG_CMD pci{};
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 17, 1, &pci, nullptr), 0);
    // Offset 0x34 of PCI configuration space points to the first capability, and the byte after
    // each capability's id points to the next, with 0 as the end. Past the 64-byte header there is
    // room for at most 48 aligned entries in 256 bytes, so 200 steps without a 0 mean a loop.
    uint8_t at = pci.payload.configSpace[0x34];
    for (int steps = 0; steps < 200 && at != 0; ++steps)
        at = pci.payload.configSpace[at + 1];
    EXPECT_NE(at, 0);  // the capability list loops
}

TEST_F(Faults, BeginAndConsoleFaults) {
    // One injection may carry a list of rules. The first fails only the begin of minor 1, so the
    // init before it has to succeed; the second fails only the first console query.
    hvksim::injectFault(R"([{"kind":"begin","minor":1,"beginFails":true},
                            {"kind":"proc","inCOSFails":true,"call":1}])");
    Library ir(true);
    hvk::HvkMgmtHandle h = 0;
    ASSERT_EQ(hvk::hvk_MgmtUserInit(&ir.forMinor(1), 0, &h), 0);
    EXPECT_NE(hvk::hvk_MgmtUserBegin(h), 0);
    // Starts as true, so the false checked at the end must have been written by the second query,
    // the one that is served.
    bool console = true;
    EXPECT_NE(hvk::HvkuserCompat_InCOS(&console), 0);
    EXPECT_EQ(hvk::HvkuserCompat_InCOS(&console), 0);
    EXPECT_FALSE(console);
}

TEST_F(Faults, ProgramOutputReplacesTheProgramsOwn) {
    hvksim::injectFault(R"({"kind":"proc","program":"/usr/libexec/pci-info","output":"garbage","exitStatus":0})");
    const char* argv[] = {"/usr/libexec/pci-info", "-b", "59", "-s", "0", "-f", "0", "-c", nullptr};
    char out[300];
    size_t n = 0;
    int status = -1;
    ASSERT_EQ(hvk::hvkRun(argv, out, sizeof out, &n, &status), 0);
    // The length comes from n, so the check does not rely on a terminating null in the buffer.
    EXPECT_EQ(std::string(out, n), "garbage");
}

TEST_F(Faults, TheFaultFileOfTheFolderIsReadWhenASessionOpens) {
    // The folder's file is read as a session opens, so the running session has to end before the
    // file is written. The uname call below then opens the next one.
    hvksim::endSession();
    {
        // The inner block closes the stream, which puts the rule on disk before the next session
        // looks for it.
        std::ofstream f(dir_ + "/hvk-faults.json");
        f << R"([{"kind":"uname","errno":"EIO"}])";
    }
    hvk::HvkUname u;
    EXPECT_NE(hvk::hvkUname(&u), 0);
}

TEST_F(Faults, MalformedRulesAreRefused) {
    // Among these are a rule with no effect, an unknown kind, two effects in one rule, a page
    // number that is no number, a device handle wider than 16 bits, a "times" of zero and an
    // "otherReply" that is a number instead of true.
    for (const char* bad :
         {R"({"kind":"mpi"})", R"({"kind":"nope","errno":"EIO"})",
          R"({"errno":"EIO","noReply":true})", R"({"pageKey":"1/x","hostile":true})",
          R"({"logInfo":1})", R"({"sense":"2/4"})", R"({"sense":"12/04/01"})",
          R"({"scsiStatus":2})", R"({"transferCount":512})", R"({"senseCode":"0x7F"})",
          R"({"sense":"02/04/01","scsiStatus":8})", R"({"devHandle":"0x10000","noReply":true})",
          R"({"kind":"mpi","times":0,"errno":"EIO"})",
          R"({"kind":"proc","operation":"open","errno":"EIO"})",
          R"({"kind":"fs","operation":"write","errno":"EIO"})",
          R"({"kind":"invoke","callback":16,"otherReply":true})", R"({"kind":"mpi","otherReply":1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(hvksim::injectFault(bad), std::runtime_error);
    }
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

TEST_F(Faults, ACommandIsDescribedByItsCdbAndMatchedByItsOpcode) {
    hvksim::injectFault(R"({"kind":"mpi","opcode":"0x12","iocStatus":"0x0043"})");
    // The offsets are those of the MPI SCSI IO request: handle at 0, function at 3, data length at
    // 28, CDB length at 36 and the CDB itself from 64. The single bytes suffice because the values
    // fit in the low byte of their little-endian fields.
    auto scsi = [&](uint8_t opcode) {
        Mpi m;
        m.message.assign(128, 0);
        m.message[0] = 0x11;  // device handle
        m.message[3] = KX_MPI2_FUNCTION_SCSI_IO_REQUEST;
        m.message[28] = 96;  // data length
        m.message[36] = 6;   // CDB length
        m.message[64] = opcode;
        m.dataIn.assign(96, 0);
        m.send(h_);
        return m;
    };
    EXPECT_EQ(scsi(0x12).iocStatus(), 0x0043);
    EXPECT_EQ(scsi(0x00).iocStatus(), 0x0043);  // the expander is no SCSI target
    const std::vector<Json> mpi = linesOf("mpi");
    // The command with opcode 0x00 was sent last, so the inquiry is the line before the last.
    const Json& inquiry = mpi[mpi.size() - 2];
    EXPECT_EQ(inquiry["function"], "0x00");
    EXPECT_EQ(inquiry["devHandle"], "0x0011");
    // Six bytes, as the CDB length says: the opcode 0x12 and five zeros.
    EXPECT_EQ(inquiry["cdb"], "120000000000");
    EXPECT_EQ(inquiry["opcode"], "0x12");
    EXPECT_EQ(inquiry["dataLength"], 96);
    EXPECT_EQ(inquiry["iocStatus"], "0x0043");
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

// Derives from SimTest directly, so that the test starts a host of its own instead of the default
// one.
class RawRecords : public SimTest {};

TEST_F(RawRecords, AHostileAdapterAnswersTheRecordsItIsGiven) {
    // IOC FACTS that claim an IOCStatus of their own and an IR capability,
    // and an IOC information record that is all 0xFF.
    std::string facts(136, '0');
    facts.replace(28, 4, "0000");        // IOCStatus 0
    facts.replace(56, 8, "00100000");    // IOCCapabilities 0x00001000
    const std::string info(184, 'f');
    // A JSON Patch with one operation, which adds /hvk with a single adapter. Json::array makes
    // the outer braces a list even though it holds just one element.
    start(Json::array({{{"op", "add"},
                        {"path", "/hvk"},
                        {"value", {{"adapters", {{{"minor", 0},
                                                  {"records", {{"iocFacts", facts}, {"iocInfo", info}}}}}}}}}})
              .dump());
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    Mpi m;
    m.message.assign(12, 0);
    m.message[3] = KX_MPI2_FUNCTION_IOC_FACTS;
    m.send(h);
    KX_MPI2_IOC_FACTS_REPLY_MSG reply;
    std::memcpy(&reply, m.reply.data(), sizeof reply);
    // Byte 3 of the given record is zero, and the reply repeats it although the request was IOC
    // FACTS.
    EXPECT_EQ(reply.Function, 0);  // as given, not as a firmware would build it
    EXPECT_EQ(reply.IOCCapabilities, 0x00001000u);
    uint8_t rec[92] = {0};
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 16, 1, rec, nullptr), 0);
    EXPECT_EQ(rec[12], 0xFF);
    EXPECT_EQ(rec[91], 0xFF);
    // A record longer than the driver's is no record.
    const Json tooLong = {{"hvk", {{"adapters", {{{"minor", 0}, {"records", {{"portFacts", std::string(58, '0')}}}}}}}}};
    EXPECT_THROW(hvksim::startSession(dir_, tooLong.dump()), std::runtime_error);
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

// A missing file gives a null value, which a caller can tell from a tally that is there.
Json tallyFile(const std::string& dir) {
    std::ifstream in(dir + "/hvk-faults-fired.json");
    return in ? Json::parse(in) : Json();
}

// What each rule matched and did is added up over the sessions of a folder:
// a rule that an earlier rule took a call from matched it without acting.
TEST_F(Faults, EachSessionAddsWhatItsRulesMatchedAndDid) {
    const Json fileRules = Json::parse(R"([
        {"kind":"mpi","pageKey":"1/0","call":2,"iocStatus":"0x0022"},
        {"kind":"mpi","function":"0x04","times":2,"errno":"EIO"},
        {"kind":"uname","errno":"EIO"}
    ])");
    const Json injected = Json::parse(R"({"kind":"mpi","pageKey":"9/0","shortData":8})");
    hvksim::endSession();
    EXPECT_TRUE(tallyFile(dir_).is_null()) << "a session without rules counts nothing";
    {
        std::ofstream f(dir_ + "/hvk-faults.json");
        f << fileRules.dump();
    }
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        // Opening the adapter starts the new session, which reads the rules file; the handle of
        // the ended session is replaced.
        h_ = lib_.open(0);
        ASSERT_NE(h_, 0u);
        // Injected in the first session only. Its tally must outlive the second session, which
        // does not have the rule.
        if (session == 0)
            hvksim::injectFault(injected.dump());
        Mpi first = config(0, 1, 0);
        first.send(h_);
        EXPECT_EQ(first.err, EIO);
        Mpi second = config(0, 1, 0);
        second.send(h_);
        EXPECT_EQ(second.iocStatus(), 0x0022);
        Mpi other = config(1, 9, 0, 0, 0, 76);
        other.send(h_);
        EXPECT_EQ(other.err, 0);
        // The tally is complete only after the session ends. The rules' own counters start afresh
        // in the next one, or the status on call 2 would not come a second time.
        hvksim::endSession();
    }
    // Over two sessions the page rule matches 2 + 2 requests and fires once in each; the function
    // rule matches 3 + 3 and also fires once in each. The uname rule is listed though nothing
    // matched it.
    const Json want = {
        {{"rule", fileRules[0]}, {"matched", 4}, {"fired", 2}},
        {{"rule", fileRules[1]}, {"matched", 6}, {"fired", 2}},
        {{"rule", fileRules[2]}, {"matched", 0}, {"fired", 0}},
        {{"rule", injected}, {"matched", 1}, {"fired", 1}},
    };
    EXPECT_EQ(tallyFile(dir_), want);
}

// `call` and `times` count the calls the rule matches: those of the adapter
// it names, or of every adapter when it names none.
TEST_F(Faults, CallsAreCountedAmongTheCallsTheRuleMatches) {
    Library ir(true);
    const hvk::HvkMgmtHandle irHandle = ir.open(1);
    ASSERT_NE(irHandle, 0u);
    struct Case {
        const char* rule;
        std::vector<int> wantErrnos;  // calls alternate: IT adapter, IR adapter, ...
    };
    // Odd calls go to adapter 0 and even ones to adapter 1. A rule for adapter 1 with "call":2
    // counts calls 2, 4 and 6 and so hits call 4; without an adapter it hits call 2. For adapter 0
    // with "times":2 it counts 1, 3 and 5 and hits 3 and 5.
    const Case cases[] = {
        {R"({"kind":"invoke","callback":16,"adapter":1,"call":2,"errno":"EIO"})",
         {0, 0, 0, EIO, 0, 0}},
        {R"({"kind":"invoke","callback":16,"call":2,"errno":"EIO"})", {0, EIO, 0, 0, 0, 0}},
        {R"({"kind":"invoke","callback":16,"adapter":0,"call":2,"times":2,"errno":"EIO"})",
         {0, 0, EIO, 0, EIO, 0}},
        {R"({"kind":"invoke","callback":16,"call":3,"times":1000000,"errno":"EIO"})",
         {0, 0, EIO, EIO, EIO, EIO}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        hvksim::clearFaults();
        hvksim::injectFault(c.rule);
        for (size_t i = 0; i < c.wantErrnos.size(); ++i) {
            uint8_t rec[92] = {0};
            errno = 0;
            const int rc =
                hvk::hvk_MgmtUserCallbackInvokeInt(i % 2 ? irHandle : h_, 0, 16, 1, rec, nullptr);
            // errno is read only after a failure, as a served call need not set it.
            EXPECT_EQ(rc ? errno : 0, c.wantErrnos[i]) << "call " << i + 1;
        }
    }
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

// An MPI request on the control node, its message inline; the reply area
// starts as the caller fills it.
struct NodeMpi {
    std::vector<uint8_t> reply = std::vector<uint8_t>(68, 0);
    uint32_t instance = 0;
    int rc = 0;
    int err = 0;
    void send(int fd, std::vector<uint8_t> message, std::vector<uint8_t>* dataIn = nullptr) {
        std::vector<uint8_t> cmd(kxDrvQuinto3CommandSize(static_cast<uint32_t>(message.size())), 0);
        KX_DRV_QUINTO3COMMAND head{};
        head.header.iocNumber = instance;
        head.timeout = 180;
        head.replyAddress = reinterpret_cast<uint64_t>(reply.data());
        head.replySize = reply.size();
        if (dataIn) {
            head.dataReadAddress = reinterpret_cast<uint64_t>(dataIn->data());
            head.dataReadSize = dataIn->size();
        }
        // Counted in four-byte units, so the message length has to be a multiple of four: a
        // 12-byte request gives 3, the position just behind the message.
        head.dataSgeOffset = static_cast<uint32_t>(message.size() / 4);
        // Only the fixed head is copied, since the message has to start right after it.
        std::memcpy(cmd.data(), &head, KX_DRV_QUINTO3COMMAND_HEAD);
        std::memcpy(cmd.data() + KX_DRV_QUINTO3COMMAND_HEAD, message.data(), message.size());
        errno = 0;
        rc = hvk::hvkIoctl(fd, KX_DRV_IOCTL_MPI_COMMAND, cmd.data());
        err = rc ? errno : 0;
    }
};

// The bare message, without a channel around it, so that Mpi and NodeMpi can both send the same
// request.
std::vector<uint8_t> factsRequest() {
    std::vector<uint8_t> m(12, 0);
    m[3] = KX_MPI2_FUNCTION_IOC_FACTS;
    return m;
}

// Every error a driver answers, by its name or its number, fails each kind
// of call of both channels with that errno and is named in the transcript.
TEST_F(Faults, EveryDriverErrorFailsEveryKindOfCallOnBothChannels) {
    struct Named {
        const char* name;
        int err;
    };
    const Named errors[] = {{"EIO", EIO},       {"ENODEV", ENODEV}, {"ENXIO", ENXIO},
                            {"EBUSY", EBUSY},   {"EAGAIN", EAGAIN}, {"EINTR", EINTR},
                            {"ENOMEM", ENOMEM}, {"EFAULT", EFAULT}, {"EACCES", EACCES},
                            {"EPERM", EPERM},   {"ENOTTY", ENOTTY}, {"ETIMEDOUT", ETIMEDOUT}};
    // Each kind of call: the rule that names it and the call, which gives
    // the errno it failed with (0: it was served).
    struct Kind {
        // An open JSON object: the loop closes it, for example to {"kind":"begin","errno":"EIO"}.
        const char* rule;  // the errno is added
        bool node;         // on the control node's host, else the channel's
        std::function<int()> call;
    };
    // The calls below capture these by reference and set them anew on each run, because handles
    // and descriptors belong to the host that was started for it.
    Library lib;
    hvk::HvkMgmtHandle h = 0;
    int fd = -1;
    auto failure = [](int rc) { return rc == 0 ? 0 : errno; };
    const Kind kinds[] = {
        {R"({"kind":"mgmtInit")", false,
         [&] { return failure(hvk::hvk_MgmtUserInit(&lib.forMinor(0), 0, &h)); }},
        {R"({"kind":"begin")", false,
         [&] {
             // The init has to succeed, so that the error can only come from the begin. The begin
             // is also the last call made, which the check of the transcript's last line needs.
             EXPECT_EQ(hvk::hvk_MgmtUserInit(&lib.forMinor(0), 0, &h), 0);
             return failure(hvk::hvk_MgmtUserBegin(h));
         }},
        {R"({"kind":"invoke","callback":16)", false,
         [&] {
             h = lib.open(0);
             uint8_t rec[92] = {0};
             return failure(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 16, 1, rec, nullptr));
         }},
        {R"({"kind":"mpi","function":3)", false,
         [&] {
             h = lib.open(0);
             Mpi m;
             m.message = factsRequest();
             m.send(h);
             return m.err;
         }},
        {R"({"kind":"fs","program":"/dev/quinto3ctl","operation":"open")", true,
         [&] {
             // The node is there to be looked at; its open fails.
             hvk::HvkFileStat st;
             EXPECT_EQ(hvk::hvkStat("/dev/quinto3ctl", &st), 0);
             fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
             return fd < 0 ? errno : 0;
         }},
        {R"({"kind":"ioctl","ioctl":"0xC05C4C11")", true,
         [&] {
             fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
             uint8_t info[92] = {0};
             return failure(hvk::hvkIoctl(fd, KX_DRV_IOCTL_ADAPTER_INFO, info));
         }},
        {R"({"kind":"mpi","function":3)", true,
         [&] {
             fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
             NodeMpi m;
             m.send(fd, factsRequest());
             return m.err;
         }},
    };
    for (const Named& e : errors) {
        // The name is quoted and the number is not, so the rule holds a JSON string in one run and
        // a JSON number in the other.
        for (const std::string& given :
             {std::string("\"") + e.name + "\"", std::to_string(e.err)}) {
            for (const Kind& k : kinds) {
                SCOPED_TRACE(std::string(k.rule) + " errno " + given);
                start(fixture(k.node ? "node-channel.json" : "default-host.json"));
                ASSERT_NO_THROW(
                    hvksim::injectFault(std::string(k.rule) + ",\"errno\":" + given + "}"));
                EXPECT_EQ(k.call(), e.err);
                // The transcript gives the name even when the rule gave the number.
                EXPECT_EQ(transcriptLines().back()["errno"], e.name);
                // Only the node calls set fd, and a failed open leaves it negative, so nothing is
                // closed then. The reset below keeps the next run from closing the same descriptor
                // again.
                if (fd >= 0)
                    hvk::hvkClose(fd);
                fd = -1;
            }
        }
    }
}

TEST_F(Faults, AnErrorWithoutANameOrNumberIsRefused) {
    // An unknown name, a name in lower case, zero, and 4096, one past the highest error number
    // Linux returns.
    for (const char* bad :
         {R"({"kind":"mpi","errno":"ENOSUCH"})", R"({"kind":"mpi","errno":"eio"})",
          R"({"kind":"mpi","errno":0})", R"({"kind":"mpi","errno":4096})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(hvksim::injectFault(bad), std::runtime_error);
    }
    // In the folder's file it is reported as the session opens.
    hvksim::endSession();
    {
        std::ofstream f(dir_ + "/hvk-faults.json");
        f << R"([{"kind":"ioctl","errno":"ENOSUCH"}])";
    }
    // The capture has to begin before the uname call, because that call opens the session and so
    // reads the file. The mistake is printed, not thrown, and the text names both the file and the
    // field.
    testing::internal::CaptureStderr();
    hvk::HvkUname u;
    hvk::hvkUname(&u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("hvk-faults.json"), std::string::npos) << err;
    EXPECT_NE(err.find(".errno"), std::string::npos) << err;
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

// A firmware that does not answer leaves the caller's reply and data areas
// as the caller left them, on the control node as on the channel, whatever
// the function; the request before it is answered.
TEST_F(Faults, NoReplyLeavesTheCallersAreasOnTheNodeForEveryFunction) {
    start(fixture("ir-node-only.json"));
    const int fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
    ASSERT_GE(fd, 0);
    const uint8_t functions[] = {0x00, 0x03, 0x04, 0x05, 0x09, 0x12, 0x15,
                                 0x16, 0x17, 0x18, 0x1A, 0x1B, 0x20, 0x2A};
    for (uint8_t function : functions) {
        SCOPED_TRACE(static_cast<int>(function));
        // Drops the rule of the function before, and the new rule counts its calls from 1, so
        // "call":2 is the second turn of the loop below.
        hvksim::clearFaults();
        hvksim::injectFault("{\"kind\":\"mpi\",\"function\":" + std::to_string(function) +
                            ",\"call\":2,\"noReply\":true}");
        std::vector<uint8_t> message(128, 0);
        message[3] = function;
        for (int call = 1; call <= 2; ++call) {
            NodeMpi m;
            m.reply.assign(68, 0xA5);
            m.instance = 1;  // the IR adapter
            std::vector<uint8_t> dataIn(64, 0x5A);
            std::vector<uint8_t> sent = message;
            m.send(fd, sent, &dataIn);
            EXPECT_EQ(m.rc, 0) << "call " << call;
            // Both areas have to be whole: 68 bytes of 0xA5 and 64 of 0x5A. On the first call at
            // least one byte must differ, which shows that the function is answered at all; on the
            // second none may.
            const bool untouched = std::count(m.reply.begin(), m.reply.end(), 0xA5) == 68 &&
                                   std::count(dataIn.begin(), dataIn.end(), 0x5A) == 64;
            EXPECT_EQ(untouched, call == 2) << "call " << call;
        }
        EXPECT_EQ(linesOf("mpi").back()["fault"], "noReply");
    }
    hvk::hvkClose(fd);
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

// The counts a rule's list count gives for a list of n entries whose field
// holds at most `field`: 0, one fewer, one more, the most, and 2.
struct CountCase {
    const char* given;
    uint64_t (*want)(uint64_t n, uint64_t most);
};
const CountCase kCounts[] = {
    {"0", [](uint64_t, uint64_t) -> uint64_t { return 0; }},
    {"\"-1\"", [](uint64_t n, uint64_t) -> uint64_t { return n ? n - 1 : 0; }},
    {"\"+1\"", [](uint64_t n, uint64_t) -> uint64_t { return n + 1; }},
    {"\"max\"", [](uint64_t, uint64_t most) -> uint64_t { return most; }},
    {"2", [](uint64_t, uint64_t) -> uint64_t { return 2; }},
};

// A page that counts its entries answers the count the rule gives; its
// entries and its length stay as they are.
TEST_F(Faults, APageCountsWhatTheRuleSaysOverTheEntriesItHolds) {
    // The key is page type, extended type and page number. `at` and `width` locate the count field
    // in the page, and the width also sets what "max" means: 0xFF for one byte, 0xFFFF for two.
    struct Page {
        const char* key;
        uint8_t number, ext;
        size_t at, width;
        bool ir;  // a page the integrated-RAID firmware works out
    };
    const Page pages[] = {{"15/0x10/0", 0, 0x10, 12, 1, false},
                          {"15/0x10/1", 1, 0x10, 16, 1, false},
                          {"15/0x14/0", 0, 0x14, 16, 2, false},
                          {"15/0x16/0", 0, 0x16, 44, 1, true}};
    Library irLibrary(true);
    const hvk::HvkMgmtHandle ir = irLibrary.open(1);
    ASSERT_NE(ir, 0u);
    for (const Page& p : pages) {
        const hvk::HvkMgmtHandle h = p.ir ? ir : h_;
        const uint32_t address = p.ir ? KX_MPI2_RAID_CONFIG_PGAD_ACTIVE : 0;
        // The reference read. From the second page on, the last rule of the page before is still
        // in force, but it names another key and so does not touch this read.
        const Mpi clean = readPage(h, 1, 15, p.number, p.ext, address);
        ASSERT_EQ(clean.iocStatus(), 0) << p.key;
        ASSERT_GT(clean.dataIn.size(), p.at + p.width) << p.key;
        const uint64_t n = p.width == 1 ? clean.dataIn[p.at] : le16(clean.dataIn, p.at);
        for (const CountCase& c : kCounts) {
            SCOPED_TRACE(std::string(p.key) + " listCount " + c.given);
            hvksim::clearFaults();
            hvksim::injectFault(std::string(R"({"pageKey":")") + p.key + R"(","listCount":)" +
                                c.given + "}");
            const Mpi got = readPage(h, 1, 15, p.number, p.ext, address);
            ASSERT_EQ(got.dataIn.size(), clean.dataIn.size());
            const uint64_t count = p.width == 1 ? got.dataIn[p.at] : le16(got.dataIn, p.at);
            EXPECT_EQ(count, c.want(n, p.width == 1 ? 0xFF : 0xFFFF));
            // The true count is put back into a copy of the answer, which then has to equal the
            // clean page byte for byte. So the header with its length and all the entries are
            // compared too, and only the count field may differ.
            std::vector<uint8_t> rest = got.dataIn;
            std::copy(clean.dataIn.begin() + p.at, clean.dataIn.begin() + p.at + p.width,
                      rest.begin() + p.at);
            EXPECT_EQ(rest, clean.dataIn) << "the entries are as they were";
        }
    }
}

// The driver's event query gives its ring's size, which the records of an
// event page read follow; the storage list of an adapter's devices counts
// the texts it wrote.
TEST_F(Faults, TheEventRingAndTheDeviceListCountWhatTheRuleSays) {
    auto query = [&] {
        uint8_t rec[32] = {0};
        EXPECT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 19, 1, rec, nullptr), 0);
        // The ring size is the little-endian word at bytes 12 and 13 of the record.
        return uint64_t(rec[12] | rec[13] << 8);
    };
    // Owns the texts the library allocates and frees them at the end; slots left null are harmless
    // to free. A copy would free the same texts twice, so it is handed on by reference.
    struct Listed {
        uint32_t count = 0;
        std::vector<char*> texts = std::vector<char*>(8, nullptr);
        ~Listed() {
            for (char* t : texts)
                std::free(t);
        }
        size_t written() const {
            return static_cast<size_t>(
                std::count_if(texts.begin(), texts.end(), [](char* t) { return t; }));
        }
    };
    // The library is told of six slots though eight exist. Six is therefore the "max" count, while
    // written() counts the texts really stored, whatever the count claims.
    auto devices = [](Listed& l) {
        EXPECT_EQ(hvk::HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier(
                      "vmhba1", l.texts.data(), 6, &l.count),
                  0);
    };
    const uint64_t ring = query();
    Listed clean;
    devices(clean);
    ASSERT_GT(clean.count, 0u);
    for (const CountCase& c : kCounts) {
        SCOPED_TRACE(std::string("listCount ") + c.given);
        hvksim::clearFaults();
        hvksim::injectFault(
            std::string(R"([{"kind":"invoke","callback":19,"listCount":)") + c.given +
            R"(},{"kind":"storage","program":"activeDeviceUIDs","listCount":)" + c.given + "}]");
        // For the ring "max" is its own size, so here both arguments are the same.
        EXPECT_EQ(query(), c.want(ring, ring));
        Listed l;
        devices(l);
        EXPECT_EQ(l.count, c.want(clean.count, 6));
        EXPECT_EQ(l.written(), clean.written()) << "the entries are as they were";
    }
}

TEST_F(Faults, AListCountNamesAListThatCountsItsEntries) {
    // Page 1/0 and callback 16 have no list to count, and an MPI rule without a page does not say
    // which one is meant. 256 does not fit the one-byte count of 15/0x10/0, while 65535 below fits
    // the two bytes of 15/0x14/0.
    for (const char* bad : {R"({"pageKey":"1/0","listCount":1})", R"({"kind":"mpi","listCount":1})",
                            R"({"pageKey":"15/0x10/0","listCount":256})",
                            R"({"pageKey":"15/0x10/0","listCount":"+0"})",
                            R"({"pageKey":"15/0x10/0","listCount":"least"})",
                            R"({"kind":"invoke","callback":16,"listCount":1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(hvksim::injectFault(bad), std::runtime_error);
    }
    for (const char* good :
         {R"({"pageKey":"15/0x14/0","listCount":65535})", R"({"pageKey":"8/0","listCount":"+1"})",
          R"({"pageKey":"10/1","listCount":"-1"})", R"({"pageKey":"15/0x16/0","listCount":"max"})",
          R"({"pageKey":"9/5","listCount":0})",
          R"({"kind":"ioctl","ioctl":"0xC0204C15","listCount":"+1"})",
          R"({"kind":"storage","program":"channelsTargetsLuns","listCount":"-1"})"}) {
        SCOPED_TRACE(good);
        EXPECT_NO_THROW(hvksim::injectFault(good));
    }
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

// Has to agree with the "shortData" value in the rule the cut test injects.
constexpr uint32_t kCut = 16;

// True when nothing of the area past the cut was written.
bool cutAt16(const std::vector<uint8_t>& area) {
    return std::all_of(area.begin() + kCut, area.end(), [](uint8_t b) { return b == 0xEE; });
}

// A page read whose data area starts filled: the header is asked first, as
// the libraries do.
std::vector<uint8_t> filledPageRead(const std::function<void(Mpi&)>& send) {
    Mpi head = config(0, 15, 0, 0x10);
    send(head);
    Mpi read = config(1, 15, 0, 0x10, 0, 4u * le16(head.reply, 4));
    read.dataIn.assign(read.dataIn.size(), 0xEE);
    std::memcpy(read.message.data() + 4, head.reply.data() + 4, 2);
    send(read);
    return read.dataIn;
}

// A cut with `times` cuts each of those askings, whatever the read: the
// channel's driver records, configuration pages and facts replies, and the
// control node's records, pages and replies.
TEST_F(Faults, ACutWithTimesCutsEveryAskingOfEveryReadKind) {
    struct Read {
        const char* rule;  // the cut and its times are added
        bool node;
        std::function<std::vector<uint8_t>(int fd)> ask;  // the answer's area, filled before
    };
    const Read reads[] = {
        {R"({"kind":"invoke","callback":16)", false,
         [&](int) {
             std::vector<uint8_t> rec(92, 0xEE);
             EXPECT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 16, 1, rec.data(), nullptr), 0);
             return rec;
         }},
        {R"({"kind":"invoke","callback":17)", false,
         [&](int) {
             // The first twelve bytes are the head that goes in with the call, so they are zeroed
             // instead of filled and left out of the result. The tail that must stay untouched
             // therefore begins at byte 28 of the record.
             std::vector<uint8_t> rec(280, 0xEE);
             std::fill(rec.begin(), rec.begin() + 12, 0);
             EXPECT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 17, 1, rec.data(), nullptr), 0);
             return std::vector<uint8_t>(rec.begin() + 12, rec.end());
         }},
        {R"({"kind":"mpi","pageKey":"15/0x10/0","action":1)", false,
         [&](int) { return filledPageRead([&](Mpi& m) { m.send(h_); }); }},
        {R"({"kind":"mpi","function":3)", false,
         [&](int) {
             Mpi m;
             m.message = factsRequest();
             // Fills the reply as well, since for this function the answer is the reply itself and
             // no data area is used.
             m.reply.assign(64, 0xEE);
             m.send(h_);
             return m.reply;
         }},
        {R"({"kind":"ioctl","ioctl":"0xC05C4C11")", true,
         [&](int fd) {
             std::vector<uint8_t> rec(92, 0xEE);
             std::fill(rec.begin(), rec.begin() + 12, 0);
             EXPECT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_ADAPTER_INFO, rec.data()), 0);
             return std::vector<uint8_t>(rec.begin() + 12, rec.end());
         }},
        {R"({"kind":"ioctl","ioctl":"0xC1184C11")", true,
         [&](int fd) {
             // The two control codes end alike and differ in the record size they carry: 0x5C is
             // 92 bytes for the adapter record and 0x118 is 280 for this one.
             std::vector<uint8_t> rec(280, 0xEE);
             std::fill(rec.begin(), rec.begin() + 12, 0);
             EXPECT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_PCI_CONFIG, rec.data()), 0);
             return std::vector<uint8_t>(rec.begin() + 12, rec.end());
         }},
        {R"({"kind":"mpi","pageKey":"15/0x10/0","action":1)", true,
         [&](int fd) {
             // Only the message and the buffers of the Mpi are used here; NodeMpi carries them
             // over the ioctl. The reply has to be copied back because filledPageRead takes the
             // page length from it. The header request has no data area and so passes none.
             return filledPageRead([&](Mpi& m) {
                 NodeMpi n;
                 n.reply.assign(m.reply.size(), 0);
                 n.send(fd, m.message, m.dataIn.empty() ? nullptr : &m.dataIn);
                 m.reply = n.reply;
             });
         }},
        {R"({"kind":"mpi","function":3)", true,
         [&](int fd) {
             NodeMpi m;
             m.reply.assign(64, 0xEE);
             m.send(fd, factsRequest());
             return m.reply;
         }},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(std::string(r.rule) + (r.node ? " on the node" : " on the channel"));
        int fd = -1;
        // The rows for the channel stand before those for the node, as h_ was opened on the host
        // that start() replaces here.
        if (r.node) {
            start(fixture("node-channel.json"));
            fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
            ASSERT_GE(fd, 0);
        }
        hvksim::clearFaults();
        hvksim::injectFault(std::string(r.rule) + R"(,"call":2,"times":3,"shortData":16})");
        // From call 2 for three times: the askings 2, 3 and 4 are cut, and those before and after
        // them are whole.
        const bool want[] = {false, true, true, true, false};
        for (size_t asking = 0; asking < 5; ++asking)
            EXPECT_EQ(cutAt16(r.ask(fd)), want[asking]) << "asking " << asking + 1;
        if (fd >= 0)
            hvk::hvkClose(fd);
    }
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

// An MPI rule may name the road as the transcript does: the channel's
// callback 27 or the node's request code; it then matches that road alone.
TEST_F(Faults, AnMpiRuleMayNameItsRoad) {
    // The two rules differ only in the road they name; kind, function and error are the same, so
    // the road alone decides which one applies.
    const char* onChannel = R"({"kind":"mpi","callback":27,"function":3,"errno":"EIO"})";
    const char* onNode = R"({"kind":"mpi","ioctl":"0xC0484C14","function":3,"errno":"EIO"})";
    auto channelFacts = [&] {
        Mpi m;
        m.message = factsRequest();
        m.send(h_);
        return m.err;
    };
    hvksim::injectFault(onNode);
    EXPECT_EQ(channelFacts(), 0);
    // The rule for the node stays in force beside this one, so the error can only be due to the
    // rule for the channel.
    hvksim::injectFault(onChannel);
    EXPECT_EQ(channelFacts(), EIO);

    start(fixture("node-channel.json"));
    const int fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
    ASSERT_GE(fd, 0);
    auto nodeFacts = [&] {
        NodeMpi m;
        m.send(fd, factsRequest());
        return m.err;
    };
    // The same check the other way round on a newly started host: the channel's rule must leave
    // the node's request alone, and then the node's rule must fail it.
    hvksim::injectFault(onChannel);
    EXPECT_EQ(nodeFacts(), 0);
    hvksim::injectFault(onNode);
    EXPECT_EQ(nodeFacts(), EIO);
    hvk::hvkClose(fd);
}

}  // namespace
}  // namespace hvksimtest
