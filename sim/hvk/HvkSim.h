// The stand-in behind the HBA platform seam: one session per process (from
// the first platform call to the end of the process), the host's `hvk`
// document it works on, its fault rules, its transcript and its clock.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/common/SimFaultTally.h"
#include "sim/common/SimJson.h"
#include "sim/common/SimStore.h"
#include "sim/common/SimTranscript.h"

namespace hvk {
struct HvkWake;
}  // namespace hvk

namespace hvksim {

using simcommon::Json;
using simcommon::ListCount;
using simcommon::ScenarioError;
using simcommon::TranscriptLine;

constexpr const char* kStateFile = "hvk-state.json";
constexpr const char* kFaultFile = "hvk-faults.json";
constexpr const char* kFaultTallyFile = "hvk-faults-fired.json";
constexpr const char* kTranscriptFile = "hvk-transcript.jsonl";
constexpr const char* kLockFile = "hvk-lock";

// Family words of the management-interface signature (its top byte).
constexpr uint32_t kFamilyIt = 0xFC;
constexpr uint32_t kFamilyIr = 0xFA;

// What a fault rule can match of one platform call.
struct CallKey {
    const char* kind = "";  // the transcript's kind
    int adapter = -1;       // position in hvk.adapters, -1 none
    int64_t callback = -1;
    int64_t ioctl = -1;
    int function = -1;      // MPI function
    std::string pageKey;    // CONFIG: the page's key
    int action = -1;        // CONFIG action
    int opcode = -1;        // CDB byte 0
    int devHandle = -1;     // device requests: the device handle addressed
    std::string program;    // proc: argv[0]
    const char* operation = "";  // fs: the call (stat, lstat, open, readlink, scandir)
};

// What a fired rule makes of the call.
struct FaultEffect {
    std::string name;  // as the transcript names it
    std::optional<uint16_t> iocStatus;
    uint32_t logInfo = 0;
    int err = 0;  // errno to fail the call with
    bool noReply = false;
    bool otherReply = false;  // MPI: the reply of another function, the request not carried out
    // MPI: the firmware acts on the request, then its reply is lost.
    bool lostReply = false;
    std::optional<uint32_t> shortData;
    bool hostile = false;
    bool beginFails = false;
    bool inCOSFails = false;
    std::optional<std::string> output;  // program output instead of the program's
    std::optional<int> exitStatus;
    // Device requests: what the device answers instead of its own answer.
    std::optional<uint32_t> transferCount;  // with iocStatus: data delivered up to it
    std::optional<std::vector<uint8_t>> sense;  // key, ASC, ASCQ: CHECK CONDITION
    std::optional<uint8_t> senseCode;           // the sense's response code, if not the target's
    std::optional<uint8_t> scsiStatus;          // a status other than GOOD, without data
    bool noAutosense = false;                   // CHECK CONDITION whose sense was not returned
    std::optional<uint8_t> sasStatus;           // SMP and SATA: the reply's SASStatus
    // Lists that count their entries: the count answered, the entries as written.
    std::optional<simcommon::ListCount> listCount;
    // MPI: the firmware logs this many entries as the request arrives (a log
    // that grows between a page's header and its read), then answers it.
    uint32_t logEntries = 0;
};

class FaultRules {
  public:
    // Throws ScenarioError for a malformed rule list (one rule or an array).
    static void validate(const Json& rules, const std::string& where);
    void add(const Json& rules);
    void clear() { rules_.clear(); }
    bool empty() const { return rules_.empty(); }
    // Counts the call for each matching rule; the first that fires answers.
    std::optional<FaultEffect> match(const CallKey& key);
    // What each rule matched and did, in the order the rules are kept.
    Json tally() const;

