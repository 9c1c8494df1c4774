#include <atomic>
#include "sim/common/SimJson.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

// AddressSanitizer must see every block on its own to find a use after free
// or an overrun, so its builds leave the pool out.
#if defined(__SANITIZE_ADDRESS__)
#define SIMJSON_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIMJSON_POOL 0
#endif
#endif
#ifndef SIMJSON_POOL
#define SIMJSON_POOL 1
#endif

namespace simcommon {

namespace {

#if SIMJSON_POOL

// Blocks are sized in steps of 8 bytes; larger ones (the member vectors of
// the few big objects) gain little from it and go to malloc. Freed blocks
// wait on their size's list for the next block of that size, so a run that
// edits its documents does not grow the pool beyond its largest moment.
constexpr std::size_t kGrain = 8;
constexpr std::size_t kLargestPooled = 512;
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct DocPool {
    // The libraries' threads build and drop documents of the HBA stand-in.
    std::mutex mu;
    FreeBlock* free[kLargestPooled / kGrain + 1] = {};
    char* next = nullptr;
    char* end = nullptr;
    std::size_t carved = 0;

    void* take(std::size_t size) {
        const std::size_t cls = size / kGrain;
        if (FreeBlock* b = free[cls]) {
            free[cls] = b->next;
            return b;
        }
        if (static_cast<std::size_t>(end - next) < size) {
            // What is left of the slab serves a smaller size later.
            if (end - next >= static_cast<std::ptrdiff_t>(kGrain))
                give(next, static_cast<std::size_t>(end - next));
            char* slab = static_cast<char*>(std::malloc(kSlabBytes));
            if (slab == nullptr)
                throw std::bad_alloc();
            next = slab;
            end = slab + kSlabBytes;
            carved += kSlabBytes;
        }
        void* block = next;
        next += size;
        return block;
    }
    void give(void* block, std::size_t size) noexcept {
        FreeBlock* b = static_cast<FreeBlock*>(block);
        b->next = free[size / kGrain];
        free[size / kGrain] = b;
    }
};

// A child forked while another thread held the lock would never see it
// given back.
DocPool* gPool = nullptr;
void lockPoolForFork() { gPool->mu.lock(); }
void unlockPoolAfterFork() { gPool->mu.unlock(); }

// Never destroyed: documents of static lifetime are dropped after the
// static objects of this file are gone.
DocPool& docPool() {
    static DocPool* pool = [] {
        gPool = new DocPool();
        ::pthread_atfork(lockPoolForFork, unlockPoolAfterFork, unlockPoolAfterFork);
        return gPool;
    }();
    return *pool;
}

std::size_t pooledSize(std::size_t bytes) {
    return bytes == 0 ? kGrain : (bytes + kGrain - 1) / kGrain * kGrain;
}

#endif

const Json& nullJson() {
    static const Json none;
    return none;
}

std::string at(const std::string& where, const char* key) {
    return where.empty() ? std::string(key) : where + "." + key;
}

}  // namespace

#if SIMJSON_POOL

void* docAllocate(std::size_t bytes) {
    if (bytes > kLargestPooled)
        return ::operator new(bytes);
    DocPool& pool = docPool();
    std::lock_guard<std::mutex> hold(pool.mu);
    return pool.take(pooledSize(bytes));
}

void docFree(void* block, std::size_t bytes) noexcept {
    if (block == nullptr)
        return;
    if (bytes > kLargestPooled) {
        ::operator delete(block);
        return;
    }
    DocPool& pool = docPool();
    std::lock_guard<std::mutex> hold(pool.mu);
    pool.give(block, pooledSize(bytes));
}

std::size_t docPoolBytes() {
    DocPool& pool = docPool();
    std::lock_guard<std::mutex> hold(pool.mu);
    return pool.carved;
}

#else

void* docAllocate(std::size_t bytes) { return ::operator new(bytes); }

void docFree(void* block, std::size_t) noexcept { ::operator delete(block); }

std::size_t docPoolBytes() { return 0; }

#endif

bool parseUnsigned(const Json& value, U64& out) {
    if (value.is_number_unsigned()) {
        out = value.get<U64>();
        return true;
    }
    if (value.is_number_integer()) {
        const long long v = value.get<long long>();
        if (v < 0)
            return false;
        out = static_cast<U64>(v);
        return true;
    }
    if (!value.is_string())
        return false;
    const std::string& s = value.get_ref<const std::string&>();
    if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (errno != 0 || end == s.c_str() || *end != '\0')
        return false;
    out = v;
    return true;
}

void checkUnsigned(const Json& obj, const char* key, U64 max, const std::string& where) {
    const Json& v = member(obj, key);
    if (v.is_null())
        return;
    U64 n = 0;
    if (!parseUnsigned(v, n))
        throw ScenarioError(at(where, key) + ": not an unsigned number");
    if (n > max)
        throw ScenarioError(at(where, key) + ": " + std::to_string(n) + " is above " +
                            std::to_string(max));
}

void checkText(const Json& obj, const char* key, size_t maxBytes, const std::string& where) {
    const Json& v = member(obj, key);
    if (v.is_null())
        return;
    if (!v.is_string())
        throw ScenarioError(at(where, key) + ": not a text");
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() > maxBytes)
        throw ScenarioError(at(where, key) + ": longer than its " + std::to_string(maxBytes) +
                            "-byte field");
    if (s.find('\0') != std::string::npos)
        throw ScenarioError(at(where, key) + ": holds a NUL character");
}

