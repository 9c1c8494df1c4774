// The driver channel and MPI transport against the stand-in: discovery's
// channel rules, the MPI request's time-out and retry rules, the reply
// sentinel, the fixed-record operations and the PCI configuration space.
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/RecordNotes.h"
#include "tests/unit/hbalib/transport_fixture.h"

using namespace transport_test;

namespace {

class Transport : public SimTest {
protected:
    // Sends IOC FACTS to the first controller with the given time-out.
    U32 sendFacts(U32 timeout) {
        KX_MPI2_IOC_FACTS_REQUEST_MSG request = {};
        request.Function = KX_MPI2_FUNCTION_IOC_FACTS;
        KX_MPI2_IOC_FACTS_REPLY_MSG reply = {};
        qjcore::QJ_MPI_IOCTL_T mpi;
        mpi.ctrlId = 0x05000000;
        mpi.pMessageFrame = &request;
        mpi.messageFrameSize = sizeof request;
        mpi.pReplyFrame = &reply;
        mpi.replyFrameSize = sizeof reply;
        mpi.timeout = timeout;
        return qjcore::SendMpiIoctl(channel().ch, &mpi);
    }
    std::set<int> destroyedMinors(size_t from = 0) {
        std::set<int> minors;
        for (const Json& l : lines({{"kind", "destroy"}}, from)) {
            EXPECT_TRUE(minors.insert(l.value("minor", -1)).second) << "minor destroyed twice: " << l;
        }
        return minors;
    }
};

TEST_F(Transport, RequestsAllowTheDriverAtLeast180Seconds) {
    start(host(Json::array({itAdapter(0)})));
    ASSERT_EQ(channel().discover(), 0u);
    for (U32 timeout : {0u, 600u}) {
        size_t mark = hvksim::transcript().size();
        ASSERT_EQ(sendFacts(timeout), 0u);
        auto sent = lines({{"kind", "mpi"}, {"function", "0x03"}}, mark);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["timeout"], timeout == 0 ? 180u : 600u);
    }
}

TEST_F(Transport, ABusyDriverIsAsked181Times2SecondsApartAndItsLastAnswerReturned) {
    start(host(Json::array({itAdapter(0)})));
    ASSERT_EQ(channel().discover(), 0u);
    hvksim::injectFault(R"({"kind":"mpi","errno":"EAGAIN"})");
    size_t mark = hvksim::transcript().size();
    uint64_t before = hvksim::clockMs();
    U32 rval = sendFacts(0);
    EXPECT_NE(rval, 0u);
    EXPECT_NE(rval, U32(QJ_STATUS_OS_CMD_FAILED)) << "the raw result, not a library status";
    EXPECT_EQ(lines({{"kind", "mpi"}, {"callback", 27}}, mark).size(), 181u);
    EXPECT_GE(hvksim::clockMs() - before, 181u * 2000u);
}

TEST_F(Transport, AnotherDriverErrorFailsAtOnce) {
    start(host(Json::array({itAdapter(0)})));
    ASSERT_EQ(channel().discover(), 0u);
    hvksim::injectFault(R"({"kind":"mpi","errno":"EIO"})");
    size_t mark = hvksim::transcript().size();
    EXPECT_EQ(sendFacts(0), U32(QJ_STATUS_OS_CMD_FAILED));
    EXPECT_EQ(lines({{"kind", "mpi"}, {"callback", 27}}, mark).size(), 1u);
}

TEST_F(Transport, AnUnknownControllerIsRefused) {
    start(host(Json::array({itAdapter(0)})));
    ASSERT_EQ(channel().discover(), 0u);
    qjcore::QJ_MPI_IOCTL_T mpi;
    mpi.ctrlId = 0x05000007;
    EXPECT_EQ(qjcore::SendMpiIoctl(channel().ch, &mpi), U32(QJ_STATUS_INVALID_CTRL));
}

TEST_F(Transport, AnUnmanagedAdapterIsSkippedAndTheNextOneFound) {
    Json unmanaged = itAdapter(2);
    unmanaged["type"] = 3;
    start(host(Json::array({unmanaged, itAdapter(5)})));
    ASSERT_EQ(channel().discover(), 0u);
    ASSERT_EQ(channel().count(), 1u);
    qjcore::CQJCtrlBase* ctrl = qjcore::CQJSystem_GetCtrl(&channel().system, 0x05000000);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->handle, 5u);
    EXPECT_EQ(destroyedMinors(), std::set<int>({2}));
}

