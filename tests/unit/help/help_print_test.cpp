// What help prints: the tool name in place of "%s", the banner, and the run
// of HelpCp::process from the attributes of a help request to its status.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/CpMgmt/CmdPro/help/HelpCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/PelUtil/json/writer.h"
#include "tests/support/CaptureFd.h"
#include "tests/support/XmlText.h"

namespace {

// Captures what the help command writes to descriptor 1 and compares it whole with the expected
// text. The fixture puts the writer's static settings back before each test, because one test
// changes them. Tests that print directly start a capture and end with flushed(). Tests of a whole
// request build a HelpRequest and hand it to runHelp, which returns the captured text together
// with the status. The two text tests at the top need neither the writer nor a capture.
class HelpOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        gConstructor();
        json::Writer::lines_per_page = 0;
        json::Writer::is_log_file_option_selected = false;
        json::WriterFactory::setWriterType(json::LegacyWriter);
    }
    // What the writer has sent to standard output, with the XML escaping undone.
    static std::string flushed(testsupport::FdCapture& out) {
        // The flush has to come before finish() collects the text, or output still held by the
        // writer would be absent from the result.
        json::Writer::pageprint();
        return testsupport::xmlUnescape(out.finish());
    }
};

// The replacement is textual and knows no printf escapes: in "%%s" the first percent sign stays
// and the next two characters become the name, which gives "%tovrane".
TEST(HelpText, TheMarkerStandsForTheToolName) {
    EXPECT_STREQ(binaryname(true), "Tovrane");
    EXPECT_STREQ(binaryname(false), "tovrane");
    EXPECT_EQ(HelpCp::translateOemNames("%s show"), "tovrane show");
    EXPECT_EQ(HelpCp::translateOemNames("%s a\n%s b %s"), "tovrane a\ntovrane b tovrane");
    // Only the two characters %s are replaced; anything else stays.
    EXPECT_EQ(HelpCp::translateOemNames("100% %d %%s %"), "100% %d %tovrane %");
    EXPECT_EQ(HelpCp::translateOemNames(""), "");
}

// The banner is spelled out only here. The request tests compare with HelpCp::banner(), so a new
// version changes this one expectation.
TEST(HelpText, TheBannerCarriesNameVersionAndYear) {
    EXPECT_EQ(HelpCp::banner(),
              "\n     Tovrane Ver 007.3811.0300 July 22, 2026\n\n"
              "     (c)Copyright 2026, All Rights Reserved.\n\n\n");
}

TEST_F(HelpOutput, PrintingNeverReadsTheTextAsAFormat) {
    testsupport::FdCapture out(1);
    // Used as a printf format, this text would shrink "%%" to one sign, and %d, %n and %s would
    // take arguments that nobody passed.
    print_translate_oem_names("%s at 100%% <%d> %n %s%s");
    EXPECT_EQ(flushed(out), "tovrane at 100%% <%d> %n tovranetovrane");
}

TEST_F(HelpOutput, ALongTextPrintsWhole) {
    // The marker makes the output longer than the input: 3 + 9000 + 1 = 9004 characters go in and
    // 8 + 9000 + 1 = 9009 come out.
    const std::string longText = "%s " + std::string(9000, 'x') + "\n";
    testsupport::FdCapture out(1);
    print_translate_oem_names(longText.c_str());
    EXPECT_EQ(flushed(out), "tovrane " + std::string(9000, 'x') + "\n");
}

// A parsed help request, as the grammar leaves it.
class HelpRequest {
  public:
    explicit HelpRequest(std::vector<std::pair<int, std::string>> attrs) {
        for (auto& a : attrs) {
            // The command's list gets plain pointers while owned_ keeps the objects. Growth of
            // owned_ moves the unique_ptrs but not the KeyValues, so pointers already in the list
            // stay valid.
            owned_.push_back(std::make_unique<KeyValue>(static_cast<U16>(a.first), a.second));
            cmd_.getAttributeList()->push_back(owned_.back().get());
        }
        cmd_.setTokenId(TOKEN_HELP_MWCLI);
        cmd_.setCmdProcessorID(TOKEN_CPID_HELP);
    }
    CmdObject& cmd() { return cmd_; }

