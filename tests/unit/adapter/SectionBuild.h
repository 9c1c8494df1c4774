// Report sections built in a child over a simulated host, worded as command
// dispatch words them for the controller's OEM code: the sections of a
// report as one text for golden files, or one builder's status and object
// seen through a view; and the scenarios and fault rules the section tests
// share, so each test says only what its case changes.
#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/ThMesg/Resource.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "tests/unit/adapter/AdapterHarness.h"
#include "tests/unit/adapter/ReportDump.h"

namespace adaptertest {

using Builder = int (Adapter::*)(json::Object&);

struct Section {
    const char* name;
    Builder builder;
};

// The status the simulated firmware answers a refused request with.
constexpr int kRefused = 4;
// The OEM code whose wording also sets the run's isOEMzr flag.
constexpr int kOemZr = 3;

// In a child: the object words and the flag that dispatch sets before a
// command runs on a controller of OEM code `oem`.
inline void useOemWording(int oem) {
    gResStr = Resource::getInstance();
    gResStr->setOemString(oem);
    isOEMzr = oem == kOemZr;
}

using Dump = std::string (*)(const json::Object&);

// In a child, the wording already chosen: each section's name, status and
// `dumpOf` text, in the order given.
inline std::string firstAdapterSections(const std::vector<Section>& sections, Dump dumpOf = dump) {
    auto adapter = firstAdapter();
    if (!adapter)
        return "no adapter";
    std::string out;
    for (const Section& s : sections) {
        json::Object obj;
        const int status = (adapter.get()->*s.builder)(obj);
        out += "[" + std::string(s.name) + "] " + std::to_string(status) + "\n" + dumpOf(obj);
    }
    return out;
}

// In a child: each section's name, status and dump, in the order given.
inline std::string sectionsText(const std::vector<Section>& sections, int oem) {
    useOemWording(oem);
    return firstAdapterSections(sections);
}

using View = std::function<std::string(int, const json::Object&)>;

// In a child: what `view` makes of one builder run on `adapter`, for cases
// that make their adapter another way than the tool does.
inline std::string viewBuilt(Adapter* adapter, Builder builder, const View& view) {
    if (!adapter)
        return "no adapter";
    json::Object obj;
    const int status = (adapter->*builder)(obj);
    return view(status, obj);
}

// One builder in a child over the host: what `view` makes of it.
inline std::string buildSection(const SimHost& host, Builder builder, const View& view,
                                int oem = 0) {
    return host.run([=] {
        useOemWording(oem);
        auto adapter = firstAdapter();
        return viewBuilt(adapter.get(), builder, view);
    });
}

// An OEM flag where the OEM code belongs would read as code 1.
std::string buildSection(const SimHost& host, Builder builder, const View& view, bool) = delete;

inline std::string statusAndDump(int status, const json::Object& obj) {
    return std::to_string(status) + "\n" + dump(obj);
}

// The base controller with the merge patch tests/fixtures/adapter/<name>.
inline Json patchedController(const std::string& name) {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/adapter/" + name);
    return oneController(Json::parse(in));
}

// The status and the values of `keys` ("-" for an absent one).
inline View pick(const std::vector<std::string>& keys) {
    return [keys](int status, const json::Object& obj) { return picked(status, obj, keys); };
}

// The built-in host as the simulator first saves it, for variations on it.
inline Json builtInHost() {
    SimHost builtIn(Json(nullptr));
    builtIn.run([] { return std::string(firstController() ? "" : "no controller"); });
    return builtIn.state();
}

inline Json withFaults(Json scenario, Json faults) {
    scenario["faults"] = std::move(faults);
    return scenario;
}

// A fault rule refusing the DCMD `opcode` with `status`: each time, or only at
// its `call`-th request of the session.
inline Json failDcmd(U32 opcode, int status = kRefused, int call = 0) {
    Json rule = {{"opcode", opcode}, {"status", status}};
    if (call)
        rule["call"] = call;
    return rule;
}

}  // namespace adaptertest
