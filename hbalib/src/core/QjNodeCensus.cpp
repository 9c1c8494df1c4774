#include "hbalib/src/core/QjNodeCensus.h"

#include <map>
#include <mutex>

namespace qjcore {

namespace {

struct Instance {
    QJNodeRead read = QJNodeRead::NoDevice;
    U32 adapterType = 0;
};

struct Census {
    std::mutex mutex;  // held only to read or write an entry
    std::map<U32, Instance> instances;
};

Census& census() {
    static Census c;
    return c;
}

// Whole over failed over "no device".
int weight(QJNodeRead read) {
    return read == QJNodeRead::Whole ? 2 : read == QJNodeRead::Failed ? 1 : 0;
}

}  // namespace

void QJNoteNodeInstance(U32 index, QJNodeRead read, U32 adapterType) {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto found = c.instances.find(index);
    if (found == c.instances.end()) {
        c.instances[index] = Instance{read, adapterType};
        return;
    }
    if (weight(read) > weight(found->second.read))
        found->second = Instance{read, adapterType};
}

bool QJNodeInstanceType(U32 index, U32* adapterType) {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.instances.find(index);
    if (it == c.instances.end() || it->second.read != QJNodeRead::Whole)
        return false;
    *adapterType = it->second.adapterType;
    return true;
}

bool QJNodeInstanceAbsent(U32 index) {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.instances.find(index);
    return it != c.instances.end() && it->second.read == QJNodeRead::NoDevice;
}

bool QJNodeFamilyUnknown() {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const auto& entry : c.instances)
        if (entry.second.read == QJNodeRead::Failed)
            return true;
    return false;
}

}  // namespace qjcore
