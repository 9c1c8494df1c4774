// The Supported Adapter, PD and VD Operations sections of the controller
// report against the simulator: golden files of the built-in host's boards,
// of both OEM wordings and of controllers announcing every bit and none;
// then the rows that hang on a second bit or on another record, what each
// builder sends, and the failed reads.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "tests/support/Golden.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/ReportDump.h"
#include "tests/unit/adapter/SectionBuild.h"

using namespace adaptertest;

namespace {

// Typed as U32 to serve as the `failing` argument of requestsOf, where 0 is reserved for no
// failure.
constexpr U32 kOemInfoOpcode = 0x010E8481;

// The golden files hold the sections in this order. The test of the repeated builds walks the same
// list and expects one status digit per entry and round, so a new entry changes that string too.
const std::vector<Section> kSections = {
    {"Supported Adapter Operations", &Adapter::getShowSupportedAdpOperations},
    {"Supported PD Operations", &Adapter::getShowSupportedPDOperations},
    {"Supported VD Operations", &Adapter::getShowSupportedVDOperations},
};

// Has to be called inside host.run, because it builds the sections directly and does not start a
// run of its own.
std::string allSections(int oem) {
    return sectionsText(kSections, oem);
}

std::string hexWord(U32 value) {
    // Room enough for the longest result, 0xFFFFFFFF with its terminator, which takes 11
    // characters. Bit 11 alone gives 0x800.
    char buf[16];
    std::snprintf(buf, sizeof(buf), "0x%X", value);
    return buf;
}

// A controller whose capability words are all clear but for `words`.
Json withWords(const Json& words, const Json& more = Json::object()) {
    // The zeros are written out so that they replace whatever the base controller announces; a
    // word simply left out would keep its own bits.
    Json caps = {{"adapterOperations", "0"},  {"adapterOperations2", "0"},
                 {"adapterOperations3", "0"}, {"adapterOperations4", "0"},
                 {"adapterOperations5", "0"}, {"adapterOperations6", "0"},
                 {"ldOperations", "0"},       {"pdOperations", "0"}};
    // Replaces only the words that a case names, and the others stay "0".
    caps.merge_patch(words);
    Json patch = more;
    // Overwrites a "capabilities" member in `more`, so capability bits have to come in through
    // `words`. Other members, such as energyPacks or oem, pass through.
    patch["capabilities"] = caps;
    return oneController(patch);
}

// The member names whose value is `value`.
std::set<std::string> keysWithValue(const json::Object& obj, const std::string& value) {
    // A set sorts the names, so the result does not follow the order of the rows. It also folds
    // equal names into one, which would make the Yes and No counts of census fall short of its
    // member count.
    std::set<std::string> keys;
    for (auto it = obj.Begin(); it != obj.End(); ++it) {
        // The quotes are part of the comparison, so only texts can match and a number or nested
        // value is passed over.
        if (dumpValue((*it).element) == "\"" + value + "\"")
            keys.insert((*it).name);
    }
    return keys;
}

// Gives the names in alphabetical order, unlike memberNames, which keeps the order of the builder.
// Expectations that use it must be sorted too.
std::string joined(const std::set<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys)
        out += (out.empty() ? "" : ",") + k;
    return out;
}

// How many members, how many of them texts, how many read Yes and No, and
// every member that reads anything else.
std::string census(int status, const json::Object& obj) {
    // `count` rises in the loop header together with the iterator, so it covers every member
    // whatever its value.
    size_t count = 0, texts = 0;
    std::string others;
    for (auto it = obj.Begin(); it != obj.End(); ++it, ++count) {
        const std::string value = dumpValue((*it).element);
        // dumpValue puts texts in quotes, so the first character is enough to tell a text from a
        // number, array or object.
        texts += value.front() == '"' ? 1 : 0;
        if (value != "\"Yes\"" && value != "\"No\"")
            others += " " + (*it).name + "=" + value;
    }
    // Yes, No and the members listed after the bar have to add up to the member count, for example
    // 109 + 5 + 1 = 115. A row with an unexpected value is thus named and not just missing from a
    // sum.
    return std::to_string(status) + " members " + std::to_string(count) + " texts " +
           std::to_string(texts) + " Yes " + std::to_string(keysWithValue(obj, "Yes").size()) +
           " No " + std::to_string(keysWithValue(obj, "No").size()) + " |" + others;
}

