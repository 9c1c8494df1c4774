// Loads the simulated RAID access library the way the tool does (dlopen from
// beside the running program) and gives the tests a fresh state folder and
// small helpers to send library commands.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SimTranscript.h"

namespace simtest {

using Json = nlohmann::json;

inline std::string besideThisProgram(const std::string& name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

inline PROCESSLIBCOMMANDPTR entry() {
    static PROCESSLIBCOMMANDPTR fn = [] {
        void* handle = dlopen(besideThisProgram("libcorbelix.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return static_cast<PROCESSLIBCOMMANDPTR>(nullptr);
        return reinterpret_cast<PROCESSLIBCOMMANDPTR>(dlsym(handle, "ProcessLibCommand"));
    }();
    return fn;
}

// Records are built as the tool builds them.
inline QJ_LIB_CMD_PARAM_T record(U8 type, U8 cmd, U32 ctrlId = 0, void* data = nullptr,
                                 U32 size = 0) {
    return qjLibRequest(type, cmd, ctrlId, data, size);
}

inline U32 send(QJ_LIB_CMD_PARAM_T p) {
    return entry()(&p);
}

inline U32 initLib(QJ_CTRL_LIST_T* list) {
    return send(qjInitLibRequest(*list));
}

inline U32 exitLib() {
    return send(record(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

// One DCMD as the tool's transport sends it.
inline U32 dcmd(U32 ctrlId, U32 opcode, U8 dir, void* data, U32 length, std::vector<U8> mbox = {}) {
    QJ_DCMD_INPUT_T in;
    std::memset(&in, 0, sizeof(in));
    in.dataTransferLength = length;
    in.opCode = opcode;
    in.flags = dir;
    for (size_t i = 0; i < mbox.size() && i < 12; ++i)
        in.mbox.b[i] = mbox[i];
    in.pData = data;
    return send(record(QJ_PASSTHRU_CMD_TYPE, QJ_DCMD_PASSTHRU, ctrlId, &in, sizeof(in)));
}

inline std::vector<Json> readTranscript(const std::string& dir) {
    simtranscript::flushHeldLines();
    std::vector<Json> lines;
    std::ifstream in(dir + "/transcript.jsonl");
    for (std::string line; std::getline(in, line);)
        lines.push_back(Json::parse(line));
    return lines;
}

// A host of one controller, index 0, with `patch` merged into it.
inline Json oneControllerHost(const Json& patch) {
    Json c = {{"index", 0}};
    c.merge_patch(patch);
    return {{"controllers", {c}}};
}

inline std::string fixture(const std::string& name) {
    return std::string(TOVRANE_FIXTURES) + "/sim/" + name;
}

// Each test runs with its own state folder and no scenario unless it names one;
// a session it leaves open is closed, so the next test starts afresh.
class SimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(entry(), nullptr) << "libcorbelix.so beside the test program";
        dir_ = scratch_.path().string() + "/state";
        ::setenv("TOVRANE_SIM_DIR", dir_.c_str(), 1);
        ::unsetenv("TOVRANE_SIM_SCENARIO");
    }
    void TearDown() override {
        exitLib();
        ::unsetenv("TOVRANE_SIM_DIR");
        ::unsetenv("TOVRANE_SIM_SCENARIO");
    }
    void useScenario(const std::string& path) { ::setenv("TOVRANE_SIM_SCENARIO", path.c_str(), 1); }
    // Ends the session and starts another from `scenario` in a fresh state
    // folder: QJ_INIT_LIB's status.
    U32 restartFrom(const Json& scenario) {
        exitLib();
        dir_ = scratch_.path().string() + "/restart" + std::to_string(++restarts_);
        ::setenv("TOVRANE_SIM_DIR", dir_.c_str(), 1);
        writeState("scenario.json", scenario.dump());
        useScenario(dir_ + "/scenario.json");
        QJ_CTRL_LIST_T list;
        return initLib(&list);
    }
    // A host that does not load: QJ_INIT_LIB answers 0x8019 and standard
    // error names `named`.
    void expectNotLoaded(const Json& scenario, const std::string& named) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(restartFrom(scenario), 0x8019u) << named;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(named), std::string::npos) << named;
    }
    void writeState(const std::string& name, const std::string& content) {
        std::filesystem::create_directories(dir_);
        testsupport::writeFile(dir_ + "/" + name, content);
    }

    testsupport::ScratchDir scratch_;
    std::string dir_;
    int restarts_ = 0;
};

}  // namespace simtest
