// What happens to the host in virtual time, and the driver's thread that
// tells the library about it (sim/README.md, "Events, the firmware log and
// event counters").
//
// An adapter's `events.timeline` lists steps, each due `afterMs` after the
// start of the session that runs it; a step applied is taken off the list.
// Steps are applied by whoever looks at the host first once the clock says
// they are due (every platform call does, and a test's move of the clock);
// the timeline never moves the clock on by itself. The notifier thread calls the library's
// callback 24 with no stand-in lock held; a destroy returns only once no
// call to its channel is in progress, and the last one stops and joins it.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "platform/hvk/HvkPlatform.h"
#include "sim/hvk/HvkEvents.h"
#include "sim/hvk/HvkIr.h"
#include "sim/hvk/HvkIrLog.h"
#include "sim/hvk/HvkIrOps.h"
#include "sim/hvk/HvkSes.h"
#include "sim/hvk/HvkSimFds.h"
#include "sim/hvk/HvkSimTest.h"

namespace hvksim {

using simcommon::checkArray;
using simcommon::checkKnownKeys;
using simcommon::checkObject;
using simcommon::checkText;
using simcommon::checkUnsigned;

namespace {

constexpr const char* kTimelineFile = "hvk-timeline.json";
constexpr uint64_t kNewEventsCallback = 24;
// Size in bytes of the event payloads built here. The builders start from this many zero bytes and
// fill in a few offsets, and an `mpiEvent` step's shorter data is padded with zeros up to it.
constexpr uint32_t kDataSize = 192;
constexpr uint16_t kEventSasDeviceStatus = 0x000F, kEventSasDiscovery = 0x0016,
                   kEventSasTopology = 0x001C, kEventSasEnclosure = 0x001D,
                   kEventPcieDeviceStatus = 0x0030, kEventPcieEnumeration = 0x0031,
                   kEventPcieTopology = 0x0032;
constexpr uint8_t kReasonSmartData = 0x05, kReasonInternalReset = 0x08, kReasonResetDone = 0x0E;
constexpr uint32_t kLogPdFwDownloadStart = 93, kLogPdFwDownloadComplete = 94;
constexpr uint8_t kRate12G = 0x0B, kPcieRate8GT = 0x04;

// ---------------------------------------------------------------------------
// The notifier

thread_local bool tOnNotifier = false;

// A test's hold on the notifier's calls (holdNotifications): what is owed
// waits, and is called when the hold ends or the notifier stops. Set under
// the notifier's lock.
std::atomic<bool> gNotificationsHeld{false};

struct Notifier {
    // The pid that started the thread, or 0 while no thread has been started. notifier() compares
    // it with getpid() to notice a fork.
    long owner = 0;
    std::mutex life;  // start and join
    std::thread thread;
    // Each started thread gets a fresh flag and shares its ownership. A retired thread therefore
    // still sees its own flag as true after a successor has been started with a new one.
    std::shared_ptr<std::atomic<bool>> stop;  // the running thread's own
    // Threads stopped from their own callback: they end by themselves and
    // are joined by the next stop from another thread.
    std::vector<std::thread> retired;
    // Asks the loop for another round. It is set after the pending work is recorded and cleared
    // before that work is taken, so a request arriving in between costs at most an extra round and
    // is not lost.
    std::atomic<bool> poke{false};
    std::mutex mu;  // a leaf: nothing is taken under it
    std::condition_variable callDone;
    // Checked again right before each call, because a channel may be forgotten after takeCalls has
    // listed it.
    std::set<uint64_t> live;  // handles it may call
    std::set<int> pending;    // adapters with new events
    bool pendingAll = false;
    // The handle whose callback is running, 0 when there is none. notifierForget waits on callDone
    // until it differs from its own handle.
    uint64_t calling = 0;
};

Notifier*& notifierSlot() {
    static Notifier* n = new Notifier;
    return n;
}

// The notifier of this process; a forked child starts a fresh one (the
// parent's thread does not exist in it, so its object is left alone).
Notifier& notifier() {
    // A reference to the static slot, so the assignment below replaces the object for later
    // callers too.
    Notifier*& n = notifierSlot();
    // Example: process 100 starts the thread and forks 101. The child sees owner 100, which is not
    // its pid, and gets a new object. The inherited one may hold a mutex locked by a thread the
    // child does not have, so it is neither used nor deleted.
    if (n->owner != 0 && n->owner != static_cast<long>(::getpid()))
        n = new Notifier;
    return *n;
}

// A copy of what a call needs, taken from the channel so that the callback can be made after the
// session lock is released.
struct Call {
    uint64_t handle;
    uint64_t cookie;
    uint64_t function;
};

// With the session lock held: the calls owed to begun channels (none while a
// test holds them back, unless the notifier stops).
std::vector<Call> takeCalls(Session& s, Notifier& n, bool stopping) {
    std::set<int> pending;
    bool all = false;
    {
        // The hold is tested under the same lock that holdNotifications sets it under. While held,
        // this returns before the swap, so what is owed stays in the notifier for a later round.
        std::lock_guard<std::mutex> held(n.mu);
        if (gNotificationsHeld.load() && !stopping)
            return {};
        // The swap leaves the notifier's set empty. Adapters whose channels are all skipped below
        // are consumed as well, so a channel begun later is not told of them by this entry.
        pending.swap(n.pending);
        all = n.pendingAll;
        n.pendingAll = false;
    }
    std::vector<Call> calls;
    if (!all && pending.empty())
        return calls;
    for (const auto& entry : s.channels) {
        const Channel& ch = entry.second;
        // A channel is called if it has begun, is not destroyed and has registered a callback.
        // After a notice for all adapters the pending set is ignored.
        if (ch.destroyed || !ch.begun || ch.libraryCallback == 0 ||
            (!all && pending.count(ch.adapter) == 0))
            continue;
        TranscriptLine line = startLine("invoke", ch.adapter);
        line["callback"] = kNewEventsCallback;
        line["direction"] = "toLibrary";
        line["handle"] = hex32(static_cast<uint32_t>(ch.handle));
        // The transcript line is written here, under the session lock, and so comes before the
        // call itself.
        finishLine(s, line, 0, 0, std::nullopt);
        calls.push_back({ch.handle, ch.cookie, ch.libraryCallback});
    }
    return calls;
}

// The flag is taken by value so that it lives as long as the thread, even after the notifier has
// moved on to another flag. A stop still leads to one last round, because `stopping` is tested
// only after the calls have been made.
void notifierLoop(Notifier* n, std::shared_ptr<std::atomic<bool>> stop) {
    tOnNotifier = true;
    markNotifierThread();
    for (bool stopping = false; !stopping;) {
        // No deadline: the timeline follows the clock and never moves it on.
        waitUntil(UINT64_MAX,
                  [n, &stop] { return stop->load() || (n->poke.load() && !gNotificationsHeld.load()); });
        // What the driver had to tell before it was stopped is still told to
        // the channels not destroyed by then.
        stopping = *stop;
        // Cleared before takeCalls reads the pending set. Clearing it afterwards could wipe out a
        // request made between the two, and that event would wait until something else poked the
        // loop.
        n->poke = false;
        std::vector<Call> calls;
        {
            std::lock_guard<std::recursive_mutex> held(sessionMutex());
            Session& s = session();  // applies what is due
            if (!stopping)
                advanceTimeline(s);
            calls = takeCalls(s, *n, stopping);
        }
        for (const Call& c : calls) {
            {
                // Testing `live` and setting `calling` are one locked step. notifierForget either
                // erases the handle first, and the call is skipped, or finds it in `calling` and
                // waits for the call to end.
                std::lock_guard<std::mutex> held(n->mu);
                if (n->live.count(c.handle) == 0)
                    continue;
                n->calling = c.handle;
            }
            // Neither the session lock nor the notifier's is held here, so the callback may come
            // back into functions that take them, for instance to destroy its own channel.
            reinterpret_cast<hvk::HvkLibraryCallback>(c.function)(c.cookie, kNewEventsCallback, nullptr);
            {
                std::lock_guard<std::mutex> held(n->mu);
                n->calling = 0;
            }
            n->callDone.notify_all();
        }
    }
}

// Except on the notifier thread itself, the caller must not hold the session lock: the thread
// takes that lock in its last round, and the join would wait forever. `mu` is not held here
// either, since the thread needs it to finish its calls.
void stopAndJoin(Notifier& n) {
    std::lock_guard<std::mutex> held(n.life);
    if (n.thread.joinable()) {
        *n.stop = true;
        // The thread may be sleeping in waitUntil without a deadline, so setting the flag is not
        // enough; it has to be woken to test it.
        wakeWaiters();
        // A thread cannot join itself. Moving it to `retired` also leaves `thread` not joinable,
        // which lets notifierAdopt start a new one while the old one is still finishing.
        if (n.thread.get_id() == std::this_thread::get_id())
            n.retired.push_back(std::move(n.thread));
        else
            n.thread.join();
    }
    // Joins threads retired earlier. The one this may be running on is left in the list for a
    // later stop.
    for (auto it = n.retired.begin(); it != n.retired.end();) {
        if (it->get_id() == std::this_thread::get_id()) {
            ++it;
            continue;
        }
        it->join();
        it = n.retired.erase(it);
    }
}

// ---------------------------------------------------------------------------
// The timeline's clock

struct TimelineClock {
    uint64_t startMs = 0;  // the session's start
    uint64_t nextDue = 0;  // nothing is due before; 0: work it out
    // Makes a nested advanceTimeline return at once. Applying a step can look at the host again,
    // which would otherwise start a second pass over lists that the first is still working
    // through.
    bool applying = false;
};

TimelineClock& timelineClock() {
    static TimelineClock* t = new TimelineClock;
    return *t;
}

// Makes the next advanceTimeline scan the lists instead of trusting the cached due time. It is
// needed when the start time or the steps change outside that scan.
void recheck() {
    timelineClock().nextDue = 0;
}

// Reads two bytes, low byte first: 34 12 gives 0x1234. An offset beyond the end gives 0, which
// callers take as no handle.
uint16_t le16(const std::vector<uint8_t>& p, size_t at) {
    return at + 1 < p.size() ? static_cast<uint16_t>(p[at] | p[at + 1] << 8) : 0;
}
// Writes the low 16 bits of v, low byte first, with no bounds check: the caller's buffer must
// reach at + 1. put32 uses it twice, so 0x01020304 is stored as 04 03 02 01.
void put16(std::vector<uint8_t>& p, size_t at, uint32_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& p, size_t at, uint32_t v) {
    put16(p, at, v);
    put16(p, at + 2, v >> 16);
}

// Keeps the low 16 bits. Nothing is cut from a checked step, since checkTimelineStep limits its
// handles to 0xFFFE.
uint16_t handleOf(const Json& step, const char* key) {
    uint64_t v = 0;
    parseUnsigned(member(step, key), v);
    return static_cast<uint16_t>(v);
}

// Keys of the adapter's "pages" object. They serve both for pageInstance and for direct lookups
// when a drive is captured or restored.
const std::string kSasDevice = "15/0x12/0", kPcieDevice = "15/0x1D/0", kPcieDevice2 = "15/0x1D/2",
                  kExpander = "15/0x11/0", kExpanderPhy = "15/0x11/1", kSwitch = "15/0x1C/0",
                  kEnclosure = "15/0x15/0";

// Only tells whether the page instance exists. Handle 0 is refused first because le16 also gives 0
// for a field that is not there.
bool hasInstance(const Json& adapter, const std::string& key, uint16_t handle) {
    std::vector<uint8_t> ignored;
    return handle != 0 && pageInstance(adapter, key, handle, ignored);
}

// A device's page 0: SAS (device page 0) or PCIe (PCIe device page 0).
struct Device {
    bool pcie = false;
    std::vector<uint8_t> page;
};

// The size limits let later code index the page without checks: the highest byte read is 34 for
// SAS and 26 for PCIe. A handle found under both keys counts as SAS.
bool deviceOf(const Json& adapter, uint16_t handle, Device& d) {
    if (pageInstance(adapter, kSasDevice, handle, d.page) && d.page.size() >= 36) {
        d.pcie = false;
        return true;
    }
    if (pageInstance(adapter, kPcieDevice, handle, d.page) && d.page.size() >= 28) {
        d.pcie = true;
        return true;
    }
    return false;
}

// Also used for PCIe enumeration, whose event is raised with the same three fields.
std::vector<uint8_t> discoveryData(uint8_t reason, uint8_t port, uint32_t status) {
    std::vector<uint8_t> d(kDataSize, 0);
    d[1] = reason;  // 1 started, 2 completed
    d[2] = port;
    put32(d, 4, status);
    return d;
}

// A topology change list of one entry: the device added or not responding.
std::vector<uint8_t> topologyData(const Json& adapter, const Device& dev, uint16_t handle, bool added) {
    std::vector<uint8_t> d(kDataSize, 0);
    const uint16_t parent = le16(dev.page, 20);
    put16(d, 0, le16(dev.page, 10));  // enclosure handle
    d[8] = 1;
    if (!dev.pcie) {
        // A parent handle with no expander page means the device is not behind an expander; the
        // expander handle and its status are then both sent as 0.
        const bool behindExpander = hasInstance(adapter, kExpander, parent);
        put16(d, 2, behindExpander ? parent : 0);
        d[9] = dev.page[22];                 // start phy
        d[10] = behindExpander ? 0x03 : 0;   // expander responding
        d[11] = dev.page[34];                // physical port
        put16(d, 12, handle);
        // The byte holds two rates of four bits each. With kRate12G as 0x0B, an added drive gives
        // 0xB0 (now 12G, before none) and a lost one 0x0B (now none, before 12G).
        d[14] = added ? kRate12G << 4 : kRate12G;  // current rate high, previous low
        d[15] = added ? 0x01 : 0x02;               // target added / not responding
    } else {
        const bool behindSwitch = hasInstance(adapter, kSwitch, parent);
        put16(d, 2, behindSwitch ? parent : 0);
        d[9] = dev.page[22];                // start port
        d[10] = behindSwitch ? 0x03 : 0;    // switch responding
        d[11] = dev.page[26];               // physical port
        put16(d, 12, handle);
        d[14] = added ? 0x01 : 0x02;        // device added / not responding
        // PCIe uses a separate byte for each state instead of two halves of one: an added device
        // has 4 at offset 16 and 0 at 18, a lost one the reverse.
        d[16] = added ? kPcieRate8GT : 0;   // current port info
        d[18] = added ? 0 : kPcieRate8GT;   // previous port info
    }
    return d;
}

std::vector<uint8_t> deviceStatusData(const Device& dev, uint16_t handle, uint8_t reason, uint8_t asc) {
    std::vector<uint8_t> d(kDataSize, 0);
    put16(d, 0, 0xFFFF);  // no task
    d[2] = reason;
    // The physical port sits at a different offset in the two page kinds. deviceOf has made sure
    // that the page reaches it.
    d[3] = dev.page[dev.pcie ? 26 : 34];
    d[4] = asc;
    put16(d, 6, handle);
    std::copy(dev.page.begin() + 12, dev.page.begin() + 20, d.begin() + 12);  // SAS address or WWID
    return d;
}

// The device page instances, target and expander attachment of a pulled
// drive are kept so that the same drive can be inserted again.
Json& pulledStore(Json& adapter) {
    // Creates "events" and "pulled" when they are missing or not objects, so calling it may change
    // the adapter. The returned reference points into the adapter's JSON and must not be kept
    // across inserts there.
    Json& e = adapter["events"];
    if (!e.is_object())
        e = Json::object();
    Json& p = e["pulled"];
    if (!p.is_object())
        p = Json::object();
    return p;
}

// Must run before removeDevice, as it copies what that call takes away. Only what is found is
// stored, so a drive without a target or an expander simply has less to restore.
Json capturedDevice(Json& adapter, uint16_t handle) {
    Json kept = Json::object();
    Json pages = Json::object();
    // Page instances are keyed by the handle in hex32 form, while targets use hex16. restoreDevice
    // has to use the same two forms.
    const std::string key = hex32(handle);
    for (const std::string& page : {kSasDevice, kPcieDevice, kPcieDevice2}) {
        const Json& all = member(member(member(adapter, "pages"), page.c_str()), "instances");
        if (const Json* inst = all.is_object() ? simcommon::findMember(all, key) : nullptr)
            pages[page] = *inst;
    }
    kept["pages"] = pages;
    const Json& targets = member(adapter, "targets");
    if (const Json* t = targets.is_object() ? simcommon::findMember(targets, hex16(handle)) : nullptr)
        kept["target"] = *t;
    Json phys = Json::object();
    const Json& expPhys = member(member(member(adapter, "pages"), kExpanderPhy.c_str()), "instances");
    for (auto it = expPhys.begin(); expPhys.is_object() && it != expPhys.end(); ++it) {
        std::vector<uint8_t> p;
        // Bytes 18 and 19 of an expander phy page name the attached device. The whole current
        // image of each phy that points at this handle is kept, so restoring it brings the link
        // back.
        if (imageBytes(member(*it, "current"), p) && le16(p, 18) == handle)
            phys[it.key()] = member(*it, "current");
    }
    kept["expanderPhys"] = phys;
    return kept;
}

// (Members are looked up from the adapter each time: inserting one moves the others.)
void restoreDevice(Json& adapter, uint16_t handle, const Json& kept) {
    const Json& saved = member(kept, "pages");
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        Json& all = adapter["pages"][it.key()]["instances"];
        all[hex32(handle)] = it.value();
        // The insert may have moved members of this object, so what was remembered about their
        // places is dropped before the next lookup.
        simcommon::forgetIndex(all);
    }
    if (kept.contains("target")) {
        adapter["targets"][hex16(handle)] = kept["target"];
        simcommon::forgetIndex(adapter["targets"]);
    }
    const Json& phys = member(kept, "expanderPhys");
    for (auto it = phys.begin(); phys.is_object() && it != phys.end(); ++it) {
        // A phy is restored only if its instance still exists. An expander that has gone in the
        // meantime is not created again.
        Json* all = simcommon::findMember(adapter["pages"], kExpanderPhy);
        Json* inst = all && all->contains("instances") ? simcommon::findMember((*all)["instances"], it.key())
                                                       : nullptr;
        if (inst)
            (*inst)["current"] = it.value();
    }
}

}  // namespace

