// Report sections built in a child over a simulated host, worded as command
// dispatch words them for the controller's OEM code: the sections of a
// report as one text for golden files, or one builder's status and object
// seen through a view.
#pragma once

#include <fstream>
#include <functional>
#include <string>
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

// In a child: the object words and the flag that dispatch sets before a
// command runs on a controller of OEM code `oem`.
inline void useOemWording(int oem) {
    gResStr = Resource::getInstance();
    gResStr->setOemString(oem);
    isOEMzr = oem == 3;
}

// In a child: each section's name, status and dump, in the order given.
inline std::string sectionsText(const std::vector<Section>& sections, int oem) {
    useOemWording(oem);
    auto adapter = firstAdapter();
    if (!adapter)
        return "no adapter";
    std::string out;
    for (const Section& s : sections) {
        json::Object obj;
        const int status = (adapter.get()->*s.builder)(obj);
        out += "[" + std::string(s.name) + "] " + std::to_string(status) + "\n" + dump(obj);
    }
    return out;
}

using View = std::function<std::string(int, const json::Object&)>;

// One builder in a child over the host: what `view` makes of it.
inline std::string buildSection(const SimHost& host, Builder builder, const View& view,
                                int oem = 0) {
    return host.run([=] {
        useOemWording(oem);
        auto adapter = firstAdapter();
        if (!adapter)
            return std::string("no adapter");
        json::Object obj;
        const int status = (adapter.get()->*builder)(obj);
        return view(status, obj);
    });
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

}  // namespace adaptertest
