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

class Adapter;
class Controller;

namespace adaptertest {

using Json = nlohmann::json;

// A scenario holding one controller: the base fixture with `patch` merged into
// that controller (JSON merge patch).
Json oneController(const Json& patch = Json::object());

// Hex text of a record's bytes, as the simulator keeps records.
std::string hexOf(const void* record, size_t size);

class SimHost {
  public:
    explicit SimHost(const Json& scenario);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // Runs body in a child process that uses this host: its text, or
    // "crashed: ...".
    std::string run(const std::function<std::string()>& body) const;

    // "opcode/mbox0/length/status" of every DCMD the host served, in order;
    // only those of `opcode` when it is non-zero.
    std::vector<std::string> dcmds(U32 opcode = 0) const;
    // The live host as the simulator saved it.
    Json state() const;

  private:
    std::string dir_;
};

// In a child: the first RAID controller of the host, detected; null on failure.
Controller* firstController();
// In a child: the Adapter of the first controller made by the creation road
// the tool uses; null on failure.
std::unique_ptr<Adapter> firstAdapter();

std::string join(const std::vector<std::string>& parts);

}  // namespace adaptertest
