// The standard result block that ends every command, and the root run that
// hands a command to its processor.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/CpMgmt/CmdPro/CpFactory.h"
#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThUtil/ThPrint.h"
#include "libmods/PelUtil/OutputFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "tests/support/CaptureFd.h"
#include "tests/support/XmlText.h"

namespace {

using Json = nlohmann::json;

// Gives the tests the run state a processor works with.
class ProbeCp : public MWCliRootCp {
  public:
    // Puts a processor back to the state before a command. A test that prints several blocks from
    // one ProbeCp must call this before each, since a second handleOuput without it prints
    // nothing; it also drops the rows and response of the previous block.
    void fresh(bool withController) {
        errorHandled = false;
        NoCtrlCase = !withController;
        ctrlId = 3;
        SplFlag = false;
        arrStat.Clear();
        objObj.Clear();
        arrObjObj.Clear();
        OprStr.clear();
    }
    // Rows added here come out under "Detailed Status", if the block shows that part at all.
    void addRow(const char* path) {
        json::Object row;
        row["Drive"] = json::String(path);
        arrStat.Insert(row);
    }
    // Makes the detailed rows appear on success too.
    void setSpecial() { SplFlag = true; }
    void setOperation(const std::string& name) { OprStr = name; }
    void addResponse() { objObj["Key"] = json::String("Value"); }
};

class RootResult : public ::testing::Test {
  protected:
    // The writer type, the counters and the two failure flags are globals that outlive a test, so
    // each test starts by setting them.
    void SetUp() override {
        gConstructor();
        ThPrint::getInstance()->setDisplayValue(1);  // screen only, as a run starts
        json::WriterFactory::setWriterType(json::JSONWriter);
        g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = 1;
        DriveFull = errorCase = false;
    }
    void TearDown() override {
        // Leaves the legacy writer selected, so that later tests in the same program do not
        // inherit JSON output.
        json::WriterFactory::setWriterType(json::LegacyWriter);
        DriveFull = errorCase = false;
    }

