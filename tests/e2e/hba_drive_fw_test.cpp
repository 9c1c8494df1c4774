// Drive and expander firmware download on the built-in IT host (/c2: SAS
// HDDs in slots 0-3 and a SAS SSD in slot 6 of enclosure 0, SATA SSDs in
// slots 4-5, the enclosure's own device as e0) and on the tri-mode host (NVMe
// drives /c2/s8 and /c2/s12): the WRITE BUFFER and ATA DOWNLOAD MICROCODE
// commands as the devices receive them, the revision each device runs
// afterwards, and the refusals that send nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/support/TestFwImage.h"

namespace {

using nlohmann::json;

constexpr int kCheckCondition = 0x404C;  // the library's status for CHECK CONDITION
constexpr int kRefused = 255;            // a row's -1 as the rows show it

// A download command as the device got it.
struct Command {
    std::string handle;
    std::string cdb;  // upper-case hex
    unsigned dataLength;
};

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

class Host {
  public:
    explicit Host(const std::string& fixture = "default-host") : host_(e2e::hvkFixture(fixture)) {}
    // The built-in IT host with these JSON Patch operations on top.
    struct Patch {
        json ops;
    };
    explicit Host(const Patch& patch) : host_(writePatch(patch.ops)) {}

    // Runs the command (words split at blanks); the firmware commands it sent
    // are in commands() afterwards.
    e2e::RunResult run(const std::string& command) {
        seen_ = host_.transcript().size();
        std::vector<std::string> args;
        for (size_t at = 0; at < command.size();) {
            const size_t end = command.find(' ', at);
            args.push_back(command.substr(at, end - at));
            at = end == std::string::npos ? command.size() : end + 1;
        }
        return host_.run(args);
    }
    std::vector<Command> commands() const {
        std::vector<Command> out;
        const std::vector<json> lines = host_.transcript();
        for (size_t i = seen_; i < lines.size(); ++i) {
            const json& l = lines[i];
            if (l.value("function", "") != "0x00")
                continue;
            const std::string op = l.value("opcode", "");
            if (op != "0x3B" && op != "0x96" && op != "0xA1")
                continue;
            out.push_back(
                {l.value("devHandle", ""), upper(l.value("cdb", "")), l.value("dataLength", 0u)});
        }
        return out;
    }
    // Writes of SAS IO unit page 1 in this run: the first prepare on a host
    // sets the adapter's report-device-missing delay; later ones find it set.
    size_t pageOneWrites() const {
        size_t n = 0;
        const std::vector<json> lines = host_.transcript();
        for (size_t i = seen_; i < lines.size(); ++i)
            n += lines[i].value("function", "") == "0x04" && lines[i].value("action", -1) == 2 &&
                 lines[i].value("extPageType", -1) == 0x10 && lines[i].value("pageNumber", -1) == 1;
        return n;
    }
    std::string revision(const std::string& handle) const {
        const json a = host_.adapterState(0);
        return a.contains("targets")
                   ? a["targets"].value(handle, json::object()).value("revision", "")
                   : "";
    }
    bool downloadPending(const std::string& handle) const {
        const json a = host_.adapterState(0);
        return a.contains("targets") &&
               a["targets"].value(handle, json::object()).contains("firmwareDownload");
    }
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    const std::string& simDir() const { return host_.simDir; }

  private:
    static std::string writePatch(const json& patch) {
        std::ifstream in(e2e::hvkFixture("default-host"));
        json doc = json::parse(in);
        for (const json& op : patch)
            doc.push_back(op);
        const std::string path = e2e::makeTempDir() + "/host.json";
        std::ofstream(path) << doc.dump();
        return path;
    }