// The lambda keeps the pointer and not a copy of the characters, so `value` must outlive the view;
// a string literal does. The status is not part of the output, so check it with another view where
// it matters.
View keysReading(const char* value) {
    return [value](int, const json::Object& obj) { return joined(keysWithValue(obj, value)); };
}

// The DCMDs a body sends in a child after the controller is detected and its
// adapter made: a first run that only detects gives the requests to skip.
// With `failing`, the body's first request of that opcode is refused.
std::vector<std::string> requestsOf(const SimHost& host, const std::function<std::string()>& body,
                                    std::string* out, U32 failing = 0) {
    // The host may have served earlier runs, so everything below is measured from the current
    // length of the log.
    const size_t before = host.dcmds().size();
    const size_t failingBefore = failing ? host.dcmds(failing).size() : 0;
    // This run makes the adapter and nothing else, which gives the cost of detection. If it finds
    // none, the function returns early and leaves *out as it was.
    if (host.run([] { return std::string(firstAdapter() ? "" : "no adapter"); }) != "")
        return {"no adapter"};
    // The body has to make its adapter exactly once, as this run does, or the count subtracted at
    // the end would not fit.
    const size_t detection = host.dcmds().size() - before;
    if (failing != 0) {
        // Calls are counted per session: skip those detection makes.
        const size_t detectionCalls = host.dcmds(failing).size() - failingBefore;
        // Must come after the measuring run, or that run would meet the fault itself. The number
        // picks the call to refuse: if detection sends the opcode once, the second call of the
        // next session fails, which is the first one made by the body.
        host.setFaults(
            Json::array({failDcmd(failing, kRefused, static_cast<int>(detectionCalls + 1))}));
    }
    *out = host.run(body);
    const std::vector<std::string> all = host.dcmds();
    // Detection is in the log twice, once from the measuring run and once from the start of the
    // body's run. With an empty log before and 5 detection requests, the body's own requests begin
    // at index 10.
    return std::vector<std::string>(all.begin() + static_cast<long>(before + 2 * detection),
                                    all.end());
}

}  // namespace

TEST(SupportedOpsSections, BuiltInFirstBoard) {
    SimHost host(Json(nullptr));
    EXPECT_FIXTURE_GOLDEN("adapter/supported_ops_builtin_ctrl0.txt",
                          host.run([] { return allSections(0); }));
}

TEST(SupportedOpsSections, BuiltInSecondBoard) {
    // The built-in host without its first board: the second is then the first.
    Json scenario = builtInHost();
    // Guards the erase, which would throw if the built-in host could not be had as an object.
    ASSERT_TRUE(scenario.is_object());
    scenario["controllers"].erase(0);
    SimHost host(scenario);
    EXPECT_FIXTURE_GOLDEN("adapter/supported_ops_builtin_ctrl3.txt",
                          host.run([] { return allSections(0); }));
}

TEST(SupportedOpsSections, OemCodesChangeTheWordingOnly) {
    for (int oem : {2, 3}) {
        Json scenario = builtInHost();
        ASSERT_TRUE(scenario.is_object());
        // The code is set on the board and the same number is passed as wording below, so the
        // golden file shows a report whose two OEM inputs agree.
        scenario["controllers"][0]["oem"] = oem;
        SimHost host(scenario);
        EXPECT_FIXTURE_GOLDEN("adapter/supported_ops_builtin_oem" + std::to_string(oem) + ".txt",
                              host.run([oem] { return allSections(oem); }));
    }
}

TEST(SupportedOpsSections, EveryBitAndNoBit) {
    // The full and the empty capability set mark the two ends of each section: the longest list of
    // rows and the shortest.
    SimHost every(patchedController("supported_ops_every_bit.json"));
    EXPECT_FIXTURE_GOLDEN("adapter/supported_ops_every_bit.txt",
                          every.run([] { return allSections(0); }));
    SimHost none(patchedController("supported_ops_no_bit.json"));
    EXPECT_FIXTURE_GOLDEN("adapter/supported_ops_no_bit.txt",
                          none.run([] { return allSections(0); }));
}