    // The block(s) one handleOuput prints, as JSON.
    Json printed(ProbeCp& cp, int retCode, const std::string& text, int blocks = 1) {
        // Both counters get the same value, the number of blocks expected in the document.
        g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = blocks;
        testsupport::FdCapture out(1);
        cp.handleOuput(retCode, text);
        // The document is ended while the capture still runs, so that its closing text is part of
        // what gets parsed. Json::parse throws on incomplete text, which fails the test.
        json::Writer::endDocument();
        const std::string got = testsupport::xmlUnescape(out.finish());
        return Json::parse(got)["Controllers"];
    }
};

TEST_F(RootResult, DescriptionComesFromTheTextTheOperationOrNone) {
    struct Case {
        int retCode;
        std::string text;
        std::string operation;
        std::string status;
        std::string description;
    };
    // A given text wins over the operation name. Without a text the name gets "Succeeded." or
    // "Failed." by the return code, and without either the description is "None".
    const Case cases[] = {
        {0, "", "Set Drive Online", "Success", "Set Drive Online Succeeded."},
        {3, "", "Set Drive Online", "Failure", "Set Drive Online Failed."},
        {3, "invalid arguments", "Set Drive Online", "Failure", "invalid arguments"},
        {0, "", "", "Success", "None"},
    };
    for (const Case& c : cases) {
        ProbeCp cp;
        cp.fresh(true);
        cp.setOperation(c.operation);
        Json s = printed(cp, c.retCode, c.text)[0]["Command Status"];
        EXPECT_EQ(s["Controller"], 3);
        EXPECT_EQ(s["Status"], c.status);
        EXPECT_EQ(s["Description"], c.description);
    }
    // With no controller the key is left out rather than printed with some default number.
    ProbeCp none;
    none.fresh(false);
    EXPECT_FALSE(printed(none, 0, "")[0]["Command Status"].contains("Controller"));
}

TEST_F(RootResult, DetailedStatusOnFailureOrWhenAskedFor) {
    ProbeCp cp;
    cp.fresh(true);
    cp.addRow("/c0/e252/s3");
    // The same row is used three times: hidden for code 0, shown for code 4, and shown for code 0
    // once the special flag is set.
    EXPECT_FALSE(printed(cp, 0, "")[0]["Command Status"].contains("Detailed Status"));
    cp.fresh(true);
    cp.addRow("/c0/e252/s3");
    EXPECT_EQ(printed(cp, 4, "")[0]["Command Status"]["Detailed Status"][0]["Drive"],
              "/c0/e252/s3");
    cp.fresh(true);
    cp.addRow("/c0/e252/s3");
    cp.setSpecial();
    EXPECT_TRUE(printed(cp, 0, "")[0]["Command Status"].contains("Detailed Status"));
}

TEST_F(RootResult, OneBlockPerCommandWithResponseData) {
    ProbeCp cp;
    cp.fresh(true);
    cp.addResponse();
    Json b = printed(cp, 0, "");
    EXPECT_EQ(b[0]["Response Data"]["Key"], "Value");
    // The block of this command is printed; a second call prints nothing.
    testsupport::FdCapture out(1);
    // The return code still comes back unchanged although nothing is printed, so a caller can pass
    // it on.
    EXPECT_EQ(cp.handleOuput(7, "again"), 7);
    EXPECT_EQ(out.finish(), "");
}

TEST_F(RootResult, OutputFileFailuresReplaceTheBlock) {
    ProbeCp cp;
    cp.fresh(true);
    // The command itself succeeded with code 0, yet the block must report a failure. Printing also
    // clears the flag, so the failure is reported once and not again for the next command.
    DriveFull = true;
    Json s = printed(cp, 0, "")[0]["Command Status"];
    EXPECT_EQ(s["Status"], "Failure");
    EXPECT_EQ(s["Description"], "Destination does not have enough space");
    EXPECT_FALSE(DriveFull);
    cp.fresh(true);
    errorCase = true;
    s = printed(cp, 0, "")[0]["Command Status"];
    EXPECT_EQ(s["Description"], "Could not generate log file");
    EXPECT_FALSE(errorCase);
}

TEST_F(RootResult, FirmwareStatusTexts) {
    ProbeCp cp;
    char text[98];
    for (U32 code : {0u, 255u}) {
        // A known text goes in first, so that the "-" can only have been written by the call.
        std::strcpy(text, "unchanged");
        cp.getFWErrorMsg(code, text);
        EXPECT_STREQ(text, "-") << code;
        EXPECT_EQ(cp.getfwerrordescription(static_cast<int>(code)), "") << code;
    }
    cp.getFWErrorMsg(3, text);
    // The trailing space is part of the text, and both functions return it.
    EXPECT_STREQ(text, "invalid arguments ");
    EXPECT_EQ(cp.getfwerrordescription(3), "invalid arguments ");
}

TEST_F(RootResult, LogicalDriveRows) {
    ProbeCp cp;
    json::Object row;
    // The two flags at the end choose the key of the number: true, false gives "VD"; false, true
    // gives "EPD"; false, false gives "JBOD". With code 0 the message is dropped for "-", and an
    // empty operation becomes "-" as well.
    cp.crtDtldStatusForLdOp(2, "", 0, "ignored", row, true, false);
    json::Object failed;
    cp.crtDtldStatusForLdOp(5, "Start CC", 12, "operation not possible", failed, false, true);
    json::Object jbod;
    cp.crtDtldStatusForLdOp(1, "x", 0, "", jbod, false, false);
    ProbeCp printer;
    printer.fresh(true);
    testsupport::FdCapture out(1);
    // The three rows go under one object, so a single Write prints them in one controller block.
    json::Object all;
    all["a"] = row;
    all["b"] = failed;
    all["c"] = jbod;
    json::Writer::Write(all);
    json::Writer::endDocument();
    Json got = Json::parse(testsupport::xmlUnescape(out.finish()))["Controllers"][0];
    EXPECT_EQ(got["a"], Json({{"VD", 2}, {"Operation", "-"}, {"Status", "Success"},
                              {"ErrCd", 0}, {"ErrMsg", "-"}}));
    EXPECT_EQ(got["b"]["EPD"], 5);
    EXPECT_EQ(got["b"]["Status"], "Failed");
    EXPECT_EQ(got["b"]["ErrMsg"], "operation not possible");
    EXPECT_TRUE(got["c"].contains("JBOD"));
}

// A processor that reports nothing itself still ends with one block.
class QuietCp : public MWCliRootCp {
  public:
    int process(CpController*, ParsedObject*) override { return result; }
    static CommandProcessor* create(unsigned short) { return new QuietCp(); }
    // Static because the factory makes the object during the run, where the test has no hold of
    // it.
    static int result;
};
int QuietCp::result = 0;

TEST_F(RootResult, TheRootRunMapsStatuses) {
    // Only 210 is registered; 211 is left without a creator to reach the unsupported case.
    CpSubFactory::getInstance()->registerCreateMethod(
        210, makeFunctor((CpCreateMethod*)nullptr, &QuietCp::create));
    struct Case {
        int cpid;
        int processorResult;
        int rootResult;
        std::string description;
        bool fileFailed;  // the output file could not be written
    };
    // A processor's -1 comes out as 255, the value of its low eight bits. A file that was not
    // written turns 0 into 255 but leaves 3 alone, so the processor's own failure code is not
    // lost.
    const Case cases[] = {
        {210, 0, 0, "None", false},
        {210, 3, 3, "None", false},
        {210, -1, 255, "None", false},
        {211, 0, 255, "Un-supported command", false},
        // A report that was not saved fails the run, whatever the processor said.
        {210, 0, 255, "Could not generate log file", true},
        {210, 3, 3, "Could not generate log file", true},
    };
    for (const Case& c : cases) {
        QuietCp::result = c.processorResult;
        // Set anew for each case, because printing the block clears it.
        errorCase = c.fileFailed;
        CmdObject cmd;
        cmd.setCmdProcessorID(static_cast<U16>(c.cpid));
        CpController wrapper(nullptr, nullptr);
        MWCliRootCp root;
        g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = 1;
        testsupport::FdCapture out(1);
        EXPECT_EQ(root.process(&wrapper, &cmd), c.rootResult) << c.cpid;
        json::Writer::endDocument();
        Json s = Json::parse(testsupport::xmlUnescape(out.finish()))["Controllers"][0]
                     ["Command Status"];
        EXPECT_EQ(s["Description"], c.description);
        EXPECT_FALSE(s.contains("Controller"));
    }
}

}  // namespace
