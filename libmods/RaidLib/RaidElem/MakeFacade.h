// Building an element facade over a new data object through the element
// factory, shared by the element builders.
#pragma once

#include "libmods/PelUtil/ExactCast.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"

namespace raidelem {

// The facade of the wanted kind over the data object, or null. A facade owns
// its data object; when the factory makes none (or one of another kind) the
// data object is freed here, so the caller never has to.
template <typename Facade>
Facade* makeFacade(U8 reType, RaidElementData* data, Controller* controllerPtr) {
    RaidElement* element = RaidElementFactory::getInstance()->create(reType, data, controllerPtr);
    Facade* facade = exactCast<Facade>(element);
    if (!facade) {
        if (element)
            delete element;
        else
            delete data;
    }
    return facade;
}

}  // namespace raidelem
