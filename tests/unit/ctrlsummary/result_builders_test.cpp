// The result objects of the controller summary and property reports, and the
// registry that finds a property word's report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCp.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"

namespace {

// A processor binds the run's result accumulators, which main creates.
class Builders : public ::testing::Environment {
  public:
    void SetUp() override { gConstructor(); }
};
[[maybe_unused]] const auto* const kBuilders = ::testing::AddGlobalTestEnvironment(new Builders);

std::vector<std::string> keysOf(const json::Object& object) {
    std::vector<std::string> keys;
    for (auto it = object.Begin(); it != object.End(); ++it)
        keys.push_back((*it).name);
    return keys;
}

long numberAt(json::Object& object, const char* key) {
    return static_cast<json::Number&>(object[key]).Value();
}

std::string textAt(json::Object& object, const char* key) {
    return static_cast<json::String&>(object[key]).Value();
}

TEST(SectionStatus, SuccessIgnoresTheText) {
    SwCtPrCp cp;
    json::Object row;
    cp.crtDtldStatus(0, 0, "ignored", row);
    EXPECT_EQ(keysOf(row), (std::vector<std::string>{"Ctrl", "Status", "ErrCd", "ErrMsg"}));
    EXPECT_EQ(numberAt(row, "Ctrl"), 0);
    EXPECT_EQ(textAt(row, "Status"), "Success");
    EXPECT_EQ(numberAt(row, "ErrCd"), 0);
    EXPECT_EQ(textAt(row, "ErrMsg"), "-");
}

TEST(SectionStatus, ASecondCallReplacesTheValuesInTheirPlaces) {
    SwCtPrCp cp;
    json::Object row;
    cp.crtDtldStatus(2, 0x8100, "Failed to get BBU Information", row);
    EXPECT_EQ(textAt(row, "Status"), "Failed");
    EXPECT_EQ(numberAt(row, "ErrCd"), 0x8100);
    EXPECT_EQ(textAt(row, "ErrMsg"), "Failed to get BBU Information");
    cp.crtDtldStatus(1, 0, "", row);
    EXPECT_EQ(keysOf(row), (std::vector<std::string>{"Ctrl", "Status", "ErrCd", "ErrMsg"}));
    EXPECT_EQ(numberAt(row, "Ctrl"), 1);
    EXPECT_EQ(textAt(row, "Status"), "Success");
    EXPECT_EQ(textAt(row, "ErrMsg"), "-");
}

TEST(PropertyRow, ASuccessHasTheNameAndTheValueOnly) {
    SwCtPrCp cp;
    json::Object row;
    cp.formOpStat(0, 0, "WBSUPPORT", "Yes", row);
    EXPECT_EQ(keysOf(row), (std::vector<std::string>{"Ctrl_Prop", "Value"}));
    EXPECT_EQ(textAt(row, "Ctrl_Prop"), "WBSUPPORT");
    EXPECT_EQ(textAt(row, "Value"), "Yes");
}

TEST(PropertyRow, AFailureHasSixMembers) {
    SwCtPrCp cp;
    json::Object row;
    cp.formOpStat(3, 255, "Rebuild Rate", "get Rebuild Rate failed", row);
    EXPECT_EQ(keysOf(row), (std::vector<std::string>{"Ctrl", "Status", "Ctrl_Prop", "Value",
                                                     "ErrMsg", "ErrCd"}));
    EXPECT_EQ(numberAt(row, "Ctrl"), 3);
    EXPECT_EQ(textAt(row, "Status"), "Failed");
    EXPECT_EQ(textAt(row, "Value"), "-");
    EXPECT_EQ(textAt(row, "ErrMsg"), "get Rebuild Rate failed");
    EXPECT_EQ(numberAt(row, "ErrCd"), 255);
}

int someReport(SwCtPrCp&, SwCtPrCpRun&, KeyValue*) {
    return 0;
}

// Token ids far above the language's, so no report of the tool is met.
constexpr U16 kTestToken = 60001;

TEST(PropertyRegistry, FindsWhatWasRegisteredAndNothingElse) {
    static SwCtPrCpPropertyRegistration registration{kTestToken, someReport};
    EXPECT_EQ(findSwCtPrCpPropertyReport(kTestToken), &someReport);
    EXPECT_EQ(findSwCtPrCpPropertyReport(kTestToken + 1), nullptr);
}

void registerTwice() {
    SwCtPrCpPropertyRegistration first(kTestToken + 2, someReport);
    SwCtPrCpPropertyRegistration second(kTestToken + 2, someReport);
}

TEST(PropertyRegistryDeathTest, ASecondRegistrationOfAWordAborts) {
    EXPECT_DEATH(registerTwice(), "registered twice");
}

}  // namespace
