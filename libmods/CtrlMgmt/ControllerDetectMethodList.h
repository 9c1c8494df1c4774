// Detect methods of one class level of the controller tree, and the container
// that owns every such list for the life of the process.
#pragma once

#include <memory>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/callback.h"

class CddpData;

typedef CBFunctor1wRet<CddpData*, unsigned short> ControllerDetectMethod;

class ControllerDetectMethodList {
  public:
    static constexpr U8 MAX_DETECT_METHODS = 32;

    ControllerDetectMethodList();

    // Ignored once MAX_DETECT_METHODS are held.
    void add(ControllerDetectMethod method);
    // The first answer other than 255, in the order the methods were added;
    // 255 when none answers or the list is empty.
    U16 detect(CddpData* data);
    U8 getCount() const { return detectMethodCount_; }

    // Appends to the list a class level keeps in listPtr, creating it (and
    // handing it to the container) on the first registration.
    static void addTo(ControllerDetectMethodList*& listPtr, ControllerDetectMethod method);
    // Runs a class level's list when it holds a method, else answers ownType.
    static U16 detectOrOwnType(ControllerDetectMethodList* listPtr, CddpData* data, U16 ownType);

  private:
    const ControllerDetectMethod& getMethod(U8 index) const;

    U8 detectMethodCount_;
    ControllerDetectMethod detectMethodList_[MAX_DETECT_METHODS];
    ControllerDetectMethod defaultDetectMethod_;
};

class ControllerDetectMethodListContainer {
  public:
    static ControllerDetectMethodListContainer* getInstance();

    // Takes the list over.
    void add(ControllerDetectMethodList* list);

    ControllerDetectMethodListContainer(const ControllerDetectMethodListContainer&) = delete;
    ControllerDetectMethodListContainer& operator=(const ControllerDetectMethodListContainer&) =
        delete;

  private:
    ControllerDetectMethodListContainer();
    ~ControllerDetectMethodListContainer();

    ArrayList<ControllerDetectMethodList*> lists_;
};
