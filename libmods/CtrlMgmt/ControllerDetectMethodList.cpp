#include "libmods/CtrlMgmt/ControllerDetectMethodList.h"

#include "libmods/CtrlMgmt/Ctrl/ControllerTypeList.h"

namespace {

// Answer of the default method, which stands in for lookups past the count.
constexpr unsigned short DEFAULT_DETECT_RESULT = 6;

unsigned short defaultDetect(CddpData*) {
    return DEFAULT_DETECT_RESULT;
}

}  // namespace

ControllerDetectMethodList::ControllerDetectMethodList()
    : detectMethodCount_(0),
      defaultDetectMethod_(makeFunctor((ControllerDetectMethod*)0, &defaultDetect)) {}

void ControllerDetectMethodList::add(ControllerDetectMethod method) {
    if (detectMethodCount_ >= MAX_DETECT_METHODS)
        return;
    detectMethodList_[detectMethodCount_++] = method;
}

const ControllerDetectMethod& ControllerDetectMethodList::getMethod(U8 index) const {
    if (index >= detectMethodCount_)
        return defaultDetectMethod_;
    return detectMethodList_[index];
}

U16 ControllerDetectMethodList::detect(CddpData* data) {
    for (U8 i = 0; i < detectMethodCount_; ++i) {
        const ControllerDetectMethod& method = getMethod(i);
        if (!method)
            continue;
        U16 type = method(data);
        if (type != ControllerTypeList::NO_TYPE)
            return type;
    }
    return ControllerTypeList::NO_TYPE;
}

void ControllerDetectMethodList::addTo(ControllerDetectMethodList*& listPtr,
                                       ControllerDetectMethod method) {
    if (listPtr == nullptr) {
        listPtr = new ControllerDetectMethodList();
        ControllerDetectMethodListContainer::getInstance()->add(listPtr);
    }
    listPtr->add(method);
}

U16 ControllerDetectMethodList::detectOrOwnType(ControllerDetectMethodList* listPtr, CddpData* data,
                                                U16 ownType) {
    if (listPtr != nullptr && listPtr->getCount() > 0)
        return listPtr->detect(data);
    return ownType;
}

ControllerDetectMethodListContainer* ControllerDetectMethodListContainer::getInstance() {
    static ControllerDetectMethodListContainer instance;
    return &instance;
}

ControllerDetectMethodListContainer::ControllerDetectMethodListContainer() : lists_(4) {}

ControllerDetectMethodListContainer::~ControllerDetectMethodListContainer() {
    for (U16 i = 0; i < lists_.getCount(); ++i)
        delete lists_.get(i);
}

void ControllerDetectMethodListContainer::add(ControllerDetectMethodList* list) {
    lists_.add(list);
}
