// The progress rows of the virtual-drive show and the time-left text: the
// wording and rounding of every branch, from the records a controller gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli/CpMgmt/CmdPro/vd/ShowVdInfoCp.h"
#include "cli/ThMesg/Resource.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/PelUtil/json/elements.h"

namespace {

// "key=value|..." of a row, in member order; text values quoted.
class Flat : public json::ConstVisitor {
  public:
    std::string out;
    void Visit(const json::Array&) override { out += "[...]"; }
    void Visit(const json::Object&) override { out += "{...}"; }
    void Visit(const json::Number& n) override { out += std::to_string(n.Value()); }
    void Visit(const json::RealNumber& n) override { out += std::to_string(n.Value()); }
    void Visit(const json::String& s) override { out += "\"" + s.Value() + "\""; }
    void Visit(const json::Boolean& b) override { out += b.Value() ? "true" : "false"; }
    void Visit(const json::Null&) override { out += "null"; }
};

std::string flat(const json::Object& row) {
    Flat f;
    for (auto it = row.Begin(); it != row.End(); ++it) {
        if (!f.out.empty())
            f.out += "|";
        f.out += it->name + "=";
        it->element.Accept(f);
    }
    return f.out;
}

std::string timeLeft(U32 progress, U16 word, bool pointInTime) {
    char buffer[ShowVdInfoCp::kTimeBufferSize];
    std::memset(buffer, 'x', sizeof(buffer));
    ShowVdInfoCp::formatEstimatedTimeLeft(progress, word, buffer, word, pointInTime);
    return buffer;
}

TEST(TimeLeft, WordingAndRoundingOfEachRange) {
    struct Case {
        U32 progress;
        U16 word;
        bool pointInTime;
        const char* text;
    } const cases[] = {
        {32767, 600, false, "10 Minutes"},
        {32767, 30, true, "25 Minutes"},
        {6553, 600, false, "1 Hours 30 Minutes"},
        {13107, 7200, false, "8 Hours 0 Minutes"},
        {0, 0, false, "0 Seconds"},
        {0, 1000, false, "0 Seconds"},  // nothing done yet: no rate to scale
        {65534, 3600, false, "0 Seconds"},
        // Point-in-time: the last per cent's seconds times the points left.
        {65535 / 2, 1, true, "50 Seconds"},
        {0, 1, true, "1 Minutes"},
        // 50 per cent done: the time left is the time elapsed.
        {32767, 59, false, "59 Seconds"},
        {32767, 60, false, "1 Minutes"},
        {32767, 3599, false, "59 Minutes"},
        {32767, 3600, false, "1 Hours 0 Minutes"},
        {32767, 60000, false, "16 Hours 40 Minutes"},
        // 10 per cent done: nine times the time elapsed.
        {6553, 9599, false, "23 Hours 59 Minutes"},
        {6553, 9601, false, "1 Days 0 Hours 0 Minutes"},
        {6553, 65535, false, "6 Days 19 Hours 51 Minutes"},
        // Barely started after a long time: beyond 31 bits the estimate stays
        // a long time, never a negative count.
        {1, 65535, false, "49707 Days 23 Hours 55 Minutes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.progress) + "/" + std::to_string(c.word));
        EXPECT_EQ(timeLeft(c.progress, c.word, c.pointInTime), c.text);
    }
}

VD_PROGRESS record() {
    VD_PROGRESS p;
    std::memset(&p, 0, sizeof(p));
    return p;
}

class ProgressRow : public ::testing::Test {
  protected:
    void SetUp() override {
        gConstructor();
        Resource::getInstance()->setOemString(0);
    }
    std::string row(const VD_PROGRESS& p, U8 op, bool pointInTime = false, bool isVD = true) {
        ShowVdInfoCp cp;
        json::Object out;
        cp.showVdOpProgress(3, p, op, out, pointInTime, isVD);
        return flat(out);
    }
};

TEST_F(ProgressRow, EachOperationReadsItsOwnBitsAndEntry) {
    VD_PROGRESS p = record();
    p.active.fgi = 1;
    p.fgi.progress = 32767;
    p.fgi.elapsedSecs = 600;
    p.active.cc = 1;
    p.cc.progress = 65535;
    p.active.bgi = 1;
    p.bgi.progress = 13107;
    p.bgi.elapsedSecs = 7200;
    p.pause.recon = 1;
    EXPECT_EQ(row(p, ShowVdInfoCp::kOpInit),
              "VD=3|Operation=\"INIT\"|Progress%=49|Status=\"In progress\"|"
              "Estimated Time Left=\"10 Minutes\"");
    EXPECT_EQ(row(p, ShowVdInfoCp::kOpCc),
              "VD=3|Operation=\"CC\"|Progress%=100|Status=\"Completed\"|"
              "Estimated Time Left=\"-\"");
    EXPECT_EQ(row(p, ShowVdInfoCp::kOpBgi),
              "VD=3|Operation=\"BGI\"|Progress%=20|Status=\"In progress\"|"
              "Estimated Time Left=\"8 Hours 0 Minutes\"");
    EXPECT_EQ(row(p, ShowVdInfoCp::kOpMigrate),
              "VD=3|Operation=\"Migrate\"|Progress%=\"-\"|Status=\"Paused\"|"
              "Estimated Time Left=\"-\"");
    // The erase shares the check's entry but has its own running bit.
    EXPECT_EQ(row(p, ShowVdInfoCp::kOpErase),
              "VD=3|Operation=\"ERASE\"|Progress%=\"-\"|Status=\"Not in progress\"|"
              "Estimated Time Left=\"-\"");
}

TEST_F(ProgressRow, PausedShowsOnlyForOperationsThatPause) {
    struct Case {
        U8 op;
        const char* status;
    } const cases[] = {
        {ShowVdInfoCp::kOpInit, "Not in progress"}, {ShowVdInfoCp::kOpCc, "Paused"},
        {ShowVdInfoCp::kOpBgi, "Paused"},           {ShowVdInfoCp::kOpMigrate, "Paused"},
        {ShowVdInfoCp::kOpErase, "Not in progress"},
    };
    VD_PROGRESS p = record();
    p.pause.cc = p.pause.bgi = p.pause.fgi = p.pause.recon = p.pause.erase = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.op));
        EXPECT_NE(row(p, c.op).find(std::string("Status=\"") + c.status + "\""), std::string::npos)
            << row(p, c.op);
    }
}