  private:
    struct Rule {
        Json match;
        FaultEffect effect;
        Json given;  // the rule as it was written
        simcommon::RuleTally tally;
    };
    std::vector<Rule> rules_;
};

// One channel handle of hvk_MgmtUserInit.
struct Channel {
    uint64_t handle = 0;
    int adapter = -1;
    int minor = -1;
    uint32_t family = 0;
    uint64_t cookie = 0;
    bool begun = false;
    bool destroyed = false;
    // Declared parameter sizes of the driver callbacks, by id.
    std::map<uint64_t, std::vector<uint32_t>> params;
    uint64_t libraryCallback = 0;  // the library's callback 24, or 0
};

struct Session {
    bool open = false;
    std::string dir;  // empty: nothing is kept on disk
    long owner = 0;   // the process whose session it is
    simcommon::FolderLock lock;
    simcommon::Transcript transcript;
    Json hvk;  // the host's `hvk` member; null: a host without one
    bool unsaved = false;
    FaultRules faults;
    std::map<uint64_t, Channel> channels;
    uint64_t nextHandle = 0x4856000000000001ULL;
    // Platform threads that run the library's callback 24.
    std::vector<std::thread> notifiers;
    // Minors of the adapters whose PSoC bus this session reserved and has
    // not released: let go of when the session ends (HvkPsoc.cpp).
    std::set<uint64_t> psocReserved;
    // Drawn afresh for each session: the transcript's digests of the data
    // requests carry compare within a session and give away nothing.
    std::array<uint8_t, 16> digestSalt{};
};

// The session lock: every member of the session is used under it. It is
// never held while the stand-in waits or calls into the library.
std::recursive_mutex& sessionMutex();
// The session of this process, opened from the environment (or the folder a
// test named) on first use. Call with sessionMutex() held. Throws nothing:
// a session whose host cannot be read is a host without the `hvk` member,
// and the reason goes to standard error.
Session& session();
// A line as it starts: kind, then (when there is one) the adapter and minor.
TranscriptLine startLine(const char* kind, int adapter = -1);
// 16 hex digits of a digest of the bytes, salted with the session's salt.
std::string dataDigest(const Session& s, const void* data, size_t n);
// The name of an errno as fault rules and the transcript write it (the
// number for one without a name here), and the errno of a rule's name or
// number (0 for neither).
std::string errnoName(int err);
int errnoOf(const Json& nameOrNumber);
// Ends the line with the call's result and writes it.
void finishLine(Session& s, TranscriptLine& line, int status, int err,
                const std::optional<FaultEffect>& fault);
std::string threadRole();
// Marks the calling thread as the platform's notifier (callback 24).
void markNotifierThread();

// One configuration page as the firmware names it.
struct PageId {
    uint8_t type = 0;     // low nibble; 15 for an extended page
    uint8_t extType = 0;  // extended pages only
    uint8_t number = 0;
    bool extended() const { return (type & 0x0F) == 0x0F; }
    static PageId fromKey(const std::string& key);
    std::string key() const;
};
// "T/N" for a standard page, "15/0xEE/N" for an extended one: how pages are
// named in an adapter's `pages` and in fault rules.
std::string pageKey(unsigned type, unsigned extType, unsigned number);
// A key as a scenario may write it, in canonical form; "" when it is none.
std::string canonicalPageKey(const std::string& key);
// Where a page counts the entries it holds (phys, volume members, paths,
// configuration elements, log entries): offset and width (1 or 2 bytes);
// width 0 for a page without such a count.
struct EntryCountField {
    uint32_t offset = 0;
    uint32_t width = 0;
};
EntryCountField entryCountField(const PageId& id);
// Writes the page header as the firmware answers it (length in words).
void writePageHeader(uint8_t* page, const PageId& id, uint8_t version, uint8_t attribute,
                     uint32_t words);

// The `hvk` member of the built-in host (the stand-in without a scenario).
const char* builtinHvkText();

// The host document.
const Json& platformFacts(const Session& s);  // hvk.platform, or an empty object
Json* adapterAt(Session& s, int position);
int adapterCount(const Session& s);
// The adapter whose `minor` it is, or -1.
int adapterByMinor(const Session& s, int minor);
// Checks and normalises an `hvk` document (page headers filled in, numbers
// kept as the scenario wrote them); throws ScenarioError.
void validateHvk(Json& hvk);
// Sets every persistent page's current values to its NVRAM values (a hard
// reset); true when a page changed.
bool resetAdapter(Json& adapter);

// Firmware: answers one MPI message. `reply`/`replySize` and the data buffers
// are the caller's; nothing is written past them. Fills the transcript line.
struct MpiExchange {
    const uint8_t* message = nullptr;
    uint32_t messageSize = 0;
    uint8_t* reply = nullptr;
    uint32_t replySize = 0;
    uint8_t* dataIn = nullptr;  // adapter to host
    uint32_t dataInSize = 0;
    const uint8_t* dataOut = nullptr;  // host to adapter
    uint32_t dataOutSize = 0;
    uint8_t* sense = nullptr;  // the driver's sense buffer for SCSI IO
    uint32_t senseSize = 0;
    uint32_t timeout = 0;
    // The road it came by, as fault rules name it: the channel's callback
    // or the control node's request code (-1 for the other).
    int64_t callback = -1;
    int64_t ioctl = -1;
};
// Returns 0, or -1 with *err set when the call itself fails.
int answerMpi(Session& s, int adapter, const MpiExchange& x, TranscriptLine& line, int* err);

// What a target behind the adapter answers to one CDB.
struct ScsiAnswer {
    uint8_t scsiStatus = 0;
    std::vector<uint8_t> data;   // data in, already cut to the CDB's allocation length
    std::vector<uint8_t> sense;  // after CHECK CONDITION
    uint32_t allocation = 0;     // the CDB's allocation length, 0 when it has none
};
// The target at `handle` of the adapter's `targets` answers; false when the
// adapter has no target there.
bool targetAnswers(const Json& adapter, uint16_t handle, uint8_t lun, const uint8_t* cdb,
                   uint32_t cdbLength, ScsiAnswer& out);
// Checks an adapter's `targets` member; throws ScenarioError.
void checkTargets(const Json& adapter, const std::string& at);
// The target at `handle`, or null.
const Json* targetAt(const Json& adapter, uint16_t handle);
// Fixed or descriptor sense data in the target's format.
std::vector<uint8_t> senseData(const Json& target, uint8_t key, uint8_t asc, uint8_t ascq);

// What a SATA drive answers to a host-to-device command FIS: the 20-byte
// device-to-host status FIS and the data in; false when no SATA drive is at
// the handle.
struct AtaAnswer {
    uint8_t statusFis[20] = {0};
    std::vector<uint8_t> data;
};
bool ataAnswers(const Json& adapter, uint16_t handle, const uint8_t* fis, AtaAnswer& out);

// What an NVMe drive answers to a submission-queue entry: the completion
// status (status code type << 8 | status code) and the data in; false when
// no NVMe drive is at the handle.
struct NvmeAnswer {
    uint16_t status = 0;
    std::vector<uint8_t> data;
};
bool nvmeAnswers(const Json& adapter, uint16_t handle, const uint8_t* command, uint32_t length,
                 NvmeAnswer& out);

// An expander's answer to an SMP request frame (CRC excluded, SAS-2 layouts);
// false when no expander of the adapter has that SAS address.
bool smpAnswers(const Json& adapter, uint64_t sasAddress, const uint8_t* request,
                uint32_t length, std::vector<uint8_t>& response);

// The current image of one instance of an instanced page ("15/0x12/0",
// instance 0x13); false when there is none.
bool pageInstance(const Json& adapter, const std::string& key, uint32_t instance,
                  std::vector<uint8_t>& out);

// IO UNIT CONTROL of the adapter's phys (operation, phy): 0 when done, or
// the IOCStatus that refuses it (0x0007: an unknown operation or phy).
uint16_t phyControl(Session& s, Json& adapter, uint8_t operation, uint8_t phy);
// After SAS IO unit page 1's current values were written: a phy whose
// PhyFlags bit 3 is set becomes disabled (IO unit page 0 PhyFlags 0x08, rate
// "phy disabled", nothing attached), and the devices only it reached leave
// the adapter; a phy cleared again gets them back. What was taken is kept in
// the adapter's `disabledPhys`. Also run by a hard reset, which may make
// NVRAM's page 1 current. True when the adapter changed.
bool phyStateFromIoUnit1(Json& adapter);
// Checks an adapter's `phyLoopback` member; throws ScenarioError.
void checkPhyLoopback(const Json& adapter, const std::string& at);
// SEP requests (function 0x18) by enclosure handle and slot: a slot's status
// as kept in the adapter's `slotStatus`, or the IOCStatus that refuses it.
// A write changes the adapter (and returns true in *changed).
uint16_t sepRequest(Json& adapter, const uint8_t* message, uint32_t* slotStatus, bool* changed);

// Takes the device at `handle` out of the adapter (device page, target,
// expander phy attachment); false when there is none.
bool removeDevice(Json& adapter, uint16_t handle);

// The host's view of a device handle (callback 23): its target id and bus,
// or false for a device the driver keeps hidden or does not know.
bool hostTargetOf(const Json& adapter, uint16_t handle, uint32_t* target, uint32_t* bus);

// PCI configuration space of the adapter (256 bytes), hostile when asked.
void configSpace(const Json& adapter, bool hostile, uint8_t (&out)[256]);
// An adapter's raw record of that name (`records`), as given, when it has
// one: what a hostile or fuzzed adapter answers instead of the built record.
// At most `size` bytes are copied over `out`; false when there is none.
bool rawRecord(const Json& adapter, const char* name, uint8_t* out, size_t size);
// IOC information as callback 16 and the node's adapter information give it.
void fillIocInfo(const Session& s, const Json& adapter, uint32_t handleWord, uint8_t* record92);

// The clock.
uint64_t monotonicMs();
int64_t wallSeconds();
bool clockIsVirtual();
void setClock(bool isVirtual, int64_t startSeconds);
void advanceMs(uint64_t ms);
// Wakes every waiter so that it looks at its descriptors and deadline again.
void wakeWaiters();
// The test's sleep observer (observeSleeps), called at the start of a sleep.
void sleepObserved(uint32_t milliseconds);
// The test's wake-up observer (observeWakes): a wake-up made or signalled.
void wakeObserved(const hvk::HvkWake* wake, bool signalled);
// Waits until `ready()` (called with the clock lock held) is true or the
// deadline passes; true when ready.
bool waitUntil(uint64_t deadlineMs, const std::function<bool()>& ready);

using simcommon::flag;
using simcommon::hex32;
using simcommon::member;
using simcommon::num;
using simcommon::parseUnsigned;
using simcommon::text;
// "0x%04X".
std::string hex16(uint32_t v);
// The bytes of a page or record image: hex digits, blanks allowed between them.
bool imageBytes(const Json& v, std::vector<uint8_t>& out);

}  // namespace hvksim