void checkBool(const Json& obj, const char* key, const std::string& where) {
    const Json& v = member(obj, key);
    if (!v.is_null() && !v.is_boolean())
        throw ScenarioError(at(where, key) + ": not true or false");
}

void checkObject(const Json& obj, const char* key, const std::string& where) {
    const Json& v = member(obj, key);
    if (!v.is_null() && !v.is_object())
        throw ScenarioError(at(where, key) + ": not an object");
}

void checkArray(const Json& obj, const char* key, size_t maxEntries, const std::string& where) {
    const Json& v = member(obj, key);
    if (v.is_null())
        return;
    if (!v.is_array())
        throw ScenarioError(at(where, key) + ": not an array");
    if (v.size() > maxEntries)
        throw ScenarioError(at(where, key) + ": more than " + std::to_string(maxEntries) +
                            " entries");
}

void checkKnownKeys(const Json& obj, std::initializer_list<const char*> known,
                    const std::string& where) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& key = it.key();
        if (!key.empty() && key[0] == '_')
            continue;
        bool found = false;
        for (const char* k : known)
            found = found || key == k;
        if (!found)
            throw ScenarioError(at(where, key.c_str()) + ": unknown member");
    }
}

U64 num(const Json& obj, const char* key, U64 dflt) {
    U64 n = 0;
    return parseUnsigned(member(obj, key), n) ? n : dflt;
}

std::string text(const Json& obj, const char* key, const std::string& dflt) {
    const Json& v = member(obj, key);
    return v.is_string() ? v.get<std::string>() : dflt;
}

bool flag(const Json& obj, const char* key, bool dflt) {
    const Json& v = member(obj, key);
    return v.is_boolean() ? v.get<bool>() : dflt;
}

const Json& member(const Json& obj, const char* key) {
    if (!obj.is_object())
        return nullJson();
    // Every record of a request reads members this way, so the key's length
    // is taken once and each name is compared by length first, rather than
    // through a text comparison per member.
    const size_t n = std::strlen(key);
    for (const auto& m : *obj.get_ptr<const Json::object_t*>()) {
        if (m.first.size() == n && m.first[0] == key[0] &&
            std::memcmp(m.first.data(), key, n) == 0)
            return m.second;
    }
    return nullJson();
}

void putText(char* field, size_t fieldSize, const std::string& value) {
    std::memset(field, 0, fieldSize);
    std::memcpy(field, value.data(), value.size() < fieldSize ? value.size() : fieldSize);
}

void putText(U8* field, size_t fieldSize, const std::string& value) {
    putText(reinterpret_cast<char*>(field), fieldSize, value);
}

std::string hex(const U8* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(n * 2, '\0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return out;
}

bool unhex(const std::string& text, std::vector<U8>& out) {
    auto value = [](char ch) {
        return ch >= '0' && ch <= '9'   ? ch - '0'
               : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
               : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                        : -1;
    };
    if (text.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<U8>(hi << 4 | lo));
    }
    return true;
}

std::string hex32(U32 value) {
    // "0x%08X", without a format to read on every request's opcode.
    static const char digits[] = "0123456789ABCDEF";
    char buf[10] = {'0', 'x'};
    for (int i = 0; i < 8; ++i)
        buf[2 + i] = digits[(value >> (28 - 4 * i)) & 0x0F];
    return std::string(buf, sizeof(buf));
}

namespace {

// Where each member of one object stands, found by the hash of its name: an
// open-addressed table of 32-bit words (0: free; else the top byte of the
// name's hash above the position plus one) whose hits are checked against
// the member's own name. It holds no copy of the names, so that the index of
// an object of thousands of members costs a fraction of the object itself;
// an object of more members than a word can place is searched in order.
struct MemberIndexEntry {
    static constexpr size_t kMostIndexed = 0xFFFFFE;

    size_t size = 0;
    bool built = false;
    std::vector<U32> slots;  // a power of two, at least twice the members; none past kMostIndexed
    // Made on the first walk by number only: most objects are only ever
    // looked up by name, and this would double what their index costs.
    bool numberedBuilt = false;
    std::vector<std::pair<U64, size_t>> numbered;  // sorted by number

    static size_t hashOf(const std::string& key) { return std::hash<std::string>{}(key); }
    static U32 tagOf(size_t hash) { return static_cast<U32>(static_cast<U64>(hash) >> 56); }