// ---------------------------------------------------------------------------

void notifierAdopt(uint64_t handle) {
    // The handle is made live before a thread is started, so the first round can already call it.
    // `mu` is released before `life` is taken, which keeps it a leaf lock.
    Notifier& n = notifier();
    {
        std::lock_guard<std::mutex> held(n.mu);
        n.live.insert(handle);
    }
    std::lock_guard<std::mutex> held(n.life);
    // Not joinable means that no thread was started, or that the last one was joined or retired.
    // Otherwise the running thread serves the new handle too.
    if (!n.thread.joinable()) {
        n.owner = static_cast<long>(::getpid());
        n.stop = std::make_shared<std::atomic<bool>>(false);
        // Lets the new thread make a first round without waiting, which picks up events recorded
        // before it existed.
        n.poke = true;
        n.thread = std::thread(notifierLoop, &n, n.stop);
    }
}

void notifierForget(uint64_t handle, bool last) {
    Notifier& n = notifier();
    {
        std::unique_lock<std::mutex> held(n.mu);
        // Erased before waiting, so no new call to this handle can begin once the current one is
        // over.
        n.live.erase(handle);
        // On the notifier thread this runs inside a callback, and waiting for that same callback
        // to end would never finish. Other threads wait, and the wait releases the lock so that
        // the loop can clear `calling`.
        if (!tOnNotifier)
            n.callDone.wait(held, [&] { return n.calling != handle; });
    }
    if (last)
        stopAndJoin(n);
}

