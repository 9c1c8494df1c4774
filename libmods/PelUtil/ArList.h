// Growable array with an unsigned 16-bit count and capacity. Elements are held
// by value; for pointer elements the list never frees the targets, whoever
// filled it does.
#pragma once

#include <cstdlib>
#include <type_traits>
#include <utility>
#include <vector>

#include "libmods/PelUtil/List.h"

template <class T>
class ArrayList : public List<T> {
  public:
    typedef typename List<T>::LstSortFuncPtr LstSortFuncPtr;

    // The largest count and capacity the 16-bit fields can hold; growth stops
    // here instead of wrapping to a smaller array.
    static constexpr U16 MAX_LIST_SIZE = 0xFFFF;
    static constexpr U16 GROWTH_STEP = 4;

    explicit ArrayList(U16 size) : List<T>(size), listPtr_(size != 0 ? new T[size]() : nullptr) {}

    ~ArrayList() override { delete[] listPtr_; }

    // Copies would share the storage array.
    ArrayList(const ArrayList&) = delete;
    ArrayList& operator=(const ArrayList&) = delete;

    // No bound check: the caller keeps the index below getCount().
    T get(U16 index) const override { return listPtr_[index]; }

    T operator[](U16 index) const { return this->get(index); }
    T operator()(U32 index) const { return this->get(static_cast<U16>(index)); }

    // False, with the list unchanged, once the count has reached MAX_LIST_SIZE.
    bool add(T element) override {
        if (this->count_ >= this->size_) {
            if (this->size_ == MAX_LIST_SIZE)
                return false;
            U16 grown = this->size_ > MAX_LIST_SIZE - GROWTH_STEP
                            ? MAX_LIST_SIZE
                            : static_cast<U16>(this->size_ + GROWTH_STEP);
            T* bigger = new T[grown]();
            for (U16 i = 0; i < this->count_; ++i)
                bigger[i] = listPtr_[i];
            delete[] listPtr_;
            listPtr_ = bigger;
            this->setSize(grown);
        }
        listPtr_[this->count_] = element;
        ++this->count_;
        return true;
    }

    U16 capacity() const { return this->size_; }

    // Room for at least `room` elements, the elements and their order kept: a
    // caller that knows how long a list gets sizes it once instead of letting
    // it grow by GROWTH_STEP, a copy of the whole list each time.
    void reserve(U16 room) {
        if (room <= this->size_)
            return;
        T* bigger = new T[room]();
        for (U16 i = 0; i < this->count_; ++i)
            bigger[i] = std::move(listPtr_[i]);
        delete[] listPtr_;
        listPtr_ = bigger;
        this->setSize(room);
    }

    // Not stable: elements that compare equal may end up in any order.
    void sort(LstSortFuncPtr compare) override {
        if (this->count_ < 2)
            return;
        LstSortFuncPtr outer = activeCompare_;
        activeCompare_ = compare;
        if constexpr (std::is_trivially_copyable<T>::value) {
            std::qsort(listPtr_, this->count_, sizeof(T), &compareElements);
        } else {
            // qsort moves bytes, which only trivially copyable elements
            // survive; sort their addresses instead and move them into place.
            std::vector<T*> order;
            order.reserve(this->count_);
            for (U16 i = 0; i < this->count_; ++i)
                order.push_back(&listPtr_[i]);
            std::qsort(order.data(), order.size(), sizeof(T*), &compareAddresses);
            std::vector<T> sorted;
            sorted.reserve(order.size());
            for (T* p : order)
                sorted.push_back(std::move(*p));
            for (U16 i = 0; i < this->count_; ++i)
                listPtr_[i] = std::move(sorted[i]);
        }
        activeCompare_ = outer;
    }

    // Keeps the order of the others; storage is never released.
    void remove(U16 index) override {
        if (index >= this->count_)
            return;
        for (U16 i = index; i + 1 < this->count_; ++i)
            listPtr_[i] = listPtr_[i + 1];
        --this->count_;
    }

  protected:
    T* listPtr_;

  private:
    // qsort takes no context, so the caller's comparison waits here; saved and
    // restored so a comparison that sorts another list does not lose it.
    static inline thread_local LstSortFuncPtr activeCompare_ = nullptr;

    static int compareElements(const void* a, const void* b) {
        return activeCompare_(static_cast<T*>(const_cast<void*>(a)),
                              static_cast<T*>(const_cast<void*>(b)));
    }

    static int compareAddresses(const void* a, const void* b) {
        return activeCompare_(*static_cast<T* const*>(a), *static_cast<T* const*>(b));
    }
};
