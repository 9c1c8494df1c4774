// Shared helpers of the writer tests: capturing a file descriptor, feeding
// standard input, resetting the process-wide output state, and the two-drive
// result that the golden texts show.
#pragma once

#include "tests/support/XmlText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "libmods/PelUtil/OutputFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"

namespace jsontest {

// Sends everything written to `fd` (1 or 2) into a temporary file until
// finish(), which returns it.
class FdCapture {
  public:
    explicit FdCapture(int fd) : fd_(fd) {
        std::fflush(stdout);
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = ::dup(fd_);
        ::dup2(::fileno(file_), fd_);
    }
    ~FdCapture() { finish(); }

    std::string finish() {
        if (file_ == nullptr)
            return text_;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(saved_, fd_);
        ::close(saved_);
        std::rewind(file_);
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
            text_.append(chunk, n);
        std::fclose(file_);
        file_ = nullptr;
        return text_;
    }

  private:
    int fd_;
    int saved_ = -1;
    FILE* file_ = nullptr;
    std::string text_;
};

// Standard input reads `content` and then EOF until the object dies.
class StdinFrom {
  public:
    explicit StdinFrom(const std::string& content) {
        int fds[2];
        if (::pipe(fds) != 0)
            ADD_FAILURE() << "pipe";
        if (!content.empty() && ::write(fds[1], content.data(), content.size()) < 0)
            ADD_FAILURE() << "write";
        ::close(fds[1]);
        saved_ = ::dup(0);
        ::dup2(fds[0], 0);
        ::close(fds[0]);
        std::clearerr(stdin);
    }
    ~StdinFrom() {
        ::dup2(saved_, 0);
        ::close(saved_);
        std::clearerr(stdin);
    }

  private:
    int saved_ = -1;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string fixture(const std::string& name) {
    return readFile(std::string(TOVRANE_FIXTURES) + "/json/" + name);
}

using testsupport::xmlUnescape;

// Puts every piece of process-wide output state back to a fresh run's, and
// throws away whatever an earlier test left pending.
inline void resetOutput() {
    if (json::Writer::fh != nullptr) {
        FileIO::getInstance()->fclose(json::Writer::fh);
        json::Writer::fh = nullptr;
    }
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
