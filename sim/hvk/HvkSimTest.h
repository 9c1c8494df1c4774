// Test control of the HBA platform stand-in (link `hvksim`).
//
// A test starts a fresh session in a folder of its own, drives the library
// under test, and then judges what the stand-in saw and kept:
//
//   hvksim::startSession(dir, TOVRANE_FIXTURES "/hvk/default-host.json");
//   hvksim::injectFault(R"({"kind":"mpi","function":"0x04","pageKey":"1/0",
//                           "iocStatus":"0x0022"})");
//   ... ProcessLibCommandIT(...) ...
//   for (const std::string& line : hvksim::transcript()) { ... JSON of one call ... }
//   hvksim::advanceClockMs(2000);   // wakes sleepers and timed waits due by then
//   hvksim::endSession();           // as the process's exit would end it
//
// The scenario is a file path or JSON text (a host document with its `hvk`
// member, or a JSON Patch over the built-in host, of which the operations on
// /hvk are taken). After endSession() the next platform call opens a new
// session in the same folder from the state the last one kept, as a second
// run of the tool would. Every function here is safe to call from any
// thread; none may be called from inside a library callback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hvk {
struct HvkWake;
}  // namespace hvk

namespace hvksim {

// A folder of its own for one test: `prefix-<pid>-<name>` ('/' in the name
// becomes '_') under the system's temporary folder, emptied when it exists.
std::string freshFolder(const std::string& prefix, const std::string& name);

// Ends any open session, removes the folder's hvk-state.json,
// hvk-transcript.jsonl and hvk-faults.json, and opens a session from the
// scenario (the folder is created when missing). Throws std::runtime_error
// naming the fault when the scenario cannot be read or is not a valid host.
void startSession(const std::string& folder, const std::string& scenario);

// Adds fault rules to the open session (opening it from the folder when
// none is open): JSON text of one rule or an array of rules, in the format
// of hvk-faults.json. Calls are counted from the moment a rule is added.
// Throws std::runtime_error for a malformed rule.
void injectFault(const std::string& rulesJson);
// Drops every fault rule of the open session (those of hvk-faults.json too).
void clearFaults();

// Moves the virtual clock on by `ms`: every sleep, timed wait and poll
// whose deadline is reached by then returns. No effect on a real clock.
void advanceClockMs(uint64_t ms);
// The platform's monotonic clock, in milliseconds.
uint64_t clockMs();
// While held, the virtual clock moves only with advanceClockMs: waiting
// threads no longer move it on to their deadlines when nothing happens (a
// test that must act inside a long wait, on a busy machine).
void holdClock(bool hold);
// Calls `observer` (null: none) on the sleeping thread at the start of every
// platform sleep, with its length: a test sees what a library holds while it
// sleeps, which a virtual sleep, returning at once, gives no time to look at.
void observeSleeps(void (*observer)(uint32_t milliseconds));
// Calls `observer` (null: none) on the calling thread when a wake-up is made
// (`signalled` false) and after each signal of one, once the signal is kept
// (true): a test sees the moment a library asks one of its threads to stop,
// although that thread, busy elsewhere, has not looked at its wake-up yet.
// The observer runs inside the platform call and calls nothing of the stand-in.
void observeWakes(void (*observer)(const hvk::HvkWake* wake, bool signalled));

// The driver has new events for the adapter at `minor` (-1: every adapter):
// open control nodes become readable once, and every begun channel with the
// library's callback 24 is called back on a platform thread of its own.
// Like every event it keeps a virtual clock from moving on by itself: called
// in a loop, it holds back the library's waits on the clock.
void raiseNewEvents(int minor = -1);
// While held, the driver's notifier calls no library's callback 24: what it
// owes (new events logged, raiseNewEvents) waits and is called when the hold
// ends, or when the notifier stops. The control node is signalled as ever. A
// test that must look at the library before the news of an event reaches it.
void holdNotifications(bool hold);

// A device leaves the adapter at `minor` as a pulled drive does: its SAS or
// PCIe device page, its target and its expander phy's attachment go (the
// slot stays, empty). False when the adapter has no device at `handle`.
bool pullDevice(int minor, uint16_t handle);

// One step of an adapter's timeline (the format of its `events.timeline`,
// sim/README.md) happens now on the adapter at `minor`. Throws
// std::runtime_error for a malformed step or an unknown minor.
void timelineStep(int minor, const std::string& stepJson);

// The transcript lines of the folder (all sessions, oldest first) from line
// `from` on, each the JSON text of one platform call.
std::vector<std::string> transcript(size_t from = 0);

// The live `hvk` document of the open session as JSON text (what
// hvk-state.json will hold once the session ends).
std::string state();

// Sectors of the host disk with that UID (its image, as the host reads it),
// from `firstSector` on, at most `sectors` of them; *diskSectors (when not
// null) gets the disk's size in sectors, 0 for no such disk.
std::vector<uint8_t> hostDiskImage(const std::string& uid, uint64_t firstSector, uint64_t sectors,
                                   uint64_t* diskSectors = nullptr);

// Ends the open session as the end of the process would: handles still open
// are listed in the transcript, a changed state is written atomically to
// hvk-state.json, and the lock is given up. Does nothing without a session.
void endSession();

}  // namespace hvksim
