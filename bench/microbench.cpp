// tovrane-microbench: the hot paths a large report goes through, one at a
// time: parsing a command text, the drive rows of a 240-drive controller,
// writing them as JSON and as a text table, objects of many members, XML
// escaping, and one request of the HBA platform stand-in (a SAS device page
// read by handle and by get-next) on an adapter of 2 drives and of 2,000:
// what a request costs there must not grow with the drives.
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

#include <algorithm>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "platform/hvk/HvkPlatform.h"
#if BENCH_HVK_STANDIN
#include "sim/hvk/HvkSimTest.h"
#endif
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

// ---- one request of the HBA platform stand-in ------------------------------------------------
#if BENCH_HVK_STANDIN

// A session of the stand-in on a host of one IT adapter with `drives` drives
// (bench/genhost.py), its channel open; the handles of its SAS device pages.
class HvkAdapter {
  public:
    explicit HvkAdapter(int drives) {
        char dir[] = "/tmp/tovrane-microbench-hvk.XXXXXX";
        if (!mkdtemp(dir)) {
            problem_ = "no temporary folder";
            return;
        }
        dir_ = dir;
        const std::string scenario = dir_ + "/host.json";
        const std::string generate = "python3 '" BENCH_SOURCE_DIR "/genhost.py' --controllers 0 --it-adapters 1 "
                                     "--it-drives " + std::to_string(drives) + " -o '" + scenario + "'";
        if (std::system(generate.c_str()) != 0) {
            problem_ = "genhost.py failed";
            return;
        }
        std::ifstream in(scenario);
        const nlohmann::json host = nlohmann::json::parse(in, nullptr, false);
        if (host.is_discarded()) {
            problem_ = "the scenario does not read back";
            return;
        }
        for (auto it = host["hvk"]["adapters"][0]["pages"]["15/0x12/0"]["instances"].begin();
             it != host["hvk"]["adapters"][0]["pages"]["15/0x12/0"]["instances"].end(); ++it)
            handles_.push_back(static_cast<U16>(std::stoul(it.key(), nullptr, 0)));
        std::sort(handles_.begin(), handles_.end());
        try {
            hvksim::startSession(dir_ + "/state", scenario);
        } catch (const std::exception& e) {
            problem_ = e.what();
            return;
        }
        hvk::HvkMgmtSignature sig = qjcore::QJMakeSignature(qjit::ItDriverProfile(), 0);
        if (hvk::hvk_MgmtUserInit(&sig, 0, &handle_) != 0 || hvk::hvk_MgmtUserBegin(handle_) != 0)
            problem_ = "the adapter's channel does not open";
    }
    ~HvkAdapter() {
        if (handle_)
            hvk::hvk_MgmtUserDestroy(handle_);
        hvksim::endSession();
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }
    HvkAdapter(const HvkAdapter&) = delete;
    HvkAdapter& operator=(const HvkAdapter&) = delete;

    const std::string& problem() const { return problem_; }
    size_t devices() const { return handles_.size(); }
    U16 lastHandle() const { return handles_.back(); }
    U16 beforeLast() const { return handles_[handles_.size() - 2]; }

    // SAS device page 0 at `address`; its IOCStatus.
    U16 readDevicePage(U32 address) {
        U8 message[28] = {};
        message[0] = KX_MPI2_CONFIG_ACTION_READ_CURRENT;
        message[3] = KX_MPI2_FUNCTION_CONFIG;
        message[6] = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE;
        message[23] = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
        std::memcpy(message + 24, &address, 4);
        U8 reply[64] = {}, page[128] = {};
        KX_DRV_NATIVE_MPI_CMD rec;
        std::memset(&rec, 0, sizeof rec);
        rec.timeout = 180;
        rec.replyAddress = reinterpret_cast<uintptr_t>(reply);
        rec.replySize = sizeof reply;
        rec.dataReadAddress = reinterpret_cast<uintptr_t>(page);
        rec.dataReadSize = sizeof page;
        rec.dataSgeOffset = sizeof message / 4;
        rec.messageAddress = reinterpret_cast<uintptr_t>(message);
        hvk::hvk_MgmtUserCallbackInvokeInt(handle_, 0, KX_DRV_CB_MPI_COMMAND, 1, &rec, nullptr);
        U16 status = 0;
        std::memcpy(&status, reply + 14, 2);
        return status;
    }

  private:
    std::string dir_;
    std::string problem_;
    std::vector<U16> handles_;
    hvk::HvkMgmtHandle handle_ = 0;
};

// The last drive's page: by its handle (form 2), or as the get-next answer
// to the handle before it (form 0), the two ways the library walks devices.
void BM_HvkDevicePage(benchmark::State& state, bool getNext) {
    HvkAdapter adapter(static_cast<int>(state.range(0)));
    if (!adapter.problem().empty() || adapter.devices() < 2) {
        state.SkipWithError(adapter.problem().empty() ? "too few devices" : adapter.problem().c_str());
        return;
    }
    const U32 address = getNext ? adapter.beforeLast() : 0x20000000u | adapter.lastHandle();
    if (adapter.readDevicePage(address) != 0) {
        state.SkipWithError("the stand-in does not answer the page");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(adapter.readDevicePage(address));
    state.counters["devices"] = static_cast<double>(adapter.devices());
}
BENCHMARK_CAPTURE(BM_HvkDevicePage, by_handle, false)->Arg(2)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HvkDevicePage, get_next, true)->Arg(2)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The host's storage library: the last host disk's identification page by
// its UID, as the drive map asks for each disk in turn.
void BM_HvkHostVpd83(benchmark::State& state) {
    HvkAdapter adapter(static_cast<int>(state.range(0)));
    std::vector<char*> uids(1000, nullptr);
    uint32_t count = 0;
    if (adapter.problem().empty())
        hvk::HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier("vmhba1", uids.data(), 1000,
                                                                            &count);
    const std::string last = count ? uids[count - 1] : "";
    for (uint32_t i = 0; i < count; ++i)
        std::free(uids[i]);
    if (last.empty()) {
        state.SkipWithError(adapter.problem().empty() ? "the host lists no disk" : adapter.problem().c_str());
        return;
    }
    U8 page[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(hvk::HvkuserStorage_GetVPD83ForHvkernelDeviceUID(last.c_str(), page, sizeof page));
    state.counters["disks"] = static_cast<double>(count);
}
BENCHMARK(BM_HvkHostVpd83)->Arg(2)->Arg(2000)->Unit(benchmark::kMicrosecond);
#endif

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
