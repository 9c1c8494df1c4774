// tovrane-microbench: the hot paths a large report goes through, one at a
// time: parsing a command text, the drive rows of a 240-drive controller,
// writing them as JSON and as a text table, objects of many members, and XML
// escaping.
//
// The drive rows come from a simulated controller of 240 drives (a host
// written by bench/genhost.py into a fresh state folder), read once; the
// report benchmarks then build and write the same result as `show` of every
// drive does. Output goes to /dev/null while a benchmark runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThUtil/ThPrint.h"
#include "cli/Thm/TaskhandManager.h"
#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/Tokenizer.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/PelUtil/OutputFlags.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/StrUtil/XmlEncode.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"
#include "tests/support/FreshCommand.h"

namespace {

constexpr int kDrives = 240;

// Standard output to /dev/null for the life of the object.
class Quiet {
  public:
    Quiet() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~Quiet() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    int saved_;
};

// ---- parsing -----------------------------------------------------------------------------------

void parseOnce(const std::vector<std::string>& args) {
    const std::string text = testsupport::freshCommandText(args);
    CmdObject command;
    Tokenizer tokenizer;
    benchmark::DoNotOptimize(tokenizer.tokenize(text, &command));
    benchmark::DoNotOptimize(command.getCmdProcessorID());
}

void BM_ParseCommand(benchmark::State& state, std::vector<std::string> args) {
    Quiet quiet;
    for (auto _ : state)
        parseOnce(args);
}
BENCHMARK_CAPTURE(BM_ParseCommand, drives_all_json,
                  std::vector<std::string>{"tovrane", "/c0/eall/sall", "show", "all", "J"});
BENCHMARK_CAPTURE(BM_ParseCommand, controllers_show, std::vector<std::string>{"tovrane", "/call", "show"});
BENCHMARK_CAPTURE(BM_ParseCommand, vd_set,
                  std::vector<std::string>{"tovrane", "/c0/v0", "set", "wrcache=wb"});
BENCHMARK_CAPTURE(BM_ParseCommand, add_vd,
                  std::vector<std::string>{"tovrane", "/c0", "add", "vd", "r5",
                                           "drives=2048:0-3", "strip=256", "name=Data"});

// ---- the drive rows of a simulated controller ------------------------------------------------

bool gDriveSourceBuilt = false;

struct DriveSource {
    std::string dir;  // the simulator's state folder, removed at the end
    bool ready = false;
    std::string problem;
    RaidManager* manager = nullptr;
    std::vector<PhysicalDevice*> drives;
    std::vector<json::Object> rows;
    std::string legends;
};

DriveSource& driveSource() {
    static DriveSource src = [] {
        gDriveSourceBuilt = true;
        DriveSource s;
        char dir[] = "/tmp/tovrane-microbench.XXXXXX";
        if (!mkdtemp(dir)) {
            s.problem = "no temporary folder";
            return s;
        }
        s.dir = dir;
        const std::string scenario = s.dir + "/host.json";
        const std::string generate = "python3 '" BENCH_SOURCE_DIR "/genhost.py' --controllers 1 "
                                     "--drives 240 --vds 16 -o '" + scenario + "'";
        if (std::system(generate.c_str()) != 0) {
            s.problem = "genhost.py failed";
            return s;
        }
        setenv("TOVRANE_SIM_DIR", dir, 1);
        setenv("TOVRANE_SIM_SCENARIO", scenario.c_str(), 1);
        isKXOnly = true;
        ControllerMgmt* mgmt = ControllerMgmt::getInstance(255);
        initCtrlMgmt();
        ArrayList<ControllerId*>* ids = mgmt->explore();
        Controller* ctrl = ids && ids->getCount() > 0 ? mgmt->detect(ids->get(0)) : nullptr;
        s.manager = ctrl ? RaidManager::getInstance(ctrl) : nullptr;
        PdList* list = nullptr;
        if (!s.manager || s.manager->initialize() != 0 || s.manager->getPdList(&list) != 0 || !list) {
            s.problem = "the simulated controller did not come up";
            return s;
        }
        for (U16 i = 0; i < list->getCount(); ++i)
            s.drives.push_back(list->get(i));
        for (PhysicalDevice* pd : s.drives) {
            json::Object row;
            if (pd->PdInfo(row) == 0)
                s.rows.push_back(row);
        }
        if (s.rows.size() != kDrives) {
            s.problem = "expected " + std::to_string(kDrives) + " drive rows, got " +
                        std::to_string(s.rows.size());
            return s;
        }
        s.legends = s.drives.front()->getLegends();
        s.ready = true;
        return s;
    }();
    return src;
}

// The state folder, when a benchmark brought the drive source up.
std::string driveSourceDir() {
    return gDriveSourceBuilt ? driveSource().dir : std::string();
}

// The result of `show` over every drive, as the drive processor builds it.
json::Object driveReport(const DriveSource& s) {
    json::Object result;
    json::Array rows;
    for (const json::Object& row : s.rows)
        rows.Insert(row);
    result["Drive Information"] = rows;
    result["Legacy Message"] = json::String(s.legends);
    return result;
}

void BM_DriveRows(benchmark::State& state) {
    DriveSource& s = driveSource();
    if (!s.ready) {
        state.SkipWithError(s.problem.c_str());
        return;
    }
    // The rows from the drives' records as the object model holds them: what
    // it costs beyond the records is the builder's.
    for (auto _ : state) {
        for (PhysicalDevice* pd : s.drives) {
            json::Object row;
            benchmark::DoNotOptimize(pd->PdInfo(row));
        }
    }
    state.SetItemsProcessed(state.iterations() * kDrives);
}
BENCHMARK(BM_DriveRows)->Unit(benchmark::kMicrosecond);

void BM_DriveReportBuild(benchmark::State& state) {
    DriveSource& s = driveSource();
    if (!s.ready) {
        state.SkipWithError(s.problem.c_str());
        return;
    }
    for (auto _ : state) {
        json::Object result = driveReport(s);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DriveReportBuild)->Unit(benchmark::kMicrosecond);

void writeReport(const json::Object& result, json::WriterFactory::WriterType type) {
    json::WriterFactory::setWriterType(type);
    g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = 1;
    json::Writer::Write(result);
    json::Writer::endDocument();
    json::Writer::flush_string_buff();
    json::Writer::outstr.clear();
}

void BM_DriveReportWrite(benchmark::State& state, json::WriterFactory::WriterType type) {
    DriveSource& s = driveSource();
    if (!s.ready) {
        state.SkipWithError(s.problem.c_str());
        return;
    }
    const json::Object result = driveReport(s);
    Quiet quiet;
    for (auto _ : state)
        writeReport(result, type);
    json::WriterFactory::setWriterType(json::WriterFactory::LegacyWriter);
}
BENCHMARK_CAPTURE(BM_DriveReportWrite, json, json::WriterFactory::JSONWriter)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DriveReportWrite, text, json::WriterFactory::LegacyWriter)
    ->Unit(benchmark::kMicrosecond);

// ---- objects of many members ---------------------------------------------------------------

// A drive's detail section: about a hundred named members set one by one,
// each name looked up first, then the object copied into its report and freed.
void BM_ObjectOfManyMembers(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < members; ++i)
        names.push_back("Detail Property " + std::to_string(i));
    for (auto _ : state) {
        json::Object detail;
        for (const std::string& name : names)
            detail[name] = json::String("value of " + name);
        json::Object report;
        report["Drive Detailed Information"] = detail;
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * members);
}
BENCHMARK(BM_ObjectOfManyMembers)->Arg(8)->Arg(100)->Unit(benchmark::kMicrosecond);

