/*
 * Turns data objects into facades through lists of creators, one list per element type code.
 * initRaidLib fills the single factory instance and has to run before create can find anything.
 * After that, create walks the list of the requested code until a creator answers with an element.
 */
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"

#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Span.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

RaidElementFactory::RaidElementFactory() {
    for (CreateMethodList*& slot : reTypeList)
        slot = nullptr;
}

RaidElementFactory::~RaidElementFactory() {
    for (CreateMethodList*& slot : reTypeList) {
        delete slot;
        slot = nullptr;
    }
}

RaidElementFactory* RaidElementFactory::getInstance() {
    // Built on the first call and destroyed at process exit, when the destructor deletes the
    // creator lists.
    static RaidElementFactory gReFactory_;
    return &gReFactory_;
}

void RaidElementFactory::registerCreateMethod(U8 reType, ReCreateMethod creator) {
    if (reType >= MAX_RE_TYPES)
        return;
    // The list is made on the first registration, so a code nobody registered keeps a null slot,
    // which create tests for.
    if (!reTypeList[reType])
        reTypeList[reType] = new CreateMethodList(4);
    reTypeList[reType]->add(creator);
}

RaidElement* RaidElementFactory::create(U8 reType, RaidElementData* dataPtr,
                                        Controller* controllerPtr) {
    if (reType >= MAX_RE_TYPES || !reTypeList[reType])
        return nullptr;
    const CreateMethodList& creators = *reTypeList[reType];
    for (U16 i = 0; i < creators.getCount(); ++i) {
        // A null answer only means that the next creator is tried. When none answers, dataPtr has
        // not been deleted here.
        if (RaidElement* element = creators.get(i)(dataPtr, controllerPtr))
            return element;
    }
    return nullptr;
}

void initRaidLib() {
    static bool done = false;
    if (done)
        return;
    // Set before the registrations because registerCreateMethod appends: a second pass would put
    // each creator in its list twice.
    done = true;
    RaidElementFactory* factory = RaidElementFactory::getInstance();
    if (!factory)
        return;
    const auto creator =
        [](RaidElement* (*create)(RaidElementData*, Controller*)) -> ReCreateMethod {
        // The null pointer carries no object, only the functor type that makeFunctor has to
        // produce.
        return makeFunctor(static_cast<ReCreateMethod*>(nullptr), create);
    };
    factory->registerCreateMethod(RE_TYPE_ADP, creator(&Adapter::create));
    factory->registerCreateMethod(RE_TYPE_PD, creator(&PhysicalDevice::create));
    factory->registerCreateMethod(RE_TYPE_VD, creator(&VirtualDisk::create));
    factory->registerCreateMethod(RE_TYPE_ARRAY, creator(&ArrayHmg::create));
    factory->registerCreateMethod(RE_TYPE_DG, creator(&DiskGroup::create));
    factory->registerCreateMethod(RE_TYPE_SPARE, creator(&Spare::create));
    factory->registerCreateMethod(RE_TYPE_SPAN, creator(&Span::create));
    RmDataFactory* rmFactory = RmDataFactory::getInstance();
    if (!rmFactory)
        return;
    rmFactory->registerCreateMethod(
        makeFunctor(static_cast<RmDataCreateMethod*>(nullptr), &RmDataOxu::create));
}
