// Faults by what they match and what they make of a call.
#include <errno.h>

#include <functional>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

using Faults = DefaultHostTest;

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
    EXPECT_EQ(linesOf("mpi")[1]["fault"], "iocStatus 0x0022 logInfo 0x00000000");
}

TEST_F(Faults, NotReadyStatusWithItsLogInfo) {
    hvksim::injectFault(R"({"function":"0x04","iocStatus":"0x0020","logInfo":"0x000F0001"})");
    Mpi r = config(0, 1, 0);
    r.send(h_);
    EXPECT_EQ(r.iocStatus(), 0x0020);
    EXPECT_EQ(r.logInfo(), 0x000F0001u);
    EXPECT_EQ(r.reply[15] & 0x80, 0x80);  // the log info is there
}

struct ErrnoCase {
    const char* rule;
    std::vector<int> wantErrnos;  // per call; 0: served
};

TEST_F(Faults, ErrnoFaultsFailTheCallItself) {
    const ErrnoCase cases[] = {
        {R"({"kind":"mpi","errno":"EAGAIN","times":2})", {EAGAIN, EAGAIN, 0, 0}},
        {R"({"kind":"mpi","errno":"EAGAIN"})", {EAGAIN, EAGAIN, EAGAIN, EAGAIN}},
        {R"({"kind":"mpi","errno":"EIO","call":3})", {0, 0, EIO, 0}},
    };
    for (const ErrnoCase& c : cases) {
        SCOPED_TRACE(c.rule);
        hvksim::clearFaults();
        hvksim::injectFault(c.rule);
        for (int want : c.wantErrnos) {
            Mpi r = config(0, 1, 0);
            r.send(h_);
            EXPECT_EQ(r.err, want);
            // A failed call writes no reply.
            if (want) {
                EXPECT_EQ(r.iocStatus(), 0x7FFF);
            }
        }
    }
    const std::vector<Json> mpi = linesOf("mpi");
    EXPECT_EQ(mpi[mpi.size() - 2]["errno"], "EIO");
    EXPECT_FALSE(mpi.back().contains("errno"));
}

TEST_F(Faults, NoReplyLeavesTheSentinel) {
    hvksim::injectFault(R"({"kind":"mpi","function":3,"noReply":true})");
    Mpi m;
    m.message.assign(12, 0);
    m.message[3] = KX_MPI2_FUNCTION_IOC_FACTS;
    m.send(h_);
    EXPECT_EQ(m.rc, 0);
    EXPECT_EQ(m.iocStatus(), 0x7FFF);
}

TEST_F(Faults, ShortDataDeliversLess) {
    hvksim::injectFault(R"({"pageKey":"9/0","shortData":8})");
    Mpi r = config(1, 9, 0, 0, 0, 76);
    r.dataIn.assign(76, 0xEE);
    r.send(h_);
    EXPECT_EQ(r.iocStatus(), 0);
    EXPECT_EQ(r.dataIn[8], 0xEE);
    EXPECT_EQ(linesOf("mpi").back()["transferCount"], 8);
}

TEST_F(Faults, AHostileAdapterClaimsThirtyPhysAndLongPages) {
    hvksim::injectFault(R"({"pageKey":"9/5","hostile":true})");
    Mpi head = config(0, 9, 5);
    head.send(h_);
    EXPECT_EQ(head.reply[21], 0xFF);
    Mpi r = config(1, 9, 5, 0, 0, 32);
    r.send(h_);
    EXPECT_EQ(r.dataIn[4], 30);
    EXPECT_EQ(r.dataIn.size(), 32u);  // never past the buffer
    hvksim::injectFault(R"({"kind":"invoke","callback":17,"hostile":true})");
    KX_DRV_PCI_CONFIG_CMD pci{};
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h_, 0, 17, 1, &pci, nullptr), 0);
    uint8_t at = pci.payload.configSpace[0x34];
    for (int steps = 0; steps < 200 && at != 0; ++steps)
        at = pci.payload.configSpace[at + 1];
    EXPECT_NE(at, 0);  // the capability list loops
}

TEST_F(Faults, BeginAndConsoleFaults) {
    hvksim::injectFault(R"([{"kind":"begin","minor":1,"beginFails":true},
                            {"kind":"proc","inCOSFails":true,"call":1}])");
    Library ir(true);
    hvk::HvkMgmtHandle h = 0;
    ASSERT_EQ(hvk::hvk_MgmtUserInit(&ir.forMinor(1), 0, &h), 0);
    EXPECT_NE(hvk::hvk_MgmtUserBegin(h), 0);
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
    EXPECT_EQ(std::string(out, n), "garbage");
}

TEST_F(Faults, TheFaultFileOfTheFolderIsReadWhenASessionOpens) {
    hvksim::endSession();
    {
        std::ofstream f(dir_ + "/hvk-faults.json");
        f << R"([{"kind":"uname","errno":"EIO"}])";
    }
    hvk::HvkUname u;
    EXPECT_NE(hvk::hvkUname(&u), 0);
}

