// Helpers of the writer tests: resetting the process-wide output state, the
// two-drive result that the golden texts show, and the shared capture, input
// and file helpers under the names the tests use.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "libmods/PelUtil/FileIO/RunOutputFile.h"
#include "libmods/PelUtil/OutputFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"
#include "tests/support/CaptureFd.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/StdinFrom.h"
#include "tests/support/XmlText.h"

namespace jsontest {

using testsupport::FdCapture;
using testsupport::readFile;
using testsupport::StdinFrom;
using testsupport::xmlUnescape;

inline std::string fixture(const std::string& name) {
    return readFile(std::string(TOVRANE_FIXTURES) + "/json/" + name);
}

// Puts every piece of process-wide output state back to a fresh run's, and
// throws away whatever an earlier test left pending.
inline void resetOutput() {
    runoutput::reset();
    json::Writer::fh = nullptr;
    json::Writer::is_log_file_option_selected = false;
    json::Writer::fileName.clear();
    json::Writer::lines_per_page = 0;
    json::Writer::lines_done = 0;
    {
        FdCapture drop(1);
        json::Writer::endDocument();
        json::Writer::flush_string_buff();
    }
    json::Writer::outstr.clear();
    json::WriterFactory::setWriterType(json::LegacyWriter);
    g_lCtMgmtCtrlCnt = 0;
    g_lCtMgmtCtrlCntIndex = 0;
    DriveFull = false;
    errorCase = false;
}

class OutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gConstructor();
        resetOutput();
    }
    void TearDown() override { resetOutput(); }
};

inline json::Object drive(const std::string& slot, long did, const std::string& state,
                          const std::string& size, const std::string& model) {
    json::Object row;
    row["EID:Slt"] = json::String(slot);
    row["DID"] = json::Number(did);
    row["State"] = json::String(state);
    row["Size"] = json::String(size);
    row["Model"] = json::String(model);
    return row;
}

// One controller's result with a two-drive table and its legend.
inline json::Object driveListResult() {
    json::Object status;
    status["CLI Version"] = json::String("1.00");
    status["Operating system"] = json::String("OS 1.0");
    status["Controller"] = json::Number(0);
    status["Status"] = json::String("Success");
    status["Description"] = json::String("None");

    json::Array drives;
    drives.Insert(drive("8:0", 10, "Onln", "1.090 TB", "DISK-A"));
    drives.Insert(drive("8:1", 11, "UGood", "558.406 GB", "DISK-B"));
    json::Object data;
    data["Drive Information"] = drives;
    data["Legacy Message"] = json::String("DID=Device ID");

    json::Object result;
    result["Command Status"] = status;
    result["Response Data"] = data;
    return result;
}

}  // namespace jsontest