TEST_F(Transport, EveryBegunHandleNotKeptIsDestroyedOnce) {
    Json refused = itAdapter(0);
    Json unmanaged = itAdapter(1);
    unmanaged["type"] = 3;
    Json pcieSwitch = itAdapter(2);
    pcieSwitch["portFacts"]["portType"] = 0x31;
    start(host(Json::array({refused, unmanaged, pcieSwitch, itAdapter(3)})));
    hvksim::injectFault(R"({"kind":"begin","minor":0,"beginFails":true})");
    ASSERT_EQ(channel().discover(), 0u);
    // The adapter whose channel could not be begun keeps its place, without
    // a channel.
    ASSERT_EQ(channel().count(), 2u);
    EXPECT_EQ(qjcore::CQJSystem_GetCtrl(&channel().system, 0x05000000)->handle, 0u);
    EXPECT_EQ(qjcore::QJDiscoveryFailure(qjcore::CQJSystem_GetCtrl(&channel().system, 0x05000000)),
              U32(QJ_STATUS_OS_CMD_FAILED));
    EXPECT_EQ(qjcore::CQJSystem_GetCtrl(&channel().system, 0x05000001)->handle, 3u);
    EXPECT_EQ(destroyedMinors(), std::set<int>({0, 1, 2}));
    size_t mark = hvksim::transcript().size();
    qjcore::DestroyMgmtHandles(channel().ch);
    qjcore::DestroyMgmtHandles(channel().ch);
    EXPECT_EQ(destroyedMinors(mark), std::set<int>({3}));
}

