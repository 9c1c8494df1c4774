#include "libmods/RaidLib/RaidElem/PdIdIndex.h"

#include <cstddef>

namespace raidelem {

void PdIdIndex::reset() {
    list_ = nullptr;
    walked_ = 0;
    for (U16 id : noted_)
        firstAt_[id] = kNone;
    noted_.clear();
    gaps_.clear();
}

void PdIdIndex::follow(const PdList* list) {
    if (list != list_ || list->getCount() < walked_) {
        reset();
        list_ = list;
    }
}

bool PdIdIndex::retry(const PdList* list, U32 position, U16* id) {
    PhysicalDevice* pd =
        position < list->getCount() ? list->get(static_cast<U16>(position)) : nullptr;
    return pd && pd->getDeviceId(id) == 0;
}

void PdIdIndex::note(U16 id, U32 position) {
    if (id >= firstAt_.size())
        firstAt_.resize(static_cast<std::size_t>(id) + 1, kNone);
    U16& first = firstAt_[id];
    if (first == kNone)
        noted_.push_back(id);
    if (first == kNone || position < first)
        first = static_cast<U16>(position);
}

PhysicalDevice* PdIdIndex::extend(const PdList* list, U16 deviceId, bool stopAtGap) {
    const U32 count = list->getCount();
    while (walked_ < count) {
        const U32 position = walked_++;
        PhysicalDevice* pd = list->get(static_cast<U16>(position));
        U16 id = 0;
        if (!pd || pd->getDeviceId(&id) != 0) {
            gaps_.push_back(position);
            if (stopAtGap)
                return nullptr;
            continue;
        }
        note(id, position);
        if (id == deviceId)
            return pd;
    }
    return nullptr;
}

PhysicalDevice* PdIdIndex::retryGaps(const PdList* list, U16 deviceId, bool stopAtGap,
                                     bool* stopped) {
    // The entries without an id before the match (or before the end of what
    // was walked) are asked again, in list order, as a walk would ask them.
    *stopped = false;
    for (std::size_t g = 0; g < gaps_.size();) {
        const U16 known = firstPosition(deviceId);
        const U32 limit = known != kNone ? known : walked_;
        const U32 position = gaps_[g];
        if (position >= limit)
            break;
        U16 id = 0;
        if (!retry(list, position, &id)) {
            if (stopAtGap) {
                *stopped = true;
                return nullptr;
            }
            ++g;
            continue;
        }
        gaps_.erase(gaps_.begin() + static_cast<std::ptrdiff_t>(g));
        note(id, position);
        if (id == deviceId)
            return list->get(static_cast<U16>(position));
    }
    return nullptr;
}

PhysicalDevice* PdIdIndex::find(const PdList* list, U16 deviceId, bool stopAtGap) {
    if (!list)
        return nullptr;
    follow(list);
    bool stopped = false;
    if (PhysicalDevice* pd = retryGaps(list, deviceId, stopAtGap, &stopped))
        return pd;
    if (stopped)
        return nullptr;
    const U16 known = firstPosition(deviceId);
    if (known != kNone)
        return list->get(known);
    return extend(list, deviceId, stopAtGap);
}

PhysicalDevice* PdIdIndex::first(const PdList* list, U16 deviceId) {
    return find(list, deviceId, false);
}

PhysicalDevice* PdIdIndex::firstBeforeGap(const PdList* list, U16 deviceId) {
    return find(list, deviceId, true);
}

}  // namespace raidelem