void notifierStop() {
    Notifier& n = notifier();
    // Stopped before the sets are cleared: the thread's last round still needs them to deliver
    // what is owed to live handles.
    stopAndJoin(n);
    std::lock_guard<std::mutex> held(n.mu);
    n.live.clear();
    n.pending.clear();
    n.pendingAll = false;
}

void holdNotifications(bool hold) {
    Notifier& n = notifier();
    {
        // Under the notifier's lock: calls it took before are on their way,
        // those owed after wait.
        std::lock_guard<std::mutex> held(n.mu);
        // Starting a hold does not wait for a call already being made. Ending one pokes the loop
        // even if nothing is owed; that round then finds no calls.
        gNotificationsHeld.store(hold);
        if (!hold)
            n.poke = true;
    }
    wakeWaiters();
}

void notifyAdapter(int position) {
    simNodesSignal();
    Notifier& n = notifier();
    {
        std::lock_guard<std::mutex> held(n.mu);
        // A negative position stands for every adapter and is kept as a flag, so the adapters need
        // not be known here.
        if (position < 0)
            n.pendingAll = true;
        else
            n.pending.insert(position);
        // Set after the position is recorded. If the loop has just cleared the flag, it either
        // finds the position in this round or sees the new poke and makes another.
        n.poke = true;
    }
    wakeWaiters();
}

