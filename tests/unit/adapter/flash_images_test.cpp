// The firmware images in flash through the controller data object against
// the simulator: the dual-image report built from the component lists, the
// backup image's package version, the two capability answers and the boot
// image selection with its deferred write.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/ReportDump.h"

using namespace adaptertest;

namespace {

// The status that the faults inject. A 4 in an expected string is therefore this status passed on,
// while -1 is the report's own answer.
constexpr int kRefused = 4;
constexpr const char* kFlashCompInfo = "0x0800";  // adapterOperations4.supportFlashCompInfo
constexpr const char* kFlashCompDual = "0x0A00";  // ... with supportDualFWUpdate
// Begins each recorded component-list request. The tests cut it off to compare only the mailbox
// byte, length and status.
const std::string kFlash = "0x010F0500/";

// The name is taken as it stands, including a trailing blank: "APP " and "APP" are different
// components to the report.
Json component(const std::string& name, const std::string& version) {
    return {{"name", name}, {"version", version}};
}

// Sets the capability bits apart from the lists, so a scenario can announce dual update and still
// have no backup list.
Json withLists(const char* ops4, Json lists) {
    return oneController({{"capabilities", {{"adapterOperations4", ops4}}}, {"flashLists", lists}});
}

// Also used for U8 and bool, which print as numbers: true gives 1.
std::string s(int v) {
    return std::to_string(v);
}

// "status" and the dump of what getShowDualImages added.
std::string dualImages() {
    auto adapter = firstAdapter();
    if (!adapter)
        return "no adapter";
    // The object is dumped after a failure too, so the tests can see that a failed report added
    // nothing.
    json::Object obj;
    const int status = adapter->getShowDualImages(obj);
    return s(status) + "\n" + dump(obj);
}

// "status mode" of the boot image selection as a fresh run reads it.
std::string bootMode() {
    auto adapter = firstAdapter();
    // Neither of the two modes, so a 9 in the result means that the call didn't write it.
    U8 mode = 9;
    const int status = adapter ? adapter->getFwBootTypeMode(&mode) : -100;
    return s(status) + " " + s(mode);
}

}  // namespace

// The built-in host's report is in the report sections' golden file.
TEST(AdapterFlashImages, EachImageIsReadHeadFirstThenWhole) {
    SimHost host(Json(nullptr));
    const std::string out = host.run(dualImages);
    EXPECT_EQ(out.substr(0, 2), "0\n") << out;
    // The first mailbox byte picks the image: 00 active, 02 backup, 01 pending, read in that
    // order. The head is asked for with 80 bytes and the second read with the length of the whole
    // list, 584 for the active and backup images and 224 for the pending one.
    EXPECT_EQ(join(host.dcmds(KX_DCMD_CTRL_FLASH_COMP_INFO_GET)),
              kFlash + "00/80/0 " + kFlash + "00/584/0 " + kFlash + "02/80/0 " + kFlash +
                  "02/584/0 " + kFlash + "01/80/0 " + kFlash + "01/224/0");
}

// An image without components is judged by its kind. For the active and the backup image it ends
// the report with -1, while an empty pending list is normal and only leaves that image out. The
// backup is read only if dual update is announced. With -1 the dump is empty even where the active
// image was read before.
TEST(AdapterFlashImages, ListsDecideWhichImagesAreReported) {
    const Json active = Json::array({component("APP ", "5.290.02-3997")});
    struct Case {
        const char* name;
        Json scenario;
        const char* expected;  // status and dump
        const char* sent;      // mailbox byte 0 / length / status of each read
    };
    // A list of one component fits in the 80 bytes of the head read, so "00/80/0 00/80/0" is the
    // head and then the list, not a repeated request.
    const Case cases[] = {
        {"no dual update: no backup read, no backup image",
         withLists(kFlashCompInfo, {{"active", active}}),
         "0\n{\n  Active Firmware = {\n    FW Version = \"5.290.02-3997\"\n  }\n}\n",
         "00/80/0 00/80/0 01/80/0"},
        {"no pending image: one pending read",
         withLists(kFlashCompDual, {{"active", active}, {"backup", active}}),
         "0\n{\n  Active Firmware = {\n    FW Version = \"5.290.02-3997\"\n  }\n"
         "  Backup Firmware = {\n    FW Version = \"5.290.02-3997\"\n  }\n}\n",
         "00/80/0 00/80/0 02/80/0 02/80/0 01/80/0"},
        {"dual update without a backup list: -1, pending not read",
         withLists(kFlashCompDual, {{"active", active}}), "-1\n{\n}\n", "00/80/0 00/80/0 02/80/0"},
        {"an empty active list", withLists(kFlashCompInfo, {{"active", Json::array()}}),
         "-1\n{\n}\n", "00/80/0"},
        // The first read is refused; its zeroed reply holds no component.
        {"no component lists", oneController(), "-1\n{\n}\n", "00/80/2"},
    };
    for (const Case& c : cases) {
        SimHost host(c.scenario);
        EXPECT_EQ(host.run(dualImages), c.expected) << c.name;
        std::string sent;
        // Drops the common opcode and joins the rest with blanks, as the sent column is written.
        for (const std::string& d : host.dcmds(KX_DCMD_CTRL_FLASH_COMP_INFO_GET))
            sent += (sent.empty() ? "" : " ") + d.substr(kFlash.size());
        EXPECT_EQ(sent, c.sent) << c.name;
    }
}

