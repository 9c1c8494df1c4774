// Serves the device caches of both access libraries: the rebuild's state
// flags, the reading side (lookups that copy the first match out, counts,
// snapshots, each in one stay inside the gate) and the device-handle maps.
// A library names its cache type and its way from a controller id to that
// controller's cache; the entry points of its command table stay its own.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "hbalib/src/core/QjCacheGate.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjMutex.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

// Cache: entries[], removed[], count and removedCount over Entry, whose
// deviceId, devHandle (0xFFFF: free), targetId, partnerTargetId, sasAddr[2],
// enclIndex, slotNumber and scsiDevType the lookups read.
template <typename Cache, typename Entry, U32 Max>
class QJPdCache {
  public:
    using CacheOf = Cache* (*)(U32 ctrlId);
    // The status a library's rebuild left in a cache whose entries must not
    // be read (0: they may); null when its rebuilds leave none.
    using FailureOf = U32 (*)(const Cache&);

    QJPdCache(const QJ_CACHE_GATE_HOOKS& hooks, CacheOf cacheOf, FailureOf failureOf = nullptr)
        : gate_(hooks), cacheOf_(cacheOf), failureOf_(failureOf) {}
    QJPdCache(const QJPdCache&) = delete;
    QJPdCache& operator=(const QJPdCache&) = delete;

    QJCacheGate& gate() { return gate_; }
    Cache* of(U32 ctrlId) const { return cacheOf_(ctrlId); }

    static bool valid(const Entry& e) { return e.devHandle != 0xFFFF; }
    static bool isEnclosure(const Entry& e) { return e.deviceId == e.enclDeviceId; }

    // --- the rebuild's state -------------------------------------------------
    bool completed() const { return completed_.load() != 0; }
    bool inProgress() const { return inProgress_.load() != 0; }
    bool aborted() const { return aborted_.load() != 0; }
    bool abortRequested() const { return abortRequested_.load() != 0; }
    void startUpdate() {
        inProgress_.store(1);
        completed_.store(0);
    }
    void completeUpdate() {
        inProgress_.store(0);
        aborted_.store(0);
        abortRequested_.store(0);
        completed_.store(1);
    }
    void requestAbort() { abortRequested_.store(1); }
    void abort() {
        aborted_.store(1);
        abortRequested_.store(0);
    }

    // --- the rebuild ---------------------------------------------------------
    // The cache of `ctrlId` (c) rebuilt aside from a copy and put in place
    // whole. The cache-update mutex guards the claim and the putting in
    // place only: the walk waits on the adapter, and no library mutex is
    // held over a wait. Lib gives what differs: its mutex and channel, the
    // statuses and log lines of each outcome, how a whole cache is copied
    // (removed records too), how removed records are saved, an entry reset,
    // and the walk with the steps after it (its status is returned).
    template <typename Lib>
    U32 rebuild(U32 ctrlId, Cache* c) {
        if (c == nullptr)
            return Lib::noCache();
        if (const U32 rc = QJAcquireMutex(Lib::mutex()))
            return Lib::mutexFailed(rc);
        Lib::mutexTaken();
        if (!gate_.claimRebuild(ctrlId, Lib::mutex())) {
            Lib::claimRefused();
            QJReleaseMutex(Lib::mutex());
            complete<Lib>();
            return 0;
        }
        // A rebuild looks for what changed: it asks the adapter, not the run's
        // reads. The first one of a controller follows its discovery, whose
        // answers nothing has changed since (a pause, a change or an event
        // drops them by itself).
        const U32 slot = QJMgmtSlot(ctrlId);
        if (slot >= QJ_MAX_CTRL || built_[slot].exchange(true))
            QJDropReads(Lib::channel(), ctrlId);
        Lib::logStart();
        startUpdate();
        std::unique_ptr<Cache> work(new (std::nothrow) Cache());
        U32 rc = work ? 0 : Lib::noMemory();
        bool copied = false;
        if (work) {
            QJReadGate in(gate_);
            if (in.entered()) {
                Lib::copy(*work, *c);
                copied = true;
            }
        }
        if (copied) {
            Cache* w = work.get();
            if (w->removedCount >= Max) {
                Lib::removedOverflow(w->removedCount);
                w->removedCount = 0;
            }
            Lib::saveRemoved(w);
            for (U32 i = 0; i < w->count; ++i)
                Lib::reset(&w->entries[i]);
            w->count = 0;
            QJReleaseMutex(Lib::mutex());
            rc = Lib::walk(ctrlId, w);
            QJAcquireMutex(Lib::mutex());
            QJExclusiveGate alone(gate_);
            if (alone.held())
                Lib::copy(*c, *w);
            else
                Lib::dropped();
        }
        gate_.endRebuild(ctrlId);
        QJReleaseMutex(Lib::mutex());
        complete<Lib>();
        Lib::finished(rc);
        return rc;
    }
    template <typename Lib>
    void complete() {
        Lib::logComplete();
        completeUpdate();
    }

