// What the virtual-drive processors share about the drive numbers a command
// names: the number a drive is shown under, whether a given number names a
// configured drive, and the numbered status texts with their object words.
#pragma once

#include <string>

#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace vdnumbers {

// The value a command gives for all drives ("vall", "jbodall").
constexpr U32 kAll = 499;
constexpr U8 kNoDisplayNumber = 255;

// The numbered status text n with its object words filled in.
inline std::string cliMessage(int n) {
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    return res->getCliMessage(n);
}

inline U8 displayNumberOf(VirtualDisk* vd) {
    auto* id = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
    return id ? id->getDisplayId() : kNoDisplayNumber;
}

// The i-th number of key into *number (its low byte); true when it names a
// drive of the configuration. A number past what a target id can be names
// none, and is never taken for the drive its low byte would name.
inline bool namesConfiguredDrive(const KeyValueAdapter& attrs, int key, int i, RaidManager* rm,
                                 U8* number) {
    KeyValue* given = attrs.get(key, i);
    // All 64 bits: a text that wraps to a small 32-bit value is no target id.
    const unsigned long long value = given ? static_cast<unsigned long long>(*given) : kAll;
    *number = static_cast<U8>(value);
    return value <= 0xFF && rm->isTargetIdValid(*number, false);
}

}  // namespace vdnumbers
