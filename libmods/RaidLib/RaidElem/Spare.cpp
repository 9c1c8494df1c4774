/*
 * Describes a hot spare for reports, as JSON members or as plain text, from its data object and
 * its array links. Whether arrayListPtr_ exists is the sole mark of a dedicated spare, so
 * assignArray decides what SpareInfo and toString say. Both build the array references with
 * joinArrayRefs, under different length limits.
 */
#include "libmods/RaidLib/RaidElem/Spare.h"

#include <string>

#include "cli/ThMesg/Resource.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/Array.h"

namespace {

// Limits the whole type text, prefix included: "Dedicated " takes 10 of the 24 characters and
// leaves 14 for the resource string, "Global " takes 7 and leaves 17.
constexpr size_t kTypeTextMax = 24;
constexpr size_t kArrayRefsTextMax = 29;
constexpr size_t kArrayRefsRoom = 256;
constexpr size_t kSpareTextMax = 255;

// The spare's array references joined by ", " within `room` characters; an
// array whose reference cannot be read is passed over.
std::string joinArrayRefs(ArrayList<Array*>* arrays, size_t room) {
    std::string text;
    if (!arrays)
        return text;
    for (U16 i = 0; i < arrays->getCount(); ++i) {
        U16 ref = 0;
        Array* array = arrays->get(i);
        if (!array || array->getArrRef(&ref) != 0)
            continue;
        // A separator needs two characters. Stopping here also keeps the unsigned subtraction
        // below from wrapping. With a room of 29, ten one-digit references and nine separators
        // fill 28, so an eleventh is not started.
        if (room - text.size() < 2)
            break;
        if (i > 0)
            text += ", ";
        const size_t left = room - text.size();
        if (left == 0)
            break;
        text += std::to_string(ref).substr(0, left);
    }
    return text;
}

void appendBounded(std::string& text, const std::string& piece, size_t max) {
    // The test comes first because max - text.size() is unsigned and would wrap for a longer text.
    // What doesn't fit is dropped silently.
    if (text.size() < max)
        text += piece.substr(0, max - text.size());
}

}  // namespace

Spare::Spare(SpareData* dataPtr, Controller* controllerPtr)
    : RaidElement(dataPtr, controllerPtr),
      spareDataPtr_(dataPtr),
      pdPtr_(nullptr),
      arrayListPtr_(nullptr) {}

Spare::~Spare() {
    delete arrayListPtr_;
}

RaidElement* Spare::create(RaidElementData* dataPtr, Controller* controllerPtr) {
    if (!dataPtr)
        return nullptr;
    return new Spare(static_cast<SpareData*>(dataPtr), controllerPtr);
}

int Spare::assignPd(PhysicalDevice* pdPtr) {
    pdPtr_ = pdPtr;
    return 0;
}

int Spare::assignArray(Array* arrayPtr) {
    // Creating the list is what turns a global spare into a dedicated one.
    if (!arrayListPtr_)
        arrayListPtr_ = new ArrayList<Array*>(4);
    arrayListPtr_->add(arrayPtr);
    return 0;
}

void Spare::removeArray(Array* arrayPtr) {
    if (!arrayListPtr_)
        return;
    for (U16 i = 0; i < arrayListPtr_->getCount(); ++i) {
        if (arrayListPtr_->get(i) == arrayPtr) {
            // Leaves the loop at once, since the removal changes the list being walked. The list
            // object stays even when it becomes empty, so the spare still counts as dedicated.
            arrayListPtr_->remove(i);
            return;
        }
    }
}

int Spare::getPd(PhysicalDevice** pdPtrP) {
    if (!pdPtr_)
        return -1;
    *pdPtrP = pdPtr_;
    return 0;
}

int Spare::getArrayList(ArrayList<Array*>** arrayListPtrP) {
    if (!arrayListPtr_)
        return -1;
    *arrayListPtrP = arrayListPtr_;
    return 0;
}

int Spare::isEnclAffinity(bool* affinity) {
    return spareDataPtr_->isEnclAffinity(affinity);
}

int Spare::isRevertible(bool* revertible) {
    return spareDataPtr_->isRevertible(revertible);
}

int Spare::SpareInfo(json::Object& obj) {
    const bool dedicated = arrayListPtr_ != nullptr;
    std::string type = dedicated ? "Dedicated " : "Global ";
    type += Resource::getInstance()->STR_OBJ_SPARE;
    obj["Type"] = json::String(type.substr(0, kTypeTextMax));

    bool affinity = false;
    // A failed read is reported as "No" rather than failing the report; the reset covers a value
    // written before the failure. Revertible is treated the same way.
    if (isEnclAffinity(&affinity) != 0)
        affinity = false;
    obj["Enclosure Affinity"] = json::String(affinity ? "Yes" : "No");

    bool revertible = false;
    if (isRevertible(&revertible) != 0)
        revertible = false;
    obj["Revertible"] = json::String(revertible ? "Yes" : "No");

    if (dedicated)
        obj["Dedicated Array(s)"] = json::String(joinArrayRefs(arrayListPtr_, kArrayRefsTextMax));
    return 0;
}

std::string Spare::toString() {
    const bool dedicated = arrayListPtr_ != nullptr;
    bool affinity = false;
    bool revertible = false;
    std::string text;
    appendBounded(text, "Hotspare Information: \n", kSpareTextMax);
    appendBounded(text, "Type: ", kSpareTextMax);
    appendBounded(text, dedicated ? "Dedicated" : "Global", kSpareTextMax);
    // Here a failed read and a false answer look alike: the phrase is left out.
    if (isEnclAffinity(&affinity) == 0 && affinity)
        appendBounded(text, ", with enclosure affinity", kSpareTextMax);
    if (isRevertible(&revertible) == 0 && revertible)
        appendBounded(text, ", is revertible", kSpareTextMax);
    appendBounded(text, "\n", kSpareTextMax);
    if (dedicated) {
        appendBounded(text, "Array #: ", kSpareTextMax);
        // The room of 256 exceeds the text limit of 255, so it is appendBounded that sets the
        // final length.
        appendBounded(text, joinArrayRefs(arrayListPtr_, kArrayRefsRoom), kSpareTextMax);
    }
    appendBounded(text, "\n", kSpareTextMax);
    return text;
}