    // --- reading ---------------------------------------------------------------
    // Calls read(cache) in one stay inside the gate; false (and no call) for
    // an unknown controller, a stopped gate or a cache its rebuild failed.
    template <typename Read>
    bool inside(U32 ctrlId, Read read) {
        const Cache* c = of(ctrlId);
        if (c == nullptr)
            return false;
        QJReadGate in(gate_);
        if (!in.entered() || (failureOf_ != nullptr && failureOf_(*c) != 0))
            return false;
        read(*c);
        return true;
    }

    // The failure the last rebuild left in the controller's cache; 0 when
    // none (or for an unknown controller or a stopped gate).
    U32 failure(U32 ctrlId) {
        const Cache* c = of(ctrlId);
        if (c == nullptr || failureOf_ == nullptr)
            return 0;
        QJReadGate in(gate_);
        return in.entered() ? failureOf_(*c) : 0;
    }

    // The first entry (or removed record) that matches, copied out; false
    // for an unknown controller, a stopped gate or no match.
    template <typename Pred>
    bool find(U32 ctrlId, Entry* out, Pred pred, bool removed = false) {
        bool found = false;
        inside(ctrlId, [&](const Cache& c) {
            const Entry* list = removed ? c.removed : c.entries;
            const U32 n = std::min<U32>(removed ? c.removedCount : c.count, Max);
            for (U32 i = 0; i < n && !found; ++i) {
                if (pred(list[i])) {
                    if (out != nullptr)
                        *out = list[i];
                    found = true;
                }
            }
        });
        return found;
    }

    // Valid entries that match.
    template <typename Pred>
    U32 count(U32 ctrlId, Pred pred) {
        U32 n = 0;
        inside(ctrlId, [&](const Cache& c) {
            for (U32 i = 0; i < c.count && i < Max; ++i)
                if (valid(c.entries[i]) && pred(c.entries[i]))
                    ++n;
        });
        return n;
    }

    // Copies of the valid entries in cache order, all from one rebuild.
    bool snapshot(U32 ctrlId, std::vector<Entry>* out) {
        out->clear();
        return inside(ctrlId, [&](const Cache& c) {
            for (U32 i = 0; i < c.count && i < Max; ++i)
                if (valid(c.entries[i]))
                    out->push_back(c.entries[i]);
        });
    }

