// /cx/ex show and show all on an HBA: the rows and sections built from the
// enclosure list and each enclosure device, the refused forms, and the
// status rows of enclosures that are not listed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "encl_adapter.h"
#include "cli/CpMgmt/CmdPro/shared/ITPassThru.h"
#include "cli/CpMgmt/CmdPro/encl/ITShwEncCp.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"

namespace {

using encltest::EnclAdapter;
using nlohmann::json;

// The processor between the root processor's reset of the accumulators and
// its report of what the processor left.
struct ReportedShow : ITShwEncCp {
    // Empties the three accumulators first, so rows left by an earlier run cannot mix with the
    // ones this run adds. What handleOuput returns is the status the tests compare.
    int process(CpController* c, ParsedObject* p) override {
        arrStat.Clear();
        objObj.Clear();
        arrObjObj.Clear();
        return handleOuput(ITShwEncCp::process(c, p), errorDesc);
    }
};

// `printed` keeps the raw text for failure messages, while `block` is the same text unescaped and
// parsed. A run that prints no brace leaves `block` null.
struct Shown {
    int status = 0;
    json block;
    std::string printed;
};

// Runs one command: installs the scripted adapter, turns the token and text pairs into options in
// the order given, runs the processor and parses what it printed. A token may be repeated, which
// is how several enclosures are named.
Shown run(EnclAdapter& adapter, const std::vector<std::pair<U16, std::string>>& options) {
    adapter.install();
    CmdObject cmd;
    // The attribute list gets plain pointers, so this vector has to keep the options alive until
    // the processor has run. Holding them by unique_ptr keeps their addresses fixed while the
    // vector grows.
    std::vector<std::unique_ptr<KeyValue>> values;
    for (const auto& o : options) {
        values.push_back(std::make_unique<KeyValue>(o.first, o.second));
        cmd.getAttributeList()->add(values.back().get());
    }
    Shown r;
    r.printed = hbaclitest::runProcessor<ReportedShow>(ControllerId::LIB_KIND_IT, cmd, &r.status);
    // The block as the console printer writes it: XML-escaped.
    std::string text;
    // One pass from left to right, so text that an entity produces is not decoded again:
    // "&amp;lt;" ends as "&lt;", not as "<".
    for (size_t i = 0; i < r.printed.size(); ++i) {
        static const std::pair<const char*, char> kEntities[] = {
            {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
        bool replaced = false;
        for (const auto& e : kEntities)
            if (r.printed.compare(i, std::strlen(e.first), e.first) == 0) {
                text += e.second;
                // One less than the entity's length, because the loop's own ++i takes the last
                // step.
                i += std::strlen(e.first) - 1;
                replaced = true;
                break;
            }
        if (!replaced)
            text += r.printed[i];
    }
    // Parsing starts at the first brace, which skips whatever was printed ahead of the block. With
    // exceptions turned off, bad JSON comes back as a discarded value and is reported below with
    // the full text.
    const size_t at = text.find('{');
    if (at != std::string::npos)
        r.block = json::parse(text.substr(at), nullptr, false);
    if (r.block.is_discarded())
        ADD_FAILURE() << "not JSON:\n" << r.printed;
    return r;
}

// An enclosure device's SCSI answers: VPD pages 0 and 0x80 and the PSoC
// record; `serial` is copied by the length byte, followed by junk.
struct EnclosureDevice {
    // Target id of each command in the order of arrival, noted before the command is looked at, so
    // refused ones are in it too.
    std::vector<U16> targets;
    std::string serial = "SER260";
    std::vector<U8> psoc;  // 16 bytes, or none: the read fails
    // The returned function holds `this`: the device must outlive the run, and later changes to
    // `serial` or `psoc` show in the answers.
    std::function<U32(QJ_SCSI_PASSTHRU_T&, U8*)> answer() {
        return [this](QJ_SCSI_PASSTHRU_T& h, U8* data) -> U32 {
            targets.push_back(h.targetId);
            // 0x12 is SCSI INQUIRY, with the page code in byte 2 of the command. Page 0 lists the
            // supported pages: length 2, then the codes 0x00 and 0x80.
            if (h.cdb[0] == 0x12 && h.cdb[2] == 0x00) {
                const U8 page[] = {0x0D, 0, 0, 2, 0x00, 0x80};
                std::memcpy(data, page, sizeof(page));
                return 0;
            }
            if (h.cdb[0] == 0x12 && h.cdb[2] == 0x80) {
                // The whole buffer is filled first, so a reader that ignores the length byte picks
                // up Z's. For "SER260" byte 3 is 6, bytes 4 to 9 hold the serial and the Z's start
                // again at byte 10.
                std::memset(data, 'Z', h.dataSize);
                data[3] = static_cast<U8>(serial.size());
                std::memcpy(data + 4, serial.data(), serial.size());
                return 0;
            }
            // 0x3C is SCSI READ BUFFER. With an empty `psoc` it falls through to the error below,
            // like any command not scripted here.
            if (h.cdb[0] == 0x3C && !psoc.empty()) {
                std::memcpy(data, psoc.data(), psoc.size());
                return 0;
            }
            return 0x800E;
        };
    }
};

// Only bytes 4 and 5 vary. The last eight bytes are the ones read as "12345.09.3": 1 2 3 4 5, then
// 0 9, then 3.
std::vector<U8> psocRecord(U8 major, U8 minor) {
    return {0x33, 0xB9, 0x6B, 0x38, major, minor, 0, 16, 1, 2, 3, 4, 5, 0, 9, 3};
}

TEST(HbaEnclShow, RefusedFormsSendNothing) {
    for (U16 token : {U16(TOKEN_STATUS), U16(TOKEN_PHY_ERROR_COUNTERS)}) {
        SCOPED_TRACE(token);
        EnclAdapter adapter;
        adapter.encls = {{4}};
        const Shown r = run(adapter, {{TOKEN_OBJ_ENCLOSURE, "499"}, {token, ""}});
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.block["Controllers"][0]["Command Status"]["Description"],
                  "Un-supported command")
            << r.printed;
        // Not even the enclosure list was asked for, so the refusal comes before any access to the
        // adapter.
        EXPECT_TRUE(fakehba::calls().empty());
    }
}

// Named enclosures: rows of the found ones in the order asked, a status row
// with the low 8 bits of each missing number.
TEST(HbaEnclShow, NamedEnclosuresReportTheFoundAndRowTheMissing) {
    EnclAdapter adapter;
    adapter.encls = {{4, 0, 3}, {7, 1, 2}};
    // 260 is not listed, and its low 8 bits are 4 (260 - 256), the number of an enclosure that is
    // listed and also asked for.
    const Shown r = run(adapter, {{TOKEN_OBJ_ENCLOSURE, "7"},
                                {TOKEN_OBJ_ENCLOSURE, "260"},
                                {TOKEN_OBJ_ENCLOSURE, "4"}});
    // One missing enclosure fails the whole command, although the rows of the other two are still
    // printed.
    EXPECT_EQ(r.status, -1);
    const json& c = r.block["Controllers"][0];
    const json& rows = c["Response Data"]["Properties"];
    ASSERT_EQ(rows.size(), 2u) << r.printed;
    EXPECT_EQ(rows[0]["EID"], 7);
    EXPECT_EQ(rows[1]["EID"], 4);
    EXPECT_EQ(rows[1]["PD"], 3);
    std::vector<std::string> keys;
    for (auto it = rows[0].begin(); it != rows[0].end(); ++it)
        keys.push_back(it.key());
    // (nlohmann sorts keys; the text order is judged end to end.)
    EXPECT_EQ(keys.size(), 11u);
    EXPECT_EQ(rows[0]["ProdID"], " ");  // blank inquiry: one blank, as trimmed
    ASSERT_EQ(c["Command Status"]["Detailed Status"].size(), 1u);
    // This 4 stands for the missing 260. Enclosure 4 itself was found and has its row in
    // Properties.
    EXPECT_EQ(c["Command Status"]["Detailed Status"][0]["EID"], 4);
}

TEST(HbaEnclShow, StatusRowsOfMissingAndEmptyLists) {
    struct Case {
        const char* name;
        std::vector<encltest::Encl> encls;
        std::vector<std::pair<U16, std::string>> options;
        long eid;
        // The two texts differ by one blank ("Enclosure not found" and "Enclosure  not found"), so
        // the comparison also tells the empty list from the number that is not in it.
        const char* message;
    };
    // With nothing listed the row says 0 and not the low bits of 499, which would be 243. With a
    // list, 260 is reported as 4.
    const Case cases[] = {
        {"noneListed", {}, {{TOKEN_OBJ_ENCLOSURE, "499"}}, 0, "Enclosure not found"},
        {"above255", {{4}}, {{TOKEN_OBJ_ENCLOSURE, "260"}}, 4, "Enclosure  not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnclAdapter adapter;
        adapter.encls = c.encls;
        const Shown r = run(adapter, c.options);
        EXPECT_EQ(r.status, -1);
        const json& status = r.block["Controllers"][0]["Command Status"];
        EXPECT_EQ(status["Status"], "Failure");
        ASSERT_EQ(status["Detailed Status"].size(), 1u) << r.printed;
        const json& row = status["Detailed Status"][0];
        EXPECT_EQ(row["Ctrl"], 2);
        EXPECT_EQ(row["EID"], c.eid);
        EXPECT_EQ(row["ErrCd"], 255);  // -1 as the writers print it
        EXPECT_EQ(row["ErrMsg"], c.message);
        // No enclosure at all: no legend either.
        EXPECT_EQ(r.block["Controllers"][0].contains("Response Data"), c.encls.size() != 0);
    }
}

TEST(HbaEnclShow, ListFailureIsReportedWithItsStatus) {
    EnclAdapter adapter;
    adapter.encls = {{4}};
    // The library's status comes back unchanged here, whereas a missing enclosure gives -1.
    adapter.listStatus = 0x800C;
    const Shown r = run(adapter, {{TOKEN_OBJ_ENCLOSURE, "4"}});
    EXPECT_EQ(r.status, 0x800C);
    EXPECT_EQ(r.block["Controllers"][0]["Command Status"]["Description"],
              "Failed to get enclosure information");
    EXPECT_EQ(r.block["Controllers"][0]["Command Status"]["Status"], "Failure");
}

// show all of enclosure 260: the device's own 16-bit id reaches the serial
// and PSoC reads; the serial is the bytes its length gives.
TEST(HbaEnclShow, SectionOfAnEnclosureAbove255) {
    struct Case {
        const char* name;
        // Decides whether the position byte of the list entry is shown ("6") or "Unavailable".
        bool enumeration;
        std::vector<U8> psoc;
        U8 paths;
        const char* position;
        const char* version;  // "" for no member
        // Never more than two: a path count of 3 still gives 2 addresses, and a count of 0 gives
        // none.
        size_t addresses;
    };
    // Each of the last two cases spoils one thing in the PSoC record, the minor number or the
    // first four bytes. Either way the version is left out while the command still succeeds.
    const Case cases[] = {
        {"psocVersion", true, psocRecord(1, 0), 2, "6", "12345.09.3", 2},
        {"wrongStructure", false, psocRecord(1, 1), 3, "Unavailable", "", 2},
        {"wrongSignature", true, {0, 0, 0, 0, 1, 0, 0, 16, 1, 2, 3, 4, 5, 0, 9, 3}, 0, "6", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnclAdapter adapter;
        adapter.info.adapterOperations.supportEnclEnumeration = c.enumeration;
        adapter.encls = {{260, 1, 5, 0xFFFF, 8, 2, 0}};
        KX_PD_INFO pd{};
        pd.pathInfo.count = c.paths;
        pd.pathInfo.sasAddr[0] = 0x500062B20A5C487EULL;
        pd.pathInfo.sasAddr[1] = 0x500062B20A5C487FULL;
        pd.pathInfo.enclLogicalID = 0x50015B21400A3F3EULL;
        // Standard inquiry layout from byte 8: 8 bytes of vendor, 16 of product and 4 of revision,
        // padded with blanks. The padding must be gone from the product shown below.
        std::memcpy(pd.inquiryData + 8, "ZUQ     SXP 28x12G      0210", 28);
        adapter.records[260] = pd;
        EnclosureDevice device;
        device.psoc = c.psoc;
        adapter.scsi = device.answer();
        // Position comes from the list entry.
        adapter.rawList.clear();
        std::vector<U8> bytes = adapter.extendedBytes();
        // Offset 19 in the entry that starts at byte 8 of the list, so byte 27. The bytes are
        // built while rawList is empty and put back once patched.
        bytes[8 + 19] = 6;  // enclPosition
        adapter.rawList = bytes;
        const Shown r = run(adapter, {{TOKEN_OBJ_ENCLOSURE, "260"}, {TOKEN_ALL, ""}});
        ASSERT_EQ(r.status, 0) << r.printed;
        // The blank at the end of the key is part of the name, and the enclosure number is printed
        // in full, not cut to 8 bits.
        const json& section = r.block["Controllers"][0]["Response Data"]["Enclosure /c2/e260 "];
        const json& info = section["Information"];
        EXPECT_EQ(info["Device ID"], 260);
        EXPECT_EQ(info["Position"], c.position);
        EXPECT_EQ(info["Enclosure Type"], "SES");
        EXPECT_EQ(info["Enclosure Serial Number"], "SER260");
        EXPECT_EQ(info["Partner Device ID"], "Unavailable");
        EXPECT_EQ(info["Device Type"], "Enclosure");
        EXPECT_EQ(info["EnclLogicalID"], "0x50015B21400A3F3E");
        if (*c.version)
            EXPECT_EQ(info["PSOC Version"], c.version);
        else
            EXPECT_FALSE(info.contains("PSOC Version"));
        EXPECT_EQ(section["Inquiry Data"]["Product Identification"], "SXP 28x12G");
        // A section that is absent counts as 0 addresses. The test for it comes first because a
        // const json must not be indexed with a key it lacks.
        EXPECT_EQ(section.contains("EnclSasAddress") ? section["EnclSasAddress"].size() : 0u,
                  c.addresses);
        EXPECT_EQ(section["Properties"][0]["ProdID"], "SXP 28x12G");
        // An id cut to 8 bits would arrive here as 4.
        for (U16 target : device.targets)
            EXPECT_EQ(target, 260);
        // Without this the loop above would pass on a device that was never asked.
        EXPECT_FALSE(device.targets.empty());
    }
}

// The helpers themselves: 16-bit ids and the count of serial bytes.
TEST(HbaEnclShow, SerialHelperTellsItsLength) {
    EnclAdapter adapter;
    EnclosureDevice device;
    device.serial = "ABC";
    adapter.scsi = device.answer();
    adapter.install();
    unsigned char serial[252];
    // The fill and the stale length of 99 make sure that both results come from the helper and not
    // from what the caller left there.
    std::memset(serial, 0x7E, sizeof(serial));
    unsigned int length = 99;
    ASSERT_EQ(getEnclSerialNum(0, 15, 0x1234, serial, &length), 0);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(serial), length), "ABC");
    // Two commands go out and both carry all 16 bits; cut to 8 bits the target would be 0x34.
    EXPECT_EQ(device.targets, (std::vector<U16>{0x1234, 0x1234}));
}

}  // namespace
