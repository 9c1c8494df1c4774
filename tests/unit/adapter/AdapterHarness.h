// The controller data object against the simulated RAID access library: each
// case runs in a child process of its own (the library, the controller
// registry and the element factory are process-wide) with a fresh state
// folder, detects the host's first controller as command dispatch does and
// makes its Adapter.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "tests/support/SimChild.h"

class Adapter;
class Controller;

namespace adaptertest {

using Json = nlohmann::json;

// A scenario holding one controller: the base fixture with `patch` merged into
// that controller (JSON merge patch).
Json oneController(const Json& patch = Json::object());

// Hex text of a record's bytes, as the simulator keeps records.
std::string hexOf(const void* record, size_t size);

using SimHost = simchild::SimHost;
// In a child: the first RAID controller of the host, detected; null on failure.
using simchild::firstController;

// In a child: the Adapter of the first controller made by the creation road
// the tool uses; null on failure.
std::unique_ptr<Adapter> firstAdapter();

// In a child: the first controller's Adapter over a data object of the test's
// own subclass (one that reaches the held records); the Adapter owns it. Both
// are null on failure.
template <typename Data>
struct ProbedAdapter {
    std::unique_ptr<Adapter> adapter;
    Data* data = nullptr;
};

template <typename Data>
ProbedAdapter<Data> probedAdapter() {
    ProbedAdapter<Data> p;
    Controller* ctrl = firstController();
    if (!ctrl)
        return p;
    p.data = new Data(ctrl, nullptr);
    p.adapter.reset(static_cast<Adapter*>(Adapter::create(p.data, ctrl)));
    return p;
}

using simchild::join;

}  // namespace adaptertest