// ---------------------------------------------------------------------------
// The steps

namespace {

// The kinds checkTimelineStep accepts besides the IR ones. Each needs its own branch in runStep: a
// kind without one would fall through there and be reported as done.
const char* const kStepKinds[] = {"drivePulled",    "driveInserted", "discovery",     "smartTrip",
                                  "pcieReset",      "enclosureAdded", "enclosureLost", "sesElement",
                                  "driveRevision",  "mpiEvent",      "logEntry",
                                  "memberFailed"};

bool needsDevice(const std::string& kind) {
    return kind == "drivePulled" || kind == "driveInserted" || kind == "smartTrip" ||
           kind == "pcieReset" || kind == "driveRevision" || kind == "memberFailed";
}

// A missing or null value passes; a caller that needs the key has to test for it separately.
void checkHex(const Json& obj, const char* key, size_t max, const std::string& w) {
    const Json& v = member(obj, key);
    std::vector<uint8_t> bytes;
    if (!v.is_null() && (!imageBytes(v, bytes) || bytes.size() > max))
        throw ScenarioError(w + "." + key + ": at most " + std::to_string(max) + " bytes in hex");
}

// Used both for a `logEntry` step itself and for each item of a step's "log" list. The code is
// required, the other fields are optional.
void checkLogEntryFields(const Json& e, const std::string& w) {
    if (!e.contains("code"))
        throw ScenarioError(w + ".code: the firmware's log code");
    checkUnsigned(e, "code", 0xFFFFFFFF, w);
    checkUnsigned(e, "qualifier", 0xFFFF, w);
    checkHex(e, "args", 20, w);
}

// Puts the change list between a "started" and a "completed" event for the same port, in the order
// a host sees a real discovery.
void raiseList(Session& s, int position, const Device& dev, const std::vector<uint8_t>& list) {
    const uint8_t port = dev.page[dev.pcie ? 26 : 34];
    const uint16_t around = dev.pcie ? kEventPcieEnumeration : kEventSasDiscovery;
    raiseMpiEvent(s, position, around, discoveryData(1, port, 0));
    raiseMpiEvent(s, position, dev.pcie ? kEventPcieTopology : kEventSasTopology, list);
    raiseMpiEvent(s, position, around, discoveryData(2, port, 0));
}

// Applies a checked step; "" when done, else why nothing happened.
std::string runStep(Session& s, int position, const Json& step) {
    Json* ap = adapterAt(s, position);
    if (!ap)
        return "no such adapter";
    Json& a = *ap;
    const std::string kind = text(step, "do");
    // IR steps are handled completely by runIrStep, so the "log" list at the end of this function
    // is not read for them.
    if (isIrStep(kind))
        return runIrStep(s, position, a, step);
    const uint16_t h = handleOf(step, "devHandle");
    Device dev;
    if (kind == "drivePulled") {
        if (!deviceOf(a, h, dev))
            return "no device at the handle";
        // Built before the removal, because it looks up the parent in the adapter's pages and goes
        // with the capture of what is about to disappear.
        const std::vector<uint8_t> list = topologyData(a, dev, h, false);
        Json kept = capturedDevice(a, h);
        if (!removeDevice(a, h))
            return "no device at the handle";
        pulledStore(a)[hex16(h)] = std::move(kept);
        s.unsaved = true;
        // Raised after the pages are gone, so a host that reacts to the event by reading the
        // device already finds it missing.
        raiseList(s, position, dev, list);
        // A volume's member: its volume degrades, and a spare may take over.
        if (isIrAdapter(a))
            irMemberLost(s, a, h, false);
    } else if (kind == "memberFailed") {
        if (!irMemberLost(s, a, h, true))
            return "no member of an active volume at the handle";
    } else if (kind == "driveInserted") {
        Json& store = pulledStore(a);
        // Needs a drive kept under this handle and the handle to be free. Inserting twice is
        // therefore skipped the second time, as the first took the drive out of the store.
        if (!store.contains(hex16(h)) || deviceOf(a, h, dev))
            return "no drive pulled from the handle";
        // A copy, not a reference: the erase and the inserts in restoreDevice change the JSON that
        // `store` points into.
        const Json kept = store[hex16(h)];
        store.erase(hex16(h));
        restoreDevice(a, h, kept);
        s.unsaved = true;
        if (!deviceOf(a, h, dev))
            return "the pulled drive had no device page";
        raiseList(s, position, dev, topologyData(a, dev, h, true));
    } else if (kind == "discovery") {
        const uint32_t status = static_cast<uint32_t>(num(step, "status", 0));
        // The start is reported with status 0; the step's own status goes into the completed
        // event.
        raiseMpiEvent(s, position, kEventSasDiscovery, discoveryData(1, 0, 0));
        raiseMpiEvent(s, position, kEventSasDiscovery, discoveryData(2, 0, status));
    } else if (kind == "smartTrip") {
        if (!deviceOf(a, h, dev))
            return "no device at the handle";
        // Failure prediction threshold exceeded (ASC 5Dh).
        raiseMpiEvent(s, position, dev.pcie ? kEventPcieDeviceStatus : kEventSasDeviceStatus,
                      deviceStatusData(dev, h, kReasonSmartData, 0x5D));
    } else if (kind == "pcieReset") {
        if (!deviceOf(a, h, dev) || !dev.pcie)
            return "no PCIe device at the handle";
        raiseMpiEvent(s, position, kEventPcieDeviceStatus, deviceStatusData(dev, h, kReasonInternalReset, 0));
        raiseMpiEvent(s, position, kEventPcieDeviceStatus, deviceStatusData(dev, h, kReasonResetDone, 0));
    } else if (kind == "enclosureAdded" || kind == "enclosureLost") {
        const uint16_t e = handleOf(step, "enclosureHandle");
        std::vector<uint8_t> encl;
        // 28 bytes are needed because the start slot is read from bytes 26 and 27.
        if (!pageInstance(a, kEnclosure, e, encl) || encl.size() < 28)
            return "no enclosure at the handle";
        std::vector<uint8_t> d(kDataSize, 0);
        put16(d, 0, e);
        d[2] = kind == "enclosureAdded" ? 0x01 : 0x02;  // added / not responding
        std::copy(encl.begin() + 12, encl.begin() + 20, d.begin() + 4);  // logical id
        put16(d, 12, le16(encl, 24));  // slots
        put16(d, 14, le16(encl, 26));  // start slot
        raiseMpiEvent(s, position, kEventSasEnclosure, d);
    } else if (kind == "sesElement") {
        // Power supplies, fans, sensors: what the enclosure processor
        // reports in its status page changes; no MPI event says so.
        Json* target = a.contains("targets") && a["targets"].is_object()
                           ? simcommon::findMember(a["targets"], hex16(handleOf(step, "target")))
                           : nullptr;
        if (!target || !member(*target, "ses").is_object())
            return "no enclosure processor at the target";
        // The edits are made on a copy that replaces the target only after checkSesMembers accepts
        // it. A refused step thus leaves the target as it was.
        Json changed = *target;
        Json& groups = changed["ses"]["groups"];
        const size_t g = static_cast<size_t>(num(step, "group"));
        if (!groups.is_array() || g >= groups.size() || !groups[g]["elements"].is_array())
            return "no such group";
        Json& elements = groups[g]["elements"];
        // Without "element" the change goes to every element of the group. With element 2 the
        // range is 2 to 3, so just that one changes.
        size_t from = 0, to = elements.size();
        if (step.contains("element")) {
            from = static_cast<size_t>(num(step, "element"));
            if (from >= elements.size())
                return "no such element";
            to = from + 1;
        }
        for (size_t k = from; k < to; ++k)
            for (auto it = step["set"].begin(); it != step["set"].end(); ++it)
                elements[k][it.key()] = it.value();
        try {
            checkSesMembers(changed, "step");
        } catch (const ScenarioError& e) {
            return std::string("refused: ") + e.what();
        }
        *target = std::move(changed);
        s.unsaved = true;
    } else if (kind == "driveRevision") {
        Json* target = a.contains("targets") && a["targets"].is_object()
                           ? simcommon::findMember(a["targets"], hex16(h))
                           : nullptr;
        if (!target || !deviceOf(a, h, dev))
            return "no drive at the handle";
        (*target)["revision"] = text(step, "revision");
        s.unsaved = true;
        // The drive argument of the log: device handle, enclosure, slot.
        const std::vector<uint8_t> pd = {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8),
                                         dev.page[10], dev.page[8]};
        addLogEntry(s, position, kLogPdFwDownloadStart, pd, 1);
        addLogEntry(s, position, kLogPdFwDownloadComplete, pd, 1);
    } else if (kind == "mpiEvent") {
        std::vector<uint8_t> data;
        imageBytes(member(step, "data"), data);
        // Missing data gives an empty vector, which becomes an all-zero payload. The check has
        // limited the data to this size, so nothing is cut off.
        data.resize(kDataSize, 0);
        raiseMpiEvent(s, position, static_cast<uint16_t>(num(step, "code")), data,
                      static_cast<uint16_t>(num(step, "qualifier", 0)));
    } else if (kind == "logEntry") {
        std::vector<uint8_t> args;
        imageBytes(member(step, "args"), args);
        addLogEntry(s, position, static_cast<uint32_t>(num(step, "code")), args,
                    static_cast<uint16_t>(num(step, "qualifier", 1)));
    }
    // Reached only when the step took effect, since a skipped one has returned its reason above.
    // The extra entries therefore follow the step's own events and log lines.
    const Json& extra = member(step, "log");
    for (size_t i = 0; extra.is_array() && i < extra.size(); ++i) {
        std::vector<uint8_t> args;
        imageBytes(member(extra[i], "args"), args);
        addLogEntry(s, position, static_cast<uint32_t>(num(extra[i], "code")), args,
                    static_cast<uint16_t>(num(extra[i], "qualifier", 1)));
    }
    return "";
}

