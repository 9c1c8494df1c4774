// The management channel judged as the driver: which signatures open an
// instance, what a channel must be before its callbacks run, and the
// driver records it answers.
#include <errno.h>

#include "tests/unit/hvksim/HvkSimHarness.h"

namespace hvksimtest {
namespace {

// Plays the library's side of the management channel against the simulated driver. A Library
// supplies the signature and callback table, init turns them into a handle, and begin has to
// follow before a callback is answered; destroy ends the handle. Later tests fetch the same
// adapter records through the control node with open and ioctl calls. SetUp starts a session on
// the default host, and a test that needs another host calls start again, which ends the first
// session. What the driver saw is read back from the transcript as JSON lines.
class Channel : public SimTest {
  protected:
    void SetUp() override { start(fixture("default-host.json")); }
};

// One row of the open table. The name and vendor replace what forMinor wrote, versionXor flips
// bits of the finished version word, and wantErrno is compared with 0 when init succeeds.
struct OpenCase {
    const char* what;
    bool ir;
    int minor;
    const char* name;    // null: the library's name for the minor
    const char* vendor;  // null: "ZUQ"
    uint32_t versionXor;
    uint32_t pciConfigSize;
    int wantErrno;  // 0: opens
};

// A signature that matches no instance gives ENOENT, while one that finds its instance but brings
// a callback table of the wrong shape gives EINVAL.
TEST_F(Channel, OpensOnlyAnInstanceOfThatNameVendorAndFamily) {
    const OpenCase cases[] = {
        {"IT adapter, IT library", false, 0, nullptr, nullptr, 0, 280, 0},
        {"IR adapter, IR library", true, 1, nullptr, nullptr, 0, 280, 0},
        {"IR adapter, IT family word", false, 1, nullptr, nullptr, 0, 280, ENOENT},
        {"IT adapter, IR family word", true, 0, nullptr, nullptr, 0, 280, ENOENT},
        {"no instance at minor 2", false, 2, nullptr, nullptr, 0, 280, ENOENT},
        {"minor 256 repeats minor 0's word but names no instance", false, 256, nullptr, nullptr, 0,
         280, ENOENT},
        {"another vendor", false, 0, nullptr, "ACME", 0, 280, ENOENT},
        {"another interface name", false, 0, "msgptIoctl0", nullptr, 0, 280, ENOENT},
        {"a leading zero in the minor", false, 0, "msgptIoctlInterface00", nullptr, 0, 280, ENOENT},
        {"minor byte of the version word not the name's", false, 0, nullptr, nullptr, 1u << 16, 280,
         ENOENT},
        {"callback 17 declared with 152 bytes", false, 0, nullptr, nullptr, 0, 152, EINVAL},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib(c.ir, c.pciConfigSize);
        // The signature holds a raw pointer to lib's table, so lib has to live until init has
        // returned.
        hvk::HvkMgmtSignature& sig = lib.forMinor(c.minor);
        // Comes after forMinor, which writes the whole word afresh. For minor 0 a flip of 1 << 16
        // turns 0xFC000000 into 0xFC010000 while the name still ends in 0.
        sig.version ^= c.versionXor;
        if (c.name)
            hvk::hvk_NameInitialize(&sig.name, c.name);
        if (c.vendor)
            hvk::hvk_NameInitialize(&sig.vendor, c.vendor);
        hvk::HvkMgmtHandle h = 0;
        // Cleared so that a code left by an earlier row cannot satisfy this one.
        errno = 0;
        const int rc = hvk::hvk_MgmtUserInit(&sig, 0, &h);
        EXPECT_EQ(rc == 0 ? 0 : errno, c.wantErrno);
        // A handle that opened is given back here, so no row leaves one for the next.
        if (rc == 0) {
            EXPECT_EQ(hvk::hvk_MgmtUserDestroy(h), 0);
        }
    }
}

// The version word has room for one byte of the minor: 256 & 0xFF is 0, so 256 and 0 give the same
// word and the name alone tells them apart.
TEST_F(Channel, MinorsAbove255RepeatTheVersionWordOfTheLowByte) {
    Library lib;
    EXPECT_EQ(lib.forMinor(256).version, 0xFC000000u);
    EXPECT_EQ(lib.forMinor(0).version, 0xFC000000u);
    // forMinor rewrites the one signature in place, so it is called again here; after the line
    // above the name ends in 0.
    EXPECT_STREQ(lib.forMinor(256).name.string, "msgptIoctlInterface256");
}

TEST_F(Channel, ATableThatDoesNotMatchTheDriverIsRefused) {
    Library lib;
    // Index 8 because callbacks 16 to 23 fill the first eight places. The signature points at this
    // vector, so the change reaches init without further work.
    lib.table[8].paramSizes[0] = 88;  // callback 27 with a short record
    hvk::HvkMgmtHandle h = 0;
    errno = 0;
    EXPECT_NE(hvk::hvk_MgmtUserInit(&lib.forMinor(0), 0, &h), 0);
    EXPECT_EQ(errno, EINVAL);
    // A second, unaltered library, so that the short record above cannot be the reason for this
    // refusal.
    Library fewer;
    // The HBA table has 10 + 7 + 1 = 18 entries. Counting 17 hides the last one, the library's own
    // callback 24.
    fewer.signature.numCallbacks = 17;
    EXPECT_NE(hvk::hvk_MgmtUserInit(&fewer.forMinor(0), 0, &h), 0);
}

// Walks one handle through its life: refused before begin, answered after it, and refused again
// once destroyed.
TEST_F(Channel, CallbacksRunOnlyOnABegunChannelAndADestroyIsOnce) {
    Library lib;
    hvk::HvkMgmtHandle h = 0;
    ASSERT_EQ(hvk::hvk_MgmtUserInit(&lib.forMinor(0), 0, &h), 0);
    // 92 bytes is the record size that the table declares for callback 16.
    uint8_t info[92] = {0};
    errno = 0;
    EXPECT_NE(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 16, 1, info, nullptr), 0);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(hvk::hvk_MgmtUserBegin(h), 0);
    EXPECT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 16, 1, info, nullptr), 0);
    // Undeclared callback, wrong parameter count.
    EXPECT_NE(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 25, 1, info, nullptr), 0);
    // Callback 16 is declared with a single parameter, so a call that passes two is turned down
    // although the channel has begun.
    EXPECT_NE(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 16, 2, info, info), 0);
    EXPECT_EQ(hvk::hvk_MgmtUserDestroy(h), 0);
    // Cleared so that EBADF can come from the second destroy alone, not from the refused calls
    // above.
    errno = 0;
    EXPECT_NE(hvk::hvk_MgmtUserDestroy(h), 0);
    EXPECT_EQ(errno, EBADF);
    EXPECT_NE(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 16, 1, info, nullptr), 0);
}

