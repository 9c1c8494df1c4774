#include "hbalib/src/core/QjNodeCensus.h"

#include <map>
#include <mutex>

namespace qjcore {

namespace {

struct Census {
    std::mutex mutex;  // held only to read or write an entry
    // Instance index: the type read whole, or none yet.
    std::map<U32, std::pair<bool, U32>> instances;
};

Census& census() {
    static Census c;
    return c;
}

}  // namespace

void QJNoteNodeInstance(U32 index, bool read, U32 adapterType) {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto& entry = c.instances[index];
    if (read)
        entry = {true, adapterType};
}

bool QJNodeInstanceType(U32 index, U32* adapterType) {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.instances.find(index);
    if (it == c.instances.end() || !it->second.first)
        return false;
    *adapterType = it->second.second;
    return true;
}

bool QJNodeFamilyUnknown() {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const auto& entry : c.instances)
        if (!entry.second.first)
            return true;
    return false;
}

}  // namespace qjcore