// An instance that is there but could not be opened or read keeps its place
// (only "no such instance" leaves none): the adapter after it keeps its id,
// and nothing more is sent to the one that failed.
TEST_F(Transport, AnInstanceThatIsThereButUnreadKeepsItsPlace) {
    struct Case {
        const char* name;
        bool native;
        const char* fault;
        U32 failure;
    } cases[] = {
        {"open refused", true, R"({"kind":"mgmtInit","minor":0,"errno":"EIO"})", QJ_STATUS_OS_CMD_FAILED},
        {"begin", true, R"({"kind":"begin","minor":0,"beginFails":true})", QJ_STATUS_OS_CMD_FAILED},
        {"IOC information", true, R"({"kind":"invoke","minor":0,"callback":16,"errno":"EIO"})",
         QJ_STATUS_OS_CMD_FAILED},
        // Unanswered is not "without 64-bit commands": the next instance is asked.
        {"driver parameters", true, R"({"kind":"invoke","minor":0,"callback":26,"errno":"EIO"})",
         QJ_STATUS_OS_CMD_FAILED},
        {"port facts", true, R"({"kind":"mpi","minor":0,"function":5,"iocStatus":4})", 0x4004},
        {"node: adapter information", false, R"({"kind":"ioctl","minor":0,"ioctl":"0xC05C4C11","errno":"EIO"})",
         QJ_STATUS_OS_CMD_FAILED},
        {"node: port facts", false, R"({"kind":"mpi","minor":0,"function":5,"iocStatus":4})", 0x4004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh library channel and session for each case.
        channel_.reset();
        hvksim::endSession();
        start(host(Json::array({itAdapter(0), itAdapter(3)}),
                   {{"nativeChannel", c.native}, {"controlNode", !c.native}}));
        hvksim::injectFault(c.fault);
        TestChannel& fresh = channel();
        ASSERT_EQ(fresh.discover(), 0u);
        ASSERT_EQ(fresh.count(), 2u);
        qjcore::CQJCtrlBase* failed = qjcore::CQJSystem_GetCtrl(&fresh.system, 0x05000000);
        qjcore::CQJCtrlBase* next = qjcore::CQJSystem_GetCtrl(&fresh.system, 0x05000001);
        ASSERT_NE(failed, nullptr);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(failed->handle, 0u);
        EXPECT_EQ(qjcore::QJDiscoveryFailure(failed), c.failure);
        EXPECT_EQ(next->handle, 3u);
        EXPECT_EQ(qjcore::QJDiscoveryFailure(next), 0u);
        // The driver's parameters are asked of the first instance that got
        // as far as them.
        if (c.native) {
            EXPECT_EQ(lines({{"kind", "invoke"}, {"minor", 3}, {"callback", 26}}).size(),
                      std::string(c.name) == "port facts" ? 0u : 1u);
        }
        hvksim::clearFaults();
        size_t mark = hvksim::transcript().size();
        KX_MPI2_IOC_FACTS_REPLY_MSG facts = {};
        EXPECT_EQ(qjcore::GetIOCFacts(fresh.ch, 0x05000000, &facts), c.failure);
        U32 out = 0;
        KX_DRV_ADAPTER_INFO info;
        EXPECT_EQ(qjcore::DriverPassThru(fresh.ch, 0x05000000, qjcore::QJ_DRV_OP_ADAPTER_INFO, &info,
                                         sizeof info, &out),
                  c.failure);
        EXPECT_EQ(qjcore::ResetControllerFunc(fresh.ch, 0x05000000), c.failure);
        EXPECT_EQ(hvksim::transcript().size(), mark) << "a request reached the adapter that failed";
        EXPECT_EQ(qjcore::GetIOCFacts(fresh.ch, 0x05000001, &facts), 0u);
    }
}

TEST_F(Transport, ADriverWithout64BitCommandsEndsDiscoveryWithNoController) {
    start(host(Json::array({itAdapter(0), itAdapter(1)}), Json::object(), {{"support64Bit", false}}));
    EXPECT_EQ(channel().discover(), U32(QJ_STATUS_DRIVER_NO_64BIT));
    EXPECT_EQ(channel().count(), 0u);
    EXPECT_EQ(destroyedMinors(), std::set<int>({0}));
    EXPECT_TRUE(lines({{"kind", "mgmtInit"}, {"minor", 1}}).empty());
}

TEST_F(Transport, OffThePlatformNothingIsOpened) {
    start(host(Json::array({itAdapter(0)}), {{"brisan", false}}));
    EXPECT_EQ(channel().discover(), U32(QJ_STATUS_NOT_PLATFORM));
    EXPECT_TRUE(lines({{"kind", "mgmtInit"}}).empty());
    EXPECT_EQ(channel().count(), 0u);
}

TEST_F(Transport, NoDriverAndNoNodeIsAnEmptyList) {
    start(host(Json::array(), {{"nativeChannel", false}, {"controlNode", false}}));
    EXPECT_EQ(channel().discover(), 0u);
    EXPECT_EQ(channel().count(), 0u);
    EXPECT_EQ(channel().ch.nodeFd.load(), -1);
}

TEST_F(Transport, TheControlNodeCarriesRequestsWhenNoNativeChannelAnswers) {
    start(host(Json::array({itAdapter(0)}), {{"nativeChannel", false}, {"controlNode", true}}));
    ASSERT_EQ(channel().discover(), 0u);
    ASSERT_EQ(channel().count(), 1u);
    EXPECT_EQ(channel().ch.nativeSupport.load(), 0u);
    size_t mark = hvksim::transcript().size();
    KX_MPI2_IOC_FACTS_REPLY_MSG facts = {};
    EXPECT_EQ(qjcore::GetIOCFacts(channel().ch, 0x05000000, &facts), 0u);
    EXPECT_EQ(facts.RequestCredit, 1024);
    EXPECT_FALSE(lines({{"kind", "mpi"}, {"ioctl", "0xC0484C14"}}, mark).empty());
}

TEST_F(Transport, AReplyTheDriverLeftUntouchedIsAFailure) {
    start(host(Json::array({itAdapter(0)})));
    ASSERT_EQ(channel().discover(), 0u);
    hvksim::injectFault(R"({"kind":"mpi","function":3,"noReply":true})");
    KX_MPI2_IOC_FACTS_REPLY_MSG facts = {};
    EXPECT_EQ(qjcore::GetIOCFacts(channel().ch, 0x05000000, &facts), U32(QJ_STATUS_OS_CMD_FAILED));
}

TEST_F(Transport, FactsRefusedByTheAdapterCarryItsStatus) {
    start(host(Json::array({itAdapter(0)})));
    ASSERT_EQ(channel().discover(), 0u);
    hvksim::injectFault(R"({"kind":"mpi","function":3,"iocStatus":4})");
    KX_MPI2_IOC_FACTS_REPLY_MSG facts = {};
    EXPECT_EQ(qjcore::GetIOCFacts(channel().ch, 0x05000000, &facts), 0x4004u);
    hvksim::injectFault(R"({"kind":"mpi","function":5,"iocStatus":34})");
    // Discovery read the port facts: they are asked again, not answered from that read.
    qjcore::QJDropAllReads(channel().ch);
    KX_MPI2_PORT_FACTS_REPLY_MSG port = {};
    EXPECT_EQ(qjcore::GetPortFacts(channel().ch, 0x05000000, &port), 0x4022u);
}

TEST_F(Transport, AFixedRecordOverTheLimitIsRefusedBeforeAnythingIsSent) {
    start(host(Json::array({itAdapter(0)})));
    ASSERT_EQ(channel().discover(), 0u);
    size_t mark = hvksim::transcript().size();
    U8 byte = 0;
    U32 out = 1;
    EXPECT_EQ(qjcore::brisanDriverPassThru(channel().ch, -1, 0x05000000, qjcore::QJ_DRV_OP_EVENT_PAGE,
                                           &byte, 0x7FFFFFF4, &out),
              U32(QJ_STATUS_INVALID_PARAMETER));
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(hvksim::transcript().size(), mark);
}

// Every fixed record the driver writes back is judged whole by its last
// byte, on either channel: one cut twice fails the read with the record
// named; one cut once is asked again; a whole one, an event page of no
// record among them, is asked once. The event page tells no count of its
// own, so a cut page would otherwise read as a log of fewer events.
TEST_F(Transport, AFixedRecordCutShortFailsTheReadAndIsNamed) {
    struct Op {
        qjcore::QJ_DRV_OPERATION operation;
        const char* ioctl;  // its request on the control node
        U32 length;
        const char* name;
    };
    const Op ops[] = {
        {qjcore::QJ_DRV_OP_ADAPTER_INFO, "0xC05C4C11", sizeof(KX_DRV_ADAPTER_INFO), "adapter information"},
        {qjcore::QJ_DRV_OP_PCI_CONFIG, "0xC1184C11", sizeof(KX_DRV_PCI_CONFIG), "PCI configuration space"},
        {qjcore::QJ_DRV_OP_EVENT_QUERY, "0xC0204C15", sizeof(MPI_EVENTS_QUERY_MSG), "event query"},
        {qjcore::QJ_DRV_OP_EVENT_PAGE, "0xC0D44C17", 200 * sizeof(MPI_EVENTS_QUEUE), "event page"},
    };
    struct Cut {
        const char* what;
        const char* effect;  // the rule's effect and calls
        U32 status;
        size_t asks;
    };
    const Cut cuts[] = {
        {"whole", nullptr, 0, 1},
        {"empty twice", R"("shortData":0)", QJ_STATUS_OS_CMD_FAILED, 2},
        {"cut at 8 bytes twice", R"("shortData":8)", QJ_STATUS_OS_CMD_FAILED, 2},
        {"cut by one byte twice", nullptr, QJ_STATUS_OS_CMD_FAILED, 2},
        {"empty once", R"("shortData":0,"call":1)", 0, 2},
    };
    Json it = itAdapter(0);
    // One record in the driver's ring: a page cut after it still reads as
    // that record alone.
    it["events"] = {{"driver", {{"records", Json::array({{{"event", 0x16}, {"context", 1}}})}}}};
    for (const bool node : {false, true}) {
        channel_.reset();
        hvksim::endSession();
        start(node ? host(Json::array({it}), {{"nativeChannel", false}, {"controlNode", true}})
                   : host(Json::array({it})));
        ASSERT_EQ(channel().discover(), 0u);
        ASSERT_EQ(channel().ch.nativeSupport.load(), node ? 0u : 1u);
        for (const Op& op : ops) {
            for (const Cut& cut : cuts) {
                SCOPED_TRACE(std::string(node ? "node: " : "native: ") + op.name + ", " + cut.what);
                std::string effect = cut.effect ? cut.effect : "";
                if (effect.empty() && cut.status != 0)
                    effect = "\"shortData\":" + std::to_string(op.length - 1);
                hvksim::clearFaults();
                if (!effect.empty())
                    hvksim::injectFault(node ? std::string(R"({"kind":"ioctl","ioctl":")") + op.ioctl + "\"," + effect + "}"
                                             : R"({"kind":"invoke","callback":)" + std::to_string(op.operation) + "," +
                                                   effect + "}");
                recordnotes::clear();
                const size_t mark = hvksim::transcript().size();
                std::vector<U8> buffer(op.length, 0);
                U32 out = 0;
                EXPECT_EQ(qjcore::DriverPassThru(channel().ch, 0x05000000, op.operation, buffer.data(), op.length,
                                                 &out),
                          cut.status);
                const size_t asks = node ? lines({{"ioctl", op.ioctl}}, mark).size()
                                         : lines({{"kind", "invoke"}, {"callback", int(op.operation)}}, mark).size();
                EXPECT_EQ(asks, cut.asks);
                EXPECT_EQ(recordnotes::joined(),
                          cut.status != 0 ? std::string("the driver's ") + op.name + " record was not read whole" : "");
                if (op.operation == qjcore::QJ_DRV_OP_EVENT_PAGE && cut.status == 0) {
                    U32 first = 0, second = 0;
                    std::memcpy(&first, buffer.data(), sizeof first);
                    std::memcpy(&second, buffer.data() + sizeof(MPI_EVENTS_QUEUE), sizeof second);
                    EXPECT_EQ(first, 0x16u);
                    EXPECT_EQ(second, 0u) << "the ring's unused records come back zeroed";
                }
            }
        }
    }
    hvksim::clearFaults();
}

TEST(TransportSignature, Minors0And256ShareTheVersionWordButNotTheName) {
    const qjcore::QJDriverProfile& profile = qjit::ItDriverProfile();
    hvk::HvkMgmtSignature a = qjcore::QJMakeSignature(profile, 0);
    hvk::HvkMgmtSignature b = qjcore::QJMakeSignature(profile, 256);
    hvk::HvkMgmtSignature c = qjcore::QJMakeSignature(profile, 257);
    EXPECT_EQ(a.version, 0xFC000000u);
    EXPECT_EQ(b.version, 0xFC000000u);
    EXPECT_EQ(c.version, 0xFC010000u);
    EXPECT_STREQ(a.name.string, "msgptIoctlInterface0");
    EXPECT_STREQ(b.name.string, "msgptIoctlInterface256");
    EXPECT_STREQ(a.vendor.string, "ZUQ");
    EXPECT_EQ(a.numCallbacks, 18u);
}

TEST(TransportSignature, TheCallbackTableDeclaresWhatTheLibraryPasses) {
    const qjcore::QJDriverProfile& profile = qjit::ItDriverProfile();
    auto sizeOf = [&](U64 id) -> U32 {
        for (U32 i = 0; i < profile.numCallbacks; ++i)
            if (profile.callbacks[i].callbackId == id)
                return profile.callbacks[i].paramSizes[0];
        return 0;
    };
    EXPECT_EQ(sizeOf(16), 92u);
    EXPECT_EQ(sizeOf(17), 280u);  // the 12-byte head and the 268-byte payload
    EXPECT_EQ(sizeOf(27), 96u);
    EXPECT_EQ(sizeOf(26), 32u);
    EXPECT_EQ(sizeOf(22), 12u);
    EXPECT_EQ(profile.callbacks[17].callbackId, 24u);
    EXPECT_EQ(profile.callbacks[17].location, U32(hvk::HVK_CALLBACK_IN_LIBRARY));
    EXPECT_NE(profile.callbacks[17].function, 0u);
}

// ---- PCI configuration space ----------------------------------------------------------------

class PciConfig : public Transport {
protected:
    std::vector<U8> space() {
        std::vector<U8> s(256, 0);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<U8>(0xA0 ^ i);
        return s;
    }
    static Json program(const std::vector<U8>& output, unsigned mode) {
        return {{"outputHex", hex(output)}, {"mode", mode}, {"uid", 0}};
    }
};

TEST_F(PciConfig, ANullDestinationIsRefused) {
    start(host(Json::array({itAdapter(0)})));
    ASSERT_EQ(channel().discover(), 0u);
    EXPECT_EQ(qjcore::GetPCIInfoFunc(channel().ch, 0x05000000, nullptr, 256),
              U32(QJ_STATUS_INVALID_DATA_PTR));
}

TEST_F(PciConfig, TheDriverGivesTheSpace) {
    Json adapter = itAdapter(0);
    adapter["configSpace"] = hex(space());
    start(host(Json::array({adapter})));
    ASSERT_EQ(channel().discover(), 0u);
    U8 got[256] = {};
    ASSERT_EQ(qjcore::GetPCIInfoFunc(channel().ch, 0x05000000, got, 64), 0u);
    EXPECT_EQ(std::memcmp(got, space().data(), 64), 0);
    EXPECT_EQ(got[64], 0) << "only the length asked for is copied";
    EXPECT_TRUE(lines({{"kind", "proc"}, {"call", "popen"}}).empty());
}

TEST_F(PciConfig, WithoutTheDriverTheUtilityInASystemDirectoryIsRunByArgv) {
    std::vector<U8> fromProgram = space();
    fromProgram[0] = 0x55;
    Json platform = {{"programs", {{"/sbin/pci-info", program(fromProgram, 0755)}}}};
    start(host(Json::array({itAdapter(0)}), platform));
    ASSERT_EQ(channel().discover(), 0u);
    hvksim::injectFault(R"({"kind":"invoke","callback":17,"errno":"EIO"})");
    U8 got[256] = {};
    ASSERT_EQ(qjcore::GetPCIInfoFunc(channel().ch, 0x05000000, got, 256), 0u);
    EXPECT_EQ(got[0], 0x55);
    auto runs = lines({{"kind", "proc"}, {"call", "popen"}});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].value("program", ""), "/sbin/pci-info");
}

