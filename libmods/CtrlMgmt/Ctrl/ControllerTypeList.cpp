#include "libmods/CtrlMgmt/Ctrl/ControllerTypeList.h"

ControllerTypeList::ControllerTypeList(U16 listSize)
    : listSize_(listSize), currentListCount_(0), list_(new U16[listSize]()) {}

void ControllerTypeList::add(U16 type) {
    if (currentListCount_ >= listSize_)
        return;
    list_[currentListCount_++] = type;
}

U16 ControllerTypeList::getControllerType(U16 index) const {
    if (index >= currentListCount_)
        return NO_TYPE;
    return list_[index];
}

bool ControllerTypeList::contains(U16 type) const {
    for (U16 i = 0; i < currentListCount_; ++i) {
        if (list_[i] == type)
            return true;
    }
    return false;
}
