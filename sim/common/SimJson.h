// JSON helpers of the stand-ins: numbers written as JSON
// integers or as "0x..." / decimal strings, checked readers that name the
// offending member, and readers of documents already checked.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"

namespace simcommon {

// A host's state is tens of thousands of small values (a 16-byte value, a
// 32-byte text, a member vector of one or two entries), to each of which
// malloc's own header and rounding add 8 to 16 bytes. The documents' containers are
// therefore carved from a pool of slabs, one free list per size, with no
// header at all. The text of a long string still comes from malloc.
void* docAllocate(std::size_t bytes);
void docFree(void* block, std::size_t bytes) noexcept;
// Bytes the pool holds (carved from its slabs, in use or free), for the
// tests; 0 where the pool is bypassed.
std::size_t docPoolBytes();

template <typename T>
struct DocAllocator {
    using value_type = T;

    DocAllocator() noexcept = default;
    template <typename U>
    DocAllocator(const DocAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= 8, "the pool aligns its blocks to 8 bytes");
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(docAllocate(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { docFree(block, n * sizeof(T)); }

    friend bool operator==(const DocAllocator&, const DocAllocator&) noexcept { return true; }
    friend bool operator!=(const DocAllocator&, const DocAllocator&) noexcept { return false; }
};

// Members keep the order they were written in, in the state file and the transcript.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                  std::int64_t, std::uint64_t, double, DocAllocator>;

// A scenario, state or fault document the simulator cannot run from.
class ScenarioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An unsigned JSON integer, or a string holding a decimal or 0x-prefixed hex number.
bool parseUnsigned(const Json& value, U64& out);

// Checked readers: absent members pass; present ones of the wrong kind or size throw
// ScenarioError naming `where`.key. Text limits are field sizes in bytes.
void checkUnsigned(const Json& obj, const char* key, U64 max, const std::string& where);
void checkText(const Json& obj, const char* key, size_t maxBytes, const std::string& where);
void checkBool(const Json& obj, const char* key, const std::string& where);
void checkObject(const Json& obj, const char* key, const std::string& where);
void checkArray(const Json& obj, const char* key, size_t maxEntries, const std::string& where);
// Throws for any member not named in `known`, so that a misspelt key is not
// silently ignored. Members whose name starts with '_' are comments.
void checkKnownKeys(const Json& obj, std::initializer_list<const char*> known,
                    const std::string& where);

// Readers of checked documents: the default when the member is absent.
U64 num(const Json& obj, const char* key, U64 dflt = 0);
std::string text(const Json& obj, const char* key, const std::string& dflt = "");
bool flag(const Json& obj, const char* key, bool dflt = false);
// The member, or a null value when absent (never throws).
const Json& member(const Json& obj, const char* key);

// Copies `value` into a fixed text field without a terminator when it fills it.
void putText(char* field, size_t fieldSize, const std::string& value);
void putText(U8* field, size_t fieldSize, const std::string& value);

std::string hex(const U8* bytes, size_t n);
// The bytes of a hex text (either case); false for an odd length or a digit
// that is not hex.
bool unhex(const std::string& text, std::vector<U8>& out);
std::string hex32(U32 value);

// Members of the large objects keyed by device handle or phy (page instances,
// targets) found without ordered_json's linear search, so that a request costs
// the same on a host of 2 drives or 2,000. An object's index is built on first
// use and again whenever its member count changed; a hit is checked against
// the member's own key. Code that removes members of such an object and adds
// others between two lookups calls forgetIndex on it.
const Json* findMember(const Json& obj, const std::string& key);
Json* findMember(Json& obj, const std::string& key);
// The key of the member whose number (the key read as a number) is the
// smallest above `after` (any, when `fromStart`) and at most `limit`; empty
// when there is none. Keys that are not numbers are passed over.
std::string nextNumberedKey(const Json& obj, U64 after, bool fromStart, U64 limit);
void forgetIndex(const Json& obj);
// Counts the indexes forgotten (by any thread): a view worked out from the
// documents is rebuilt once it changed.
U64 indexGeneration();
// obj[key] for an object, adding a null member when there is none without
// copying the others: a member vector that must grow would otherwise copy
// every member's whole tree (its keys are const, so they are not moved).
Json& addMember(Json& obj, const std::string& key);
// Drops this thread's indexes: a session's documents are gone, and new ones
// may take their addresses.
void forgetAllIndexes();

}  // namespace simcommon