// A step that could not be applied does not raise an error here. It leaves a transcript line with
// the reason under "skipped", and the timeline goes on.
void runAndLog(Session& s, int position, const Json& step) {
    const std::string result = runStep(s, position, step);
    TranscriptLine line = startLine("timeline", position);
    line["do"] = text(step, "do");
    if (!result.empty())
        line["skipped"] = result;
    finishLine(s, line, 0, 0, std::nullopt);
}

}  // namespace

void checkTimelineStep(const Json& step, const std::string& at) {
    if (!step.is_object())
        throw ScenarioError(at + ": a step is an object");
    if (isIrStep(text(step, "do"))) {
        checkIrStep(step, at);
        return;
    }
    checkKnownKeys(step,
                   {"afterMs", "do", "devHandle", "enclosureHandle", "status", "target", "group",
                    "element", "set", "revision", "code", "data", "args", "qualifier", "log", "minor"},
                   at);
    // The limit is 2^62 - 1, which leaves room to add the session's start time in 64 bits without
    // wrapping round.
    checkUnsigned(step, "afterMs", ~0ULL >> 2, at);
    const std::string kind = text(step, "do");
    if (std::find_if(std::begin(kStepKinds), std::end(kStepKinds),
                     [&](const char* k) { return kind == k; }) == std::end(kStepKinds))
        throw ScenarioError(at + ".do: not a step (drivePulled, driveInserted, discovery, smartTrip, "
                                 "pcieReset, enclosureAdded, enclosureLost, sesElement, "
                                 "driveRevision, mpiEvent, logEntry, memberFailed)");
    auto require = [&](const char* key) {
        if (!step.contains(key))
            throw ScenarioError(at + "." + key + ": the step needs it");
    };
    // The ranges are checked for any kind of step that has the key, whether or not it uses it.
    // Which keys must be present depends on the kind and is checked further down.
    checkUnsigned(step, "devHandle", 0xFFFE, at);
    checkUnsigned(step, "enclosureHandle", 0xFFFE, at);
    checkUnsigned(step, "target", 0xFFFE, at);
    checkUnsigned(step, "status", 0xFFFFFFFF, at);
    checkUnsigned(step, "group", 0xFE, at);
    checkUnsigned(step, "element", 0xFE, at);
    checkUnsigned(step, "qualifier", 0xFFFF, at);
    checkText(step, "revision", 8, at);
    if (needsDevice(kind))
        require("devHandle");
    if (kind == "enclosureAdded" || kind == "enclosureLost")
        require("enclosureHandle");
    if (kind == "driveRevision")
        require("revision");
    if (kind == "sesElement") {
        require("target");
        require("group");
        checkObject(step, "set", at);
        require("set");
    }
    if (kind == "mpiEvent") {
        require("code");
        checkUnsigned(step, "code", 0xFFFF, at);
        if (num(step, "code") == 0)
            throw ScenarioError(at + ".code: an MPI event code, not 0");
        checkHex(step, "data", kDataSize, at);
    }
    if (kind == "logEntry")
        checkLogEntryFields(step, at);
    checkArray(step, "log", 16, at);
    const Json& extra = member(step, "log");
    for (size_t i = 0; extra.is_array() && i < extra.size(); ++i) {
        const std::string w = at + ".log[" + std::to_string(i) + "]";
        if (!extra[i].is_object())
            throw ScenarioError(w + ": an object");
        checkKnownKeys(extra[i], {"code", "args", "qualifier"}, w);
        checkLogEntryFields(extra[i], w);
    }
}

