// /c2 show vpd and /c2 set updatevpd on the IT host: the VPD shows against
// golden files (programmed, without its end tag, unprogrammed), and each
// fixture text either lands in the NVRAM copy of manufacturing page 1 (the
// bytes asserted in the kept state, old bytes past the image kept) or is
// refused with no write in the transcript.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/hvk_host.h"
#include "tests/e2e/system_views.h"

namespace {

using nlohmann::json;

std::string vpdText(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/vpd-it/" + name;
}

// One state folder, run after run, as on one machine.
struct Host : e2e::HvkHost {
    using HvkHost::HvkHost;

    // The kept VPD page's NVRAM image (the current one when none differs).
    std::vector<unsigned> page1() const {
        // A page missing from the state falls through the defaults to an empty text, so the result
        // is an empty vector and not an exception; callers that index into it check its size
        // first.
        const json p = adapterState().value("pages", json::object()).value("9/1", json::object());
        std::string hex;
        for (char c : p.value("nvram", p.value("current", "")))
            if (c != ' ')
                hex += c;
        std::vector<unsigned> bytes;
        // The blanks are gone by now, so "82 10 00" has become "821000" and gives 0x82, 0x10,
        // 0x00. The bound i + 1 takes whole pairs only, so an odd last digit is dropped.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<unsigned>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }
    // The page 1 writes (CONFIG action 4) in the transcript.
    int vpdWrites() const {
        // The defaults -1 and 0 keep transcript entries without these fields out of the count.
        // Only the low four bits of the page type are compared, so a type of 0x19 counts as 9 too.
        int writes = 0;
        for (const json& l : transcript())
            if (l.value("action", -1) == 4 && l.value("pageNumber", -1) == 1 &&
                (l.value("pageType", 0) & 0x0F) == 9)
                ++writes;
        return writes;
    }
};

// Ties the exit code to the status the block reports: zero for Success, anything else for every
// other status, an absent "Status" included. The block must hold "Command Status", since
// operator[] on a const json does not create a missing key.
void expectHonestExit(const e2e::RunResult& r, const json& block) {
    if (block["Command Status"].value("Status", "") == "Success")
        EXPECT_EQ(r.exitCode, 0) << r.out;
    else
        EXPECT_NE(r.exitCode, 0) << r.out;
}

TEST(HbaVpd, ShowMatchesItsGoldenFiles) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"default-host", {"/c2", "show", "vpd"}},
        {"default-host", {"/c2", "show", "vpd", "J"}},
        {"vpd-incomplete", {"/c2", "show", "vpd"}},
        {"unprogrammed", {"/c2", "show", "vpd"}},
    };
    for (const auto& run : runs) {
        // Only the row with J has four words, so the word count picks the golden file: that row
        // reads hba/vpd_default-host_J.txt, the one before it hba/vpd_default-host.txt.
        const bool j = run.second.size() == 4;
        const std::string golden = "hba/vpd_" + run.first + (j ? "_J" : "") + ".txt";
        SCOPED_TRACE(golden);
        Host host{e2e::hvkFixture(run.first)};
        const e2e::RunResult r = host.run(run.second);
        EXPECT_XML_OK(r);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_GOLDEN(golden, e2e::hostNeutral(r));
    }
}

// Bytes of the image each fixture text encodes, laid out by hand.
std::vector<unsigned> canonicalImage(unsigned checksum) {
    // Lengths are low byte first: 0x10 0x00 is the 16 characters of the name. The 0x22 below is
    // 34, the sum of its fields with three bytes of keyword and length each: PN 3 + 14, SN 3 + 10,
    // RV 3 + 1. With the end tag the image is 57 bytes, so a changed text needs its lengths
    // changed as well.
    std::vector<unsigned> b = {0x82, 0x10, 0x00};
    for (char c : std::string("ZUQ-HBA-9600-16i"))
        b.push_back(static_cast<unsigned char>(c));
    b.insert(b.end(), {0x90, 0x22, 0x00, 'P', 'N', 0x0E});
    for (char c : std::string("03-50143-00009"))
        b.push_back(static_cast<unsigned char>(c));
    b.insert(b.end(), {'S', 'N', 0x0A});
    // The serial number and the checksum go together, as the bytes up to and including the
    // checksum must add up to 0 modulo 256. With SP39900001 the bytes before it sum to 3105, which
    // leaves 33, and 33 + 0xDF is 256; a last digit 5 higher needs a checksum 5 lower, 0xDA.
    for (char c : std::string(checksum == 0xDA ? "SP39900006" : "SP39900001"))
        b.push_back(static_cast<unsigned char>(c));
    b.insert(b.end(), {'R', 'V', 0x01, checksum, 0x78});
    return b;
}

