// The simulated firmware's board, host, clock and flash-image answers:
// members checked when the host loads, records built from them, a record
// stored under "records" winning over them, and the component lists refused
// where the controller announces none.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxFlashCompInfoList.h"
#include "tests/unit/sim/SimHarness.h"

namespace simtest {
namespace {

// Starts simulated hosts from small JSON patches and compares the board, host, clock and
// flash-image records they answer with. Each start closes the session before it and uses a new
// state folder, so cases do not affect one another. Two readers do the fetching, one for
// fixed-size records and one that turns a component list into a short string; both leave the
// request's status in the same fixture member, which the next request overwrites. The last test
// names no scenario and therefore sees the built-in host.
constexpr U32 kCtrlInfo = 0x01010000;    // KX_DCMD_CTRL_GET_INFO, mailbox byte 0 forced to 1
constexpr U32 kMfcMfg = 0x010E0301;      // KX_DCMD_CTRL_MFC_MFG_GET
constexpr U32 kHostInfo = 0x010C0700;    // KX_DCMD_CTRL_HOST_INFO_GET
constexpr U32 kTime = 0x01080101;        // KX_DCMD_CTRL_TIME_GET
constexpr U32 kFlashLists = 0x010F0500;  // KX_DCMD_CTRL_FLASH_COMP_INFO_GET
constexpr U32 kInvalidParameter = 3;

Json component(const char* name, const char* version) {
    return {{"name", name}, {"version", version}};
}

class BoardFlashTest : public SimTest {
  protected:
    void SetUp() override {
        // The base class prepares the library and the state folder first. The zone is then set to
        // UTC, and tzset makes the C library take it up, so a conversion through local time gives
        // the same second count on every machine.
        SimTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    U32 start(const Json& scenario) { return restartFrom(scenario); }
    // Record must be a plain struct, since its bytes are filled with 0xEE and then overwritten by
    // the answer. An empty mailbox is sent as zeros. The record is returned even when the request
    // fails, so check last_ before relying on it.
    template <typename Record>
    Record read(U32 opcode, std::vector<U8> mbox = {}) {
        Record r;
        std::memset(&r, 0xEE, sizeof(r));
        last_ = dcmd(0, opcode, QJ_DIR_READ, &r, sizeof(r), mbox);
        return r;
    }
    // The count and "name=version" of each component of one image's list.
    std::string flashList(U8 image) {
        // Room for 64 entries matches the most a scenario may list, so no list that loads is too
        // long for the buffer.
        std::vector<U8> bytes(kxFlashCompInfoListSize(64), 0xEE);
        last_ = dcmd(0, kFlashLists, QJ_DIR_READ, bytes.data(), static_cast<U32>(bytes.size()),
                     {image});
        // A refusal becomes text such as "status 3", which lets one expected string in a case
        // table stand for either a list or an error.
        if (last_ != 0)
            return "status " + std::to_string(last_);
        KX_FLASH_COMP_INFO_LIST head;
        std::memcpy(&head, bytes.data(), sizeof(head));
        std::string out = std::to_string(head.count);
        for (U32 i = 0; i < head.count && i < 64; ++i) {
            KX_FLASH_COMP_INFO comp;
            // The size of a list of i entries is also the offset of entry i, because the entries
            // follow the head without gaps. Copying each one out avoids any alignment demand on
            // the byte buffer.
            std::memcpy(&comp, bytes.data() + kxFlashCompInfoListSize(i), sizeof(comp));
            // A name or version that fills its field has no terminator, so the length is bounded
            // by the field's size.
            out += " " + std::string(comp.name, strnlen(comp.name, sizeof(comp.name))) + "=" +
                   std::string(comp.version, strnlen(comp.version, sizeof(comp.version)));
        }
        return out;
    }
    U32 last_ = 0;
};

TEST_F(BoardFlashTest, MembersThatNoBoardCouldHoldDoNotLoad) {
    struct Case {
        Json patch;
        const char* named;
    };
    // Most values sit just past a limit: the last day before 2000, 17 characters for a 16-byte
    // field, 256 for a slot held in one byte, 0x10000 for a 16-bit version, 65 entries where 64
    // fit. The two times fail on form: one has a T between date and time, the other an hour of 24.
    const Case cases[] = {
        {{{"manufacturing", {{"date", "1999-12-31"}}}},
         "manufacturing.date: not a date YYYY-MM-DD from 2000 to 2127"},
        {{{"manufacturing", {{"reworkDate", "2024-13-01"}}}},
         "manufacturing.reworkDate: not a date"},
        {{{"manufacturing", {{"serialNumber", std::string(17, 'S')}}}},
         "manufacturing.serialNumber: longer than its 16-byte field"},
        {{{"manufacturing", {{"rev", "A"}}}}, "manufacturing.rev: unknown member"},
        {{{"hostInfo", {{"pciSlot", 256}}}}, "hostInfo.pciSlot"},
        {{{"hostInfo", "slot 3"}}, "hostInfo: not an object"},
        {{{"controllerTime", "2024-01-05T09:04:03"}}, "controllerTime: not a time"},
        {{{"controllerTime", "2024-02-05 24:00:00"}}, "controllerTime: not a time"},
        {{{"cpld", {{"userCode", std::string(13, 'C')}}}}, "cpld.userCode: longer than"},
        {{{"psoc", {{"firmwareVersion", "0x10000"}}}}, "psoc.firmwareVersion"},
        {{{"flashLists", {{"spare", Json::array()}}}}, "flashLists.spare: unknown member"},
        {{{"flashLists",
           {{"active", Json::array({component("APP ", std::string(33, 'V').c_str())})}}}},
         "flashLists.active[0].version: longer than its 32-byte field"},
        {{{"flashLists", {{"backup", Json(std::vector<Json>(65, component("APP ", "1")))}}}},
         "flashLists.backup: more than 64 entries"},
    };
    for (const Case& c : cases)
        expectNotLoaded(oneControllerHost(c.patch), c.named);
}

TEST_F(BoardFlashTest, BoardRecordsComeFromTheMembers) {
    ASSERT_EQ(start(oneControllerHost(
                  {{"manufacturing",
                    {{"serialNumber", "BRD0123456789ABC"},
                     {"date", "2021-03-07"},
                     {"reworkDate", "2127-12-31"},
                     {"revision", "REV12345"}}},
                   {"hostInfo", {{"pciSlot", 3}, {"serialNumber", "7X2KQ43"}, {"assetTag", "U07"}}},
                   {"controllerTime", "2024-01-05 09:04:03"},
                   {"cpld", {{"userCode", "CPLD-0x0E"}}},
                   {"psoc",
                    {{"firmwareVersion", "0x1A"},
                     {"hardwareVersion", 3},
                     {"partNumber", "CY8C4245LQI-483"}}}})),
              0u);
    const auto mfg = read<KX_MFC_MFG>(kMfcMfg);
    ASSERT_EQ(last_, 0u);
    // The serial number has exactly 16 characters and leaves no room for a terminator, so the
    // string is built from the field's size. The revision below is read the same way.
    EXPECT_EQ(std::string(mfg.sn, sizeof(mfg.sn)), "BRD0123456789ABC");
    // The record counts years from 2000: 21, 3 and 7 fold into 21 * 10000 + 3 * 100 + 7 = 210307.
    // The rework date uses the last year allowed, 2127, which is stored as 127.
    EXPECT_EQ(mfg.mfgDate.year * 10000 + mfg.mfgDate.month * 100 + mfg.mfgDate.day, 210307);
    EXPECT_EQ(mfg.reworkDate.year * 10000 + mfg.reworkDate.month * 100 + mfg.reworkDate.day,
              1271231);
    EXPECT_EQ(std::string(mfg.rev, sizeof(mfg.rev)), "REV12345");
    // Another device's record is not the board's.
    const auto other = read<KX_MFC_MFG>(kMfcMfg, {2});
    // The buffer was filled with 0xEE, so a zero here was written by the answer and does not
    // merely mean an untouched buffer.
    EXPECT_EQ(other.sn[0], 0);

    const auto host = read<KX_HOST_INFO>(kHostInfo);
    ASSERT_EQ(last_, 0u);
    EXPECT_EQ(host.pciSlotNumber, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(host.assetTag)), "U07");