TEST(SupportedOpsSections, EveryBitSetShowsEveryRow) {
    SimHost host(patchedController("supported_ops_every_bit.json"));
    // The rows of a lack read No, the chunk size is the byte, all else Yes.
    EXPECT_EQ(buildSection(host, &Adapter::getShowSupportedAdpOperations, census),
              "0 members 115 texts 115 Yes 109 No 5 | Supported Drive FW Download Chunk "
              "Size=\"255 KB\"");
    // These rows come from bits that state a lack, so a set bit reads No. That separates them from
    // rows that are No because their bit is clear.
    EXPECT_EQ(buildSection(host, &Adapter::getShowSupportedAdpOperations, keysReading("No")),
              "Support Drive FW Download Mode-5,Support Drive FW Download Mode-7,Support Drive FW "
              "Download Mode-E,Support FW Triggered Snapdump,Support Least Latency Mode");
    // The bits without a row change nothing.
    EXPECT_EQ(buildSection(host, &Adapter::getShowSupportedPDOperations, census),
              "0 members 24 texts 24 Yes 24 No 0 |");
    EXPECT_EQ(buildSection(host, &Adapter::getShowSupportedVDOperations, census),
              "0 members 22 texts 22 Yes 22 No 0 |");
}

TEST(SupportedOpsSections, NoBitSetLeavesOutTheDependentRows) {
    SimHost host(patchedController("supported_ops_no_bit.json"));
    // Nine rows fewer than the 115 with every bit set: three LDPI types, the firmware-triggered
    // snapdump, target id reuse, three download modes and the chunk size. BBU is neither Yes nor
    // No because no energy pack answers.
    EXPECT_EQ(buildSection(host, &Adapter::getShowSupportedAdpOperations, census),
              "0 members 106 texts 106 Yes 1 No 104 | BBU=\"NA\"");
    // The one Yes comes from an inverted bit: clear means that least latency is supported.
    EXPECT_EQ(buildSection(host, &Adapter::getShowSupportedAdpOperations, keysReading("Yes")),
              "Support Least Latency Mode");
    // Names the rows that disappear, so that a change in the count above can be traced. Support
    // JBOD is picked as a contrast: it stays and reads No.
    EXPECT_EQ(
        buildSection(host, &Adapter::getShowSupportedAdpOperations,
                     pick({"Support LDPI Type1", "Support LDPI Type2", "Support LDPI Type3",
                           "Support FW Triggered Snapdump", "Support Target ID Reuse",
                           "Support Drive FW Download Mode-5", "Support Drive FW Download Mode-7",
                           "Support Drive FW Download Mode-E",
                           "Supported Drive FW Download Chunk Size", "Support JBOD"})),
        "0|Support LDPI Type1=-|Support LDPI Type2=-|Support LDPI Type3=-|Support FW "
        "Triggered Snapdump=-|Support Target ID Reuse=-|Support Drive FW Download "
        "Mode-5=-|Support Drive FW Download Mode-7=-|Support Drive FW Download "
        "Mode-E=-|Supported Drive FW Download Chunk Size=-|Support JBOD=\"No\"");
    // The drive and virtual-drive sections have no dependent rows: the counts of 24 and 22 are the
    // same as with every bit set.
    EXPECT_EQ(buildSection(host, &Adapter::getShowSupportedPDOperations, census),
              "0 members 24 texts 24 Yes 0 No 24 |");
    EXPECT_EQ(buildSection(host, &Adapter::getShowSupportedVDOperations, census),
              "0 members 22 texts 22 Yes 0 No 22 |");
}