// Gives the active image a list made for each rule and reads the resulting members in their order.
// Names that match no row are skipped without an error: a list of nothing else still gives status
// 0 and an image without members.
TEST(AdapterFlashImages, ComponentNamesAndVersionsGiveTheKeys) {
    const std::string full(32, '7');
    struct Case {
        const char* name;
        Json list;
        const char* members;  // of "Active Firmware", one line each
    };
    // The comparison covers a fixed number of characters, so longer names match as well: HIIMXYZ
    // counts as HIIM and replaces its value, and PACKAGE1 counts as PACKAGE, while PACKAG is too
    // short. A version of 32 characters leaves no room for a terminator and must still come out
    // with exactly 32.
    const Case cases[] = {
        {"every row",
         Json::array({component("BIOS", "b"), component("CTLR", "c"), component("HIIM", "h"),
                      component("PCLI", "p"), component("HIIA", "a"), component("BTBL", "t"),
                      component("APP ", "f"), component("SGFW", "s"), component("NVDT", "n"),
                      component("MBBL", "m"), component("BOOT", "o"), component("CBB ", "x"),
                      component("CPLD", "l"), component("PACKAGE", "k")}),
         "BIOS Version = \"b\"|CTLR Version = \"c\"|HIIM Version = \"h\"|PCLI Version = "
         "\"p\"|HIIA Version = \"a\"|Boot Block Version = \"t\"|FW Version = \"f\"|SGFW "
         "Version = \"s\"|NVDATA Version = \"n\"|Master Boot Block Version = \"m\"|BOOT Version "
         "= \"o\"|CBB Version = \"x\"|CPLD Version = \"l\"|FW Package Build = \"k\""},
        {"the blank of APP and CBB is compared",
         Json::array({component("APPX", "1"), component("APP", "2"), component("CBB", "3"),
                      component("CBBX", "4")}),
         ""},
        {"four characters decide; PACKAGE needs seven",
         Json::array({component("HIIM", "1"), component("HIIMXYZ", "2"), component("PACKAG", "3"),
                      component("PACKAGE1", "4")}),
         "HIIM Version = \"2\"|FW Package Build = \"4\""},
        {"a later entry replaces the value in the first place",
         Json::array({component("BIOS", "old"), component("APP ", "f"), component("BIOS", "new")}),
         "BIOS Version = \"new\"|FW Version = \"f\""},
        {"a version filling its 32 bytes", Json::array({component("APP ", full)}),
         "FW Version = \"77777777777777777777777777777777\""},
    };
    for (const Case& c : cases) {
        SimHost host(withLists(kFlashCompInfo, {{"active", c.list}}));
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            json::Object obj;
            // A failed report gets its own word, since an empty text is a valid result here.
            if (!adapter || adapter->getShowDualImages(obj) != 0)
                return std::string("failed");
            json::Object& image = obj["Active Firmware"];
            std::string text;
            // Walks the members in the order they were first added, so the expected text checks
            // the order as well as the values.
            for (auto it = image.Begin(); it != image.End(); ++it)
                text += (text.empty() ? "" : "|") + (*it).name + " = \"" +
                        static_cast<const json::String&>((*it).element).Value() + "\"";
            return text;
        });
        EXPECT_EQ(out, c.members) << c.name;
    }
}