void timelineSessionStarted(Session& s) {
    TimelineClock& t = timelineClock();
    // Delays count from here, so steps kept in the state from before are measured from the new
    // session's start.
    t.startMs = monotonicMs();
    t.applying = false;
    recheck();
    if (s.dir.empty() || !s.hvk.is_object())
        return;
    const std::string path = s.dir + "/" + kTimelineFile;
    Json steps;
    if (!simcommon::readJsonFile(path, steps))
        return;
    if (!steps.is_array())
        throw ScenarioError(path + ": an array of steps");
    // All steps are checked and collected before the first is added. If the third of five is bad,
    // the exception leaves the adapters without any of them and the file in place.
    std::vector<std::pair<int, Json>> taken;
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string w = path + "[" + std::to_string(i) + "]";
        checkTimelineStep(steps[i], w);
        const int position = adapterByMinor(s, static_cast<int>(num(steps[i], "minor", 0)));
        if (position < 0)
            throw ScenarioError(w + ".minor: no adapter at that minor");
        Json step = steps[i];
        // The step is stored in the adapter it belongs to, so the minor is no longer needed there.
        step.erase("minor");
        taken.emplace_back(position, std::move(step));
    }
    for (auto& p : taken) {
        Json& e = (*adapterAt(s, p.first))["events"];
        if (!e.is_object())
            e = Json::object();
        if (!e["timeline"].is_array())
            e["timeline"] = Json::array();
        e["timeline"].push_back(std::move(p.second));
    }
    // The steps are the host's now: the state keeps them, the file goes.
    ::unlink(path.c_str());
    s.unsaved = true;
}

