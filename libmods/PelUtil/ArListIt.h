// Index iterator over an ArrayList (or any List<T>):
//   for (it.first(); !it.isDone(); it.next()) use(it.getCurrentItem());
#pragma once

#include "libmods/PelUtil/List.h"

template <class T>
class ArrayListIterator {
  public:
    ArrayListIterator(List<T>* list, U16 startIndex) : listPtr_(list), currentIndex_(startIndex) {}
    virtual ~ArrayListIterator() {}

    void first() { currentIndex_ = 0; }
    void next() { ++currentIndex_; }
    bool isDone() const { return currentIndex_ >= listPtr_->getCount(); }
    T getCurrentItem() const { return listPtr_->get(currentIndex_); }
    U16 getCurrentIndex() const { return currentIndex_; }

  private:
    List<T>* listPtr_;
    U16 currentIndex_;
};
