#include "hbalib/src/core/QjNodeCensus.h"

#include <map>
#include <mutex>

namespace qjcore {

namespace {

struct Instance {
    QJNodeRead read = QJNodeRead::NoDevice;
    U32 adapterType = 0;
    bool switchUntested = false;  // by a library that tests for switches of untestedType
    U32 untestedType = 0;
};

// Read whole as the type of a library that could not test it for a switch.
bool untested(const Instance& i) {
    return i.switchUntested && i.read == QJNodeRead::Whole && i.adapterType == i.untestedType;
}

struct Census {
    std::mutex mutex;  // held only to read or write an entry
    std::map<U32, Instance> instances;
    bool kindUnknown = false;
    int nodeOpen = 0;  // libraries holding the control node open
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
    if (weight(read) > weight(found->second.read)) {
        found->second.read = read;
        found->second.adapterType = adapterType;
    }
}

void QJNoteSwitchUntested(U32 index, U32 managedType) {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    Instance& i = c.instances[index];
    i.switchUntested = true;
    i.untestedType = managedType;
}

bool QJNodeSwitchUntested(U32 index) {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.instances.find(index);
    return it != c.instances.end() && untested(it->second);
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
    if (c.kindUnknown)
        return true;
    for (const auto& entry : c.instances)
        if (entry.second.read == QJNodeRead::Failed || untested(entry.second))
            return true;
    return false;
}

void QJNoteKindUnknown() {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.kindUnknown = true;
}

void QJNoteNodeOpened() {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    ++c.nodeOpen;
}

void QJNoteNodeClosed() {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.nodeOpen > 0)
        --c.nodeOpen;
}

bool QJNodeReached() {
    Census& c = census();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.nodeOpen > 0;
}

}  // namespace qjcore