    void place(size_t hash, size_t position) {
        const size_t mask = slots.size() - 1;
        size_t at = hash & mask;
        while (slots[at] != 0)
            at = (at + 1) & mask;
        slots[at] = (tagOf(hash) << 24) | static_cast<U32>(position + 1);
    }
    // The first member of that name; `stale` when a slot of the name's hash
    // named another member, so the object changed since the index was made.
    const Json::object_t::value_type* find(const Json& obj, const std::string& key,
                                           bool& stale) const {
        stale = false;
        if (slots.empty())
            return nullptr;
        const Json::object_t& members = obj.get_ref<const Json::object_t&>();
        const size_t hash = hashOf(key);
        const size_t mask = slots.size() - 1;
        for (size_t at = hash & mask; slots[at] != 0; at = (at + 1) & mask) {
            if ((slots[at] >> 24) != tagOf(hash))
                continue;
            const size_t position = static_cast<size_t>(slots[at] & 0xFFFFFFu) - 1;
            if (position < members.size()) {
                const auto& member = *(members.begin() + static_cast<std::ptrdiff_t>(position));
                if (member.first == key)
                    return &member;
            }
            stale = true;
        }
        return nullptr;
    }
};

using MemberIndexes = std::unordered_map<const void*, MemberIndexEntry>;

// One per thread, so that lookups from library threads need no lock of
// their own (the session's lock already orders them against changes). The
// pointer is plain so that the exit hook, which closes the session after the
// thread's objects are gone, still finds it (then null) safely.
thread_local MemberIndexes* tIndexes = nullptr;

struct MemberIndexesReaper {
    ~MemberIndexesReaper() {
        delete tIndexes;
        tIndexes = nullptr;
    }
};

MemberIndexes& memberIndexes() {
    thread_local MemberIndexesReaper reaper;
    (void)reaper;
    if (tIndexes == nullptr)
        tIndexes = new MemberIndexes();
    return *tIndexes;
}

MemberIndexEntry& indexOf(const Json& obj) {
    MemberIndexEntry& e = memberIndexes()[&obj];
    if (e.built && e.size == obj.size())
        return e;
    e = MemberIndexEntry();
    e.built = true;
    e.size = obj.size();
    if (e.size > MemberIndexEntry::kMostIndexed)
        return e;
    size_t room = 8;
    while (room < 2 * e.size)
        room *= 2;
    e.slots.assign(room, 0);
    size_t i = 0;
    for (auto it = obj.begin(); it != obj.end(); ++it, ++i)
        e.place(MemberIndexEntry::hashOf(it.key()), i);
    return e;
}

const MemberIndexEntry& numberedIndexOf(const Json& obj) {
    MemberIndexEntry& e = indexOf(obj);
    if (e.numberedBuilt)
        return e;
    e.numberedBuilt = true;
    e.numbered.reserve(e.size);
    size_t i = 0;
    for (auto it = obj.begin(); it != obj.end(); ++it, ++i) {
        U64 n = 0;
        if (parseUnsigned(Json(it.key()), n))
            e.numbered.emplace_back(n, i);
    }
    e.numbered.shrink_to_fit();
    std::sort(e.numbered.begin(), e.numbered.end());
    return e;
}

}  // namespace

const Json* findMember(const Json& obj, const std::string& key) {
    if (!obj.is_object())
        return nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const MemberIndexEntry& e = indexOf(obj);
        if (e.slots.empty())
            break;
        bool stale = false;
        if (const auto* member = e.find(obj, key, stale))
            return &member->second;
        if (!stale)
            return nullptr;
        forgetIndex(obj);  // the members moved: build it again
    }
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

Json* findMember(Json& obj, const std::string& key) {
    return const_cast<Json*>(findMember(static_cast<const Json&>(obj), key));
}

std::string nextNumberedKey(const Json& obj, U64 after, bool fromStart, U64 limit) {
    if (!obj.is_object())
        return std::string();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const MemberIndexEntry& e = numberedIndexOf(obj);
        auto at = fromStart ? e.numbered.begin()
                            : std::upper_bound(e.numbered.begin(), e.numbered.end(),
                                               std::make_pair(after, ~size_t(0)));
        if (at == e.numbered.end() || at->first > limit)
            return std::string();
        const auto& member = *(obj.get_ref<const Json::object_t&>().begin() +
                               static_cast<std::ptrdiff_t>(at->second));
        U64 n = 0;
        if (parseUnsigned(Json(member.first), n) && n == at->first)
            return member.first;
        forgetIndex(obj);
    }
    return std::string();
}

Json& addMember(Json& obj, const std::string& key) {
    if (Json* found = findMember(obj, key))
        return *found;
    if (!obj.is_object())
        return obj[key];
    Json::object_t& members = obj.get_ref<Json::object_t&>();
    if (members.size() == members.capacity()) {
        Json::object_t grown;
        grown.reserve(members.size() + members.size() / 2 + 1);
        for (auto& m : members)
            grown.emplace_back(m.first, std::move(m.second));
        members.swap(grown);
    }
    members.emplace_back(key, Json());
    return members.back().second;
}

std::atomic<U64> gIndexGeneration{0};

U64 indexGeneration() { return gIndexGeneration.load(); }

void forgetIndex(const Json& obj) {
    ++gIndexGeneration;
    if (tIndexes != nullptr)
        tIndexes->erase(&obj);
}

void forgetAllIndexes() {
    ++gIndexGeneration;
    if (tIndexes != nullptr)
        tIndexes->clear();
}

}  // namespace simcommon