TEST(HbaVpd, AnUpdateLandsInNvramAndTheRestOfThePageStays) {
    struct Case {
        const char* file;
        std::vector<unsigned> image;
    };
    // The first three texts differ in form but must give the same bytes. An empty image marks the
    // quoted text, whose bytes are checked in a branch of their own below.
    const Case cases[] = {
        {"canonical.txt", canonicalImage(0xDF)},
        {"lower-case.txt", canonicalImage(0xDF)},
        {"comments.txt", canonicalImage(0xDF)},
        {"checksum-da.txt", canonicalImage(0xDA)},
        {"quoted.txt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Host host{e2e::hvkFixture("default-host")};
        ASSERT_EQ(host.run({"/c2", "show", "vpd"}).exitCode, 0);
        const std::vector<unsigned> before = host.page1();
        // Four bytes of page header and 256 of VPD. This and the same check on the page afterwards
        // must be ASSERTs, because the iterator arithmetic below relies on the size.
        ASSERT_EQ(before.size(), 260u);
        const e2e::RunResult r =
            host.run({"/c2", "set", "updatevpd", "file=" + vpdText(c.file), "J"});
        const json block = e2e::blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Success") << r.out;
        EXPECT_EQ(block["Command Status"]["Description"],
                  "VPD Information Written successfully On the Controller.\n");
        expectHonestExit(r, block);
        EXPECT_EQ(host.vpdWrites(), 1);
        const std::vector<unsigned> after = host.page1();
        ASSERT_EQ(after.size(), 260u);
        // Length of the new VPD, which starts at offset 4, after the header. It sets where the
        // comparison of untouched bytes begins: at 4 + 57 = 61 for the canonical image.
        size_t imageBytes = c.image.size();
        if (!c.image.empty()) {
            EXPECT_EQ(std::vector<unsigned>(after.begin() + 4, after.begin() + 4 + imageBytes),
                      c.image);
        } else {
            // The quoted value keeps its blanks and its "=".
            const std::string id(after.begin() + 7, after.begin() + 27);
            EXPECT_EQ(id, "ZUQ HBA 9600-16i A=1");
            // Name tag 3, name 20, header of the field list 3, V1 with its 16 characters 19, RV 4
            // and end tag 1: 50 bytes, so the old bytes are compared from offset 54.
            imageBytes = 3 + 20 + 3 + 19 + 4 + 1;
        }
        // Bytes of the old VPD past the image are as they were.
        EXPECT_EQ(std::vector<unsigned>(after.begin() + 4 + imageBytes, after.end()),
                  std::vector<unsigned>(before.begin() + 4 + imageBytes, before.end()));
        // And the show reads the new VPD back.
        const e2e::RunResult shown = host.run({"/c2", "show", "vpd"});
        EXPECT_NE(shown.out.find(c.image.empty() ? "V1             : Tri Mode Adapter"
                                                 : "PN             : 03-50143-00009"),
                  std::string::npos)
            << shown.out;
    }
}

TEST(HbaVpd, ARefusedUpdateWritesNothing) {
    struct Case {
        const char* name;
        std::string file;
        json faults;
        const char* description;
        const char* line;  // printed before the block ("" none)
    };
    // Strikes action 6 on page 9/1, not the action 4 that vpdWrites counts, so the update has to
    // stop before its write.
    const json failedRead = json::array(
        {{{"kind", "mpi"}, {"function", "0x04"}, {"pageKey", "9/1"}, {"action", 6},
          {"iocStatus", "0x0022"}}});
    const Case cases[] = {
        {"length mismatch", vpdText("length-mismatch.txt"), json(), "VPD File parse failed.\n",
         "Mismatch in length for VPD Value ABCD Expected Length 5 Actual Length 4"},
        {"over 256 bytes", vpdText("over-256.txt"), json(), "VPD File parse failed.\n",
         "Failed to parse VPD_KEYWORD"},
        {"the page read fails", vpdText("canonical.txt"), failedRead, "VPD write failed.\n",
         "GetConfigPageInfo: ProcessLibCommandCall failed; rval = 0x"},
        {"no such file", vpdText("absent.txt"), json(), "None",
         "File does not exists or not a regular file. Name: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host{e2e::hvkFixture("default-host")};
        ASSERT_EQ(host.run({"/c2", "show", "vpd"}).exitCode, 0);
        const std::vector<unsigned> before = host.page1();
        // A default-made json is null, which stands for a row without faults.
        if (!c.faults.is_null())
            host.faults(c.faults.dump());
        // The same request runs twice on one host: as text for the line printed before the block,
        // then with J for the fields of the block. The write count and the page are checked after
        // both, so neither run may have written.
        const e2e::RunResult text = host.run({"/c2", "set", "updatevpd", "file=" + c.file});
        EXPECT_XML_OK(text);
        EXPECT_NE(text.exitCode, 0);
        EXPECT_NE(text.out.find(c.line), std::string::npos) << text.out;
        const e2e::RunResult r = host.run({"/c2", "set", "updatevpd", "file=" + c.file, "J"});
        const json block = e2e::blockOf(r);
        EXPECT_EQ(block["Command Status"]["Status"], "Failure") << r.out;
        EXPECT_EQ(block["Command Status"]["Description"], c.description) << r.out;
        expectHonestExit(r, block);
        EXPECT_EQ(host.vpdWrites(), 0);
        EXPECT_EQ(host.page1(), before);
    }
}

}  // namespace
