// Exploring and detection keep process-wide state (loaded library, registry,
// providers), so each case runs in a child process of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "libmods/PelUtil/ArList.h"

class Controller;
class ControllerId;

// Runs body in a forked child and returns what it returned; "crashed: ..."
// when the child did not end normally.
std::string runIsolated(const std::function<std::string()>& body);

// A state folder for the simulated RAID access library, holding the given
// scenario; removed with the object.
class SimFolder {
  public:
    explicit SimFolder(const std::string& scenarioJson);
    ~SimFolder();

    // Points the simulator of this process at the folder.
    void use() const;
    // The kinds and controller ids of the requests the simulator served, as
    // "kind:ctrlId", in order.
    std::vector<std::string> transcript() const;
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
};

// "kind:ctrlId:displayId" per id, with ":bus.dev.func.domain:status" for IT
// and IR3 ids, separated by blanks; "null" for no list.
std::string describeIds(ArrayList<ControllerId*>* ids);
std::string describeControllers(ArrayList<Controller*>* controllers);
std::string join(const std::vector<std::string>& parts);
