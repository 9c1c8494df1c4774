// What an event record says besides its code: the catalogue's rows, the
// descriptions built from their texts with typed arguments, and event times
// in the wall clock of the host's zone, summer and winter alike.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItEvents.h"

namespace {

using qjit::EventDescription;

// The conversions of a printf format, in order ("s", "d", "04x", ...).
std::vector<std::string> conversions(const char* format) {
    // Collects what stands between each percent sign and its conversion letter, letter included,
    // so that width and length count in a comparison: "%02x" gives "02x" and "%lx" gives "lx",
    // which differs from "x".
    std::vector<std::string> out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        // A doubled percent sign prints itself and takes no argument, so both characters are
        // skipped.
        if (p[1] == '%') {
            ++p;
            continue;
        }
        std::string c;
        for (++p; *p && !std::strchr("diouxXscp", *p); ++p)
            c += *p;
        if (*p)
            c += *p;
        out.push_back(c);
        // The text ended inside a conversion. Leaving here keeps the loop's own step from moving
        // past the terminating zero.
        if (!*p)
            break;
    }
    return out;
}

TEST(EventCatalogueTest, OneRowPerCodeWithKnownRows) {
    U32 full = 0, texted = 0;
    for (U32 code = 0; code < KX_EVT_COUNT; ++code) {
        // The tests and their callers index the table by code, which is right only while each row
        // stands at the position of its own code.
        ASSERT_EQ(code, EventDescription[code].code);
        ASSERT_NE(nullptr, EventDescription[code].description);
        // Locale is the column that tells a full row from one with a text only. Class and argument
        // type can be 0 in a full row as well, as in rows 0 and 627 below.
        full += EventDescription[code].locale != 0;
        texted += EventDescription[code].description[0] != 0;
    }
    EXPECT_EQ(39u, full) << "rows the library produces, with every column";
    EXPECT_EQ(650u, texted) << "codes with a text";

    struct Row {
        U32 code;
        S8 eventClass;
        U16 locale;
        U32 argType;
        const char* text;
    };
    const Row rows[] = {
        {0, 0, 0x0020, 16, "Firmware initialization started (PCI ID %04x/%04x/%04x/%04x)"},
        {166, 2, 0x0004, 10, "Enclosure %s communication lost"},
        {189, 1, 0x0006, 10, "SAS/SATA mixing not supported in enclosure; %s disabled"},
        {223, 1, 0x0010, 27, "SAS wide port %d lost link on PHY %d"},
        {268, 1, 0x0002, 11, "%s reset (Type %02x)"},
        {627, 2, 0x0020, 0, "Key pair is bad."},
        // Rows with a text only.
        {63, 0, 0, 0, "Consistency Check found inconsistency on %s at strip %lx"},
        {173, 0, 0, 0, "Enclosure %s power supply %d removed"},
        {662, 0, 0, 0,
         "Perform a complete cold boot of the server and its connected storage to disable Block "
         "SID "
         "Authentication on all drives"},
        // Codes neither table gives.
        {254, 0, 0, 0, ""},
        {641, 0, 0, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(r.eventClass, EventDescription[r.code].eventClass);
        EXPECT_EQ(r.locale, EventDescription[r.code].locale);
        EXPECT_EQ(r.argType, EventDescription[r.code].argType);
        EXPECT_STREQ(r.text, EventDescription[r.code].description);
    }
}

// Each text the library prints takes exactly the arguments its builder
// passes: a mismatch would print garbage or read past the arguments.
TEST(EventCatalogueTest, PrintedTextsTakeTheArgumentsTheyAreGiven) {
    struct Use {
        std::vector<U32> codes;
        std::vector<std::string> wanted;
    };
    // An empty list of conversions means the text is printed without arguments, so a single
    // conversion in it would already be a mismatch.
    const Use uses[] = {
        {{0}, {"04x", "04x", "04x", "04x"}},
        {{21, 622, 623, 624, 626}, {"s"}},
        {{91, 96, 112, 164, 166, 189, 299, 300}, {"s"}},
        {{247, 248}, {"s", "s"}},
        {{223, 224}, {"d", "d"}},
        {{268}, {"s", "02x"}},
        // The enclosure monitor's events: enclosure index, element index.
        {{168, 169, 170, 171, 172, 173, 177, 178, 179, 180, 204, 205, 206, 207, 208, 233, 243},
         {"s", "d"}},
        {{20, 22, 119, 120, 121, 123, 124, 125, 126, 127, 128, 129, 130, 222, 625, 627}, {}},
    };
    for (const Use& u : uses)
        for (U32 code : u.codes) {
            SCOPED_TRACE(code);
            EXPECT_EQ(u.wanted, conversions(EventDescription[code].description));
        }
}

// Packs a drive's three numbers into the one 32-bit word, w, in which the description builder
// takes them.
KX_EVT_ARG_PD pd(U16 deviceId, U8 enclIndex, U8 slot) {
    KX_EVT_ARG_PD p;
    p.deviceId = deviceId;
    p.enclIndex = enclIndex;
    p.slotNumber = slot;
    return p;
}

TEST(EventTextTest, DescriptionsByArgumentType) {
    const U32 drive = pd(5, 2, 7).w;
    KX_PD_ADDRESS address{};
    address.deviceId = 5;
    address.enclDeviceId = 0x1C;
    address.scsiDevType = 0x0D;
    // Only the first of the addresses is set. The other stays zero from the initialization and is
    // the ",0" at the end of the expected text.
    address.sasAddr[0] = 0x5000C500A1B2C301ULL;
    // Bytes 4 and 5 hold the lengths of the two dumps: 2 bytes of CDB starting at byte 8 print as
    // "12 00", and 3 bytes of sense starting at byte 24 print as "70 00 05".
    U8 block[88] = {};
    block[4] = 2;
    block[5] = 3;
    block[8] = 0x12;
    block[24] = 0x70;
    block[26] = 0x05;
    char text[512];

    std::memset(text, 0, sizeof text);
    // The number after the format is the count of arguments that follow. The device number is
    // printed in hex with at least two digits, enclosure and slot in decimal.
    qjit::GenerateDescStr(text, sizeof text, 10, "Inserted: %s", 1, drive);
    EXPECT_STREQ("Inserted: PD 05(e2/s7)", text);
    // All bits set is printed like any other drive: ffff in hex, 255 twice in decimal.
    qjit::GenerateDescStr(text, sizeof text, 10, "Removed: %s", 1, pd(0xFFFF, 0xFF, 0xFF).w);
    EXPECT_STREQ("Removed: PD ffff(e255/s255)", text);
    // The enclosure is passed as a number although its place in the text is a %s; the builder
    // turns 0x1A into "1a" first. The casts fix the width of each argument.
    qjit::GenerateDescStr(text, sizeof text, 23, "Enclosure %s power supply %d failed", 2,
                          U32(0x1A), U32(3));
    EXPECT_STREQ("Enclosure 1a power supply 3 failed", text);
    // 0x123456789 needs 33 bits. It is held at the largest 32-bit value and not cut to its low
    // half, which would print 23456789, a believable but wrong address.
    qjit::GenerateDescStr(text, sizeof text, 12, "Medium error corrected on %s at %lx", 2, drive,
                          U64(0x123456789ULL));
    EXPECT_STREQ("Medium error corrected on PD 05(e2/s7) at ffffffff", text)
        << "LBA limited to 32 bits";
    qjit::GenerateDescStr(text, sizeof text, 15, "State change on %s from %s to %s", 3, drive,
                          U32(0), U32(1));
    EXPECT_STREQ("State change on PD 05(e2/s7) from UNCONFIGURED_GOOD(0) to UNCONFIGURED_BAD(1)",
                 text);
    // A state without a name still shows its number, in hex.
    qjit::GenerateDescStr(text, sizeof text, 15, "State change on %s from %s to %s", 3, drive,
                          U32(1), U32(0x40));
    EXPECT_STREQ("State change on PD 05(e2/s7) from UNCONFIGURED_BAD(1) to UNKNOWN(40)", text);
    qjit::GenerateDescStr(text, sizeof text, 26, "Bad block reassigned on %s at %lx to %lx", 3,
                          drive, U64(0x10), U64(0x20));
    EXPECT_STREQ("Bad block reassigned on PD 05(e2/s7) at 10 to 20", text);
    qjit::GenerateDescStr(text, sizeof text, 29, "Inserted: %s Info: %s", 2, drive,
                          static_cast<const KX_PD_ADDRESS*>(&address));
    EXPECT_STREQ(
        "Inserted: PD 05(e2/s7) Info: EnclPd: 1c, ScsiType: d, SasAddr: 5000c500a1b2c301,0", text);
    // Three arguments go into a single %s: the builder joins path, drive and address into one
    // piece of text before it fills in the format.
    qjit::GenerateDescStr(text, sizeof text, 34, "Redundant path to %s broken", 3, drive, U32(1),
                          U64(0x5000C500A1B2C301ULL));
    EXPECT_STREQ("Redundant path to Path: 1 (PD: PD 05(e2/s7) SasAddr: 5000c500a1b2c301) broken",
                 text);
    qjit::GenerateDescStr(text, sizeof text, 1, "Unexpected sense: %s, CDB:%s, Sense:%s", 2, drive,
                          static_cast<const U8*>(block));
    EXPECT_STREQ("Unexpected sense: PD 05(e2/s7), CDB: 12 00, Sense: 70 00 05", text);

    // A count that does not fit the type, or a type without arguments here,
    // leaves the buffer as it is.
    std::strcpy(text, "untouched");
    // Type 10 took one argument above and gets two here; type 23 took two and gets one. One
    // comparison after all three calls is enough, since a write by any of them would show.
    qjit::GenerateDescStr(text, sizeof text, 10, "Inserted: %s", 2, drive, drive);
    qjit::GenerateDescStr(text, sizeof text, 23, "Enclosure %s fan %d failed", 1, U32(1));
    qjit::GenerateDescStr(text, sizeof text, 16, "PCI %04x", 1, U32(1));
    EXPECT_STREQ("untouched", text);

    // Twelve bytes hold eleven characters and the terminating zero, so the text is cut after the P
    // and is still a valid string.
    char small[12];
    qjit::GenerateDescStr(small, sizeof small, 10, "Inserted: %s", 1, drive);
    EXPECT_STREQ("Inserted: P", small) << "never past the buffer";
}

// Seconds since 2000-01-01 in the zone's wall clock, for a zone set for the
// case and the one of the process put back afterwards.
class EventTimeTest : public ::testing::Test {
  protected:
    // Keeps the zone the process started with. The value is copied into a string because a later
    // setenv may overwrite what getenv points to.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_)
            savedTz_ = tz;
    }
    // A variable that was not set is removed again, not set to an empty value, which could mean
    // another zone. The final tzset makes the C library take up the change.
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    // Tells a TZ that was not set from one that was set but empty; the saved string is empty in
    // both cases.
    bool hadTz_ = false;
    std::string savedTz_;
};