void advanceTimeline(Session& s) {
    TimelineClock& t = timelineClock();
    if (t.applying || !s.open || !s.hvk.is_object())
        return;
    const uint64_t now = monotonicMs();
    // The usual quick way out. Example: the session starts at 1000 with steps after 200 and 500,
    // so nextDue becomes 1200. A look at 1100 returns here; one at 1600 applies the 200 step and
    // then the 500 step.
    if (t.nextDue != 0 && now < t.nextDue)
        return;
    t.applying = true;
    uint64_t next = UINT64_MAX;
    // Adapters are worked through one after another. The order by time holds within an adapter,
    // not between them: all due steps of adapter 0 run before those of adapter 1.
    for (int p = 0; p < adapterCount(s); ++p) {
        for (;;) {
            // Looked up again on each turn, because the step just applied may have changed the
            // adapter's JSON and left older references invalid.
            Json& a = *adapterAt(s, p);
            auto events = a.find("events");
            if (events == a.end() || !events->is_object() || !events->contains("timeline") ||
                !(*events)["timeline"].is_array())
                break;
            Json& steps = (*events)["timeline"];
            size_t best = steps.size();
            uint64_t bestAfter = 0;
            for (size_t i = 0; i < steps.size(); ++i) {
                const uint64_t after = num(steps[i], "afterMs", 0);
                // Picks the due step with the smallest delay. The strict comparison keeps the
                // first one in the list when two delays are equal.
                if (t.startMs + after <= now && (best == steps.size() || after < bestAfter))
                    best = i, bestAfter = after;
            }
            if (best == steps.size())
                break;
            // Copied and taken off the list before it runs. The step may change the tree that
            // holds the list, and a step that ends up skipped is not tried again.
            const Json step = steps[best];
            steps.erase(best);
            s.unsaved = true;
            runAndLog(s, p, step);
        }
        const Json& steps = member(member(*adapterAt(s, p), "events"), "timeline");
        // Whatever is left here is due later than `now`; the earliest of it over all adapters
        // becomes the next time to look.
        for (size_t i = 0; steps.is_array() && i < steps.size(); ++i)
            next = std::min(next, t.startMs + num(steps[i], "afterMs", 0));
    }
    // With no steps left this is UINT64_MAX, so later calls return early until recheck() resets
    // it.
    t.nextDue = next;
    t.applying = false;
}

// Applies the step now: its "afterMs" is checked but not waited for, and it is not put on the
// adapter's list.
void applyTimelineStep(Session& s, int position, const Json& step) {
    checkTimelineStep(step, "step");
    runAndLog(s, position, step);
}

void timelineStep(int minor, const std::string& stepJson) {
    // Held for the whole step, so the notifier cannot collect calls from a half-applied change; it
    // takes the same lock first.
    std::lock_guard<std::recursive_mutex> held(sessionMutex());
    Session& s = session();
    const int position = adapterByMinor(s, minor);
    if (position < 0)
        throw std::runtime_error("hvk stand-in: no adapter at minor " + std::to_string(minor));
    try {
        // Malformed JSON and a refused step both surface as a runtime_error with the same prefix.
        // A step that is merely skipped does not throw.
        applyTimelineStep(s, position, Json::parse(stepJson));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("hvk stand-in: ") + e.what());
    }
}

}  // namespace hvksim
