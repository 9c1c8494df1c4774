// Unit tests against the simulated RAID access library: each case runs in a
// child process of its own (the library, the controller registry, the RAID
// manager table and the element factory are process-wide) over a host in a
// fresh state folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/PelUtil/TvTypes.h"

class Controller;

namespace simchild {

using Json = nlohmann::json;

// A scenario file under tests/fixtures/sim/.
Json fixture(const std::string& relativePath);

class SimHost {
  public:
    // A null scenario: the simulator's built-in host.
    explicit SimHost(const Json& scenario);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // Fault rules (the simulator's fault list) for every later run.
    void setFaults(const Json& rules) const;
    // Runs body in a child process that uses this host (its working folder is
    // the host's, so logs stay there): its text, or "crashed: ...".
    std::string run(const std::function<std::string()>& body) const;
    // "opcode/mbox0/length/status" of every DCMD the host served, in order;
    // only those of `opcode` when it is non-zero.
    std::vector<std::string> dcmds(U32 opcode = 0) const;
    // The live host as the simulator saved it.
    Json state() const;
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
};

// In a child: the first RAID controller of the host, detected as command
// dispatch detects it; null on failure.
Controller* firstController();

// The parts joined by single blanks.
std::string join(const std::vector<std::string>& parts);

}  // namespace simchild
