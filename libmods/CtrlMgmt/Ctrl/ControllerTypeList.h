// The chain of controller type codes a controller belongs to, in the order its
// class tree was constructed.
#pragma once

#include <memory>

#include "libmods/PelUtil/TvTypes.h"

class ControllerTypeList {
  public:
    // Type code for "no type" wherever one is returned.
    static constexpr U16 NO_TYPE = 255;

    explicit ControllerTypeList(U16 listSize);

    ControllerTypeList(const ControllerTypeList&) = delete;
    ControllerTypeList& operator=(const ControllerTypeList&) = delete;

    // Ignored once the list is full.
    void add(U16 type);
    // NO_TYPE for an index not below the count.
    U16 getControllerType(U16 index) const;
    U16 getCount() const { return currentListCount_; }
    U16 getListSize() const { return listSize_; }
    bool contains(U16 type) const;

  private:
    U16 listSize_;
    U16 currentListCount_;
    std::unique_ptr<U16[]> list_;
};