TEST_F(ProgressRow, JbodRowsAndTheOemMigrationWord) {
    VD_PROGRESS p = record();
    p.active.recon = 1;
    p.recon.progress = 0;
    p.recon.elapsedSecs = 5;
    EXPECT_EQ(row(p, ShowVdInfoCp::kOpMigrate, false, false),
              "JBOD=3|Operation=\"Migrate\"|Progress%=0|Status=\"In progress\"|"
              "Estimated Time Left=\"0 Seconds\"");
    Resource::getInstance()->setOemString(3);
    EXPECT_NE(row(p, ShowVdInfoCp::kOpMigrate).find("Operation=\"Transformation\""),
              std::string::npos);
    Resource::getInstance()->setOemString(0);
}

TEST_F(ProgressRow, PointInTimeReadsTheWordAsTheLastPercent) {
    VD_PROGRESS p = record();
    p.active.cc = 1;
    p.cc.progress = 32767;
    p.cc.elapsedSecsForLastPercent = 30;
    EXPECT_NE(row(p, ShowVdInfoCp::kOpCc, true).find("\"25 Minutes\""), std::string::npos);
    EXPECT_NE(row(p, ShowVdInfoCp::kOpCc, false).find("\"30 Seconds\""), std::string::npos);
}

}  // namespace