TEST_F(PciConfig, AUtilityOthersMayWriteIsPassedOverForTheDefaultPath) {
    std::vector<U8> tampered(256, 0xEE);
    std::vector<U8> genuine = space();
    Json platform = {{"programs",
                      {{"/bin/pci-info", program(tampered, 0777)},
                       {"/usr/libexec/pci-info", program(genuine, 0755)}}}};
    start(host(Json::array({itAdapter(0)}), platform));
    ASSERT_EQ(channel().discover(), 0u);
    hvksim::injectFault(R"({"kind":"invoke","callback":17,"errno":"EIO"})");
    U8 got[256] = {};
    ASSERT_EQ(qjcore::GetPCIInfoFunc(channel().ch, 0x05000000, got, 256), 0u);
    EXPECT_EQ(std::memcmp(got, genuine.data(), 256), 0);
    auto runs = lines({{"kind", "proc"}, {"call", "popen"}});
    ASSERT_EQ(runs.size(), 1u);
    for (const Json& run : runs)
        EXPECT_EQ(run.value("program", ""), "/usr/libexec/pci-info");
}

TEST_F(PciConfig, NeitherDriverNorUtilityIsAnOsFailure) {
    start(host(Json::array({itAdapter(0)})));
    ASSERT_EQ(channel().discover(), 0u);
    hvksim::injectFault(R"({"kind":"invoke","callback":17,"errno":"EIO"})");
    U8 got[256] = {};
    EXPECT_EQ(qjcore::GetPCIInfoFunc(channel().ch, 0x05000000, got, 256), U32(QJ_STATUS_OS_CMD_FAILED));
}