TEST_F(Faults, MalformedRulesAreRefused) {
    for (const char* bad : {R"({"kind":"mpi"})", R"({"kind":"nope","errno":"EIO"})",
                            R"({"errno":"EIO","noReply":true})", R"({"pageKey":"1/x","hostile":true})",
                            R"({"logInfo":1})", R"({"sense":"2/4"})", R"({"sense":"12/04/01"})",
                            R"({"scsiStatus":2})", R"({"transferCount":512})",
                            R"({"senseCode":"0x7F"})", R"({"sense":"02/04/01","scsiStatus":8})",
                            R"({"devHandle":"0x10000","noReply":true})"}) {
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
    const Json& inquiry = mpi[mpi.size() - 2];
    EXPECT_EQ(inquiry["function"], "0x00");
    EXPECT_EQ(inquiry["devHandle"], "0x0011");
    EXPECT_EQ(inquiry["cdb"], "120000000000");
    EXPECT_EQ(inquiry["opcode"], "0x12");
    EXPECT_EQ(inquiry["dataLength"], 96);
    EXPECT_EQ(inquiry["iocStatus"], "0x0043");
}

}  // namespace
}  // namespace hvksimtest

namespace hvksimtest {
namespace {

class RawRecords : public SimTest {};

TEST_F(RawRecords, AHostileAdapterAnswersTheRecordsItIsGiven) {
    // IOC FACTS that claim an IOCStatus of their own and an IR capability,
    // and an IOC information record that is all 0xFF.
    std::string facts(136, '0');
    facts.replace(28, 4, "0000");        // IOCStatus 0
    facts.replace(56, 8, "00100000");    // IOCCapabilities 0x00001000
    const std::string info(184, 'f');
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
        h_ = lib_.open(0);
        ASSERT_NE(h_, 0u);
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
        hvksim::endSession();
    }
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
    const Case cases[] = {
        {R"({"kind":"invoke","callback":16,"adapter":1,"call":2,"errno":"EIO"})", {0, 0, 0, EIO, 0, 0}},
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
            const int rc = hvk::hvk_MgmtUserCallbackInvokeInt(i % 2 ? irHandle : h_, 0, 16, 1, rec,
                                                             nullptr);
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
        head.dataSgeOffset = static_cast<uint32_t>(message.size() / 4);
        std::memcpy(cmd.data(), &head, KX_DRV_QUINTO3COMMAND_HEAD);
        std::memcpy(cmd.data() + KX_DRV_QUINTO3COMMAND_HEAD, message.data(), message.size());
        errno = 0;
        rc = hvk::hvkIoctl(fd, KX_DRV_IOCTL_MPI_COMMAND, cmd.data());
        err = rc ? errno : 0;
    }
};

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
        const char* rule;  // the errno is added
        bool node;         // on the control node's host, else the channel's
        std::function<int()> call;
    };
    Library lib;
    hvk::HvkMgmtHandle h = 0;
    int fd = -1;
    auto failure = [](int rc) { return rc == 0 ? 0 : errno; };
    const Kind kinds[] = {
        {R"({"kind":"mgmtInit")", false,
         [&] { return failure(hvk::hvk_MgmtUserInit(&lib.forMinor(0), 0, &h)); }},
        {R"({"kind":"begin")", false, [&] {
             EXPECT_EQ(hvk::hvk_MgmtUserInit(&lib.forMinor(0), 0, &h), 0);
             return failure(hvk::hvk_MgmtUserBegin(h));
         }},
        {R"({"kind":"invoke","callback":16)", false, [&] {
             h = lib.open(0);
             uint8_t rec[92] = {0};
             return failure(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 16, 1, rec, nullptr));
         }},
        {R"({"kind":"mpi","function":3)", false, [&] {
             h = lib.open(0);
             Mpi m;
             m.message = factsRequest();
             m.send(h);
             return m.err;
         }},
        {R"({"kind":"fs","program":"/dev/quinto3ctl")", true, [&] {
             fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
             return fd < 0 ? errno : 0;
         }},
        {R"({"kind":"ioctl","ioctl":"0xC05C4C11")", true, [&] {
             fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
             uint8_t info[92] = {0};
             return failure(hvk::hvkIoctl(fd, KX_DRV_IOCTL_ADAPTER_INFO, info));
         }},
        {R"({"kind":"mpi","function":3)", true, [&] {
             fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
             NodeMpi m;
             m.send(fd, factsRequest());
             return m.err;
         }},
    };
    for (const Named& e : errors) {
        for (const std::string& given : {std::string("\"") + e.name + "\"", std::to_string(e.err)}) {
            for (const Kind& k : kinds) {
                SCOPED_TRACE(std::string(k.rule) + " errno " + given);
                start(fixture(k.node ? "node-channel.json" : "default-host.json"));
                ASSERT_NO_THROW(hvksim::injectFault(std::string(k.rule) + ",\"errno\":" + given + "}"));
                EXPECT_EQ(k.call(), e.err);
                EXPECT_EQ(transcriptLines().back()["errno"], e.name);
                if (fd >= 0)
                    hvk::hvkClose(fd);
                fd = -1;
            }
        }
    }
}

TEST_F(Faults, AnErrorWithoutANameOrNumberIsRefused) {
    for (const char* bad : {R"({"kind":"mpi","errno":"ENOSUCH"})", R"({"kind":"mpi","errno":"eio"})",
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
    const uint8_t functions[] = {0x00, 0x03, 0x04, 0x05, 0x09, 0x12, 0x15, 0x16,
                                 0x17, 0x18, 0x1A, 0x1B, 0x20, 0x2A};
    for (uint8_t function : functions) {
        SCOPED_TRACE(static_cast<int>(function));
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
            const bool untouched =
                std::count(m.reply.begin(), m.reply.end(), 0xA5) == 68 &&
                std::count(dataIn.begin(), dataIn.end(), 0x5A) == 64;
            EXPECT_EQ(untouched, call == 2) << "call " << call;
        }
        EXPECT_EQ(linesOf("mpi").back()["fault"], "noReply");
    }
    hvk::hvkClose(fd);
}

}  // namespace
}  // namespace hvksimtest