    bool first(U32 ctrlId, Entry* out) {
        return find(ctrlId, out, [](const Entry& e) { return valid(e); });
    }
    // The valid entry after the one of `deviceId` in cache order.
    bool next(U32 ctrlId, U16 deviceId, Entry* out) {
        bool seen = false;
        return find(ctrlId, out, [&](const Entry& e) {
            if (!seen) {
                seen = e.deviceId == deviceId;
                return false;
            }
            return valid(e);
        });
    }
    bool byDeviceId(U32 ctrlId, U16 deviceId, Entry* out) {
        return find(ctrlId, out,
                    [&](const Entry& e) { return valid(e) && e.deviceId == deviceId; });
    }
    bool byTargetId(U32 ctrlId, U16 targetId, Entry* out) {
        return find(ctrlId, out,
                    [&](const Entry& e) { return valid(e) && e.targetId == targetId; });
    }
    bool byPartnerTargetId(U32 ctrlId, U16 targetId, Entry* out) {
        return find(ctrlId, out,
                    [&](const Entry& e) { return valid(e) && e.partnerTargetId == targetId; });
    }
    bool bySasAddress(U32 ctrlId, U64 sasAddr, Entry* out) {
        return find(ctrlId, out, [&](const Entry& e) {
            return e.sasAddr[0] == sasAddr || e.sasAddr[1] == sasAddr;
        });
    }
    bool byEnclIndexSlot(U32 ctrlId, U8 enclIndex, U8 slot, Entry* out) {
        return find(ctrlId, out, [&](const Entry& e) {
            return valid(e) && e.enclIndex == enclIndex && e.slotNumber == slot;
        });
    }
    U32 pdCount(U32 ctrlId) {
        return count(ctrlId, [](const Entry&) { return true; });
    }
    U32 diskPresentCount(U32 ctrlId) {
        return count(ctrlId, [](const Entry& e) { return e.scsiDevType == 0; });
    }

    // The index given when an enclosure entry among the first pdCount
    // entries has it, else 0.
    U16 enclIndexByFwIndex(U32 ctrlId, U16 enclIndex) {
        U16 found = 0;
        inside(ctrlId, [&](const Cache& c) {
            U32 n = 0;
            for (U32 i = 0; i < c.count && i < Max; ++i)
                n += valid(c.entries[i]) ? 1 : 0;
            for (U32 i = 0; i < n && found == 0; ++i)
                if (isEnclosure(c.entries[i]) && c.entries[i].enclIndex == enclIndex)
                    found = enclIndex;
        });
        return found;
    }

  private:
    QJCacheGate gate_;
    CacheOf cacheOf_;
    FailureOf failureOf_;
    std::atomic<bool> built_[QJ_MAX_CTRL] = {};
    std::atomic<U32> completed_{0};
    std::atomic<U32> inProgress_{0};
    std::atomic<U32> aborted_{0};
    std::atomic<U32> abortRequested_{0};
};

// Device-handle maps of a controller (null: unknown). A RAID volume's
// handle and target id map through the controller's MaxDevHandle.
template <typename Ctrl>
U32 QJMapDevHandleToBusTarget(const Ctrl* ctrl, S32* bus, S32* target, U16 handle, U8 isVolume) {
    *bus = -1;
    *target = -1;
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    *bus = 0;
    *target = isVolume ? S32(ctrl->iocFacts.MaxDevHandle) - handle : handle;
    return 0;
}

template <typename Ctrl>
U32 QJMapBusTargetToDevHandle(const Ctrl* ctrl, S32 target, S32* handle, U8 isVolume) {
    *handle = -1;
    if (ctrl == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    *handle = isVolume ? S32(ctrl->iocFacts.MaxDevHandle) - target : target;
    return 0;
}

// The entry a device page fills: the one that has `address` as either path
// (looked for only when `byAddress`), else the next free one, numbered by
// its place (*isNew); null when the cache is full.
template <typename Cache>
auto QJEntryToFill(Cache* c, U32 max, U64 address, bool byAddress, bool* isNew) -> decltype(&c->entries[0]) {
    *isNew = false;
    for (U32 i = 0; byAddress && i < c->count; ++i)
        if (c->entries[i].sasAddr[0] == address || c->entries[i].sasAddr[1] == address)
            return &c->entries[i];
    if (c->count >= max)
        return nullptr;
    *isNew = true;
    c->entries[c->count].deviceId = U16(c->count);
    return &c->entries[c->count];
}

}  // namespace qjcore
