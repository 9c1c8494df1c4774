// How the disk-group and free-space reports number disk groups: the groups
// of the snapshot in list order, leaving out those whose array list cannot
// be read and the EPD groups (whose first array's first virtual drive is an
// EPD volume). A group without a virtual drive is no EPD group and keeps its
// number.
#pragma once

#include <vector>

#include "libmods/PelUtil/ArList.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace dgnumbers {

// The value a command gives for all disk groups ("dall").
constexpr unsigned kAllGroups = 499;

// The group's arrays when the list can be read and holds one, else null.
inline ReArrayList* arraysOf(DiskGroup* dg) {
    ReArrayList* arrays = nullptr;
    if (!dg || dg->getArrayList(&arrays) != 0 || !arrays || arrays->getCount() == 0)
        return nullptr;
    return arrays;
}

// The first virtual drive of the first array; null when there is none.
inline VirtualDisk* firstVdOf(ReArrayList* arrays) {
    if (!arrays || arrays->getCount() == 0 || !arrays->get(0))
        return nullptr;
    VdList* vds = nullptr;
    if (arrays->get(0)->getVdList(&vds) != 0 || !vds || vds->getCount() == 0)
        return nullptr;
    return vds->get(0);
}

inline bool isEpdGroup(ReArrayList* arrays) {
    VirtualDisk* vd = firstVdOf(arrays);
    return vd && vd->isVolumeEPD();
}

// Calls visit(position, epdGroupsBefore, number) for each numbered group of
// the snapshot's list, in order, until it answers false.
template <typename Visit>
void forEachNumberedGroup(RaidManager* rm, Visit visit) {
    DgList* groups = nullptr;
    if (!rm || rm->getDgList(&groups) != 0 || !groups)
        return;
    U32 epdGroups = 0;
    U32 number = 0;
    for (U16 i = 0; i < groups->getCount(); ++i) {
        ReArrayList* arrays = arraysOf(groups->get(i));
        if (!arrays)
            continue;
        if (isEpdGroup(arrays)) {
            ++epdGroups;
            continue;
        }
        if (!visit(i, epdGroups, number++))
            return;
    }
}

// The numbered groups in order: position n is disk group n.
inline std::vector<DiskGroup*> numberedGroupList(RaidManager* rm) {
    std::vector<DiskGroup*> out;
    DgList* groups = nullptr;
    if (!rm || rm->getDgList(&groups) != 0 || !groups)
        return out;
    forEachNumberedGroup(rm, [&](U16 position, U32, U32) {
        out.push_back(groups->get(position));
        return true;
    });
    return out;
}

}  // namespace dgnumbers
