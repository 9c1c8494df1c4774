// Drive and enclosure firmware download against the simulated host: an image
// the device takes changes the revision its own show reports, images and
// chunk sizes the download refuses keep the old revision with a failure and a
// non-zero exit, a deferred download is activated later, and a parallel
// download reaches exactly the drives named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sim_host.h"
#include "tests/e2e/sim_runs.h"
#include "tests/support/TestFwImage.h"

namespace {

using nlohmann::json;

// The first value of `key` anywhere in the document, or null.
json findKey(const json& doc, const std::string& key) {
    // The object's own key wins over nested ones, and the search then goes depth first. This json
    // type keeps object keys sorted, so the first match follows key order, not the order in the
    // text.
    if (doc.is_object()) {
        // The check has to come first, because reading a missing key through a const object is
        // undefined behaviour.
        if (doc.contains(key))
            return doc[key];
        for (const auto& item : doc.items()) {
            json found = findKey(item.value(), key);
            // Null stands for "not found", so a key that is present with a null value is passed
            // over and the search goes on to the siblings.
            if (!found.is_null())
                return found;
        }
    } else if (doc.is_array()) {
        for (const json& item : doc) {
            json found = findKey(item, key);
            if (!found.is_null())
                return found;
        }
    }
    return json();
}

// Runs the command with the image as fw.bin in the working directory (no
// file at all when `image` is null).
e2e::RunResult download(const e2e::SimHost& host, std::vector<std::string> args,
                        const std::string* image, bool j = false) {
    e2e::RunOptions options;
    // A null pointer and an empty string differ here: null leaves the directory without fw.bin, an
    // empty string creates a file of zero bytes. The missing_file and empty_file cases depend on
    // this.
    if (image)
        options.files["fw.bin"] = *image;
    if (j)
        args.push_back("J");
    return host.runWith(args, options);
}

// Reads the revision through the tool's own JSON show, not from the simulator's state, so it
// proves what a user would see. If the key is missing, get() throws on the null value and the test
// fails there.
std::string revisionOf(const e2e::SimHost& host, const std::string& drive) {
    const e2e::RunResult r = host.run({drive, "show", "all", "J"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return findKey(e2e::controllerBlock(r), "Firmware Revision").get<std::string>();
}

json driveDoc(const e2e::SimHost& host, int deviceId) {
    // The state is kept in a local so that the loop below walks a document that stays alive; a
    // range taken through subscripts of a temporary would dangle.
    const json state = host.state();
    for (const json& d : state["controllers"][0]["drives"]) {
        if (d["deviceId"] == deviceId)
            return d;
    }
    // Null for an unknown id. contains() on it is false, so a caller's check fails instead of
    // throwing.
    return json();
}

// An absent state comes back as an empty object, so the fallback given to value() decides what a
// missing flag means. Tests that expect offline to be off pass true as the fallback, which makes a
// missing flag fail.
json downloadState(const e2e::SimHost& host) {
    return host.state()["controllers"][0].value("fwDownloadState", json::object());
}

// The transfer commands the host served: target and CDB.
std::vector<std::pair<int, std::string>> transfers(const e2e::SimHost& host) {
    std::vector<std::pair<int, std::string>> out;
    for (const json& line : e2e::transcript(host.dir())) {
        const std::string cdb = line.value("cdb", "");
        // Writes alone are kept. An INQUIRY is a read, so it does not add to the transfer counts
        // the tests compare.
        if (line.value("kind", "") == "scsi" && line.value("dir", "") == "write")
            out.emplace_back(line.value("target", -1), cdb);
    }
    return out;
}

// The built-in host with the first controller changed.
std::string hostWith(const std::string& name, const std::function<void(json&)>& change) {
    return e2e::builtInHostWith(
        name, [&](json& doc) { change(doc["controllers"][0]); }, {"/c0", "show"});
}

// Mode E allowed, and the drive in slot 11 at a device id above 255.
std::string deferredHost() {
    // The static builds the scenario once per test process, and later calls return the same path.
    // Tests still stay apart because each one starts its own SimHost from it.
    static const std::string path = hostWith("deferred_download", [](json& c) {
        c["driveFwDownload"]["disableModeE"] = false;
        for (json& d : c["drives"]) {
            if (d["deviceId"] == 20)
                d["deviceId"] = 300;
        }
        // The phy table refers to drives by device id, so it must follow the renumbering from 20
        // to 300; otherwise the phy would point at a drive that no longer exists. A phy without a
        // drive reads as -1 and is left alone.
        for (json& phy : c["phys"]) {
            if (phy.value("drive", -1) == 20)
                phy["drive"] = 300;
        }
    });
    return path;
}

// ---- A good image ----

struct GoodCase {
    // Middle part of the golden file name: "sas" gives drivefw/good_sas.txt, or good_sas_J.txt for
    // the JSON run.
    const char* golden;
    const char* drive;
    int deviceId;
    const char* before;
    const char* revision;
    // Payload bytes handed to the image builder. The finished image is slightly larger: 70000
    // becomes 70020.
    size_t payload;
};

TEST(DriveFirmware, GoodImageChangesTheDriveRevision) {
    // SAS in one 64 KiB chunk; SATA in two, the last not whole blocks.
    const GoodCase cases[] = {
        {"sas", "/c0/e252/s0", 8, "C414", "D100", 3000},
        {"sata", "/c0/e252/s9", 18, "82.00A82", "83.00B10", 70000},
    };
    // Every pass gets a new host, because a successful download changes the revision and the next
    // pass must start from the old one again.
    for (const GoodCase& c : cases) {
        for (bool j : {false, true}) {
            SCOPED_TRACE(std::string(c.golden) + (j ? " J" : ""));
            e2e::SimHost host;
            EXPECT_EQ(revisionOf(host, c.drive), c.before);
            const std::string image = testfw::image(c.revision, c.payload);
            const e2e::RunResult r = download(host, {c.drive, "download", "src=fw.bin"}, &image, j);
            EXPECT_XML_OK(r);
            if (j) {
                json doc;
                EXPECT_ONE_JSON(r, doc);
            }
            EXPECT_EQ(r.exitCode, 0) << r.out;
            EXPECT_GOLDEN(std::string("drivefw/good_") + c.golden + (j ? "_J.txt" : ".txt"),
                          e2e::hostNeutralPayload(r));
            // Just the first eight characters are compared. Both table entries fit: "D100" has
            // four and "83.00B10" exactly eight.
            EXPECT_EQ(revisionOf(host, c.drive), std::string(c.revision).substr(0, 8));
            // This shows that no write went to another device. It would also hold for an empty
            // list, so the revision check above is what proves that the image arrived.
            for (const auto& t : transfers(host))
                EXPECT_EQ(t.first, c.deviceId) << t.second;
        }
    }
}

TEST(DriveFirmware, SataLastChunkIsPaddedToWholeBlocks) {
    e2e::SimHost host;
    const std::string image = testfw::image("83.00B10", 70000);  // 70020 bytes
    const e2e::RunResult r = download(host, {"/c0/e252/s9", "download", "src=fw.bin"}, &image);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const auto sent = transfers(host);
    // An assertion that stops the test, since the two lines below index into the list.
    ASSERT_EQ(sent.size(), 2u);
    // DOWNLOAD MICROCODE with offsets: 128 blocks at 0, then 9 blocks (4484
    // bytes padded to 4608) at block 128.
    EXPECT_EQ(sent[0].second, "a10a060380000000a0920000");
    // In hex, the fifth byte is the block count and the seventh the block offset. The first
    // command has 80, 128 blocks, at offset 00; this one has 09, nine blocks, at 80, which is
    // block 128, right where the first ended.
    EXPECT_EQ(sent[1].second, "a10a060309008000a0920000");
}

TEST(DriveFirmware, EnclosureTakesTheImage) {
    for (bool j : {false, true}) {
        e2e::SimHost host;
        const std::string image = testfw::image("0400");
        const e2e::RunResult r = download(host, {"/c0/e252", "download", "src=fw.bin"}, &image, j);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_GOLDEN(std::string("drivefw/enclosure") + (j ? "_J.txt" : ".txt"),
                      e2e::hostNeutralPayload(r));
        // Enclosures have no revisionOf helper here, so the new revision is read straight from the
        // host's state.
        EXPECT_EQ(host.state()["controllers"][0]["enclosures"][0]["revision"], "0400");
    }
}

TEST(DriveFirmware, MissingEnclosureFailsItsRow) {
    e2e::SimHost host;
    const std::string image = testfw::image("0400");
    // The list 252,7 names one enclosure the host has and one it lacks. bufferid=255 must show up
    // as ff in characters 4 and 5 of the CDB text, which is its third byte.
    const e2e::RunResult r =
        download(host, {"/c0/e252,7", "download", "src=fw.bin", "bufferid=255"}, &image);
    EXPECT_XML_OK(r);
    // One failed row is enough for a failing exit code, even though the other enclosure in the
    // same command was updated.
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_GOLDEN("drivefw/enclosure_missing.txt", e2e::hostNeutralPayload(r));
    // The buffer id goes as typed; the present enclosure still updates.
    for (const auto& t : transfers(host))
        EXPECT_EQ(t.second.substr(4, 2), "ff") << t.second;
    EXPECT_EQ(host.state()["controllers"][0]["enclosures"][0]["revision"], "0400");
}

// ---- Refusals keep the old revision ----

struct BadCase {
    const char* golden;
    // Extra arguments, appended after the source argument if there is one.
    std::vector<std::string> options;
    // A further value, -1, keeps the good image as fw.bin but makes the command name fw.dlp
    // instead.
    int image;  // 0 good, 1 bad magic, 2 wrong checksum, 3 truncated, 4 empty, 5 no file
    int exitCode;
};

// Builds the good D100 image and applies at most one kind of damage, so a refusal can be traced to
// that change. Kinds without a case (0, 5 and -1) return it untouched; for 5 the caller then
// passes no file at all.
std::string variant(int kind) {
    std::string image = testfw::image("D100");
    switch (kind) {
        case 1: image[0] = 'X'; break;
        // XOR with a nonzero value is certain to change the byte while the length stays the same.
        // This edit and the next need an image longer than 100 bytes.
        case 2: image[100] ^= 0x5A; break;
        case 3: image.resize(image.size() - 100); break;
        case 4: image.clear(); break;
    }
    return image;
}

TEST(DriveFirmware, RefusedImagesAndChunkSizesKeepTheRevision) {
    // Two exit codes are told apart: the three images with damaged content end with 45, while an
    // empty or missing file and the refused options end with 255.
    const BadCase cases[] = {
        {"bad_magic", {}, 1, 45},
        {"bad_checksum", {}, 2, 45},
        {"truncated", {}, 3, 45},
        {"empty_file", {}, 4, 255},
        {"missing_file", {}, 5, 255},
        {"chunk_zero", {"chunksize=0"}, 0, 255},
        {"chunk_not_fixed_size", {"chunksize=128"}, 0, 255},
        {"dlp_file", {}, -1, 255},
        {"delay_refused", {"mode=F", "offline", "delay=301"}, 0, 255},
        {"mode_e_disabled", {"mode=E", "offline"}, 0, 255},
        {"mode_e_without_offline", {"mode=E"}, 0, 255},
    };
    for (const BadCase& c : cases) {
        for (bool j : {false, true}) {
            SCOPED_TRACE(std::string(c.golden) + (j ? " J" : ""));
            e2e::SimHost host;
            std::vector<std::string> args = {"/c0/e252/s1", "download"};
            if (c.image == -1)
                args.push_back("src=fw.dlp");
            else if (std::string(c.golden).find("delay") == std::string::npos)
                args.push_back("src=fw.bin");
            args.insert(args.end(), c.options.begin(), c.options.end());
            const std::string image = variant(c.image);
            // Kind 5 is turned into a null pointer here, since a string cannot express "no file".
            const e2e::RunResult r = download(host, args, c.image == 5 ? nullptr : &image, j);
            EXPECT_XML_OK(r);
            if (j) {
                json doc;
                EXPECT_ONE_JSON(r, doc);
            }
            EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
            EXPECT_GOLDEN(std::string("drivefw/refused_") + c.golden + (j ? "_J.txt" : ".txt"),
                          e2e::hostNeutralPayload(r));
            // C414 is the revision the drive starts with. Checking it after each refusal shows
            // that an error message did not hide a partial update.
            EXPECT_EQ(revisionOf(host, "/c0/e252/s1"), "C414");
        }
    }
}

TEST(DriveFirmware, ChunkTooLargeForOneCommandIsRefused) {
    // A controller that does not fix the chunk size.
    const std::string scenario = hostWith("free_chunk", [](json& c) {
        // Clearing the whole capability word lifts the fixed chunk size, so the size limit itself
        // is tested. With the built-in value, chunksize=128 is already refused in the test above.
        c["capabilities"]["adapterOperations6"] = "0x0";
    });
    e2e::SimHost host(scenario);
    const std::string image = testfw::image("D100");
    const e2e::RunResult r =
        download(host, {"/c0/e252/s1", "download", "src=fw.bin", "chunksize=16384"}, &image);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_NE(r.out.find("Chunksize given is invalid"), std::string::npos) << r.out;
    // The refusal must come before anything is sent, not after a first oversized chunk.
    EXPECT_TRUE(transfers(host).empty());
    // 8 KiB chunks are taken.
    const std::string big = testfw::image("D101", 20000);
    const e2e::RunResult ok =
        download(host, {"/c0/e252/s1", "download", "src=fw.bin", "chunksize=8"}, &big);
    EXPECT_EQ(ok.exitCode, 0) << ok.out;
    // chunksize counts KiB, so 8 means 8192 bytes. The payload of 20000 bytes plus its header
    // needs two full chunks (16384 bytes) and a third for the rest.
    EXPECT_EQ(transfers(host).size(), 3u);
    EXPECT_EQ(revisionOf(host, "/c0/e252/s1"), "D101");
}

// ---- Deferred download and its activation ----

TEST(DriveFirmware, DeferredDownloadIsActivatedLater) {
    e2e::SimHost host(deferredHost());
    const std::string image = testfw::image("E200");
    // Slot 11 holds the drive whose device id does not fit in 8 bits.
    const e2e::RunResult e =
        download(host, {"/c0/e252/s11", "download", "src=fw.bin", "mode=E", "offline"}, &image);
    EXPECT_XML_OK(e);
    EXPECT_EQ(e.exitCode, 0) << e.out;
    EXPECT_GOLDEN("drivefw/deferred_download.txt", e2e::hostNeutralPayload(e));
    // Mode E stores the image without running it, so the drive still reports the old revision. The
    // stored image is visible in the host's state alone.
    EXPECT_EQ(revisionOf(host, "/c0/e252/s11"), "C414");
    EXPECT_TRUE(driveDoc(host, 300).contains("firmwareDeferred"));
    EXPECT_EQ(downloadState(host).value("offline", true), false);

    // The second command gets no file: the activation has to work from the image the first command
    // left on the drive.
    const e2e::RunResult f =
        download(host, {"/c0/e252/s11", "download", "mode=F", "offline", "delay=1", "J"}, nullptr);
    json doc;
    EXPECT_ONE_JSON(f, doc);
    EXPECT_EQ(f.exitCode, 0) << f.out;
    EXPECT_GOLDEN("drivefw/deferred_activate_J.txt", e2e::hostNeutralPayload(f));
    EXPECT_EQ(revisionOf(host, "/c0/e252/s11"), "E200");
    EXPECT_EQ(downloadState(host).value("offline", true), false);
    // An id cut to 8 bits would turn 300 into 44 (300 - 256), so this catches a truncated target
    // in either of the two commands.
    for (const auto& t : transfers(host))
        EXPECT_EQ(t.first, 300) << t.second;
}

TEST(DriveFirmware, ActivationWithoutDeferredImageFailsAndLeavesOfflineModeOff) {
    e2e::SimHost host(deferredHost());
    const e2e::RunResult r =
        download(host, {"/c0/e252/s0", "download", "mode=F", "offline", "delay=1"}, nullptr);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 45) << r.out;
    EXPECT_GOLDEN("drivefw/activate_nothing_deferred.txt", e2e::hostNeutralPayload(r));
    // The failure path has to switch offline mode off as well, not just the path where the
    // activation succeeds.
    EXPECT_EQ(downloadState(host).value("offline", true), false);
    EXPECT_EQ(revisionOf(host, "/c0/e252/s0"), "C414");
}

TEST(DriveFirmware, FailedInquiryAfterActivationStillLeavesOfflineModeOff) {
    e2e::SimHost host(deferredHost());
    const std::string image = testfw::image("E201");
    const e2e::RunResult e = download(
        host, {"/c0/e252/s0", "download", "src=fw.bin", "mode=E", "offline"}, &image);
    // The rest needs a stored image; without one, mode F would fail at the activation and never
    // reach the INQUIRY.
    ASSERT_EQ(e.exitCode, 0) << e.out;
    // The activation is the session's first pass-through, the INQUIRY the second.
    host.faults(json::array({{{"cmdType", 6}, {"cmd", 0}, {"call", 2}, {"status", 45}}}));
    const e2e::RunResult r =
        download(host, {"/c0/e252/s0", "download", "mode=F", "offline", "delay=1"}, nullptr);
    EXPECT_XML_OK(r);
    EXPECT_EQ(r.exitCode, 255) << r.out;
    EXPECT_NE(r.out.find("Failed in standard Inquiry; the new firmware was activated on the device."),
              std::string::npos)
        << r.out;
    EXPECT_EQ(downloadState(host).value("offline", true), false);
    // The state shows the final result; the mailboxes also show how it came about. The last
    // command with this opcode must have a first byte of 00, the request that switches offline
    // mode off.
    std::vector<std::string> offline = host.mailboxes("0x01130100");
    ASSERT_FALSE(offline.empty());
    EXPECT_EQ(offline.back().substr(0, 2), "00");
}

// ---- Parallel download ----

TEST(DriveFirmware, ParallelDownloadReachesExactlyTheNamedDrives) {
    for (bool j : {false, true}) {
        SCOPED_TRACE(j ? "J" : "text");
        e2e::SimHost host;
        const std::string image = testfw::image("P300");
        const e2e::RunResult r = download(
            host, {"/c0/e252/s0,1,3", "download", "src=fw.bin", "parallel"}, &image, j);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_GOLDEN(std::string("drivefw/parallel") + (j ? "_J.txt" : ".txt"),
                      e2e::hostNeutralPayload(r));
        const json state = host.state();
        for (const json& d : state["controllers"][0]["drives"]) {
            const int id = d["deviceId"];
            // Device ids of slots 0, 1 and 3. Comparing the two booleans checks both directions: a
            // named drive must have P300, and a drive that was not named must not.
            const bool named = id == 8 || id == 9 || id == 13;
            EXPECT_EQ(d["revision"] == "P300", named) << id;
        }
        // One preparation with the three drives in its map, one transfer.
        const std::vector<std::string> prep = host.mailboxes("0x01130200");
        ASSERT_EQ(prep.size(), 1u);
        EXPECT_EQ(prep[0].substr(0, 8), "01000100");
        // One write serves all three drives; a count of three would mean they were updated one
        // after another.
        EXPECT_EQ(transfers(host).size(), 1u);

        // The range 0-3 takes in slot 2, which was not part of the download, so the golden file
        // also covers a drive with nothing to report.
        const e2e::RunResult status =
            host.run(j ? std::vector<std::string>{"/c0/e252/s0-3", "download", "status", "J"}
                       : std::vector<std::string>{"/c0/e252/s0-3", "download", "status"});
        EXPECT_XML_OK(status);
        EXPECT_EQ(status.exitCode, 0) << status.out;
        EXPECT_GOLDEN(std::string("drivefw/parallel_status") + (j ? "_J.txt" : ".txt"),
                      e2e::hostNeutralPayload(status));
    }
}

TEST(DriveFirmware, ParallelRefusals) {
    e2e::SimHost host;
    const std::string image = testfw::image("P300");
    // SAS and SATA together: nothing is prepared.
    const e2e::RunResult mixed =
        download(host, {"/c0/e252/s3-4", "download", "src=fw.bin", "parallel"}, &image);
    EXPECT_XML_OK(mixed);
    EXPECT_EQ(mixed.exitCode, 255) << mixed.out;
    EXPECT_NE(mixed.out.find("Mix of SAS and SATA drives in FW download is not allowed"),
              std::string::npos);
    // The same opcode is counted once in the successful parallel test, so an empty list means the
    // mix was refused before the preparation.
    EXPECT_TRUE(host.mailboxes("0x01130200").empty());
    // Nothing downloaded in parallel yet.
    const e2e::RunResult idle = host.run({"/c0/e252/s0", "download", "status"});
    EXPECT_EQ(idle.exitCode, 255) << idle.out;
    EXPECT_NE(idle.out.find("Parallel Drive FW Update is not in progress"), std::string::npos);
}

// The command's own snapshot failing once: the status stops with the
// failure rather than walk drives that a retaken snapshot frees. Its reads
// ask again for what the run read first (the configuration's size and
// whole record, the drive list), so each fault is on that first sending.
TEST(DriveFirmware, FailedSnapshotStopsTheParallelStatus) {
    // The first two faults hit the configuration read, once for its size and once for the whole
    // record; the third makes the drive list read return busy.
    for (const json& fault : {json{{"opcode", "0x04010000"}, {"call", 1}, {"status", 3}},
                              json{{"opcode", "0x04010000"}, {"call", 2}, {"status", 12}},
                              json{{"opcode", "0x02010000"}, {"call", 1}, {"busy", true}}}) {
        SCOPED_TRACE(fault.dump());
        e2e::SimHost host;
        const std::string image = testfw::image("P300");
        // A parallel download must exist first. Otherwise the status would fail because none is in
        // progress, and the test would pass without touching the snapshot.
        ASSERT_EQ(download(host, {"/c0/e252/s0,1,3", "download", "src=fw.bin", "parallel"}, &image)
                      .exitCode,
                  0);
        // Set after the download, so that the download's own reads of the same data are not the
        // ones that fail.
        host.faults(json::array({fault}));
        const e2e::RunResult r = host.run({"/c0/e252/s0-3", "download", "status", "J"});
        const json status = e2e::cmdStatusOf(r);
        EXPECT_EQ(status.value("Status", ""), "Failure") << r.out;
        EXPECT_NE(r.exitCode, 0);
        // In a build with sanitizers, a read of freed drives would be reported on stderr under
        // this word, even if the command's output looked right.
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    }
}

}  // namespace

namespace {

// The controller information the download is judged by is read and judged
// before the prepare: whichever of its reads fails, the command fails with
// no download left prepared and the drive as it was.
TEST(DriveFirmware, AControllerInformationReadThatFailsLeavesNothingPrepared) {
    const std::string image = testfw::image("83.00B10", 70000);
    size_t reads = 0;
    {
        e2e::SimHost clean;
        ASSERT_EQ(download(clean, {"/c0/e252/s9", "download", "src=fw.bin"}, &image).exitCode, 0);
        // Counts the reads of one undisturbed download. The loop below then fails each in turn, so
        // it follows along if the command starts to read more or less often.
        reads = clean.mailboxes("0x01010000").size();
        // With zero reads the loop would not run and the test would pass without checking
        // anything.
        ASSERT_GT(reads, 0u);
    }
    for (size_t call = 1; call <= reads; ++call) {
        SCOPED_TRACE("controller information read " + std::to_string(call));
        e2e::SimHost host;
        const std::string before = revisionOf(host, "/c0/e252/s9");
        host.faults(json::array({{{"opcode", "0x01010000"}, {"call", call}, {"status", 3}}}));
        const e2e::RunResult r = download(host, {"/c0/e252/s9", "download", "src=fw.bin"}, &image, true);
        // The faults are cleared before the checks, because revisionOf below runs a show command
        // that must not be hit by them.
        host.faults(json::array());
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        EXPECT_EQ(e2e::cmdStatusOf(r).value("Status", ""), "Failure") << r.out;
        EXPECT_FALSE(downloadState(host).contains("prepared")) << downloadState(host).dump();
        EXPECT_TRUE(transfers(host).empty());
        EXPECT_EQ(revisionOf(host, "/c0/e252/s9"), before);
    }
}

// A step that cannot be taken back is named in the row: the deferred image
// this command saved on the drive when only its activation failed, and the
// offline download mode that could not be switched off again.
TEST(DriveFirmware, AFailedStepSaysWhatStays) {
    const std::string image = testfw::image("E202");
    // The activation's place among the pass-through requests of a clean run.
    int activation = 0;
    {
        e2e::SimHost clean(deferredHost());
        ASSERT_EQ(download(clean,
                           {"/c0/e252/s0", "download", "src=fw.bin", "mode=E", "offline",
                            "activatenow", "delay=1"},
                           &image)
                      .exitCode,
                  0);
        // Counts reads and writes alike, since the fault's call number counts pass-through
        // requests of both directions. Counting transfers alone would give the wrong place.
        int n = 0;
        for (const json& line : e2e::transcript(clean.dir())) {
            if (line.value("kind", "") != "scsi")
                continue;
            ++n;
            const std::string cdb = line.value("cdb", "");
            // 3B is WRITE BUFFER and 0F its mode for activating deferred microcode. Either letter
            // case of the hex text is accepted, and the check against zero keeps the first match.
            if ((cdb.rfind("3B0F", 0) == 0 || cdb.rfind("3b0f", 0) == 0) && activation == 0)
                activation = n;
        }
        // Zero means no activation was found, and the first case below would have no call to fail.
        ASSERT_GT(activation, 0);
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        json faults;
        // Compared with the whole ErrMsg, so a change of wording in the tool has to be made here
        // too.
        std::string text;
        bool offline;  // the offline download mode stays on
        std::vector<std::string> first = {};  // a clean run before
    };
    const std::string offlineLeft =
        "the controller is left in its offline download mode; run the command again or reset the "
        "controller.";
    // For opcode 0x01130100, call 1 switches offline mode on and call 2 switches it off, so
    // failing call 2 leaves it on. In the second case nothing is stored on the drive, so the
    // activation fails as well and the message names both.
    const Case cases[] = {
        {"the activation after mode E fails",
         {"/c0/e252/s0", "download", "src=fw.bin", "mode=E", "offline", "activatenow", "delay=1"},
         json::array({{{"cmdType", 6}, {"cmd", 0}, {"call", activation}, {"status", 45}}}),
         "ModeF PD FW Download failed; the new firmware is saved on the device and runs from its "
         "next reset or power cycle.",
         false},
        {"the offline mode cannot be switched off",
         {"/c0/e252/s0", "download", "mode=F", "offline", "delay=1"},
         json::array({{{"opcode", "0x01130100"}, {"call", 2}, {"status", 3}}}),
         "ModeF PD FW Download failed; the controller is left in its offline download mode; run "
         "the command again or reset the controller.",
         true},
        {"the offline mode stays on after a deferred download",
         {"/c0/e252/s0", "download", "src=fw.bin", "mode=E", "offline"},
         json::array({{{"opcode", "0x01130100"}, {"call", 2}, {"status", 3}}}),
         "invalid arguments; the new firmware is saved on the device and runs from its next reset "
         "or power cycle; " + offlineLeft,
         true},
        {"the offline mode stays on after an activation",
         {"/c0/e252/s0", "download", "mode=F", "offline", "delay=1"},
         json::array({{{"opcode", "0x01130100"}, {"call", 2}, {"status", 3}}}),
         "invalid arguments; the new firmware was activated on the device; " + offlineLeft, true,
         {"/c0/e252/s0", "download", "src=fw.bin", "mode=E", "offline"}},
        {"an enclosure piece that never reached the device",
         {"/c0/e252", "download", "src=fw.bin"},
         json::array({{{"cmdType", 6}, {"cmd", 0}, {"call", 1}, {"status", 0x8017}}}),
         "Enclosure firmware download failed; the controller stays prepared for this download "
         "until the next download replaces the preparation.",
         false},
        {"a drive piece that never reached the device",
         {"/c0/e252/s1", "download", "src=fw.bin", "mode=7"},
         json::array({{{"cmdType", 6}, {"cmd", 0}, {"call", 1}, {"status", 12}}}),
         "device does not exist; the controller stays prepared for this download until the next "
         "download replaces the preparation.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::SimHost host(deferredHost());
        // The preparing run comes before the faults are set, so it cannot use up or trigger the
        // one meant for the command under test.
        if (!c.first.empty()) {
            ASSERT_EQ(download(host, c.first, &image).exitCode, 0);
        }
        host.faults(c.faults);
        // The image is supplied if the third argument is the source, so a new case must keep
        // src=fw.bin in that place and have at least three arguments.
        const e2e::RunResult r = download(host, c.args, c.args[2] == "src=fw.bin" ? &image : nullptr, true);
        host.faults(json::array());
        EXPECT_XML_OK(r);
        EXPECT_NE(r.exitCode, 0) << r.out;
        const json rows = e2e::cmdStatusOf(r).value("Detailed Status", json::array());
        // A missing list was replaced by an empty array, so this stops the test before rows[0] is
        // read.
        ASSERT_EQ(rows.size(), 1u) << r.out;
        EXPECT_EQ(rows[0].value("ErrMsg", ""), c.text);
        // Here the fallback is false: a host with no download state counts as not offline, while
        // the cases that expect the mode to stay on need the flag to be present and true.
        EXPECT_EQ(downloadState(host).value("offline", false), c.offline);
        // The row names a preparation exactly when the controller kept one.
        EXPECT_EQ(downloadState(host).contains("prepared"),
                  c.text.find("stays prepared") != std::string::npos);
    }
}

}  // namespace