TEST_F(Channel, HandlesLeftOpenAreListedAtTheSessionEnd) {
    Library lib;
    const hvk::HvkMgmtHandle kept = lib.open(0);
    ASSERT_NE(kept, 0u);
    Library ir(true);
    // This channel is opened and destroyed within the session, so its absence from the list shows
    // that destroyed handles are left out.
    hvk::HvkMgmtHandle closed = 0;
    ASSERT_EQ(hvk::hvk_MgmtUserInit(&ir.forMinor(1), 0, &closed), 0);
    ASSERT_EQ(hvk::hvk_MgmtUserDestroy(closed), 0);
    // The end line is written when the session ends, so this has to come before the transcript is
    // read.
    hvksim::endSession();
    const std::vector<Json> ends = linesOf("session");
    ASSERT_FALSE(ends.empty());
    const Json& end = ends.back();
    EXPECT_EQ(end["event"], "end");
    ASSERT_EQ(end["undestroyed"].size(), 1u);
    EXPECT_EQ(end["undestroyed"][0]["minor"], 0);
    // True because Library::open both initialises and begins the channel.
    EXPECT_EQ(end["undestroyed"][0]["begun"], true);
}

TEST_F(Channel, IocInformationCarriesTheAdapterAndItsPciLocation) {
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    ASSERT_NE(h, 0u);
    KX_DRV_IOC_INFO info{};
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 16, 1, &info, nullptr), 0);
    EXPECT_EQ(info.info.adapterType, KX_DRV_ADAPTER_TYPE_SAS3);
    EXPECT_EQ(info.info.pciDeviceId, 0x00E6u);
    EXPECT_EQ(info.info.mpiVersion, 0x18000100u);
    EXPECT_EQ(info.info.pciBus[0], 59);
    EXPECT_EQ(info.info.pciDevFunc, 0);
    EXPECT_STREQ(info.info.driverVersion, "quinto3-43.100.00.00");
    EXPECT_EQ(info.info.numDevicesAttached, 10u);
}

