/*
 * Checks the status block built for JSON output, the stored error number, and the error, debug and
 * log strings looked up by number. Such a number carries the module in its high byte and the index
 * within the module in its low byte, and one without a text yields an empty string.
 * SET_PRINT_ERROR joins two of these parts: it prints the formatted error string and stores the
 * number, which GET_ERROR reads back negated.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/ThAlStr/ThAppLogDebugStrings.h"
#include "cli/ThDbgStr/TaskhandDebugStrings.h"
#include "cli/ThErrStr/TaskhandErrorStrings.h"
#include "cli/ThErrStr/ThError.h"
#include "cli/ThUtil/ThPrint.h"
#include "libmods/PelUtil/json/elements.h"

namespace {

// Keeps the order in which the object yields its members, so comparing the result checks their
// order as well as their presence.
std::vector<std::string> memberNames(const json::Object& object) {
    std::vector<std::string> names;
    for (json::Object::const_iterator it = object.Begin(); it != object.End(); ++it)
        names.push_back((*it).name);
    return names;
}

std::string text(const json::Object& object, const std::string& name) {
    // Binding to a json::String reference selects the element's conversion to that type; number()
    // does the same for json::Number.
    const json::String& s = object[name];
    return s.Value();
}

long number(const json::Object& object, const std::string& name) {
    const json::Number& n = object[name];
    return n.Value();
}

TEST(StatusMessages, DescribeTheirCodesAndNoneOtherwise) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {STATUS_ID_PDLIST_NOT_AVAILABLE, "Unable to obtain the list of Drives."},
        {2, "Unable to obtain the list of Virtual Drives."},
        {0, "None"},
        {3, "None"},
        {-1, "None"},
    };
    for (const Case& c : cases) {
        // The string is handed over to the caller, so the pointer takes charge of deleting it.
        std::unique_ptr<std::string> s(TaskhandErrorStrings::getStatusMsgString(c.code));
        EXPECT_EQ(*s, c.text) << c.code;
    }
}

TEST(BuildStatusJson, SuccessWithoutMessageOrInformation) {
    json::Object info, status;
    EXPECT_EQ(ThError::getInstance()->buildStatusJson(0, "", info, status), 0);
    EXPECT_EQ(memberNames(status),
              (std::vector<std::string>{"Status Code", "Status", "Description"}));
    EXPECT_EQ(number(status, "Status Code"), 0);
    EXPECT_EQ(text(status, "Status"), "Success");
    EXPECT_EQ(text(status, "Description"), "None");
}

TEST(BuildStatusJson, FailureTakesTheStatusTextOfItsCode) {
    json::Object info, status;
    // With an empty message the description comes from the status text of the code. Both non-zero
    // codes tried in these tests, 2 and -9, count as "Failure".
    ThError::getInstance()->buildStatusJson(2, "", info, status);
    EXPECT_EQ(number(status, "Status Code"), 2);
    EXPECT_EQ(text(status, "Status"), "Failure");
    EXPECT_EQ(text(status, "Description"), "Unable to obtain the list of Virtual Drives.");
}

TEST(BuildStatusJson, MessageAndInformationWhenGivenAndRebuiltInPlace) {
    json::Object info, status;
    info["Device"] = json::String("c0/v1");
    ThError* error = ThError::getInstance();
    error->buildStatusJson(-9, "Un-supported command", info, status);
    EXPECT_EQ(number(status, "Status Code"), -9);
    // A message that is given wins over the status text of the code.
    EXPECT_EQ(text(status, "Description"), "Un-supported command");
    const json::Object& copied = status["Object Information"];
    EXPECT_EQ(text(copied, "Device"), "c0/v1");

    json::Object none;
    // The same status object is filled again. Code, status and description are replaced, but the
    // empty information does not remove the "Object Information" from the first call, so a caller
    // that wants none must start with a new object.
    error->buildStatusJson(0, "", none, status);
    EXPECT_EQ(memberNames(status), (std::vector<std::string>{"Status Code", "Status", "Description",
                                                             "Object Information"}));
    EXPECT_EQ(text(status, "Status"), "Success");
    EXPECT_EQ(text(status, "Description"), "None");
}

TEST(ErrorNumber, IsReadBackNegatedAsUnsigned16Bits) {
    SET_ERROR(0x0101);
    EXPECT_EQ(GET_ERROR(), -257);
    SET_ERROR(-1);
    // Taken as unsigned 16 bits, -1 is 0xFFFF = 65535, which is then negated. In the same way
    // 0x0101 is 257 and reads back as -257.
    EXPECT_EQ(GET_ERROR(), -65535);
    SET_ERROR(0);
    EXPECT_EQ(GET_ERROR(), 0);
}

struct IdText {
    int id;
    const char* text;
};

// For example 0x0101 is module 1, index 1, and has a text, while 0x0102 is the next index and has
// none. The argument is a signed 16-bit number, so a negative one must also give "".
TEST(ErrorStrings, ByModuleAndIndex) {
    const IdText cases[] = {
        {0x0001, "Fatal error - Taskhand invoked with wrong parameters"},
        {0x0101, "Error - Invalid option %s specified"},
        {0x0000, ""},
        {0x0102, ""},
        {0x0201, ""},  // a module without a table
        {0x0120, ""},  // index 32
        {0x0801, ""},  // module 8
        {-1, ""},
    };
    for (const IdText& c : cases) {
        EXPECT_EQ(ThError::getInstance()->getErrorString(static_cast<S16>(c.id)), c.text)
            << std::hex << c.id;
    }
}

// The numbers are unsigned here. 0x071F is module 7, index 31; 0x0020 is index 32 of module 0, and
// 0x0800 is module 8. All three give an empty string.
TEST(DebugStrings, ByModuleAndIndex) {
    const IdText cases[] = {
        {0x0000, "Fatal error - cannot get THM instance"},
        {0x0005, "Get Instance of CpCtMgmt successfull"},
        {0x0100, "tokenize() method called on Tokenizer "},
        {0x0201, "Parser Factory Instance get successfull"},
        {0x0302, "Event Opcode: 0x%.8x, seqNum: %d, retCode: %d, Event Count: %d"},
        {0x0006, ""},
        {0x0101, ""},
        {0x0400, ""},
        {0x071F, ""},
        {0x0020, ""},
        {0x0800, ""},
    };
    for (const IdText& c : cases)
        EXPECT_EQ(GET_DEBUG_STRING(static_cast<U16>(c.id)), c.text) << std::hex << c.id;
}

// The module with texts is 3: 0x0307 has one and 0x0308, the next index, has none. 0xFF00 tries
// module 255.
TEST(AppLogStrings, OnlyTheCommandModuleHasTexts) {
    const IdText cases[] = {
        {0x0300, "AdpAllInfo option execution started"},
        {0x0307, "LdAdd option execution completed successfully"},
        {0x0308, ""},
        {0x0000, ""},
        {0x0200, ""},
        {0x0700, ""},
        {0x0320, ""},
        {0xFF00, ""},
    };
    for (const IdText& c : cases)
        EXPECT_EQ(GET_APPLOG_DEBUG_STRING(static_cast<U16>(c.id)), c.text) << std::hex << c.id;
}

// Error text goes out through the shared ThPrint instance, so its mask is narrowed to the screen
// for stdout capture and put back afterwards.
class PrintErrorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = ThPrint::getInstance()->getDisplayValue();
        ThPrint::getInstance()->setDisplayValue(DISPLAY_VALUE_SCREEN);
    }
    void TearDown() override { ThPrint::getInstance()->setDisplayValue(saved_); }
    U8 saved_ = 0;
};

TEST_F(PrintErrorTest, PrintsTheFormattedErrorStringAndStoresTheNumber) {
    testing::internal::CaptureStdout();
    SET_PRINT_ERROR(0x0101, "xyz");
    std::fflush(stdout);
    // The string itself has no newline, and none is added.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error - Invalid option xyz specified");
    EXPECT_EQ(GET_ERROR(), -257);
}

TEST_F(PrintErrorTest, NumberWithoutTextPrintsNothingButIsStored) {
    testing::internal::CaptureStdout();
    SET_PRINT_ERROR(0x0205, "ignored");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The number is stored even though module 2 has no error text: 0x0205 is 517, read back as
    // -517.
    EXPECT_EQ(GET_ERROR(), -0x205);
}

TEST_F(PrintErrorTest, FormattedTextIsCutAt1023Characters) {
    const std::string longOption(2000, 'o');
    testing::internal::CaptureStdout();
    SET_PRINT_ERROR(0x0101, longOption.c_str());
    std::fflush(stdout);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown.size(), 1023u);
    // The words before the option take 23 characters, which leaves 1023 - 23 = 1000 for the
    // option; the closing " specified" is cut off altogether.
    EXPECT_EQ(shown, "Error - Invalid option " + std::string(1000, 'o'));
}

}  // namespace