// The PCI Express capability of a configuration space, by how its list is
// laid out.
struct CapabilityCase {
    const char* what;
    std::vector<std::pair<U8, std::pair<U8, U8>>> caps;  // at: (id, next)
    U8 head;
    U32 found;
};

class CapabilityWalk : public ::testing::TestWithParam<CapabilityCase> {};

TEST_P(CapabilityWalk, FindsTheExpressCapabilityOrEnds) {
    const CapabilityCase& c = GetParam();
    U8 config[256] = {};
    config[0x34] = c.head;
    for (const auto& cap : c.caps) {
        config[cap.first] = cap.second.first;
        config[cap.first + 1] = cap.second.second;
    }
    EXPECT_EQ(qjcore::QJFindPciExpressCapability(config, sizeof config), c.found) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CapabilityWalk,
    ::testing::Values(
        CapabilityCase{"the last in the list", {{0x40, {0x01, 0x50}}, {0x50, {0x05, 0x70}}, {0x70, {0x10, 0x00}}}, 0x40, 0x70},
        CapabilityCase{"the first", {{0x60, {0x10, 0x40}}}, 0x60, 0x60},
        CapabilityCase{"none", {{0x40, {0x01, 0x00}}}, 0x40, 0},
        CapabilityCase{"a loop without it", {{0x40, {0x01, 0x50}}, {0x50, {0x05, 0x40}}}, 0x40, 0},
        CapabilityCase{"a pointer into the header", {{0x40, {0x01, 0x10}}}, 0x40, 0},
        CapabilityCase{"no list", {}, 0x00, 0},
        CapabilityCase{"a pointer past the space", {{0x40, {0x01, 0xFF}}}, 0x40, 0}));

}  // namespace