TEST_F(Channel, PciConfigurationSpaceAndDriverParameters) {
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    KX_DRV_PCI_CONFIG_CMD pci{};
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 17, 1, &pci, nullptr), 0);
    // Configuration space is little-endian: the vendor ID is in bytes 0 and 1, the device ID in
    // bytes 2 and 3, so 0x1F3C is stored as 3C 1F.
    EXPECT_EQ(pci.payload.configSpace[0] | pci.payload.configSpace[1] << 8, 0x1F3C);
    EXPECT_EQ(pci.payload.configSpace[2] | pci.payload.configSpace[3] << 8, 0x00E6);
    // The capability list ends.
    uint8_t at = pci.payload.configSpace[0x34];
    // Byte 0x34 points to the first capability, and the byte after each capability's ID points to
    // the next, with 0 as the end. The count stops the walk if the list loops; 48 is what fits in
    // the 192 bytes behind the 64-byte header at 4 bytes each.
    int steps = 0;
    while (at != 0 && steps < 48)
        at = pci.payload.configSpace[at + 1], ++steps;
    EXPECT_LT(steps, 48);
    msgpt_ioctl_drv_parameters params{};
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 26, 1, &params, nullptr), 0);
    EXPECT_EQ(params.support64BitMsgCommand, 1);
    EXPECT_EQ(params.diagFlags, 2);
}

TEST_F(Channel, TheDriverWithout64BitRecordsSaysSo) {
    // Replaces the session that SetUp began, so the library's channel is opened after this line.
    start(fixture("no-64bit-driver.json"));
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(0);
    msgpt_ioctl_drv_parameters params{};
    ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 26, 1, &params, nullptr), 0);
    EXPECT_EQ(params.support64BitMsgCommand, 0);
}

// Discovery fixtures: what each one shows to a library that walks the minors.
struct DiscoveryCase {
    // One host and what a discovery scan finds there. The minors listed must open, and others may
    // open too, but an empty list means that none may. The two flags tell whether /etc/brisan and
    // /dev/quinto3ctl exist.
    const char* fixture;
    std::vector<int> itMinors;  // minors whose IT channel opens
    bool brisan;
    bool node;
};