TEST_F(EventTimeTest, EventTimesAreTheWallClockInSummerAndWinter) {
    constexpr U64 kJuly = 1719835200;     // 2024-07-01 12:00:00 UTC
    constexpr U64 kJanuary = 1705320000;  // 2024-01-15 12:00:00 UTC
    constexpr U64 k2000 = 946684800;
    struct Case {
        const char* zone;
        U64 utc;
        S64 offset;
    };
    // In these zone strings the sign is the reverse of the offset: CET-1 lies one hour east of
    // UTC, EST5 five hours west. The same January instant is winter time in the first zone and
    // summer time in AEST, so the offset has to follow from the event's time and the zone's own
    // rules.
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", kJuly, 7200},     // summer time: two hours
        {"CET-1CEST,M3.5.0,M10.5.0/3", kJanuary, 3600},  // winter: one
        {"EST5EDT,M3.2.0,M11.1.0", kJuly, -4 * 3600},    // west of Greenwich, summer
        {"EST5EDT,M3.2.0,M11.1.0", kJanuary, -5 * 3600},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", kJanuary, 11 * 3600},  // southern summer
        {"IST-5:30", kJuly, 5 * 3600 + 1800},                   // no summer time, half an hour
        {"UTC0", kJuly, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.utc));
        zone(c.zone);
        // The sum is made with signed numbers because the offsets west of Greenwich are negative.
        EXPECT_EQ(U64(S64(c.utc) + c.offset), qjit::GetLocalTime(c.utc));
        // The 999 extra milliseconds must vanish, as times are cut to whole seconds and not
        // rounded up. July in the first zone gives 1719835200 + 7200 - 946684800 = 773157600.
        EXPECT_EQ(U32(S64(c.utc) + c.offset - S64(k2000)), qjit::GetFwEventTime(c.utc * 1000 + 999))
            << "firmware times above 32 bits are milliseconds since 1970";
    }
}

TEST_F(EventTimeTest, FirmwareTimesSincePowerOnAreMarked) {
    // A zone with an offset is set on purpose: times since power-on must come out without it.
    zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 5000 is 0x1388 and stays in milliseconds; the top byte 0xFF is the mark. Zero is the
    // exception and stays 0 without a mark.
    EXPECT_EQ(0xFF001388u, qjit::GetFwEventTime(5000));
    EXPECT_EQ(0u, qjit::GetFwEventTime(0));
    EXPECT_EQ(0xFFFFFFFFu, qjit::GetFwEventTime(0xFFFFFFFFull))
        << "the largest time since power-on";
}

}  // namespace
