/*
 * Checks the status texts, the object words that fill their placeholders, and the message built
 * from both. Resource::setOemString chooses the set of words, and getCliMessage then returns the
 * text of a status id with those words put in. Both work on the one Resource instance, so the
 * parameterised tests set the id they need first and return it to 0 afterwards. The returned text
 * sits in a buffer that the next call overwrites.
 */
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "cli/ThMesg/Resource.h"

namespace {

TEST(StatusTextTable, HoldsOneTextPerStatusInOrder) {
    ASSERT_EQ(CliStringMsgCount, 125u);
    for (std::size_t i = 0; i < CliStringMsgCount; ++i) {
        // A row's id must equal its index, so a new status goes at the end and not in between.
        EXPECT_EQ(CliStringMsg[i].id, static_cast<S32>(i));
        // The limit is checked on the raw text, with placeholders such as [STR_VD_OBJ] not yet
        // replaced.
        EXPECT_LE(std::strlen(CliStringMsg[i].text), 199u);
    }
    EXPECT_STREQ(CliStringMsg[0].text, "OK");
    EXPECT_STREQ(CliStringMsg[0].name, "CLI_STAT_OK");
    EXPECT_STREQ(CliStringMsg[40].text,
                 "Using SED drive for a non secured [STR_VD_OBJ]. Please use 'force' option to "
                 "complete the operation.");
    EXPECT_STREQ(CliStringMsg[39].text,
                 "Controller does not support Cachebypass on a [STR_VD_OBJ] ");
    EXPECT_STREQ(CliStringMsg[124].text,
                 "[STR_CTRL_OBJ] does not support Drive Failure Event Options");
}

TEST(StatusTextTable, EnumerationNamesEveryStatus) {
    EXPECT_EQ(CLI_STAT_OK, 0);
    EXPECT_EQ(CLI_STAT_CTRL_NOT_FND, 1);
    EXPECT_EQ(CLI_CTRL_COMMUNICATION_FAILED, 61);
    EXPECT_EQ(CLI_CTRL_DRV_FAIL_EVT_OPT_NO_SUPP, 124);
    // The table has 125 rows, so its last index is 124. This id and the next two have names but no
    // row, and getCliMessage is expected to give "" for 125 and 127.
    EXPECT_EQ(CLI_PD_GET_FAILED, 125);
    EXPECT_EQ(CLI_ENCL_GET_FAILED, 126);
    EXPECT_EQ(CLI_LD_GET_FAILED, 127);
}

TEST(ObjectWordTable, HoldsFourteenWords) {
    ASSERT_EQ(gObjectWordsCount, 14u);
    // One string holds both the member name and the placeholder, with backquotes, comma and quotes
    // as part of the text.
    EXPECT_STREQ(gObjectWords[0].memberAndPlaceholder, "`STR_VD_OBJ`, \"[STR_VD_OBJ]\"");
    EXPECT_STREQ(gObjectWords[0].oemWord, "LD");
    EXPECT_STREQ(gObjectWords[0].standardWord, "VD");
    EXPECT_STREQ(gObjectWords[13].memberAndPlaceholder, "`STR_OBJ_SPARE2`, \"[STR_OBJ_SPARE2]\"");
    EXPECT_STREQ(gObjectWords[13].standardWord, "HotSpare");
}

// One expected set of words for an OEM id. The rows below are initialised by position, so a field
// added or moved here must be added or moved in both of them, and also needs a check in
// FollowTheOemId.
struct Words {
    int oem;
    const char* vd;
    const char* vdDet;
    const char* recon;
    const char* dg;
    const char* dgs;
    const char* ctrl;
    const char* epd;
    const char* jbod;
    const char* pd;
    const char* spare;
    const char* pi;
    const char* bbu;
    const char* migrate;
    const char* spare2;
};

// Names a failing row by its OEM id alone, which is different in each row.
void PrintTo(const Words& w, std::ostream* os) {
    *os << "oem " << w.oem;
}

class ObjectWords : public ::testing::TestWithParam<Words> {};

TEST_P(ObjectWords, FollowTheOemId) {
    const Words& w = GetParam();
    Resource* r = Resource::getInstance();
    // Must come before the checks, since it is what changes the words read from the shared
    // instance.
    r->setOemString(w.oem);
    EXPECT_STREQ(r->STR_VD_OBJ, w.vd);
    EXPECT_STREQ(r->STR_VD_DET_OBJ, w.vdDet);
    EXPECT_STREQ(r->STR_RECON_OBJ, w.recon);
    EXPECT_STREQ(r->STR_DG_OBJ, w.dg);
    EXPECT_STREQ(r->STR_DGS_OBJ, w.dgs);
    EXPECT_STREQ(r->STR_CTRL_OBJ, w.ctrl);
    EXPECT_STREQ(r->STR_EPD_OBJ, w.epd);
    EXPECT_STREQ(r->STR_JBOD_OBJ, w.jbod);
    EXPECT_STREQ(r->STR_PD_OBJ, w.pd);
    EXPECT_STREQ(r->STR_OBJ_SPARE, w.spare);
    EXPECT_STREQ(r->STR_OBJ_PI, w.pi);
    EXPECT_STREQ(r->STR_OBJ_BBU, w.bbu);
    EXPECT_STREQ(r->STR_OBJ_MIGRATE, w.migrate);
    EXPECT_STREQ(r->STR_OBJ_SPARE2, w.spare2);
    // Reached even after a mismatch, because the checks are EXPECTs and do not leave the test. An
    // ASSERT above would let the chosen words leak into later tests.
    r->setOemString(0);
}

// Compared with the standard set, EPD and JBOD are the same. Both spare words are "Spare" here,
// while the standard set spells them "Hot Spare" and "HotSpare".
const Words kOem = {3,
                    "LD",
                    "Logical Drive",
                    "Transformation",
                    "Array",
                    "Arrays",
                    "Adapter",
                    "EPD",
                    "JBOD",
                    "Drive",
                    "Spare",
                    "Data Integrity",
                    "Energy Pack",
                    "Transformation",
                    "Spare"};
const Words kStandard0 = {0,
                          "VD",
                          "Virtual Drive",
                          "Reconstruction",
                          "Drive Group",
                          "Drive Groups",
                          "Controller",
                          "EPD",
                          "JBOD",
                          "PD",
                          "Hot Spare",
                          "Data Protection",
                          "BBU",
                          "Migrate",
                          "HotSpare"};
// Takes its row by value, so the constant passed in stays as it is.
Words withOem(Words w, int oem) {
    w.oem = oem;
    return w;
}

// The ids 2 and 255 expect the same words as 0; of the ids tried, 3 alone selects the other set.
INSTANTIATE_TEST_SUITE_P(OemIds, ObjectWords,
                         ::testing::Values(kOem, kStandard0, withOem(kStandard0, 2),
                                           withOem(kStandard0, 255)));

struct CliCase {
    int oem;
    int id;
    const char* text;
};

void PrintTo(const CliCase& c, std::ostream* os) {
    *os << "oem " << c.oem << " id " << c.id;
}

class CliMessage : public ::testing::TestWithParam<CliCase> {};

// The object words are filled in, but printf fields are left for the caller: id 1 gives
// "Controller %d not found." for OEM 0 and "Adapter %d not found." for OEM 3.
TEST_P(CliMessage, FillsEveryPlaceholder) {
    const CliCase& c = GetParam();
    Resource* r = Resource::getInstance();
    r->setOemString(c.oem);
    EXPECT_STREQ(r->getCliMessage(c.id), c.text);
    r->setOemString(0);
}

// Id 26 has two placeholders in one text, so it shows that replacing does not stop at the first.
// Id 91 reads the same for both OEM ids because the word EPD does not change.
INSTANTIATE_TEST_SUITE_P(
    Texts, CliMessage,
    ::testing::Values(CliCase{0, 0, "OK"}, CliCase{0, 2, "No VD's have been configured."},
                      CliCase{3, 2, "No LD's have been configured."},
                      CliCase{0, 1, "Controller %d not found."},
                      CliCase{3, 1, "Adapter %d not found."},
                      CliCase{0, 26, "Cannot set a PD in Shielded state as Hot Spare."},
                      CliCase{3, 26, "Cannot set a Drive in Shielded state as Spare."},
                      CliCase{0, 91, "Invalid EPD number"}, CliCase{3, 91, "Invalid EPD number"},
                      CliCase{0, 53, "DiscardCache not supported on Virtual Drive"},
                      CliCase{3, 15, "ArrayList not found for Array %d."},
                      CliCase{0, 120, "Controller does not support JBOD"},
                      CliCase{3, 122, "Adapter does not support write cache for JBODs"},
                      CliCase{0, 69, "Set %s Properties failed"},
                      // No text: ids the enumeration names beyond the table, and
                      // ids outside it.
                      CliCase{0, 125, ""}, CliCase{0, 127, ""}, CliCase{0, -1, ""},
                      CliCase{0, 100000, ""}));

TEST(CliMessageBuffer, IsReusedByTheNextCall) {
    Resource* r = Resource::getInstance();
    r->setOemString(0);
    char* first = r->getCliMessage(61);
    EXPECT_STREQ(first, "Failed to communicate with the Controller.");
    char* second = r->getCliMessage(0);
    // Compares the pointers, not the characters. A caller that needs a message beyond the next
    // call must copy it, as the text behind "first" has changed to "OK".
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "OK");
}

}  // namespace