TEST_F(Channel, DiscoveryFixturesShowWhatTheyAreNamedFor) {
    const DiscoveryCase cases[] = {
        {"node-channel.json", {}, true, true},
        {"adapters-65.json", {0, 1, 63, 64}, true, false},
        {"pcie-switch.json", {0, 1}, true, false},
        {"ir-firmware-hba-family.json", {0, 1}, true, false},
        {"no-brisan.json", {0}, false, false},
        {"no-driver.json", {}, true, false},
        {"unmanaged-minor2.json", {0, 2, 5}, true, false},
    };
    for (const DiscoveryCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        start(fixture(c.fixture));
        // Built with the HBA family word, so a minor counts as opened only if it accepts that
        // family.
        Library lib;
        std::vector<int> opened;
        // Goes well past 255, where the version words repeat, so the scan also covers minors that
        // the name alone sets apart.
        for (int minor = 0; minor < 1024; ++minor) {
            hvk::HvkMgmtHandle h = 0;
            if (hvk::hvk_MgmtUserInit(&lib.forMinor(minor), 0, &h) == 0) {
                opened.push_back(minor);
                hvk::hvk_MgmtUserDestroy(h);
            }
        }
        for (int want : c.itMinors)
            EXPECT_NE(std::find(opened.begin(), opened.end(), want), opened.end()) << want;
        if (c.itMinors.empty()) {
            EXPECT_TRUE(opened.empty());
        }
        hvk::HvkFileStat st;
        EXPECT_EQ(hvk::hvkStat("/etc/brisan", &st) == 0, c.brisan);
        EXPECT_EQ(hvk::hvkStat("/dev/quinto3ctl", &st) == 0, c.node);
    }
}

TEST_F(Channel, ThePcieSwitchAnswersItsPortType) {
    start(fixture("pcie-switch.json"));
    Library lib;
    const hvk::HvkMgmtHandle h = lib.open(1);
    Mpi m;
    // A 12-byte message gives send a data offset of 3 words; byte 3 holds the function code.
    m.message.assign(12, 0);
    m.message[3] = KX_MPI2_FUNCTION_PORT_FACTS;
    m.send(h);
    // Checked before the status, since send presets reply bytes 14 and 15 and a call that failed
    // may leave them as they were.
    ASSERT_EQ(m.rc, 0);
    EXPECT_EQ(m.iocStatus(), 0);
    EXPECT_EQ(m.reply[21], 0x31);
}

TEST_F(Channel, IocFactsTellItFromIrFirmware) {
    start(fixture("ir-firmware-hba-family.json"));
    Library lib;
    for (int minor : {0, 1}) {
        const hvk::HvkMgmtHandle h = lib.open(minor);
        Mpi m;
        m.message.assign(12, 0);
        m.message[3] = KX_MPI2_FUNCTION_IOC_FACTS;
        m.send(h);
        ASSERT_EQ(m.rc, 0);
        KX_MPI2_IOC_FACTS_REPLY_MSG facts;
        std::memcpy(&facts, m.reply.data(), sizeof facts);
        EXPECT_EQ(facts.Function, KX_MPI2_FUNCTION_IOC_FACTS);
        EXPECT_EQ(facts.MsgVersion, 0x0206);
        // Both minors open with the HBA family word, so the family cannot tell the firmware apart.
        // Capability bit 0x1000 does: it is set on minor 0 and clear on minor 1.
        EXPECT_EQ((facts.IOCCapabilities & 0x1000) != 0, minor == 0) << minor;
    }
}