// With one component in each of the three images, a full report takes six reads, and the fault
// hits one of them at a time. A failed head of the active or backup image gives -1, because its
// missing component is what counts; the other four reads pass on the injected 4. Even a failure at
// the fifth read, with two images complete, leaves the object empty.
TEST(AdapterFlashImages, FailedReadsEndTheReportWithTheirStatus) {
    const Json active = Json::array({component("APP ", "5.290.02-3997")});
    const Json pending = Json::array({component("APP ", "5.300.01-4102")});
    struct Case {
        const char* name;
        int failedCall;  // of the component-list command
        const char* expected;
    };
    // Reads in order: active head, active list, backup head, backup list,
    // pending head, pending list.
    const Case cases[] = {
        {"active head: its zeroed reply has no component", 1, "-1"},
        {"active list", 2, "4"},
        {"backup head", 3, "-1"},
        {"backup list", 4, "4"},
        {"pending head: its status, no pending list read", 5, "4"},
        {"pending list", 6, "4"},
    };
    for (const Case& c : cases) {
        Json scenario = withLists(kFlashCompDual,
                                  {{"active", active}, {"backup", active}, {"pending", pending}});
        // The call number counts the requests with this opcode from 1, so no other command shifts
        // it.
        scenario["faults"] = Json::array({{{"opcode", KX_DCMD_CTRL_FLASH_COMP_INFO_GET},
                                           {"call", c.failedCall},
                                           {"status", kRefused}}});
        SimHost host(scenario);
        EXPECT_EQ(host.run(dualImages), std::string(c.expected) + "\n{\n}\n") << c.name;
        // Nothing is read after the failed read.
        EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_FLASH_COMP_INFO_GET).size(),
                  static_cast<size_t>(c.failedCall))
            << c.name;
    }
}

