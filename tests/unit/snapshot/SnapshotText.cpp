/*
 * Renders the lists of a snapshot and JSON rows as short text that a test can compare in one go.
 * The list functions share one convention: a null list reads "null", an empty one "-", and an
 * element that cannot be identified shows "?" in its place instead of ending the text. deviceOf
 * and refOf supply the numbers that the list functions join. Nothing here frees what it is given.
 */
#include "tests/unit/snapshot/SnapshotText.h"

#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/Spare.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"

namespace snaptest {

namespace {

std::string deviceOf(PhysicalDevice* pd) {
    U16 id = 0;
    if (!pd || pd->getDeviceId(&id) != 0)
        return "?";
    return std::to_string(id);
}

// The array's own answer comes first; when it fails, the reference is taken from its id, provided
// that id is an ArrayIdOxu. dynamic_cast gives null for another id type, which ends in "?".
std::string refOf(Array* array) {
    U16 ref = 0;
    if (array && array->getArrRef(&ref) == 0)
        return std::to_string(ref);
    const ArrayIdOxu* id = array ? dynamic_cast<const ArrayIdOxu*>(array->getId()) : nullptr;
    return id ? std::to_string(id->getArrayRef()) : "?";
}

}  // namespace

std::string deviceIds(PdList* list) {
    if (!list)
        return "null";
    std::string text;
    for (U16 i = 0; i < list->getCount(); ++i)
        text += (i ? " " : "") + deviceOf(list->get(i));
    return text.empty() ? "-" : text;
}

std::string vdIds(VdList* list) {
    if (!list)
        return "null";
    std::string text;
    for (U16 i = 0; i < list->getCount(); ++i) {
        const VdIdOxu* id = dynamic_cast<const VdIdOxu*>(list->get(i)->getId());
        text += (i ? " " : "") +
                (id ? std::to_string(id->getTargetId()) + "/" + std::to_string(id->getDisplayId())
                    : std::string("?"));
    }
    return text.empty() ? "-" : text;
}

std::string arrays(ReArrayList* list) {
    if (!list)
        return "null";
    std::string text;
    for (U16 i = 0; i < list->getCount(); ++i) {
        Array* array = list->get(i);
        bool missing = false;
        array->isArrMissing(&missing);
        PdList* pds = nullptr;
        // A missing array is not asked for its drives: reference 1 shows as 1[missing], while
        // array 0 with drives 0 and 1 shows as 0[0 1].
        text += (i ? " " : "") + refOf(array) + "[" +
                (missing ? std::string("missing")
                         : (array->getPdList(&pds) == 0 ? deviceIds(pds) : std::string("?"))) +
                "]";
    }
    return text.empty() ? "-" : text;
}

std::string diskGroups(DgList* list) {
    if (!list)
        return "null";
    std::string text;
    for (U16 i = 0; i < list->getCount(); ++i) {
        DiskGroup* dg = list->get(i);
        const DiskGroupId* id = dynamic_cast<const DiskGroupId*>(dg->getId());
        text += (i ? " " : "") + std::string("dg") +
                (id ? std::to_string(id->getDisplayId()) : "?") + ":";
        ReArrayList* arrays = nullptr;
        // A group whose arrays cannot be read keeps its label with nothing after the colon, as in
        // "dg0:".
        if (dg->getArrayList(&arrays) == 0) {
            for (U16 a = 0; a < arrays->getCount(); ++a)
                text += (a ? "," : "") + refOf(arrays->get(a));
        }
    }
    return text.empty() ? "-" : text;
}

std::string spareDrives(SpareList* list) {
    if (!list)
        return "null";
    std::string text;
    for (U16 i = 0; i < list->getCount(); ++i) {
        // Stays null if getPd fails without setting it, and deviceOf turns null into "?".
        PhysicalDevice* pd = nullptr;
        list->get(i)->getPd(&pd);
        text += (i ? " " : "") + deviceOf(pd);
    }
    return text.empty() ? "-" : text;
}

}  // namespace snaptest

#include "libmods/PelUtil/json/elements.h"

namespace snaptest {

std::string rowText(const json::Object& row) {
    std::string text;
    for (json::Object::const_iterator it = row.Begin(); it != row.End(); ++it) {
        json::UnknownElement::const_toStringVisitor visitor;
        (*it).element.Accept(visitor);
        text += (text.empty() ? "" : " ") + (*it).name + "=" + visitor.str;
    }
    return text;
}

std::string rowsText(const json::Array& rows) {
    std::string text;
    // The newline goes between rows, so a single row has none and no rows give an empty string.
    for (size_t i = 0; i < rows.Size(); ++i)
        text += (i ? "\n" : "") + rowText(rows[i]);
    return text;
}

}  // namespace snaptest
