// Serves the device walks of both access libraries' cache rebuilds: the
// get-next walk over the device pages, how a device takes its enclosure's
// identity, how an existing entry is found for a device's slot, and how a
// second enclosure processor joins the first as its partner. What a library
// does with a device, and its log lines, stay its own.
#pragma once

#include <cstddef>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjPageBuf.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

using QJPageBuf = PageBuf;

// The walk over a controller's device pages (SAS or PCIe: both keep the
// handles at the same places), in the rising handle order get-next hands
// out, each device the walk takes read with its enclosure's page (read
// again only when the enclosure changes), until the list ends, the cache is
// full or the library stops. 0x800A for a taken device without an
// enclosure, 0x8015, else what w.end makes of the status that ended it.
// An enclosure that a taken device names and whose page cannot be read,
// "no such page" included, is no end of the list: while the adapter is
// discovered it fails that discovery, so that the devices it leaves out are
// never shown as all there is.
// A SAS walk that the adapter ends ("no such page") is judged against the
// adapter's own phys: one that names an attached device past the last
// handle the walk reached shows the walk ended early, and the walk's
// cut(status) marks the list not whole rather than leave that device out.
// Walk: ctrlId, channel(), decode(page), readDevice(after, buf),
// readEnclosure(handle, buf), sas(), cut(status),
// full(), stopping(), taken(dev, loop), place(dev, enclBuf), end(status),
// and the log lines noMemory(devicePage) (its status), notRising(handle,
// after), noEnclosure(handle), enclosureFailed(status).
// 0x8111 when a phy of the adapter's SAS IO unit page 0 names an attached
// device past `last` (0x10000: the walk reached none): the walk ended
// early. 0 otherwise, an unread page included.
U32 QJSasWalkReachedEveryPhy(U32 ctrlId, U32 last);

template <typename Walk>
U32 QJWalkDevices(Walk& w, U32 devLength, U32 enclLength) {
    constexpr size_t kHandle = offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, DevHandle);
    constexpr size_t kEncl = offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, EnclosureHandle);
    constexpr size_t kEnclOfPage = offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, EnclosureHandle);
    PageBuf devBuf = newPage(devLength);
    PageBuf enclBuf = newPage(enclLength);
    if (!devBuf || !enclBuf)
        return w.noMemory(!devBuf);
    U32 rc = w.readDevice(0xFFFF, devBuf);
    U32 askedAfter = 0x10000;  // none yet: the walk's start
    bool failedAlready = false;  // the discovery already failed, by its own read
    for (U32 loop = 0; rc == 0 && devBuf && enclBuf && !w.full() && !w.stopping(); ++loop) {
        const auto dev = w.decode(devBuf.get());
        const U16 handle = GetField<U16>(devBuf.get(), kHandle);
        const U16 encl = GetField<U16>(devBuf.get(), kEncl);
        // A handle that does not rise would never end the walk.
        if (askedAfter != 0x10000 && handle <= askedAfter) {
            w.notRising(handle, askedAfter);
            break;
        }
        bool taken = w.taken(dev, loop);
        if (taken && encl == 0) {
            w.noEnclosure(handle);
            return QJ_STATUS_INVALID_CTRL;
        }
        if (taken && encl != GetField<U16>(enclBuf.get(), kEnclOfPage)) {
            const U32 erc = w.readEnclosure(encl, enclBuf);
            if (!enclBuf)
                return QJ_STATUS_MEMORY_ALLOC_FAILED;
            if (erc != 0) {
                failedAlready = true;
                w.enclosureFailed(erc);
                QJNoteDiscoveryFailure(w.channel(), w.ctrlId, erc);
                PutField<U16>(enclBuf.get(), kEnclOfPage, 0);
                taken = false;
            }
        }
        if (taken)
            w.place(dev, enclBuf);
        askedAfter = handle;
        rc = w.readDevice(handle, devBuf);
    }
    if (!devBuf || !enclBuf)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    if (w.sas() && rc != 0 && (rc & ~QJ_IOC_STATUS_BASE) == 0x22 && !failedAlready && !w.stopping())
        if (const U32 early = QJSasWalkReachedEveryPhy(w.ctrlId, askedAfter)) {
            QJNoteDiscoveryFailure(w.channel(), w.ctrlId, early);
            w.cut(early);
        }
    return w.end(rc);
}

// What an enclosure page and the device page tell about a device's
// enclosure (mng: the page's management mode bits).
struct QJEnclosureOf {
    U16 devHandle;
    U16 enclHandle;
    U16 sepDevHandle;
    U64 logicalId;
    U8 mng;
};

// A managed enclosure's processor becomes its entry (SES: management 1 or
// `sesMng`; of an SGPIO enclosure only when `sgpioSep`), a device of an
// SGPIO enclosure keeps its handle, and an unmanaged enclosure is named by
// its processor only when `unmanagedSep`.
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

// The valid entry of a target id (for a rebuild, which has the cache to itself).
template <typename Cache>
auto QJEntryOfTarget(Cache* c, U16 targetId) -> decltype(&c->entries[0]) {
    for (U32 i = 0; i < c->count; ++i)
        if (c->entries[i].devHandle != 0xFFFF && c->entries[i].targetId == targetId)
            return &c->entries[i];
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

// An enclosure page's position: a valid chassis slot, else the enclosure
// level, else (still pending) the OEM value. A pending level the page marks
// valid is read again (reread(): the new page, or null) after the settle
// pause (pause(): true when cut short); Unread leaves *position as it was.
constexpr U32 QJ_ENCL_LEVEL_SETTLE_MS = 5000;
enum class QJEnclPositionFrom { ChassisSlot, Oemrd, Level, SettledLevel, SettledOemrd, Unread };
template <typename Pause, typename Reread>
QJEnclPositionFrom QJEnclPosition(const U8* page, U8* position, Pause pause, Reread reread) {
    using From = QJEnclPositionFrom;
    using P = MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0;
    const U16 flags = GetField<U16>(page, offsetof(P, Flags));
    const From from = (flags & 0x0020) ? From::ChassisSlot : (flags & 0x0080) ? From::Oemrd : From::Level;
    if (from == From::Oemrd && (flags & 0x0040)) {
        if ((page = pause() ? nullptr : reread()) == nullptr)
            return From::Unread;
        const bool level = (GetField<U16>(page, offsetof(P, Flags)) & 0x0040) != 0;
        *position = page[level ? offsetof(P, EnclosureLevel) : offsetof(P, OEMRD)];
        return level ? From::SettledLevel : From::SettledOemrd;
    }
    *position = page[from == From::ChassisSlot ? offsetof(P, ChassisSlot)
                     : from == From::Level     ? offsetof(P, EnclosureLevel)
                                               : offsetof(P, OEMRD)];
    return from;
}

}  // namespace qjcore