TEST(SupportedOpsSections, RowsThatHangOnASecondBit) {
    // Bits of adapterOperations2. kPi opens the type rows: with types 1 and 3 the word is 0xB and
    // type 2 still appears, reading No, whereas the type bits without kPi show no type row at all.
    constexpr U32 kPi = 1u << 0, kPiType1 = 1u << 1, kPiType3 = 1u << 3;
    // Bits of adapterOperations5, the second one inverted. 0x100 reads Yes for the
    // firmware-triggered row and 0x100100 reads No; 0x100000 alone removes the row, because there
    // are no snapdumps it could apply to.
    constexpr U32 kSnapDump = 1u << 8, kNoFwTriggeredSnapDump = 1u << 20;
    // Bits of adapterOperations6. The mask bit opens the three mode rows and the chunk bit opens
    // the size row, independently of each other: a configured size of 32 stays hidden while only
    // the mask bit is set. The modes too are stated as a lack, so a disable flag turns its row to
    // No.
    constexpr U32 kModeMask = 1u << 18, kChunkSize = 1u << 19, kTargetIdReuse = 1u << 16;
    struct Case {
        const char* name;
        Json words;
        // Null where a case does not depend on the download options; the loop then leaves the
        // member out of the controller.
        Json download;
        std::vector<std::string> keys;
        const char* expected;
    };
    // A chunk size of 0 is a value like any other once its bit is set and reads "0 KB". Whether
    // the row exists depends on the bit and not on the size.
    const std::vector<Case> cases = {
        {"protection information with types 1 and 3",
         {{"adapterOperations2", hexWord(kPi | kPiType1 | kPiType3)}},
         nullptr,
         {"Support PI", "Support LDPI Type1", "Support LDPI Type2", "Support LDPI Type3"},
         "0|Support PI=\"Yes\"|Support LDPI Type1=\"Yes\"|Support LDPI Type2=\"No\"|Support "
         "LDPI Type3=\"Yes\""},
        {"type bits without protection information",
         {{"adapterOperations2", hexWord(kPiType1 | kPiType3)}},
         nullptr,
         {"Support PI", "Support LDPI Type1", "Support LDPI Type3"},
         "0|Support PI=\"No\"|Support LDPI Type1=-|Support LDPI Type3=-"},
        {"snapdumps, firmware-triggered ones too",
         {{"adapterOperations5", hexWord(kSnapDump)}},
         nullptr,
         {"Support Snapdump", "Support FW Triggered Snapdump"},
         "0|Support Snapdump=\"Yes\"|Support FW Triggered Snapdump=\"Yes\""},
        {"snapdumps, firmware-triggered ones not",
         {{"adapterOperations5", hexWord(kSnapDump | kNoFwTriggeredSnapDump)}},
         nullptr,
         {"Support Snapdump", "Support FW Triggered Snapdump"},
         "0|Support Snapdump=\"Yes\"|Support FW Triggered Snapdump=\"No\""},
        {"no snapdumps: the firmware-triggered row goes",
         {{"adapterOperations5", hexWord(kNoFwTriggeredSnapDump)}},
         nullptr,
         {"Support Snapdump", "Support FW Triggered Snapdump"},
         "0|Support Snapdump=\"No\"|Support FW Triggered Snapdump=-"},
        {"mode mask with every mode allowed",
         {{"adapterOperations6", hexWord(kModeMask)}},
         {{"chunkSizeKB", 32}},
         {"Support Drive FW Download Mask", "Support Drive FW Download Mode-5",
          "Support Drive FW Download Mode-7", "Support Drive FW Download Mode-E",
          "Supported Drive FW Download Chunk Size"},
         "0|Support Drive FW Download Mask=\"Yes\"|Support Drive FW Download "
         "Mode-5=\"Yes\"|Support Drive FW Download Mode-7=\"Yes\"|Support Drive FW Download "
         "Mode-E=\"Yes\"|Supported Drive FW Download Chunk Size=-"},
        {"mode mask with mode 7 refused",
         {{"adapterOperations6", hexWord(kModeMask)}},
         {{"disableMode7", true}},
         {"Support Drive FW Download Mode-5", "Support Drive FW Download Mode-7",
          "Support Drive FW Download Mode-E"},
         "0|Support Drive FW Download Mode-5=\"Yes\"|Support Drive FW Download "
         "Mode-7=\"No\"|Support Drive FW Download Mode-E=\"Yes\""},
        {"a fixed chunk size of 0",
         {{"adapterOperations6", hexWord(kChunkSize)}},
         {{"chunkSizeKB", 0}, {"disableMode5", true}},
         {"Support Drive FW Download Mask", "Support Drive FW Download Mode-5",
          "Supported Drive FW Download Chunk Size"},
         "0|Support Drive FW Download Mask=\"No\"|Support Drive FW Download "
         "Mode-5=-|Supported Drive FW Download Chunk Size=\"0 KB\""},
        {"a fixed chunk size of 32",
         {{"adapterOperations6", hexWord(kChunkSize)}},
         {{"chunkSizeKB", 32}},
         {"Supported Drive FW Download Chunk Size"},
         "0|Supported Drive FW Download Chunk Size=\"32 KB\""},
        {"target ids reused",
         {{"adapterOperations6", hexWord(kTargetIdReuse)}},
         nullptr,
         {"Support Target ID Reuse"},
         "0|Support Target ID Reuse=\"Yes\""},
    };
    for (const Case& c : cases) {
        Json more = Json::object();
        if (!c.download.is_null())
            more["driveFwDownload"] = c.download;
        SimHost host(withWords(c.words, more));
        EXPECT_EQ(buildSection(host, &Adapter::getShowSupportedAdpOperations, pick(c.keys)),
                  c.expected)
            << c.name;
    }
}