// ---- XML escaping ------------------------------------------------------------------------------

// A JSON report's worth of text: quotes on every key and value, a few
// ampersands and angle brackets, and high bytes a drive may hand back.
std::string escapingInput(size_t bytes) {
    static const char kPiece[] =
        "\t\t\t\"EID:Slt\" : \"2048:17\",\n\t\t\t\"Model\" : \"HUS728T8TAL5204 <R&D>\xC3\xA9\",\n";
    std::string text;
    while (text.size() < bytes)
        text += kPiece;
    text.resize(bytes);
    return text;
}

void BM_XmlEncode(benchmark::State& state) {
    const std::string input = escapingInput(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(xmlEncode(input));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_XmlEncode)->Arg(2047)->Arg(256 << 10);

void BM_XmlEncodeIntoArea(benchmark::State& state) {
    const std::string input = escapingInput(static_cast<size_t>(state.range(0)));
    std::vector<char> out(input.size() * 6 + 1);
    for (auto _ : state) {
        xml_encode(input.c_str(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_XmlEncodeIntoArea)->Arg(2047);

// The writers and shared result objects exist before main in the tool.
struct GlobalConstruction {
    GlobalConstruction() { gConstructor(); }
} construction;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!driveSourceDir().empty())
        std::filesystem::remove_all(driveSourceDir());
    return 0;
}
