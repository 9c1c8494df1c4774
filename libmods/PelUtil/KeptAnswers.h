// The answers a read cache keeps for one run, oldest first within one budget
// over every controller. Each answer lives in one allocation with its key and
// a small header, and the order and the index run through those headers: a
// cache of thousands of small answers spends its memory on their bytes rather
// than on list and hash nodes. Not locked: the cache that owns it holds its
// own lock around every call.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"

class KeptAnswers {
  public:
    class Entry {
        friend class KeptAnswers;
        Entry(U32 group, size_t hash, U32 keySize, U32 size)
            : hash_(hash), group_(group), keySize_(keySize), size_(size) {}
        Entry* older_ = nullptr;
        Entry* newer_ = nullptr;
        Entry* nextInBucket_ = nullptr;
        size_t hash_;
        U32 group_, keySize_, size_;

      public:
        U32 mark = 0;   // the owner's: how the bytes divide, what they stand for

        U32 group() const { return group_; }
        std::string_view key() const { return {reinterpret_cast<const char*>(this + 1), keySize_}; }
        U8* bytes() { return reinterpret_cast<U8*>(this + 1) + keySize_; }
        const U8* bytes() const { return reinterpret_cast<const U8*>(this + 1) + keySize_; }
        size_t size() const { return size_; }
    };

    // `overhead` is what each answer costs beyond its key and bytes: a fixed
    // figure, so which answers stay within the budget does not hang on how
    // an entry is laid out.
    KeptAnswers(size_t budget, size_t overhead) : budget_(budget), overhead_(overhead) {}
    ~KeptAnswers() { clear(); }
    KeptAnswers(const KeptAnswers&) = delete;
    KeptAnswers& operator=(const KeptAnswers&) = delete;

    Entry* find(U32 group, std::string_view key, size_t hash) const {
        if (buckets_.empty())
            return nullptr;
        for (Entry* e = buckets_[hash & (buckets_.size() - 1)]; e; e = e->nextInBucket_) {
            if (e->hash_ == hash && e->group_ == group && e->key() == key)
                return e;
        }
        return nullptr;
    }

    // Keeps `size` bytes for the caller to fill as the newest answer, then
    // lets the oldest go while the budget is passed; the new one always stays.
    Entry* add(U32 group, std::string_view key, size_t hash, size_t size) {
        void* room = ::operator new(sizeof(Entry) + key.size() + size);
        Entry* e = new (room) Entry(group, hash, U32(key.size()), U32(size));
        if (!key.empty())
            std::memcpy(e + 1, key.data(), key.size());
        if (++count_ > buckets_.size())
            rehash(buckets_.empty() ? 64 : buckets_.size() * 2);
        Entry*& head = buckets_[hash & (buckets_.size() - 1)];
        e->nextInBucket_ = head;
        head = e;
        e->older_ = newest_;
        (newest_ ? newest_->newer_ : oldest_) = e;
        newest_ = e;
        ++groupCount(group);
        bytes_ += cost(*e);
        while (bytes_ > budget_ && count_ > 1)
            erase(oldest_);
        return e;
    }

    void erase(Entry* e) {
        Entry** link = &buckets_[e->hash_ & (buckets_.size() - 1)];
        while (*link != e)
            link = &(*link)->nextInBucket_;
        *link = e->nextInBucket_;
        (e->older_ ? e->older_->newer_ : oldest_) = e->newer_;
        (e->newer_ ? e->newer_->older_ : newest_) = e->older_;
        --groupCount(e->group_);
        --count_;
        bytes_ -= cost(*e);
        e->~Entry();
        ::operator delete(e);
    }

    // Drops a group's answers; the walk ends with its last one.
    void forget(U32 group) {
        size_t& left = groupCount(group);
        for (Entry* e = oldest_; e && left != 0;) {
            Entry* next = e->newer_;
            if (e->group_ == group)
                erase(e);
            e = next;
        }
    }

    void clear() {
        while (oldest_)
            erase(oldest_);
    }

    size_t count(U32 group) const {
        for (const auto& g : groups_) {
            if (g.first == group)
                return g.second;
        }
        return 0;
    }

  private:
    size_t cost(const Entry& e) const { return e.keySize_ + e.size_ + overhead_; }

    // A run reaches a handful of controllers.
    size_t& groupCount(U32 group) {
        for (auto& g : groups_) {
            if (g.first == group)
                return g.second;
        }
        groups_.emplace_back(group, 0);
        return groups_.back().second;
    }

    void rehash(size_t buckets) {
        std::vector<Entry*> next(buckets, nullptr);
        for (Entry* e = oldest_; e; e = e->newer_) {
            Entry*& head = next[e->hash_ & (buckets - 1)];
            e->nextInBucket_ = head;
            head = e;
        }
        buckets_ = std::move(next);
    }

    const size_t budget_;
    const size_t overhead_;
    Entry* oldest_ = nullptr;
    Entry* newest_ = nullptr;
    std::vector<Entry*> buckets_;  // a power of two of them, once anything is kept
    std::vector<std::pair<U32, size_t>> groups_;
    size_t count_ = 0;
    size_t bytes_ = 0;
};