    const auto clock = read<KX_TIME_STAMP>(kTime);
    ASSERT_EQ(last_, 0u);
    // The parts are printed without leading zeros, hence 1-5 and 9:4:3. Unlike the manufacturing
    // date, this record holds the full year.
    EXPECT_EQ(std::to_string(clock.year) + "-" + std::to_string(clock.month) + "-" +
                  std::to_string(clock.day) + " " + std::to_string(clock.hour) + ":" +
                  std::to_string(clock.min) + ":" + std::to_string(clock.sec),
              "2024-1-5 9:4:3");

    KX_CTRL_INFO info;
    ASSERT_EQ(dcmd(0, kCtrlInfo, QJ_DIR_READ, &info, sizeof(info), {1}), 0u);
    // 2024-01-05 09:04:03 is 8770 days and 9:04:03 after 2000-01-01 (UTC).
    EXPECT_EQ(info.currentFwTime, 8770u * 86400 + 9 * 3600 + 4 * 60 + 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.cpld.userCodeDefinition)),
              "CPLD-0x0E");
    EXPECT_EQ(info.pSoC.firmwareVer, 0x1A);
    EXPECT_EQ(info.pSoC.hardwareVer, 3);
    // The part number has 15 characters in a 16-byte field, so comparing the whole field also
    // checks the zero that ends it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.pSoC.partNumber),
                          sizeof(info.pSoC.partNumber)),
              std::string("CY8C4245LQI-483") + '\0');
}

