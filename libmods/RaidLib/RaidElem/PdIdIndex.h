// Finding drive objects of one list by device id without walking the list for
// every drive. The answers, and the drive-record reads that asking a drive for
// its id may cost, are those of the linear walks in list order: a drive whose
// id could not be read is asked again by every later search that would have
// walked past it, exactly as a walk would.
#pragma once

#include <vector>

#include "libmods/RaidLib/RaidElem/PdListSearch.h"

namespace raidelem {

class PdIdIndex {
  public:
    // Forgets the list; its owner calls it whenever the list is freed or
    // replaced. A list that only grows at its end needs no reset.
    void reset();

    // The first drive of the list with that id, passing over entries that are
    // missing or whose id can't be read (the walk of the drives of a virtual
    // drive).
    PhysicalDevice* first(const PdList* list, U16 deviceId);

    // The same, but the search gives up (null) at the first entry that is
    // missing or whose id can't be read (raidelem::findPdById).
    PhysicalDevice* firstBeforeGap(const PdList* list, U16 deviceId);

    // Whether an entry walked so far could not tell its id: a later walk
    // would ask it again.
    bool hasGaps() const { return !gaps_.empty(); }

  private:
    void follow(const PdList* list);
    // Asks the entry at `position` for its id again; true when it answers.
    bool retry(const PdList* list, U32 position, U16* id);
    void note(U16 id, U32 position);
    // The position of the first drive met with that id, kNone when none was.
    U16 firstPosition(U16 id) const { return id < firstAt_.size() ? firstAt_[id] : kNone; }
    PhysicalDevice* retryGaps(const PdList* list, U16 deviceId, bool stopAtGap, bool* stopped);
    PhysicalDevice* extend(const PdList* list, U16 deviceId, bool stopAtGap);
    PhysicalDevice* find(const PdList* list, U16 deviceId, bool stopAtGap);

    // A list holds at most 0xFFFF drives, so no position is 0xFFFF.
    static constexpr U16 kNone = 0xFFFF;

    const PdList* list_ = nullptr;
    U32 walked_ = 0;  // entries below this position were asked for their id
    // By device id, as far as the highest id noted: the snapshot is
    // rebuilt, and this index with it, for every virtual drive of a report,
    // so the table is kept and only the ids noted since are cleared again.
    std::vector<U16> firstAt_;
    std::vector<U16> noted_;
    std::vector<U32> gaps_;  // walked positions without an id, ascending
};

}  // namespace raidelem
