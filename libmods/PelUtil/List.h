// Abstract base of ArrayList. Not to be confused with the linked list
// UTILS::List, which shares the short name but nothing else.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

template <class T>
class List {
  public:
    // Negative, zero or positive, as for qsort.
    typedef int (*LstSortFuncPtr)(T*, T*);

    enum { DEFAULT_LIST_SIZE = 4 };

    virtual ~List() {}

    virtual T get(U16 index) const = 0;
    virtual bool add(T element) = 0;
    virtual void sort(LstSortFuncPtr compare) = 0;
    virtual void remove(U16 index) = 0;

    U16 getCount() const { return count_; }
    U16 size() const { return count_; }

  protected:
    explicit List(U16 capacity) : count_(0), size_(capacity) {}

    void setSize(U16 capacity) { size_ = capacity; }

    U16 count_;
    U16 size_;
};