TEST_F(Channel, TheControlNodeServesTheSameDriver) {
    start(fixture("node-channel.json"));
    Library lib;
    hvk::HvkMgmtHandle h = 0;
    // This host offers no native channel, so the node is the way in.
    EXPECT_NE(hvk::hvk_MgmtUserInit(&lib.forMinor(0), 0, &h), 0);
    const int fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
    ASSERT_GE(fd, 0);
    // The record begins with the instance number, so zeroes ask for instance 0.
    uint8_t info[92] = {0};
    EXPECT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_ADAPTER_INFO, info), 0);
    uint32_t type;
    std::memcpy(&type, info + 12, 4);
    EXPECT_EQ(type, KX_DRV_ADAPTER_TYPE_SAS3);
    uint8_t other[92] = {0};
    other[0] = 7;  // no instance 7
    errno = 0;
    EXPECT_NE(hvk::hvkIoctl(fd, KX_DRV_IOCTL_ADAPTER_INFO, other), 0);
    EXPECT_EQ(errno, ENODEV);
    // An MPI request carries its message inline.
    std::vector<uint8_t> reply(68, 0);
    std::vector<uint8_t> cmd(kxDrvQuinto3CommandSize(12), 0);
    KX_DRV_QUINTO3COMMAND head{};
    head.timeout = 180;
    head.replyAddress = reinterpret_cast<uint64_t>(reply.data());
    head.replySize = 68;
    head.dataSgeOffset = 3;
    // Copies just the head of the structure, because the message starts directly behind it in the
    // buffer.
    std::memcpy(cmd.data(), &head, KX_DRV_QUINTO3COMMAND_HEAD);
    cmd[KX_DRV_QUINTO3COMMAND_HEAD + 3] = KX_MPI2_FUNCTION_IOC_FACTS;
    ASSERT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_MPI_COMMAND, cmd.data()), 0);
    EXPECT_EQ(reply[3], KX_MPI2_FUNCTION_IOC_FACTS);
    uint8_t reset[12] = {0};
    EXPECT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_HARD_RESET, reset), 0);
    // The node's event query is as long as its request code says.
    uint8_t query[32] = {0};
    EXPECT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_EVENT_QUERY, query), 0);
    EXPECT_EQ(query[12] | query[13] << 8, 200);
    EXPECT_EQ(hvk::hvkClose(fd), 0);
    const std::vector<Json> ioctls = linesOf("ioctl");
    ASSERT_FALSE(ioctls.empty());
    // The request code carries the record size in bits 16 to 29: 0xC05C4C11 holds 0x5C, which is
    // 92. In the same way 0xC0484C14 below holds 0x48, or 72.
    EXPECT_EQ(ioctls.front()["ioctl"], "0xC05C4C11");
    EXPECT_EQ(ioctls.front()["size"], 92);
    EXPECT_EQ(linesOf("mpi").back()["ioctl"], "0xC0484C14");
}

// Both paths to the adapter information answer a hostile driver text the
// same way: its 32 bytes with no end.
TEST_F(Channel, AHostileDriverTextHasNoEndOnEitherPath) {
    // The text starts at byte 48 of the 92-byte record; finding no zero in its 32 bytes means that
    // it has no terminator.
    auto endless = [](const uint8_t* record92) {
        return std::memchr(record92 + 48, 0, 32) == nullptr;
    };
    {
        Library lib;
        const hvk::HvkMgmtHandle h = lib.open(0);
        ASSERT_NE(h, 0u);
        hvksim::injectFault(R"({"kind":"invoke","callback":16,"hostile":true})");
        KX_DRV_IOC_INFO info{};
        ASSERT_EQ(hvk::hvk_MgmtUserCallbackInvokeInt(h, 0, 16, 1, &info, nullptr), 0);
        EXPECT_TRUE(endless(reinterpret_cast<const uint8_t*>(&info)));
    }
    start(fixture("node-channel.json"));
    // The rule names the second call, so the first ioctl is answered normally and serves as the
    // comparison.
    hvksim::injectFault(R"({"kind":"ioctl","ioctl":"0xC05C4C11","call":2,"hostile":true})");
    const int fd = hvk::hvkOpen("/dev/quinto3ctl", O_RDWR);
    ASSERT_GE(fd, 0);
    uint8_t first[92] = {0}, second[92] = {0};
    ASSERT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_ADAPTER_INFO, first), 0);
    ASSERT_EQ(hvk::hvkIoctl(fd, KX_DRV_IOCTL_ADAPTER_INFO, second), 0);
    EXPECT_FALSE(endless(first));
    EXPECT_TRUE(endless(second));
    EXPECT_EQ(linesOf("ioctl").back()["fault"], "hostile");
    EXPECT_EQ(hvk::hvkClose(fd), 0);
}

}  // namespace
}  // namespace hvksimtest