TEST_F(BoardFlashTest, StoredRecordsWinOverTheMembers) {
    KX_MFC_MFG mfg;
    // Clearing the whole struct matters because every byte goes into the hex text, including the
    // ones the test never names; it also ends the six-letter serial number with a zero.
    std::memset(&mfg, 0, sizeof(mfg));
    std::memcpy(mfg.sn, "STORED", 6);
    KX_HOST_INFO host;
    std::memset(&host, 0, sizeof(host));
    host.pciSlotNumber = 9;
    // Writes two lower-case digits for each byte in memory order, the form in which a scenario
    // stores a record. The third character of the buffer is for the terminator snprintf adds.
    auto hexOf = [](const void* p, size_t n) {
        std::string out;
        char b[3];
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(b, sizeof(b), "%02x", static_cast<const U8*>(p)[i]);
            out += b;
        }
        return out;
    };
    ASSERT_EQ(start(oneControllerHost({{"manufacturing", {{"serialNumber", "MEMBER"}}},
                                       {"hostInfo", {{"pciSlot", 3}}},
                                       {"records",
                                        {{"KX_MFC_MFG", hexOf(&mfg, sizeof(mfg))},
                                         {"KX_HOST_INFO", hexOf(&host, sizeof(host))}}}})),
              0u);
    // The members say "MEMBER" and slot 3 while the stored records say "STORED" and slot 9, so
    // each result shows which source was used.
    EXPECT_EQ(std::string(read<KX_MFC_MFG>(kMfcMfg).sn), "STORED");
    EXPECT_EQ(read<KX_HOST_INFO>(kHostInfo).pciSlotNumber, 9);
}

TEST_F(BoardFlashTest, ComponentListsFollowTheImagesTheControllerKeeps) {
    const Json components = Json::array({component("APP", "5.290"), component("BIOS", "7.29")});
    const Json pending = Json::array({component("APP", "5.300")});
    struct Case {
        const char* name;
        Json patch;
        const char* active;
        const char* pending;
        const char* backup;
    };
    // The patches differ in what the controller announces. With 0 each image is refused with
    // status 2; with 0x0800 the lists work but the backup image gets status 3; 0x0A00 adds the bit
    // 0x0200 and the backup image answers too. In the last case flashLists replaces the firmware's
    // components altogether: the empty pending list hides 5.300, and the unnamed backup list
    // counts 0.
    const Case cases[] = {
        {"no component lists",
         {{"capabilities", {{"adapterOperations4", 0}}},
          {"firmware", {{"components", components}}}},
         "status 2",
         "status 2",
         "status 2"},
        {"the lists of the controller information, no backup image",
         {{"capabilities", {{"adapterOperations4", "0x0800"}}},
          {"firmware", {{"components", components}, {"pendingComponents", pending}}}},
         "2 APP=5.290 BIOS=7.29",
         "1 APP=5.300",
         "status 3"},
        {"lists of their own; an image without one is empty",
         {{"capabilities", {{"adapterOperations4", "0x0A00"}}},
          {"firmware", {{"components", components}, {"pendingComponents", pending}}},
          {"flashLists",
           {{"active", Json::array({component("PACKAGE", "52.29"), component("APP ", "5.290")})},
            {"pending", Json::array()}}}},
         "2 PACKAGE=52.29 APP =5.290",
         "0",
         "0"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(start(oneControllerHost(c.patch)), 0u) << c.name;
        EXPECT_EQ(flashList(0), c.active) << c.name;
        EXPECT_EQ(flashList(1), c.pending) << c.name;
        EXPECT_EQ(flashList(2), c.backup) << c.name;
    }
    // An image number the firmware does not know.
    EXPECT_EQ(flashList(3), "status " + std::to_string(kInvalidParameter));
}

TEST_F(BoardFlashTest, BuiltInFirstBoardHasADualImageWithAnUpdatePending) {
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(initLib(&list), 0u);
    // Only the first character is compared, so this checks the leading digit of the count and
    // leaves the entries open.
    EXPECT_EQ(flashList(0).substr(0, 1), "8");
    EXPECT_EQ(flashList(2).substr(0, 22), "8 PACKAGE=52.26.0-4932");
    EXPECT_EQ(flashList(1), "3 PACKAGE=52.30.0-5201 APP =5.300.01-4102 BIOS=7.30.00.0_0x071E0000");
    EXPECT_EQ(read<KX_HOST_INFO>(kHostInfo).pciSlotNumber, 3);
}

}  // namespace
}  // namespace simtest