    e2e::HvkHost host_;
    std::string dir_ = e2e::makeTempDir();
    size_t seen_ = 0;
};

json statusOf(const e2e::RunResult& r) {
    json doc;
    EXPECT_XML_OK(r);
    try {
        doc = json::parse(e2e::payload(r.out));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not one JSON document: " << e.what() << "\n" << r.out;
        return json::object();
    }
    if (!doc.contains("Controllers") || doc["Controllers"].size() != 1) {
        ADD_FAILURE() << "not one result block:\n" << r.out;
        return json::object();
    }
    return doc["Controllers"][0]["Command Status"];
}

// The 10-byte WRITE BUFFER as hex: mode, buffer id, offset, length.
std::string wb10(unsigned mode, unsigned buffer, unsigned offset, unsigned length) {
    char b[64];
    std::snprintf(b, sizeof b, "3B%02X%02X%06X%06X00", mode, buffer, offset, length);
    return b;
}
std::string wb16(unsigned mode, unsigned buffer, unsigned offset, unsigned length) {
    char b[64];
    std::snprintf(b, sizeof b, "96%02X00000000%08X%08X%02X00", mode, offset, length, buffer);
    return b;
}
// ATA PASS-THROUGH (12) with DOWNLOAD MICROCODE: flags, subcommand, blocks,
// block offset.
std::string ata(unsigned flags, unsigned sub, unsigned blocks, unsigned blockOffset) {
    char b[64];
    std::snprintf(b, sizeof b, "A10A%02X%02X%02X%02X%02X%02XA0920000", flags, sub, blocks & 0xFF,
                  blocks >> 8, blockOffset & 0xFF, blockOffset >> 8);
    return b;
}
const std::string kPad6 = "000000000000";  // CDB bytes 10-15 of mode 5's 16-byte length

struct ModeCase {
    const char* name;
    const char* fixture;
    const char* target;   // the object path
    const char* handle;   // the device's handle
    const char* options;  // after src=
    const char* revision;
    std::vector<Command> sent;
};

// Every mode on every kind of device: what each device got, and the revision
// it runs afterwards (3020-byte images).
TEST(HbaDriveFirmware, EveryModeReachesTheDeviceAsItsCommands) {
    const ModeCase cases[] = {
        {"SAS, default mode 7",
         "default-host",
         "/c2/e0/s0",
         "0x0013",
         "",
         "N001",
         {{"0x0013", wb10(7, 0, 0, 3020), 3020}}},
        {"SAS, 1 KB chunks",
         "default-host",
         "/c2/e0/s1",
         "0x0014",
         " mode=7 chunksize=1",
         "N001",
         {{"0x0014", wb10(7, 0, 0, 1024), 1024},
          {"0x0014", wb10(7, 0, 1024, 1024), 1024},
          {"0x0014", wb10(7, 0, 2048, 972), 972}}},
        {"SAS, mode 5 in a 16-byte CDB",
         "default-host",
         "/c2/e0/s2",
         "0x0015",
         " mode=5",
         "N001",
         {{"0x0015", wb10(5, 0, 0, 3020) + kPad6, 3020}}},
        {"SAS SSD, mode E activated now",
         "default-host",
         "/c2/e0/s6",
         "0x0019",
         " mode=E activatenow",
         "N001",
         {{"0x0019", wb10(0x0E, 0, 0, 3020), 3020}, {"0x0019", wb10(0x0F, 0, 0, 0), 0}}},
        // The tail of a SATA chunk is padded to whole blocks: 3020 -> 3072.
        {"SATA, default mode 7",
         "default-host",
         "/c2/e0/s4",
         "0x0017",
         "",
         "QVNEW001",
         {{"0x0017", ata(0xC6, 0x03, 6, 0), 3072}}},
        {"SATA, 1 KB chunks",
         "default-host",
         "/c2/e0/s5",
         "0x0018",
         " chunksize=1",
         "QVNEW001",
         {{"0x0018", ata(0xC6, 0x03, 2, 0), 1024},
          {"0x0018", ata(0xC6, 0x03, 2, 2), 1024},
          {"0x0018", ata(0xC6, 0x03, 2, 4), 1024}}},
        {"SATA, mode 5",
         "default-host",
         "/c2/s8",
         "0x001A",
         " mode=5",
         "QVNEW001",
         {{"0x001A", ata(0x06, 0x07, 6, 0), 3072}}},
        {"NVMe, default mode 7",
         "trimode",
         "/c2/s8",
         "0x001A",
         "",
         "NVNEW001",
         {{"0x001A", wb10(7, 0, 0, 3020), 3020}}},
        {"NVMe, mode 5",
         "trimode",
         "/c2/s12",
         "0x001B",
         " mode=5",
         "NVNEW001",
         {{"0x001B", wb10(5, 0, 0, 3020) + kPad6, 3020}}},
        {"NVMe, mode E activated now",
         "trimode",
         "/c2/s8",
         "0x001A",
         " mode=E activatenow",
         "NVNEW001",
         {{"0x001A", wb10(0x0E, 0, 0, 3020), 3020}, {"0x001A", wb10(0x0F, 0, 0, 0), 0}}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(c.fixture);
        const std::string image = host.file("fw.bin", testfw::image(c.revision, 3000));
        const e2e::RunResult r =
            host.run(std::string(c.target) + " download src=" + image + c.options + " J");
        const json status = statusOf(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(status.value("Status", ""), "Success");
        EXPECT_EQ(status.value("Description", ""), "Firmware Download Succeeded.");
        // The console note goes to standard error under J.
        EXPECT_NE(r.err.find("Starting microcode update.please wait..."), std::string::npos);
        const std::vector<Command> sent = host.commands();
        ASSERT_EQ(sent.size(), c.sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].handle, c.sent[i].handle) << i;
            EXPECT_EQ(sent[i].cdb, c.sent[i].cdb) << i;
            EXPECT_EQ(sent[i].dataLength, c.sent[i].dataLength) << i;
        }
        EXPECT_EQ(host.pageOneWrites(), 1u);
        EXPECT_EQ(host.revision(c.handle), c.revision);
        EXPECT_FALSE(host.downloadPending(c.handle));
    }
}

struct Row {
    std::string drive;
    int errCd;
    std::string errMsg;
};

void expectRows(const json& status, const std::vector<Row>& rows) {
    if (rows.empty()) {
        EXPECT_FALSE(status.contains("Detailed Status")) << status.dump(1);
        return;
    }
    ASSERT_TRUE(status.contains("Detailed Status")) << status.dump(1);
    const json& got = status["Detailed Status"];
    ASSERT_EQ(got.size(), rows.size()) << status.dump(1);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(got[i].value("Drive", ""), rows[i].drive) << i;
        EXPECT_EQ(got[i].value("Status", ""), rows[i].errCd == 0 ? "Success" : "Failure") << i;
        EXPECT_EQ(got[i].value("ErrCd", 0), rows[i].errCd) << i;
        EXPECT_EQ(got[i].value("ErrMsg", ""), rows[i].errMsg) << i;
    }
}

void expectCommands(const std::vector<Command>& sent, const std::vector<std::string>& cdbs) {
    ASSERT_EQ(sent.size(), cdbs.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].cdb, cdbs[i]) << i;
}

// The firmware revision the tool shows for a drive.
std::string shownRevision(Host& host, const std::string& drive) {
    const e2e::RunResult r = host.run(drive + " show all J");
    const std::string text = e2e::payload(r.out);
    const std::string key = "\"Firmware Revision\" : \"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size();
    return text.substr(from, text.find('"', from) - from);
}

