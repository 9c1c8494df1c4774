// The element factory: facades are made from their data objects through the
// creators registered under each element type code.
#pragma once

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/callback.h"

class Controller;
class RaidElement;
class RaidElementData;

// Element type codes.
constexpr U8 RE_TYPE_ADP = 0;
constexpr U8 RE_TYPE_PD = 1;
constexpr U8 RE_TYPE_VD = 2;
constexpr U8 RE_TYPE_ARRAY = 3;
constexpr U8 RE_TYPE_DG = 4;
constexpr U8 RE_TYPE_SPARE = 5;
constexpr U8 RE_TYPE_SPAN = 6;
constexpr U8 MAX_RE_TYPES = 16;

typedef CBFunctor2wRet<RaidElementData*, Controller*, RaidElement*> ReCreateMethod;
typedef ArrayList<ReCreateMethod> CreateMethodList;

class RaidElementFactory {
  public:
    static RaidElementFactory* getInstance();

    // Appends the creator to the code's list; codes from MAX_RE_TYPES on have
    // no slot and are ignored.
    virtual void registerCreateMethod(U8 reType, ReCreateMethod creator);
    // The first non-null facade of the code's creators, tried in registration
    // order; null for an empty or unknown code.
    virtual RaidElement* create(U8 reType, RaidElementData* dataPtr, Controller* controllerPtr);
    virtual ~RaidElementFactory();

    RaidElementFactory(const RaidElementFactory&) = delete;
    RaidElementFactory& operator=(const RaidElementFactory&) = delete;

  private:
    RaidElementFactory();

    CreateMethodList* reTypeList[MAX_RE_TYPES];
};

// Registers the element creators and the configuration data creator. The
// registrations are made once per process; later calls do nothing, so every
// road into the object model may call it.
void initRaidLib();