TEST(SupportedOpsSections, EnergyPackRowReadsNaWithoutAPack) {
    const std::vector<std::string> keys = {"BBU", "Energy Pack"};
    // Both controllers of this test have all capability words at 0, so the row can only follow the
    // pack itself.
    SimHost without(withWords(Json::object()));
    EXPECT_EQ(buildSection(without, &Adapter::getShowSupportedAdpOperations, pick(keys)),
              "0|BBU=\"NA\"|Energy Pack=-");
    // A cache-protection module counts as an energy pack just as a battery does.
    SimHost with(withWords(Json::object(), {{"energyPacks", {{{"kind", "cacheProtection"}}}}}));
    EXPECT_EQ(buildSection(with, &Adapter::getShowSupportedAdpOperations, pick(keys)),
              "0|BBU=\"Yes\"|Energy Pack=-");
    // The OEM wording renames the row. Exactly one of the two names is present, so the other has
    // to read as -.
    EXPECT_EQ(buildSection(with, &Adapter::getShowSupportedAdpOperations, pick(keys), 3),
              "0|BBU=-|Energy Pack=\"Yes\"");
}

TEST(SupportedOpsSections, JbodRowAsksTheAllowedOperationsOnlyWithoutTheBit) {
    // A bit of adapterOperations, while the JBOD bit below belongs to adapterOperations2. The
    // cases therefore carry two separate words.
    constexpr U32 kSupportAllowedOps = 1u << 22;
    constexpr U32 kSupportJbod = 1u << 11;
    struct Case {
        const char* name;
        U32 ops;
        U32 ops2;
        bool makeEpd;
        const char* expected;
        size_t allowedOpsReads;
    };
    // The JBOD bit settles the row at once, even with the allowed operations available. Without it
    // the builder asks them once and takes makeEPD as the answer. The last case would allow EPDs,
    // but the controller does not announce the query, so it is not sent and the row reads No.
    const Case cases[] = {
        {"the JBOD bit", kSupportAllowedOps, kSupportJbod, false, "0|Support JBOD=\"Yes\"", 0},
        {"drives may be made EPDs", kSupportAllowedOps, 0, true, "0|Support JBOD=\"Yes\"", 1},
        {"drives may not be made EPDs", kSupportAllowedOps, 0, false, "0|Support JBOD=\"No\"", 1},
        {"no allowed operations to ask", 0, 0, true, "0|Support JBOD=\"No\"", 0},
    };
    for (const Case& c : cases) {
        SimHost host(withWords(
            {{"adapterOperations", hexWord(c.ops)}, {"adapterOperations2", hexWord(c.ops2)}},
            {{"allowedOps", {{"makeEPD", c.makeEpd}}}}));
        EXPECT_EQ(
            buildSection(host, &Adapter::getShowSupportedAdpOperations, pick({"Support JBOD"})),
            c.expected)
            << c.name;
        // Counts over the whole log of this host, detection included. A zero therefore also relies
        // on detection not sending this request.
        EXPECT_EQ(host.dcmds(KX_DCMD_CFG_GET_ALLOWED_OPS).size(), c.allowedOpsReads) << c.name;
    }
}