// Mode E keeps the running firmware; mode F, in a later run, activates what
// was kept, once.
TEST(HbaDriveFirmware, ADeferredImageRunsOnlyOnceActivated) {
    struct Case {
        const char* fixture;
        const char* drive;
        const char* handle;
        const char* before;
        const char* after;
    };
    const Case cases[] = {{"default-host", "/c2/e0/s0", "0x0013", "K004", "N001"},
                          {"trimode", "/c2/s12", "0x001B", "EPK9GB5Q", "NVNEW002"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        Host host(c.fixture);
        const std::string image = host.file("fw.bin", testfw::image(c.after));
        e2e::RunResult r = host.run(std::string(c.drive) + " download src=" + image + " mode=E J");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(statusOf(r).value("Description", ""), "Firmware Download Succeeded.");
        expectCommands(host.commands(), {wb10(0x0E, 0, 0, 3020)});
        EXPECT_EQ(host.revision(c.handle), c.before);
        EXPECT_TRUE(host.downloadPending(c.handle));
        EXPECT_EQ(shownRevision(host, c.drive), c.before);

        r = host.run(std::string(c.drive) + " download mode=F J");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        expectCommands(host.commands(), {wb10(0x0F, 0, 0, 0)});
        EXPECT_EQ(host.revision(c.handle), c.after);
        EXPECT_FALSE(host.downloadPending(c.handle));
        EXPECT_EQ(shownRevision(host, c.drive), c.after);

        // Nothing is kept any more: a second activation is refused.
        r = host.run(std::string(c.drive) + " download mode=F J");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        expectRows(statusOf(r), {{c.drive, kCheckCondition, "Mode F activate failed."}});
        EXPECT_EQ(host.revision(c.handle), c.after);
    }
}

// The expander form: the buffer id (cut to 8 bits) in every command, the
// activation step with forceactivate or mode F, one status line on success.
TEST(HbaDriveFirmware, ExpandersTakeTheBufferIdAndTheActivation) {
    const char* const kInProgress =
        "Expander FW update is in progress. It takes several minutes to complete";
    struct Step {
        const char* options;  // after "/c2/e0 download"
        std::vector<std::string> cdbs;
        const char* revision;
        bool pending;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"mode 7 with forceactivate, buffer 2",
         {{" src=IMG forceactivate mode=7 bufferid=2",
           {wb10(0x0E, 2, 0, 3020), wb10(0x0F, 2, 0, 0)},
           "E300",
           false}}},
        {"default mode activates by itself", {{" src=IMG", {wb10(7, 0, 0, 3020)}, "E300", false}}},
        {"mode 5", {{" src=IMG mode=5", {wb10(5, 0, 0, 3020) + kPad6}, "E300", false}}},
        {"mode E, then F, buffer 255",
         {{" src=IMG mode=E bufferid=255", {wb10(0x0E, 255, 0, 3020)}, "0210", true},
          {" mode=F bufferid=255", {wb10(0x0F, 255, 0, 0)}, "E300", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const std::string image = host.file("exp.bin", testfw::image("E300"));
        for (const Step& step : c.steps) {
            std::string options = step.options;
            const size_t at = options.find("IMG");
            if (at != std::string::npos)
                options.replace(at, 3, image);
            const e2e::RunResult r = host.run("/c2/e0 download" + options + " J");
            const json status = statusOf(r);
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_EQ(status.value("Status", ""), "Success");
            EXPECT_EQ(status.value("Description", ""), kInProgress);
            expectRows(status, {});
            expectCommands(host.commands(), step.cdbs);
            for (const Command& sent : host.commands())
                EXPECT_EQ(sent.handle, "0x0012");
            EXPECT_EQ(host.revision("0x0012"), step.revision);
            EXPECT_EQ(host.downloadPending("0x0012"), step.pending);
        }
    }
}

// An expander named that is not in the list gets its row, and refuses the
// expanders beside it before any is prepared.
TEST(HbaDriveFirmware, AnExpanderNotInTheListGetsItsRowAndNothing) {
    const Row missing = {"/c2/e9", kRefused, "Invalid expander Device ID."};
    struct Case {
        const char* target;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"/c2/e9", {missing}},
        {"/c2/e0,9", {{"/c2/e0", kRefused, "Not changed: another expander is refused."}, missing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Host host;
        const std::string image = host.file("exp.bin", testfw::image("E300"));
        const e2e::RunResult r = host.run(std::string(c.target) + " download src=" + image + " J");
        const json status = statusOf(r);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(status.value("Description", ""), "Firmware Download Failed.");
        expectRows(status, c.rows);
        EXPECT_TRUE(host.commands().empty());
        EXPECT_EQ(host.pageOneWrites(), 0u);
        EXPECT_EQ(host.revision("0x0012"), "0210");
    }
}

// A drive that refuses mode 7: the default mode tries mode 5 once more after
// a second prepare; mode=7 given does not, nor does an image refused.
TEST(HbaDriveFirmware, AFailedDefaultMode7FallsBackToMode5) {
    const json refuses7 =
        json::array({{{"op", "add"},
                      {"path", "/hvk/adapters/0/targets/0x0013/refusedFirmwareModes"},
                      {"value", json::array({7})}}});
    std::string badSum = testfw::image("N001");
    badSum[16] = static_cast<char>(badSum[16] ^ 0x01);
    struct Case {
        const char* name;
        bool refuses;
        std::string image;
        const char* options;
        std::vector<std::string> cdbs;
        int errCd;  // 0: succeeded
        const char* revision;
    };
    const Case cases[] = {
        {"mode 7 refused, mode 5 runs",
         true,
         testfw::image("N001"),
         "",
         {wb10(7, 0, 0, 3020), wb10(5, 0, 0, 3020) + kPad6},
         0,
         "N001"},
        {"mode=7 given: no second try",
         true,
         testfw::image("N001"),
         " mode=7",
         {wb10(7, 0, 0, 3020)},
         kCheckCondition,
         "K004"},
        // The device judged the image, not the mode: no second try.
        {"an unsound image is refused once",
         false,
         badSum,
         "",
         {wb10(7, 0, 0, 3020)},
         kCheckCondition,
         "K004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host = c.refuses ? Host(Host::Patch{refuses7}) : Host();
        const std::string image = host.file("fw.bin", c.image);
        const e2e::RunResult r = host.run("/c2/e0/s0 download src=" + image + c.options + " J");
        const json status = statusOf(r);
        EXPECT_EQ(r.exitCode, c.errCd == 0 ? 0 : 255) << r.out;
        if (c.errCd == 0)
            expectRows(status, {});
        else
            expectRows(status, {{"/c2/e0/s0", c.errCd, "PD firmware download failed."}});
        expectCommands(host.commands(), c.cdbs);
        EXPECT_EQ(host.revision("0x0013"), c.revision);
        EXPECT_FALSE(host.downloadPending("0x0013"));
    }
}

// An image whose file ends before its header says: the device refuses it
// and keeps its firmware. In one piece (mode 5) it is judged whole; in pieces
// the one shorter than those before ends the download.
TEST(HbaDriveFirmware, AShortImageIsRefusedAndChangesNothing) {
    const std::string cut = testfw::image("N001", 3000).substr(0, 2020);
    struct Case {
        const char* drive;
        const char* handle;
        const char* options;
        std::vector<std::string> cdbs;
        std::vector<unsigned> lengths;
        const char* revision;
    };
    const Case cases[] = {
        {"/c2/e0/s0",
         "0x0013",
         " mode=7 chunksize=1",
         {wb10(7, 0, 0, 1024), wb10(7, 0, 1024, 996)},
         {1024, 996},
         "K004"},
        {"/c2/e0/s1", "0x0014", " mode=5", {wb10(5, 0, 0, 2020) + kPad6}, {2020}, "K004"},
        // 2020 bytes padded to 4 blocks.
        {"/c2/e0/s4", "0x0017", " mode=5", {ata(0x06, 7, 4, 0)}, {2048}, "QV3B0104"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + c.options);
        Host host;
        const std::string image = host.file("cut.bin", cut);
        const e2e::RunResult r =
            host.run(std::string(c.drive) + " download src=" + image + c.options + " J");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        expectRows(statusOf(r), {{c.drive, kCheckCondition, "PD firmware download failed."}});
        const std::vector<Command> sent = host.commands();
        expectCommands(sent, c.cdbs);
        for (size_t i = 0; i < sent.size() && i < c.lengths.size(); ++i)
            EXPECT_EQ(sent[i].dataLength, c.lengths[i]) << i;
        EXPECT_EQ(host.revision(c.handle), c.revision);
        EXPECT_FALSE(host.downloadPending(c.handle));
    }
}

TEST(HbaDriveFirmware, EveryDriveIsTriedAndTheFailureCounts) {
    const json refuses7 =
        json::array({{{"op", "add"},
                      {"path", "/hvk/adapters/0/targets/0x0013/refusedFirmwareModes"},
                      {"value", json::array({7})}}});
    Host host(Host::Patch{refuses7});
    const std::string image = host.file("fw.bin", testfw::image("N001"));
    const e2e::RunResult r = host.run("/c2/e0/s0-1 download src=" + image + " mode=7 J");
    const json status = statusOf(r);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_EQ(status.value("Description", ""), "Firmware Download Failed.");
    expectRows(status, {{"/c2/e0/s0", kCheckCondition, "PD firmware download failed."},
                        {"/c2/e0/s1", 0, "-"}});
    EXPECT_EQ(host.revision("0x0013"), "K004");
    EXPECT_EQ(host.revision("0x0014"), "N001");
    // The drive that took its image keeps the prepared delays.
    EXPECT_EQ(host.pageOneWrites(), 1u);

    // A name that matches no drive refuses the command before any download.
    const e2e::RunResult missing = host.run("/c2/e0/s6-7 download src=" + image + " J");
    EXPECT_EQ(missing.exitCode, 255) << missing.out;
    expectRows(statusOf(missing), {{"/c2/e0/s7", kRefused, "Drive not found"},
                                   {"/c2/e0/s6", kRefused, "Not changed: another drive is refused."}});
    EXPECT_NE(host.revision("0x0019"), "N001");
}

// SATA drives take no deferred download: refused while judging, before any
// prepare, with nothing sent to the drive or the adapter's pages.
TEST(HbaDriveFirmware, SataDrivesRefuseModesEAndF) {
    struct Case {
        const char* options;
        const char* text;
    };
    const Case cases[] = {
        {" src=IMG mode=E", "ModeE PD FW Flash is not supported on SATA Drives."},
        {" mode=F", "ModeF PD FW Flash is not supported on SATA Drives."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Host host;
        std::string options = c.options;
        const size_t at = options.find("IMG");
        if (at != std::string::npos)
            options.replace(at, 3, host.file("fw.bin", testfw::image("QVNEW001")));
        const e2e::RunResult r = host.run("/c2/e0/s4 download" + options + " J");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        expectRows(statusOf(r), {{"/c2/e0/s4", kRefused, c.text}});
        EXPECT_EQ(host.pageOneWrites(), 0u);
        EXPECT_TRUE(host.commands().empty());
        EXPECT_EQ(host.revision("0x0017"), "QV3B0104");
    }
}

// Refused commands and options: the status block says why, exit 255, and no
// request reaches the drive or the adapter's pages.
TEST(HbaDriveFirmware, RefusedOptionsSendNothing) {
    Host host;
    const std::string image = host.file("fw.bin", testfw::image("N001"));
    const std::string empty = host.file("empty.bin", "");
    const std::string longName = "/tmp/" + std::string(600, 'n') + ".bin";
    struct Case {
        std::string options;
        const char* description;
    };
    const Case cases[] = {
        {" status", "Un-supported command"},
        {" src=" + image + " chunksize=0", "Chunksize given is invalid"},
        {" src=" + image + " chunksize=16384", "Chunksize given is invalid"},
        // 4194304 and 4194305 KB wrap to 0 and 1 KB in 32 bits.
        {" src=" + image + " chunksize=4194304", "Chunksize given is invalid"},
        {" src=" + image + " chunksize=4194305", "Chunksize given is invalid"},
        {" src=" + image + " mode=6", "Unsupported mode."},
        // Judged whole: cut to its byte, 261 would be mode 5.
        {" src=" + image + " mode=261", "Unsupported mode."},
        // The buffer id byte of WRITE BUFFER cannot hold 256.
        {"/c2/e0 download src=" + image + " mode=E bufferid=256", "Invalid value"},
        {" src=" + image + " mode=5 chunksize=64", "Chunksize is not supported for this Mode."},
        {" src=" + longName, "source file name is too long"},
        {" src=/nonexistent/fw.bin", "File open failed."},
        {" src=" + empty, "Empty File provided."},
        {" src=" + image + " satabridge", "Unsupported command option for IT controller"},
        // The expander form's activation has no place in mode 5.
        {"/c2/e0 download src=" + image + " forceactivate mode=5",
         "Unsupported mode with forceactivate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const e2e::RunResult r =
            host.run((c.options[0] == '/' ? "" : "/c2/e0/s0 download") + c.options + " J");
        const json status = statusOf(r);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        EXPECT_EQ(status.value("Status", ""), "Failure");
        EXPECT_EQ(status.value("Description", ""), c.description);
        EXPECT_TRUE(host.commands().empty());
        EXPECT_EQ(host.pageOneWrites(), 0u);
    }
    EXPECT_EQ(host.revision("0x0013"), "K004");
}

// Images of 16 MiB and more: the 16-byte form (mode 7 above 16 MiB, mode 5
// from 16 MiB on), offsets advancing by the chunk.
TEST(HbaDriveFirmware, LargeImagesGoIn16ByteCommands) {
    struct Case {
        const char* options;
        size_t bytes;
        size_t commands;
        unsigned mode;
    };
    const Case cases[] = {{" mode=7", 20u << 20, 640, 7}, {" mode=5", 16u << 20, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Host host;
        const std::string image = host.file("big.bin", testfw::image("BIG1", c.bytes - 20));
        const e2e::RunResult r = host.run("/c2/e0/s1 download src=" + image + c.options + " J");
        EXPECT_EQ(r.exitCode, 0) << r.out;
        const std::vector<Command> sent = host.commands();
        ASSERT_EQ(sent.size(), c.commands);
        const unsigned piece = c.mode == 7 ? 32768 : static_cast<unsigned>(c.bytes);
        for (size_t i = 0; i < sent.size(); ++i) {
            ASSERT_EQ(sent[i].cdb, wb16(c.mode, 0, static_cast<unsigned>(i * piece), piece)) << i;
            ASSERT_EQ(sent[i].dataLength, piece) << i;
        }
        EXPECT_EQ(host.revision("0x0014"), "BIG1");
    }
}

// In text the console note stands before the status block, inside the
// envelope.
TEST(HbaDriveFirmware, TextOutputLeadsWithTheConsoleNote) {
    Host host;
    const std::string image = host.file("fw.bin", testfw::image("N001"));
    const e2e::RunResult r = host.run("/c2/e0/s0 download src=" + image);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string text = e2e::payload(r.out);
    EXPECT_EQ(text.rfind("Starting microcode update.please wait...\nCLI Version = ", 0), 0u)
        << text;
    EXPECT_NE(text.find("Description = Firmware Download Succeeded."), std::string::npos) << text;
}

// The bytes of a deferred image live beside the state; only as many as the
// device counts are its image: what a broken-off run left past them is not
// taken, and a side file that lost bytes makes no image at all.
TEST(HbaDriveFirmware, OnlyTheBytesTheDeviceCountsAreItsImage) {
    struct Case {
        const char* name;
        bool truncate;
        int exitCode;
        const char* revision;
    };
    const Case cases[] = {{"bytes left past the count", false, 0, "N001"},
                          {"bytes lost", true, 255, "K004"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const std::string image = host.file("fw.bin", testfw::image("N001"));
        ASSERT_EQ(host.run("/c2/e0/s0 download src=" + image + " mode=E J").exitCode, 0);
        const std::string side = host.simDir() + "/hvk-fwbuffer-0-0013.bin";
        {
            std::ifstream in(side, std::ios::binary);
            ASSERT_TRUE(in.good()) << side;
        }
        if (c.truncate)
            std::ofstream(side, std::ios::binary | std::ios::trunc) << image.substr(0, 100);
        else
            std::ofstream(side, std::ios::binary | std::ios::app) << std::string(700, '\x5A');
        const e2e::RunResult r = host.run("/c2/e0/s0 download mode=F J");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        EXPECT_EQ(host.revision("0x0013"), c.revision);
        EXPECT_FALSE(host.downloadPending("0x0013"));
        EXPECT_FALSE(std::ifstream(side).good()) << "the used-up buffer is gone";
    }
}

// What a device's firmware will not take is refused by the device and
// changes nothing; the default mode's second try in mode 5 may still be
// taken.
TEST(HbaDriveFirmware, DevicesRefuseWhatTheirFirmwareDoesNotTake) {
    auto member = [](const char* handle, const char* name, const json& value) {
        return json::array(
            {{{"op", "add"},
              {"path", std::string("/hvk/adapters/0/targets/") + handle + "/" + name},
              {"value", value}}});
    };
    struct Case {
        const char* name;
        const char* fixture;  // or a patch of the built-in IT host
        json patch;
        const char* drive;
        const char* handle;
        size_t payload;
        std::vector<std::string> cdbs;
        int errCd;             // 0: taken
        const char* revision;  // afterwards; a taken image names it
    };
    const Case cases[] = {
        {"SATA refusing offsets: whole in mode 5",
         "",
         member("0x0017", "refusedFirmwareModes", {3}),
         "/c2/e0/s4",
         "0x0017",
         3000,
         {ata(0xC6, 3, 6, 0), ata(0x06, 7, 6, 0)},
         0,
         "QVNEW001"},
        {"NVMe: no piece off a 4-byte boundary",
         "trimode",
         json(),
         "/c2/s8",
         "0x001A",
         3001,
         {wb10(7, 0, 0, 3021), wb10(5, 0, 0, 3021) + kPad6},
         kCheckCondition,
         "EPK9CB5Q"},
        {"a buffer smaller than the image",
         "",
         member("0x0013", "firmwareBufferBytes", 2048),
         "/c2/e0/s0",
         "0x0013",
         3000,
         {wb10(7, 0, 0, 3020), wb10(5, 0, 0, 3020) + kPad6},
         kCheckCondition,
         "K004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host = *c.fixture ? Host(c.fixture) : Host(Host::Patch{c.patch});
        const std::string image =
            host.file("fw.bin", testfw::image(c.errCd == 0 ? c.revision : "N001", c.payload));
        const e2e::RunResult r = host.run(std::string(c.drive) + " download src=" + image + " J");
        EXPECT_EQ(r.exitCode, c.errCd == 0 ? 0 : 255) << r.out;
        if (c.errCd == 0)
            expectRows(statusOf(r), {});
        else
            expectRows(statusOf(r), {{c.drive, c.errCd, "PD firmware download failed."}});
        expectCommands(host.commands(), c.cdbs);
        EXPECT_EQ(host.revision(c.handle), c.revision);
    }
}

}  // namespace

namespace {

std::string keptState(const Host& host) {
    std::ifstream in(host.simDir() + "/hvk-state.json");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The prepare makes the adapter wait longer before it reports a drive
// missing (SAS IO unit page 1). A command whose every target failed after
// that puts the page back: the kept host is byte for byte what it was.
const char* const kNotKnown =
    "PD firmware download failed; whether the device took the new firmware is not known: its "
    "answer did not come back; SAS IO unit page 1 (device missing delays) is put back as it was.";

TEST(HbaDriveFirmware, AFailedDownloadLeavesTheAdapterAsItWas) {
    std::string badSum = testfw::image("N001");
    badSum[16] = static_cast<char>(badSum[16] ^ 0x01);
    struct Case {
        const char* name;
        const char* target;
        const char* options;  // {IMG} the image
        const char* faults;
        Row row;
    };
    const Case cases[] = {
        {"an image the drive refuses", "/c2/e0/s0", " src={BAD}", "[]",
         {"/c2/e0/s0", kCheckCondition, "PD firmware download failed."}},
        {"the drive is busy", "/c2/e0/s0", " src={IMG} mode=7",
         R"([{"kind":"mpi","function":"0x00","opcode":"0x3B","scsiStatus":8}])",
         {"/c2/e0/s0", 0x4000, "PD firmware download failed."}},
        // No answer tells the tool what the drive holds: the row says so.
        {"the request fails in the driver", "/c2/e0/s1", " src={IMG} mode=7",
         R"([{"kind":"mpi","function":"0x00","opcode":"0x3B","errno":"EIO"}])",
         {"/c2/e0/s1", 0x8017, kNotKnown}},
        {"the adapter does not answer", "/c2/e0/s1", " src={IMG} mode=5",
         R"([{"kind":"mpi","function":"0x00","opcode":"0x3B","noReply":true}])",
         {"/c2/e0/s1", 0x8017, kNotKnown}},
        {"the second prepare fails", "/c2/e0/s0", " src={IMG}",
         R"([{"kind":"mpi","function":"0x00","opcode":"0x3B","call":1,"sense":"05/24/00"},
             {"kind":"mpi","function":"0x04","pageKey":"15/0x10/1","action":1,"call":3,"iocStatus":"0x0004"}])",
         {"/c2/e0/s0", 0x4004, "Prepare for download failed."}},
        {"a SATA drive in mode E", "/c2/e0/s4", " src={IMG} mode=E", "[]",
         {"/c2/e0/s4", kRefused, "ModeE PD FW Flash is not supported on SATA Drives."}},
        {"mode E refused", "/c2/e0/s0", " src={IMG} mode=E",
         R"([{"kind":"mpi","function":"0x00","opcode":"0x3B","sense":"05/24/00"}])",
         {"/c2/e0/s0", kCheckCondition, "Mode E download failed."}},
        {"nothing to activate", "/c2/e0/s0", " mode=F", "[]",
         {"/c2/e0/s0", kCheckCondition, "Mode F activate failed."}},
        {"the expander refuses", "/c2/e0", " src={IMG}",
         R"([{"kind":"mpi","function":"0x00","opcode":"0x3B","sense":"05/24/00"}])",
         {"/c2/e0", kCheckCondition, "Expander firmware download failed."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const std::string image = host.file("fw.bin", testfw::image("N001"));
        const std::string bad = host.file("bad.bin", badSum);
        // A change of its own makes the host keep its state first.
        ASSERT_EQ(host.run("/c2/e0/s0 start locate").exitCode, 0);
        const std::string before = keptState(host);
        ASSERT_FALSE(before.empty());
        std::ofstream(host.simDir() + "/hvk-faults.json") << c.faults;
        std::string options = c.options;
        if (options.find("{IMG}") != std::string::npos)
            options.replace(options.find("{IMG}"), 5, image);
        if (options.find("{BAD}") != std::string::npos)
            options.replace(options.find("{BAD}"), 5, bad);
        const e2e::RunResult r = host.run(std::string(c.target) + " download" + options + " J");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        expectRows(statusOf(r), {c.row});
        EXPECT_EQ(keptState(host), before);
    }
}

// When the page cannot be put back the result says so, and what it left:
// the IT adapter whose write of it fails, and the integrated-RAID adapter,
// whose library writes no current page for its callers. A piece whose answer
// was lost says in its own row that the page is left as the download set it.
TEST(HbaDriveFirmware, APageThatCannotBePutBackIsNamed) {
    const char* const refused =
        R"({"kind":"mpi","function":"0x00","opcode":"0x3B","sense":"05/24/00"})";
    const char* const lost = R"({"kind":"mpi","function":"0x00","opcode":"0x3B","noReply":true})";
    const char* const pageWriteFails =
        R"(,{"kind":"mpi","function":"0x04","pageKey":"15/0x10/1","action":2,"call":2,
             "iocStatus":"0x0004"})";
    const Row refusedRow = {"", kCheckCondition, "PD firmware download failed."};
    const Row lostRow = {"", 0x8017,
                         "PD firmware download failed; whether the device took the new firmware "
                         "is not known: its answer did not come back; SAS IO unit page 1 (device "
                         "missing delays) is left as the download set it."};
    const Row itLeft = {"/c2", 0x4004, "SAS IO unit page 1 (device missing delays) left changed."};
    const Row irLeft = {"/c3", 0x8019, "SAS IO unit page 1 (device missing delays) left changed."};
    struct Case {
        const char* drive;
        const char* piece;      // the fault of the download's piece
        const char* pageFault;  // and of the page's write, if any
        Row row;
        Row left;
    };
    const Case cases[] = {
        {"/c2/e0/s0", refused, pageWriteFails, refusedRow, itLeft},
        {"/c3/e5/s3", refused, "", refusedRow, irLeft},
        {"/c2/e0/s0", lost, pageWriteFails, lostRow, itLeft},
        {"/c3/e5/s3", lost, "", lostRow, irLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + " " + c.piece);
        Host host;
        const std::string image = host.file("fw.bin", testfw::image("N001"));
        std::ofstream(host.simDir() + "/hvk-faults.json") << "[" << c.piece << c.pageFault << "]";
        const e2e::RunResult r =
            host.run(std::string(c.drive) + " download src=" + image + " mode=7 J");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        Row row = c.row;
        row.drive = c.drive;
        expectRows(statusOf(r), {row, c.left});
        EXPECT_EQ(host.commands().size(), 1u);
    }
}

namespace {

// SAS IO unit page 1 whose phy count is past its entries is not whole: a
// prepare that would write it back fails the command with nothing written,
// both where the tool keeps its copy and where the library prepares.
TEST(HbaDriveFirmware, AnIoUnitPageThatIsNotWholeIsNeverWrittenBack) {
    struct Case {
        const char* name;
        const char* faults;
        Row row;
        bool second;  // the second prepare's read
    };
    const Case cases[] = {
        // The page every drive's download needs: each drive's row names it.
        {"every read counts three phys too many",
         R"([{"kind":"mpi","function":"0x04","pageKey":"15/0x10/1","action":1,"listCount":"+3"}])",
         {"/c2/e0/s0", kRefused, "Failed to read SAS IO unit page 1 (status -1)"}, false},
        // The first prepare's read is the tool's own, from the library's
        // cache; the drive refuses mode 7 and the second prepare reads anew.
        {"the second prepare's read counts three phys too many",
         R"([{"kind":"mpi","adapter":0,"function":"0x04","pageKey":"15/0x10/1","action":1,"call":2,"listCount":"+3"},
             {"kind":"mpi","function":"0x00","opcode":"0x3B","call":1,"sense":"05/24/00"}])",
         {"/c2/e0/s0", 0x800C, "Prepare for download failed."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const bool second = c.second;
        const std::string image = host.file("fw.bin", testfw::image("N001"));
        ASSERT_EQ(host.run("/c2/e0/s1 start locate").exitCode, 0);
        const std::string before = keptState(host);
        std::ofstream(host.simDir() + "/hvk-faults.json") << c.faults;
        const e2e::RunResult r = host.run("/c2/e0/s0 download src=" + image + " chunksize=1 J");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        expectRows(statusOf(r), {c.row});
        if (!second) {
            EXPECT_EQ(host.pageOneWrites(), 0u);
            EXPECT_TRUE(host.commands().empty());
        }
        // The second case's first prepare set the delays, which are put back.
        EXPECT_EQ(keptState(host), before);
    }
}

}  // namespace

namespace {

// The LUN an image goes to is read (REPORT LUNS, then INQUIRY of each unit)
// before any drive is prepared: an answer that never came fails the command
// with the adapter as it was, the drive read named, the others of the
// command not changed. A device that refuses the question itself is
// addressed at LUN 0.
TEST(HbaDriveFirmware, TheLogicalUnitsAreReadBeforeAnyPrepare) {
    struct Case {
        const char* name;
        const char* target;
        const char* faults;
        std::vector<Row> rows;
    };
    // The drive's record counts its units first: an answer that never came
    // fails the record.
    const char* const unread = "Failed to get PD Info";
    const Case cases[] = {
        {"REPORT LUNS fails in the driver", "/c2/e0/s0",
         R"([{"kind":"mpi","function":"0x00","opcode":"0xA0","errno":"EIO"}])",
         {{"/c2/e0/s0", 0x8017, unread}}},
        {"no reply to REPORT LUNS", "/c2/e0/s0",
         R"([{"kind":"mpi","function":"0x00","opcode":"0xA0","noReply":true}])",
         {{"/c2/e0/s0", 0x8017, unread}}},
        {"the second drive's list is cut", "/c2/e0/s0-1",
         R"([{"kind":"mpi","function":"0x00","devHandle":"0x0014","opcode":"0xA0",
              "times":1000000,"shortData":0}])",
         {{"/c2/e0/s0", kRefused, "Not changed: another drive could not be judged."},
          {"/c2/e0/s1", 0x8017, unread}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const std::string image = host.file("fw.bin", testfw::image("N001"));
        ASSERT_EQ(host.run("/c2/e0/s2 start locate").exitCode, 0);
        const std::string before = keptState(host);
        std::ofstream(host.simDir() + "/hvk-faults.json") << c.faults;
        const e2e::RunResult r = host.run(std::string(c.target) + " download src=" + image + " J");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        expectRows(statusOf(r), c.rows);
        EXPECT_EQ(host.pageOneWrites(), 0u);
        EXPECT_TRUE(host.commands().empty());
        EXPECT_EQ(keptState(host), before);
    }

    Host refusing;
    const std::string image = refusing.file("fw.bin", testfw::image("N001"));
    std::ofstream(refusing.simDir() + "/hvk-faults.json")
        << R"([{"kind":"mpi","function":"0x00","opcode":"0xA0","sense":"05/20/00"}])";
    const e2e::RunResult r = refusing.run("/c2/e0/s0 download src=" + image + " J");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(statusOf(r).value("Description", ""), "Firmware Download Succeeded.");
    EXPECT_EQ(refusing.revision("0x0013"), "N001");
}

}  // namespace

namespace {

// An expander activation that fails after the image went in deferred pieces
// leaves that image on the expander, and its row says so; a bare activation
// sent nothing and its row adds nothing.
TEST(HbaDriveFirmware, AFailedExpanderActivationNamesTheSavedImage) {
    const char* const saved =
        "Mode F activate failed; the new firmware is saved on the device and runs from its next "
        "reset or power cycle.";
    struct Case {
        const char* options;  // after "/c2/e0 download"
        const char* text;
        bool pending;
    };
    const Case cases[] = {
        {" src=IMG forceactivate mode=7 bufferid=2", saved, true},
        {" src=IMG mode=E forceactivate", saved, true},
        {" mode=F", "Mode F activate failed.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Host host;
        const std::string image = host.file("exp.bin", testfw::image("E300"));
        std::string options = c.options;
        const size_t at = options.find("IMG");
        if (at != std::string::npos)
            options.replace(at, 3, image);
        // The activation is the expander's second WRITE BUFFER, or its only one.
        std::ofstream(host.simDir() + "/hvk-faults.json")
            << R"([{"kind":"mpi","function":"0x00","devHandle":"0x0012","opcode":"0x3B","call":)"
            << (at != std::string::npos ? 2 : 1) << R"(,"noReply":true}])";
        const e2e::RunResult r = host.run("/c2/e0 download" + options + " J");
        EXPECT_EQ(r.exitCode, 255) << r.out;
        expectRows(statusOf(r), {{"/c2/e0", 0x8017, c.text}});
        EXPECT_EQ(host.revision("0x0012"), "0210");
        EXPECT_EQ(host.downloadPending("0x0012"), c.pending);
    }
}

}  // namespace

namespace {

// The SATA drive's own pages are read for its record before any prepare: an
// answer that did not come back whole (cut empty or at 8 bytes, on every
// asking) is never taken as the drive's, so the record fails and nothing is
// prepared or sent; a download piece whose reply is lost after the drive
// took it says that what the drive holds is not known.
TEST(HbaDriveFirmware, AnAnswerThatIsNotWholeIsNeverTaken) {
    struct Case {
        const char* name;
        const char* rule;  // the SATA drive's SCSI IO requests from that call on
    };
    // Its requests: INQUIRY at discovery and for the record, then the
    // device identification page, READ CAPACITY, the ATA information page
    // and the rotation rate page.
    const Case cases[] = {
        {"device identification cut empty", R"("call":3,"shortData":0)"},
        {"READ CAPACITY cut at 8 bytes", R"("call":4,"shortData":8)"},
        {"the ATA information page cut empty", R"("call":5,"shortData":0)"},
        {"the rotation rate page cut at 8 bytes", R"("call":6,"shortData":8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const std::string image = host.file("fw.bin", testfw::image("N001"));
        ASSERT_EQ(host.run("/c2/e0/s1 start locate").exitCode, 0);
        const std::string before = keptState(host);
        std::ofstream(host.simDir() + "/hvk-faults.json")
            << R"([{"kind":"mpi","function":"0x00","devHandle":"0x0017","times":1000000,)" << c.rule
            << "}]";
        const e2e::RunResult r = host.run("/c2/e0/s4 download src=" + image + " J");
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 255) << r.out;
        expectRows(statusOf(r), {{"/c2/e0/s4", 0x8017, "Failed to get PD Info"}});
        EXPECT_EQ(host.pageOneWrites(), 0u);
        EXPECT_TRUE(host.commands().empty());
        EXPECT_EQ(keptState(host), before);
    }

    Host lost;
    const std::string image = lost.file("fw.bin", testfw::image("N001"));
    std::ofstream(lost.simDir() + "/hvk-faults.json")
        << R"([{"kind":"mpi","function":"0x00","devHandle":"0x0017","opcode":"0xA1","lostReply":true}])";
    const e2e::RunResult r = lost.run("/c2/e0/s4 download src=" + image + " mode=7 J");
    EXPECT_EQ(r.exitCode, 255) << r.out;
    expectRows(statusOf(r), {{"/c2/e0/s4", 0x8017, kNotKnown}});
    EXPECT_EQ(lost.revision("0x0017"), "N001");
}

}  // namespace

namespace {

// The kept state without the mark of a download a device holds in part,
// which a piece taken before the lost answer leaves.
json stateWithoutPartialDownload(const Host& host, const std::string& handle) {
    json state = json::parse(keptState(host));
    for (json& adapter : state["adapters"])
        if (adapter.contains("targets") && adapter["targets"].contains(handle))
            adapter["targets"][handle].erase("firmwareDownload");
    return state;
}

// In the default mode a piece whose answer is lost (none came, the call
// failed, or the reply came cut) stops the download: whether the drive took
// the image is not known, so nothing more of it goes out, in no mode. The
// adapter's page is put back and the row says both; only a drive that
// refused the mode itself gets the image whole in mode 5.
TEST(HbaDriveFirmware, ALostAnswerStopsTheDownloadAndTheRowSaysWhatIsKnown) {
    struct Case {
        const char* name;
        int piece;         // the WRITE BUFFER the fault meets
        const char* rule;  // its fault
        int errCd;         // 0: taken
        std::vector<std::string> cdbs;
    };
    const std::vector<std::string> first = {wb10(7, 0, 0, 1024)};
    const std::vector<std::string> two = {wb10(7, 0, 0, 1024), wb10(7, 0, 1024, 1024)};
    const Case cases[] = {
        {"no reply to the first piece", 1, R"("noReply":true)", 0x8017, first},
        {"the first piece's call fails", 1, R"("errno":"EIO")", 0x8017, first},
        {"the first piece's reply is cut", 1, R"("shortData":8)", 0x8017, first},
        {"no reply to the second piece", 2, R"("noReply":true)", 0x8017, two},
        {"the second piece's call fails", 2, R"("errno":"EIO")", 0x8017, two},
        {"the second piece's reply is cut", 2, R"("shortData":8)", 0x8017, two},
        {"the drive refuses the mode", 1, R"("sense":"05/24/00")", 0,
         {wb10(7, 0, 0, 1024), wb10(5, 0, 0, 3020) + kPad6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const std::string image = host.file("fw.bin", testfw::image("N001"));
        ASSERT_EQ(host.run("/c2/e0/s1 start locate").exitCode, 0);
        const json before = stateWithoutPartialDownload(host, "0x0013");
        std::ofstream(host.simDir() + "/hvk-faults.json")
            << R"([{"kind":"mpi","function":"0x00","devHandle":"0x0013","opcode":"0x3B","call":)"
            << c.piece << "," << c.rule << "}]";
        const e2e::RunResult r = host.run("/c2/e0/s0 download src=" + image + " chunksize=1 J");
        expectCommands(host.commands(), c.cdbs);
        if (c.errCd == 0) {
            EXPECT_EQ(r.exitCode, 0) << r.out;
            expectRows(statusOf(r), {});
            EXPECT_EQ(host.revision("0x0013"), "N001");
            continue;
        }
        EXPECT_EQ(r.exitCode, 255) << r.out;
        expectRows(statusOf(r), {{"/c2/e0/s0", c.errCd, kNotKnown}});
        EXPECT_EQ(host.revision("0x0013"), "K004");
        // The prepare's write of the page and the one that put it back.
        EXPECT_EQ(host.pageOneWrites(), 2u);
        EXPECT_EQ(stateWithoutPartialDownload(host, "0x0013"), before);
    }
}

}  // namespace
