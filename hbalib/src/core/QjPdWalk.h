// Serves the device walks of both access libraries' cache rebuilds: how a
// device takes its enclosure's identity, how an existing entry is found
// for a device's slot, and how a second enclosure processor joins the first
// as its partner. Entries name the fields the steps set; the walk itself,
// its log lines and what a library adds stay its own.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// What an enclosure page and the device page tell about a device's
// enclosure (mng: the page's management mode bits).
struct QJEnclosureOf {
    U16 devHandle;
    U16 enclHandle;
    U16 sepDevHandle;
    U64 logicalId;
    U8 mng;
};

// A managed enclosure's processor becomes the enclosure's entry (type 1 when
// it speaks SES: management 1 or `sesMng`); a device of an SGPIO enclosure
// keeps its handle; an unmanaged enclosure is named by its processor only
// when `unmanagedSep` (the others are left out of it). A processor of an
// SGPIO enclosure is the enclosure's entry only when `sgpioSep`.
template <typename Entry>
void QJTakeEnclosure(Entry* e, const QJEnclosureOf& d, U8 sesMng, bool sgpioSep, bool unmanagedSep) {
    using Index = decltype(e->enclIndex);
    using Sgpio = decltype(e->sgpioEnclHandle);
    const bool isSep = d.devHandle == d.sepDevHandle;
    auto sepIdentity = [&] {
        e->enclIndex = Index(d.enclHandle);
        e->enclosureLogicalId = d.logicalId;
        e->sepDevHandle = d.sepDevHandle;
    };
    auto sepAddress = [&] {
        e->enclDeviceId = e->deviceId;
        e->sepBus = 0;
        e->sepTarget = U8(d.sepDevHandle);
    };
    if (d.mng != 0) {
        sepIdentity();
        if (isSep && (sgpioSep || d.mng != 2)) {
            sepAddress();
            if (d.mng == 1 || d.mng == sesMng)
                e->enclType = 1;
        } else if (d.mng == 2) {
            e->enclType = 2;
            e->sgpioEnclHandle = Sgpio(d.enclHandle);
            e->enclIndex = 0;
        }
    } else if (unmanagedSep && isSep) {
        e->enclType = 0;
        sepAddress();
        sepIdentity();
    }
}

// The valid entry (devHandle not 0xFFFF) of the same enclosure and slot.
template <typename Cache>
auto QJEntryInSlot(Cache* c, U64 logicalId, U8 slot) -> decltype(&c->entries[0]) {
    for (U32 i = 0; i < c->count; ++i) {
        auto& x = c->entries[i];
        if (x.devHandle != 0xFFFF && x.enclosureLogicalId == logicalId && x.slotNumber == slot)
            return &x;
    }
    return nullptr;
}

// The second processor N of a dual-SEP enclosure joins E: each names the
// other as its partner, and N takes E's address as its second path.
template <typename Entry>
void QJJoinPartnerSep(Entry* E, Entry* N) {
    E->partnerEnclDeviceId = N->deviceId;
    N->partnerEnclDeviceId = E->deviceId;
    N->sasAddr[1] = E->sasAddr[0];
    N->partnerTargetId = E->targetId;
    N->partnerEnclIndex = E->enclIndex;
    ++N->pathCount;
}

}  // namespace qjcore