TEST(SupportedOpsSections, OemCodeTwoNamesJbodsSystemDrivesInPlace) {
    const Json words = {{"adapterOperations2", hexWord(1u << 11)}};
    for (int oem : {0, 2, 3}) {
        SimHost host(withWords(words, {{"oem", oem}}));
        // memberNames keeps the order of the builder, which is what makes the position of the row
        // testable here.
        const std::string names =
            buildSection(host, &Adapter::getShowSupportedAdpOperations, memberNames, oem);
        // The searches include the commas next to the two neighbouring names, so the slice between
        // them holds exactly the name in question.
        const size_t set = names.find("Support Set Link Speed,");
        const size_t perf = names.find(",Support Perf Tuning");
        // Without these two checks a missing neighbour would put npos into the arithmetic below
        // and compare a meaningless slice.
        ASSERT_NE(set, std::string::npos) << oem;
        ASSERT_NE(perf, std::string::npos) << oem;
        const size_t from = set + std::string("Support Set Link Speed,").size();
        // An extra row between the neighbours fails as well, because the slice must equal the one
        // name. Code 3 changes other words but leaves this one alone.
        EXPECT_EQ(names.substr(from, perf - from), oem == 2 ? "Support SystemPD" : "Support JBOD")
            << oem;
    }
}

TEST(SupportedOpsSections, DriveAndVirtualDriveBitsAreTheirOwn) {
    // The row "Deny Locate" exists in two sections with a bit of its own in each: bit 7 of
    // pdOperations for drives, bit 6 of ldOperations for virtual drives. kSanitize belongs to
    // pdOperations.
    constexpr U32 kSanitize = 1u << 19, kPdDenyLocate = 1u << 7, kLdDenyLocate = 1u << 6;
    // The same bit number as kSanitize but in adapterOperations3, so the word a mask is applied to
    // matters as much as the mask.
    constexpr U32 kDiscardCacheOnDelete = 1u << 19;
    struct Case {
        const char* name;
        Json words;
        Builder builder;
        std::vector<std::string> keys;
        const char* expected;
    };
    // Where a neighbouring row is picked too, it must stay No, so a bit read one place off would
    // show. Discarding the cache on delete is one bit with two rows, under different names in the
    // virtual-drive and the adapter section.
    const std::vector<Case> cases = {
        {"sanitize without the wear gauge",
         {{"pdOperations", hexWord(kSanitize)}},
         &Adapter::getShowSupportedPDOperations,
         {"Support SSD Wear Gauge", "Support Sanitize"},
         "0|Support SSD Wear Gauge=\"No\"|Support Sanitize=\"Yes\""},
        {"drive locate denied",
         {{"pdOperations", hexWord(kPdDenyLocate)}},
         &Adapter::getShowSupportedPDOperations,
         {"Deny Locate"},
         "0|Deny Locate=\"Yes\""},
        {"drive locate denied is not the virtual drives'",
         {{"pdOperations", hexWord(kPdDenyLocate)}},
         &Adapter::getShowSupportedVDOperations,
         {"Deny Locate"},
         "0|Deny Locate=\"No\""},
        {"virtual-drive locate denied",
         {{"ldOperations", hexWord(kLdDenyLocate)}},
         &Adapter::getShowSupportedVDOperations,
         {"Deny Locate"},
         "0|Deny Locate=\"Yes\""},
        {"cache discarded on delete, virtual-drive row",
         {{"adapterOperations3", hexWord(kDiscardCacheOnDelete)}},
         &Adapter::getShowSupportedVDOperations,
         {"Support VD Cachebypass", "Support VD discardCacheDuringLDDelete"},
         "0|Support VD Cachebypass=\"No\"|Support VD discardCacheDuringLDDelete=\"Yes\""},
        {"cache discarded on delete, adapter row",
         {{"adapterOperations3", hexWord(kDiscardCacheOnDelete)}},
         &Adapter::getShowSupportedAdpOperations,
         {"Support discardCacheDuringLDDelete"},
         "0|Support discardCacheDuringLDDelete=\"Yes\""},
    };
    for (const Case& c : cases) {
        SimHost host(withWords(c.words));
        EXPECT_EQ(buildSection(host, c.builder, pick(c.keys)), c.expected) << c.name;
    }
}