// The backup list is searched to its end, so the second of two package entries wins: 52.26.1-4950
// replaces 52.26.0-4932. Finding none is no failure. The status is 0 and the buffer keeps its
// content, so a caller must preset it to tell the two apart.
TEST(AdapterFlashImages, BackupPackageVersionIsTheLastPackageEntry) {
    const Json active = Json::array({component("APP ", "5.290.02-3997")});
    struct Case {
        const char* name;
        Json scenario;
        const char* expected;  // status and the caller's 32 bytes as text
    };
    const Case cases[] = {
        {"two package entries",
         withLists(
             kFlashCompDual,
             {{"active", active},
              {"backup", Json::array({component("PACKAGE", "52.26.0-4932"), component("APP ", "x"),
                                      component("PACKAGE", "52.26.1-4950")})}}),
         "0 52.26.1-4950"},
        {"no package entry: buffer unchanged",
         withLists(kFlashCompDual, {{"active", active}, {"backup", active}}), "0 untouched"},
        {"no backup image", withLists(kFlashCompInfo, {{"active", active}}), "-1 untouched"},
    };
    for (const Case& c : cases) {
        SimHost host(c.scenario);
        const std::string out = host.run([] {
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            // One byte more than the 32 a version may take.
            char version[33];
            std::memset(version, 'z', sizeof(version));
            // The text stays readable if nothing is written, and the z bytes behind it would show
            // a version that was copied without a terminator.
            std::strcpy(version, "untouched");
            const int status = adapter->getlocaleFwVersion(version);
            // A version may fill its 32 bytes without a terminator, so the length is bounded here.
            return s(status) + " " + std::string(version, strnlen(version, 32));
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// The two answers depend on separate bits: 0x0800 for the flash lists, 0x0200 for dual update, and
// 0x0A00 is both. A missing capability is status 0 with false, not an error.
TEST(AdapterFlashImages, CapabilityAnswersFollowTheirBits) {
    struct Case {
        const char* ops4;
        const char* expected;  // flash lists, dual update
    };
    const Case cases[] = {
        {"0x0000", "0 0 0 0"}, {"0x0800", "0 1 0 0"}, {"0x0200", "0 0 0 1"}, {"0x0A00", "0 1 0 1"}};
    for (const Case& c : cases) {
        SimHost host(oneController({{"capabilities", {{"adapterOperations4", c.ops4}}}}));
        const std::string out = host.run([] {
            Controller* ctrl = firstController();
            if (!ctrl)
                return std::string("no controller");
            AdapterDataOxu data(ctrl, nullptr);
            // Preset to true, so that a 0 in the result must have been written by the call.
            bool lists = true, dual = true;
            const int s1 = data.supportFlashCompInfo(&lists);
            const int s2 = data.FwtypeModeSupported(&dual);
            return s(s1) + " " + s(lists) + " " + s(s2) + " " + s(dual);
        });
        EXPECT_EQ(out, c.expected) << c.ops4;
    }
    // An unreadable controller information is the answer and leaves the outputs.
    Json scenario = oneController({{"capabilities", {{"adapterOperations4", "0x0A00"}}}});
    // Two faults are needed because each of the two methods reads the controller information
    // itself: the first failure meets supportFlashCompInfo(), the second FwtypeModeSupported().
    scenario["faults"] =
        Json::array({{{"opcode", KX_DCMD_CTRL_GET_INFO}, {"call", 1}, {"status", kRefused}},
                     {{"opcode", KX_DCMD_CTRL_GET_INFO}, {"call", 2}, {"status", kRefused}}});
    SimHost host(scenario);
    const std::string out = host.run([] {
        Controller* ctrl = firstController();
        if (!ctrl)
            return std::string("no controller");
        AdapterDataOxu data(ctrl, nullptr);
        // Preset to false while the scenario has both bits set, so an output written in spite of
        // the failure would show as 1.
        bool lists = false, dual = false;
        const int s1 = data.supportFlashCompInfo(&lists);
        const int s2 = data.FwtypeModeSupported(&dual);
        return s(s1) + " " + s(lists) + " " + s(s2) + " " + s(dual);
    });
    EXPECT_EQ(out, "4 0 4 0");
}

// Only the lowest bit of the argument counts: 3 selects image 1 and 2 selects image 0, both with
// status 0. Until the end call the selection lives in the adapter's record, which the getter
// already answers from.
TEST(AdapterFlashImages, BootImageSelectionTakesBitZeroAndGoesOutAtTheEnd) {
    SimHost host(oneController({{"capabilities", {{"adapterOperations4", kFlashCompDual}}}}));
    const std::string first = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U8 before = 9, afterThree = 9, afterTwo = 9;
        const int g1 = adapter->getFwBootTypeMode(&before);
        // 3 & 1 is 1, so the next read has to give 1 although nothing has been sent yet.
        const int set3 = adapter->setFwBootTypeMode(3);
        // Judged by what it leaves: a failed read keeps the value set before.
        (void)adapter->getFwBootTypeMode(&afterThree);
        const int set2 = adapter->setFwBootTypeMode(2);
        // Judged by what it leaves: a failed read keeps the value set before.
        (void)adapter->getFwBootTypeMode(&afterTwo);
        // The last of three selections, and the only one that reaches the firmware. It differs
        // from the 0 before it, so the later run can tell which was written.
        const int set1 = adapter->setFwBootTypeMode(1);
        // Without this call the selections would be lost with the adapter.
        const int end = adapter->endCtlrPropUpdate();
        return s(g1) + " " + s(before) + " " + s(set3) + " " + s(afterThree) + " " + s(set2) + " " +
               s(afterTwo) + " " + s(set1) + " " + s(end);
    });
    EXPECT_EQ(first, "0 0 0 1 0 0 0 0");
    // The setters sent nothing; the end call sent the record once.
    EXPECT_EQ(host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET).size(), 1u);
    // A new adapter has no record of the selection, so the 1 must come from the simulated
    // firmware.
    EXPECT_EQ(host.run(bootMode), "0 1");
}

// The setter succeeds because it changes only the record, so a refusal comes to light in
// endCtlrPropUpdate(). A caller that checks the setter alone would take the selection as made.
TEST(AdapterFlashImages, ARefusedBootImageSelectionIsNotReportedAsSet) {
    Json scenario = oneController({{"capabilities", {{"adapterOperations4", kFlashCompDual}}}});
    scenario["faults"] =
        Json::array({{{"opcode", KX_DCMD_CTRL_PROPERTIES_SET}, {"status", kRefused}}});
    SimHost host(scenario);
    auto setAndRead = [] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U8 mode = 9;
        const int set = adapter->setFwBootTypeMode(1);
        const int end = adapter->endCtlrPropUpdate();
        // Read after the refused write by the same adapter: the result is 0, so the selection that
        // failed is no longer held.
        const int get = adapter->getFwBootTypeMode(&mode);
        return s(set) + " " + s(end) + " " + s(get) + " " + s(mode);
    };
    EXPECT_EQ(host.run(setAndRead), "0 4 0 0");
    // The fresh run confirms that the firmware kept its old selection.
    EXPECT_EQ(host.run(bootMode), "0 0");
}

// The setter has to read the properties before it can change one bit of them. If that read fails
// it returns the status and leaves nothing to be written, so the end call has no work and gives 0.
TEST(AdapterFlashImages, BootImageSelectionWithoutPropertiesChangesNothing) {
    Json scenario = oneController();
    // This fault names no call, so it meets the read of the getter and that of the setter alike.
    scenario["faults"] =
        Json::array({{{"opcode", KX_DCMD_CTRL_PROPERTIES_GET}, {"status", kRefused}}});
    SimHost host(scenario);
    const std::string out = host.run([] {
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        U8 mode = 9;
        const int get = adapter->getFwBootTypeMode(&mode);
        const int set = adapter->setFwBootTypeMode(1);
        const int end = adapter->endCtlrPropUpdate();
        return s(get) + " " + s(mode) + " " + s(set) + " " + s(end);
    });
    EXPECT_EQ(out, "4 9 4 0");
    // The end call's 0 alone would not tell a write from no write, so the requests are checked
    // too: no half-known record may go out.
    EXPECT_TRUE(host.dcmds(KX_DCMD_CTRL_PROPERTIES_SET).empty());
}
