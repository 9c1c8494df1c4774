// The simulated host: the controllers of the RAID access library with their
// identity and what hangs off them, held as the JSON document that the scenario
// file or the live state gives (that document is what gets persisted).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "sim/corbelix/SimJson.h"

namespace corbelixsim {

// The library's controller table has 64 entries; ids are 24 bits wide.
constexpr size_t kMaxControllers = 64;
constexpr U32 kMaxControllerIndex = 0xFFFFFF;

struct Configuration;

class Host {
  public:
    Host() = default;
    // Checks the document; throws ScenarioError naming the first fault found.
    explicit Host(Json doc);
    // The same for the session's host, in place: the configurations worked
    // out while checking are kept as the session's (nothing is kept when
    // the document does not load, and the host is then empty).
    void load(Json doc);

    const Json& doc() const { return doc_; }
    // For commands that change the host; the caller marks the session dirty.
    // Opening the document for writing drops what was derived from it, and
    // nothing derived is kept again until the request ends: a reference
    // handed out here may be written through at any time until then.
    Json& doc() {
        views_.drop();
        views_.writing = true;
        return doc_;
    }
    // The same member of the document, for a change: `node` must be part of
    // this host's document, reached through the read-only view; opens the
    // document for writing as doc() does. Read paths thus stay read-only and
    // keep what was derived.
    Json& writable(const Json& node) {
        doc();
        return const_cast<Json&>(node);
    }

    // The configuration derived from `ctrl`: for a controller entry of this
    // host, worked out once and kept until the host is next opened for
    // writing; for any other document (a changed copy being judged), worked
    // out afresh. Throws ScenarioError as deriveConfiguration does.
    std::shared_ptr<const Configuration> configuration(const Json& ctrl) const;
    // The controller information record of `ctrl` as the simulated firmware
    // works out its capabilities, kept as the configuration is. Its clock
    // (currentFwTime) is that of the first read: KX_DCMD_CTRL_GET_INFO and
    // QJ_GET_CTRL_INFO answer a fresh record.
    KX_CTRL_INFO controllerInfo(const Json& ctrl) const;
    // The end of a request: what is derived from now on may be kept again.
    void endRequest() { views_.writing = false; }

    // Library indexes in the order the scenario lists the controllers.
    std::vector<U32> controllerIndexes() const;
    const Json* controller(U32 index) const;
    const Json& driver() const { return member(doc_, "driver"); }
    const Json& faults() const { return member(doc_, "faults"); }

  private:
    // What was derived from the document; never copied or moved with it, so a
    // host starts without any and none outlives the document it came from.
    struct Views {
        struct Entry {
            const Json* ctrl = nullptr;
            std::shared_ptr<const Configuration> config;
            std::shared_ptr<const KX_CTRL_INFO> info;
        };
        std::vector<Entry> entries;
        // The controller entries by library index, in the document's order;
        // worked out on the first request that names a controller.
        std::vector<std::pair<U64, const Json*>> controllers;
        bool writing = false;

        Views() = default;
        Views(const Views&) {}
        Views& operator=(const Views&) {
            drop();
            return *this;
        }
        void drop() {
            entries.clear();
            controllers.clear();
        }
    };

    // The entry kept for `ctrl`, made when missing; null while the document
    // is open for writing or when `ctrl` is no controller entry of it.
    Views::Entry* keptFor(const Json& ctrl) const;

    Json doc_;
    mutable Views views_;
};

// Checks the host as Host(doc) does; `derived`, when given, receives the
// configuration worked out for each controller, in the document's order.
void validateHost(const Json& doc, std::vector<Configuration>* derived = nullptr);

// The host used when no scenario is named: two RAID controllers at the
// non-contiguous library indexes 0 and 3.
Json defaultHostDocument();

// Each area of the simulated firmware keeps what it needs of a controller in
// members of its own, declared from the area's file by a static
// ControllerMember: the member's name and its check, which is given the
// member's value (never null) and its path and throws ScenarioError naming
// the first fault. A member nobody declared is refused as a misspelling.
using MemberCheck = void (*)(const Json& value, const std::string& where);
struct ControllerMember {
    ControllerMember(const char* name, MemberCheck check);
};

// What an area gives a controller of the built-in host: a JSON merge patch
// applied to the controller of library index `index`. Patches of different
// areas touch different members, so their order does not matter.
struct DefaultControllerPatch {
    DefaultControllerPatch(U32 index, const char* patchJson);
};

// A capability bit set that an area needs on a controller of the built-in
// host: `bits` are added (OR) to the word `word` of its "capabilities", so
// areas that share a word do not undo each other's bits.
struct DefaultCapabilityBits {
    DefaultCapabilityBits(U32 index, const char* word, U64 bits);
};

// Checks a list of at most maxEntries firmware image components ({ "name" (8),
// "version" (32), "date" (16), "time" (16) }) at parent.key, when present.
void checkComponentList(const Json& parent, const char* key, size_t maxEntries,
                        const std::string& where);

// Devices behind a controller, or null.
const Json* findDrive(const Json& ctrl, U32 deviceId);
const Json* findVirtualDrive(const Json& ctrl, U32 targetId);
const Json* findExpander(const Json& ctrl, U64 sasAddress);

}  // namespace corbelixsim
