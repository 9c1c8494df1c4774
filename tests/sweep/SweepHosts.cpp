/*
 * Builds what a sweep's command starts from: file bytes, a host's JSON state and a seed folder.
 * makeFile picks a builder or a fixture by name, patchedBuiltInHost runs the tool once and patches
 * the state it leaves, and makeSeed runs commands in turn, each on the folder the last one left.
 * Failures come back as false or an empty value.
 */
#include "tests/sweep/SweepHosts.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/FwImageBuilder.h"
#include "tests/support/MpiImageBuilder.h"
#include "tests/support/PsocImageBuilder.h"
#include "tests/support/RomImageBuilder.h"
#include "tests/support/TestFwImage.h"
#include "tests/sweep/SweepRun.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace sweep {
namespace {

// The check word of the built-in host's first board, whose images it takes.
constexpr U32 kFirstFamily = 0x6B3E9D12;

std::string commandText(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

// Leaves `bytes` as it was when the file cannot be opened.
bool readFile(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Leaves only what the host and the working folder hold, as a run finds them.
void tidy(const fs::path& dir) {
    // Errors go into `ec` and are not looked at: a file that no run wrote is no failure.
    std::error_code ec;
    for (const char* name : {"transcript.jsonl", "transcript.jsonl.1", "faults.json", "lock",
                             "hvk-transcript.jsonl", "hvk-faults.json", "hvk-lock", "faults-fired.json",
                             "hvk-faults-fired.json"})
        fs::remove(dir / name, ec);
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        // Only the start of the name is compared, so "tovrane.log.1" goes along with
        // "tovrane.log".
        const std::string name = entry.path().filename().string();
        if (name.rfind("tovrane.log", 0) == 0 || name.rfind("corbelixdebugit.txt", 0) == 0)
            fs::remove(entry.path(), ec);
    }
}

}  // namespace

bool makeFile(const std::string& maker, std::string& bytes) {
    if (maker == "ctrl-image") {
        bytes = fwimage::asText(fwimage::build(
            {kFirstFamily,
             {fwimage::app("5.310.00-4200", "52.31.0-5300"),
              fwimage::component("BIOS", "7.31.00.0_0x071F0000")}}));
        return true;
    }
    if (maker == "pack-image") {
        const std::vector<U8> vpd = {0x82, 0x10, 0x00, 'K', 'X', ' ', 'C', 'P', 'M', 0x78};
        bytes = fwimage::asText(fwimage::build({kFirstFamily, {fwimage::gasGauge("6635-03A", vpd)}, 0}));
        return true;
    }
    if (maker == "drive-image") {
        // The payload keeps its default of 3000 bytes after a header of 20, so the image has 3020.
        bytes = testfw::image("D100");
        return true;
    }
    // The IT adapter's images: firmware newer than the built-in host's, an
    // x86 boot ROM for its device, and a dual-application PSoC image.
    if (maker == "it-firmware") {
        mpibuild::ItFirmware fw;
        fw.firmware = {25, 0, 0, 0};
        fw.package = {25, 0, 0, 0};
        bytes = fwimage::asText(mpibuild::itFirmware(fw));
        return true;
    }
    if (maker == "it-bios") {
        bytes = fwimage::asText(rombuild::rom(rombuild::x86Rom()));
        return true;
    }
    if (maker == "psoc-image") {
        const std::vector<uint8_t> image = psocbuild::defaultDualImage();
        bytes.assign(image.begin(), image.end());
        return true;
    }
    if (maker.size() > 1 && maker[0] == '@')
        return readFile(fs::path(TOVRANE_FIXTURES) / maker.substr(1), bytes);
    return false;
}

json patchedBuiltInHost(const std::string& tool, const json& patch, int seconds,
                        std::string& problem) {
    std::string dir;
    // The run names no scenario and no seed. `dir` receives its folder, which is removed here once
    // state.json has been read.
    const Outcome run =
        runTool(tool, {"show", "ctrlcount"}, {"", json(), "", json()}, seconds, &dir);
    std::string text;
    const bool read = readFile(fs::path(dir) / "state.json", text);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (run.exitCode != 0 || !read) {
        problem = "the built-in host could not be had (exit " + std::to_string(run.exitCode) + ")";
        return json();
    }
    // A text that does not parse and a patch operation that fails both throw, and end in the same
    // problem.
    try {
        return json::parse(text).patch(patch);
    } catch (const std::exception& ex) {
        problem = std::string("the patch of the built-in host does not apply: ") + ex.what();
        return json();
    }
}

// The folder returned is the caller's to remove.
std::string makeSeed(const std::string& tool, const std::string& scenario,
                     const std::vector<MadeFile>& files,
                     const std::vector<std::vector<std::string>>& before, int seconds,
                     std::string& problem) {
    std::string seed = freshDir();
    // Each stream is a temporary that closes at the end of its statement, so the bytes are written
    // out before a command runs.
    for (const MadeFile& f : files)
        std::ofstream(fs::path(seed) / f.name, std::ios::binary) << f.bytes;
    for (const std::vector<std::string>& args : before) {
        std::string next;
        const Outcome run =
            runTool(tool, args, {scenario, json(), seed, json()}, seconds, &next);
        std::error_code ec;
        fs::remove_all(seed, ec);
        // The old folder is gone and the new one takes its place, so the failure below has only
        // one to remove.
        seed = next;
        if (run.exitCode != 0 || run.signal || run.timedOut) {
            problem = "the command before it, " + commandText(args) + ", exits " +
                      std::to_string(run.exitCode);
            fs::remove_all(seed, ec);
            return "";
        }
    }
    // Done after the last command, since each may write a transcript or a log anew.
    tidy(seed);
    return seed;
}

}  // namespace sweep