  private:
    // Declared before cmd_ and so destroyed after it: the attributes outlive the list that points
    // to them.
    std::vector<std::unique_ptr<KeyValue>> owned_;
    CmdObject cmd_;
};

// Reads the flag that keeps the dispatcher from printing a status block.
class HelpProbe : public HelpCp {
  public:
    static bool handled() { return errorHandled; }
    static void clear() { errorHandled = false; }
};

struct HelpRun {
    std::string out;
    int status;
};

HelpRun runHelp(HelpRequest& request) {
    // The flag is static, so a true left by an earlier run would satisfy the handled() checks
    // without this run setting it.
    HelpProbe::clear();
    testsupport::FdCapture capture(1);
    HelpCp help;
    // The status is taken in its own statement because the braces below evaluate left to right:
    // with process() written there, finish() would run first and collect nothing.
    const int status = help.process(nullptr, &request.cmd());
    return {testsupport::xmlUnescape(capture.finish()), status};
}

TEST_F(HelpOutput, ASearchPrintsTheBannerAndTheMatchingEntries) {
    // /cx show events help: two syntax lines that name no command id.
    HelpRequest request({{TOKEN_HELP_TAG, "593"},
                         {TOKEN_HELP_TAG, "563"},
                         {TOKEN_HELP_TAG, "480"},
                         {TOKEN_HELP_TAG, "559"}});
    json::WriterFactory::setWriterType(json::JSONWriter);  // help ignores J
    HelpRun r = runHelp(request);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, HelpCp::banner() +
                         "tovrane /cx show events [ [type= <sincereboot| sinceshutdown| "
                         "includedeleted|\nlatest=x| ccincon vd=<0,1,...>] "
                         "[filter=<[info],[warning],[critical],[fatal]>]\n"
                         "[file=<filepath>] [logfile[=filename]] ]\n"
                         "tovrane /cx show events [logfile[=filename]] ]\n");
    // The test itself selected JSON above, so it is process() that brought the legacy type back.
    EXPECT_EQ(json::WriterFactory::getWriterType(), json::LegacyWriter);
    // The flag is set after a success too; it does not tell a failed request from a good one.
    EXPECT_TRUE(HelpProbe::handled());
}

// The help-on-help attribute decides even though an ordinary tag is present, and the status is -1
// although text is printed.
TEST_F(HelpOutput, HelpOnHelpPrintsTheGeneralHelpAndFails) {
    // pleh ? : the text of a run without arguments.
    HelpRequest request({{TOKEN_HELP_HELP, "560"}, {TOKEN_HELP_TAG, "559"}});
    HelpRun r = runHelp(request);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out, HelpCp::banner() + HelpCp::translateOemNames(HelpCp::generalHelp()));
    EXPECT_TRUE(HelpProbe::handled());
}

TEST_F(HelpOutput, VersionPrintsTheBannerOnly) {
    HelpRequest request({{TOKEN_CLIVERSION, "120"}});
    HelpRun r = runHelp(request);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, HelpCp::banner());
    EXPECT_TRUE(HelpProbe::handled());
}

TEST_F(HelpOutput, NoMatchPrintsTheGeneralHelpAndFails) {
    // An entry must carry every tag of the request, so one tag that no entry has leaves no match,
    // whatever the second would find.
    HelpRequest request({{TOKEN_HELP_TAG, "12345"}, {TOKEN_HELP_TAG, "559"}});
    HelpRun r = runHelp(request);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out, HelpCp::banner() +
                         "\nCould not find help for the given combination of commands\n\n" +
                         HelpCp::translateOemNames(HelpCp::generalHelp()));
}

TEST_F(HelpOutput, IsCreatedForEveryKindUnderTheHelpId) {
    for (U16 kind : {0, 7, 15, 16}) {
        // The caller owns the created processor, as it does the id list below; the unique_ptrs
        // release both.
        std::unique_ptr<HelpCp> cp(HelpCp::create(kind));
        EXPECT_NE(cp, nullptr) << kind;
    }
    std::unique_ptr<ArrayList<unsigned short>> ids(HelpCp::getSupportedTokenId());
    ASSERT_EQ(ids->getCount(), 1);
    EXPECT_EQ(ids->get(0), TOKEN_CPID_HELP);
}

}  // namespace