TEST(SupportedOpsSections, OnlyTheOemQueryIsSentOnceTheInformationIsHeld) {
    // Adds a battery and the JBOD bit to otherwise clear words. The expected list shows that the
    // rows for them cost no request of their own.
    SimHost host(withWords({{"adapterOperations2", hexWord(1u << 11)}},
                           {{"energyPacks", {{{"kind", "battery"}}}}}));
    std::string out;
    const std::vector<std::string> sent = requestsOf(
        host,
        [] {
            useOemWording(0);
            auto adapter = firstAdapter();
            if (!adapter)
                return std::string("no adapter");
            std::string statuses;
            // The second round would repeat the requests if the data object did not hold on to the
            // answers of the first.
            for (int round = 0; round < 2; ++round) {
                for (const Section& s : kSections) {
                    // Each build gets an empty object, so the rows of one section cannot run into
                    // the next.
                    json::Object obj;
                    statuses += std::to_string((adapter.get()->*s.builder)(obj));
                }
            }
            return statuses;
        },
        &out);
    // One 0 per build: three sections in two rounds.
    EXPECT_EQ(out, "000000");
    // The OEM query is asked at both rounds; one answer serves them.
    EXPECT_EQ(join(sent), "0x01010000/01/2488/0 0x010E8481/00/24/0");
}

TEST(SupportedOpsSections, FailedReadsAddNothing) {
    struct Case {
        const char* name;
        Builder builder;
        U32 failing;
        const char* sent;
    };
    // The adapter section treats a failed OEM query as an error and returns 4 without rows, while
    // the Status section carries on with code 0. The expected requests end with the refused one,
    // so the builder gives up there and asks nothing further.
    const Case cases[] = {
        {"adapter, controller information", &Adapter::getShowSupportedAdpOperations,
         KX_DCMD_CTRL_GET_INFO, "0x01010000/01/2488/4"},
        {"drives, controller information", &Adapter::getShowSupportedPDOperations,
         KX_DCMD_CTRL_GET_INFO, "0x01010000/01/2488/4"},
        {"virtual drives, controller information", &Adapter::getShowSupportedVDOperations,
         KX_DCMD_CTRL_GET_INFO, "0x01010000/01/2488/4"},
        {"adapter, OEM query", &Adapter::getShowSupportedAdpOperations, kOemInfoOpcode,
         "0x01010000/01/2488/0 0x010E8481/00/24/4"},
    };
    for (const Case& c : cases) {
        // Every bit set: had the builder gone on, no row would be left out.
        SimHost host(patchedController("supported_ops_every_bit.json"));
        const Builder builder = c.builder;
        std::string out;
        // The fault is aimed at the body's first request of the opcode. Detection still succeeds,
        // so the failure reaches the builder and not the making of the adapter.
        const std::vector<std::string> sent = requestsOf(
            host,
            [builder] {
                auto adapter = firstAdapter();
                if (!adapter)
                    return std::string("no adapter");
                json::Object obj;
                const int status = (adapter.get()->*builder)(obj);
                // The names are listed as well as the status, so rows left behind by a failed
                // build would show after the bar.
                return memberNames(status, obj);
            },
            &out, c.failing);
        EXPECT_EQ(out, "4|") << c.name;
        EXPECT_EQ(join(sent), c.sent) << c.name;
    }
}

TEST(SupportedOpsSections, DownloadOptionsOutOfRangeDoNotLoad) {
    struct Case {
        const char* name;
        Json options;
        bool loads;
    };
    // The chunk size is held in one byte, so 255 loads and 256 is refused instead of being cut
    // down to 0. A flag given as 1, an unknown member name or an array in place of the object is
    // refused too; none of them falls back to a default.
    const std::vector<Case> cases = {
        {"the largest chunk size", {{"chunkSizeKB", 255}, {"disableMode5", false}}, true},
        {"a chunk size past a byte", {{"chunkSizeKB", 256}}, false},
        {"a mode flag that is no bool", {{"disableModeE", 1}}, false},
        {"a misspelt member", {{"disableMode6", true}}, false},
        {"not an object", Json::array({64}), false},
    };
    for (const Case& c : cases) {
        SimHost host(oneController({{"driveFwDownload", c.options}}));
        // A refused scenario does not stop SimHost from being constructed. It shows only inside
        // the run, as a host on which no controller is found.
        EXPECT_EQ(host.run([] { return std::string(firstController() ? "loads" : "refused"); }),
                  c.loads ? "loads" : "refused")
            << c.name;
    }
}
