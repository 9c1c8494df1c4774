#include "cli/TknZer/grammar/objects.h"

#include <cstdlib>
#include <set>
#include <string>

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/TokenIds.h"

const char* const kObjRangeOrCount = "Invalid object range or count ";
const char* const kObjRangeOrCountNoBlank = "Invalid object range or count";
const char* const kObjDuplicate = "Duplicate objects not accepted ";

namespace {

// The scanner refuses 2147483647 and above as a number; a range may not
// produce what a single number could not, so every value stays within int.
constexpr long kLargestNumber = 2147483646;

long numberValue(const char* text) {
    return std::strtol(text, nullptr, 10);
}

// How one kind of object list checks the values of a range it expands.
struct RangeRule {
    int key;
    long countLimit;  // fails once the kind has more attributes than this
    const char* countMessage;
    bool countBeforeAppend;  // the count is tested before each append
    long valueLimit;         // fails on a value above this, after its append (-1: none)
    const char* valueMessage;
};

// Appends one attribute per value, lower bound first, and stops at the first
// failed check, so even a range of billions ends at its kind's limit. The
// count is kept as it goes: recounting the list per value would make a long
// enclosure range quadratic.
const char* expandRange(const char* text, const RangeRule& rule) {
    long low = 0;
    long high = 0;
    if (!rangeBounds(text, low, high))
        return kObjRangeOrCountNoBlank;
    long count = attributeCount(rule.key);
    for (long i = low; i <= high; ++i) {
        if (rule.countBeforeAppend && count > rule.countLimit)
            return rule.countMessage;
        if (i > kLargestNumber)
            return kObjRangeOrCountNoBlank;
        addAttribute(rule.key, std::to_string(i));
        ++count;
        if (rule.valueLimit >= 0 && i > rule.valueLimit)
            return rule.valueMessage;
        if (!rule.countBeforeAppend && count > rule.countLimit)
            return rule.countMessage;
    }
    return nullptr;
}

const char* appendIfRoom(int key, const char* number) {
    if (attributeCount(key) > 255)
        return kObjRangeOrCount;
    addAttribute(key, number);
    return nullptr;
}

const char* pdCheck() {
    if (attributeCount(TOKEN_OBJ_PD) > 255 || attributeCount(TOKEN_OBJ_ENCLOSURE) > 65535)
        return kObjRangeOrCount;
    return nullptr;
}

void appendDrive(const std::string& slot, const std::string& enclosure) {
    addAttribute(TOKEN_OBJ_PD, slot);
    addAttribute(TOKEN_OBJ_ENCLOSURE, enclosure);
    ++g_yacc_DGCount;
}

const char* expandDrives(const char* range, const std::string& enclosure) {
    long low = 0;
    long high = 0;
    if (!rangeBounds(range, low, high))
        return kObjRangeOrCountNoBlank;
    long slots = attributeCount(TOKEN_OBJ_PD);
    long enclosures = attributeCount(TOKEN_OBJ_ENCLOSURE);
    for (long i = low; i <= high; ++i) {
        if (i > kLargestNumber)
            return kObjRangeOrCountNoBlank;
        appendDrive(std::to_string(i), enclosure);
        if (++slots > 255 || ++enclosures > 65535)
            return kObjRangeOrCount;
    }
    return nullptr;
}

}  // namespace

const char* objAnyAbove(int key, long limit, const char* message) {
    for (KeyValue* kv : *g_yacc_attributeListPtr) {
        if (kv != nullptr && kv->getKey() == key && static_cast<int>(*kv) > limit)
            return message;
    }
    return nullptr;
}

const char* objCtrlNumber(const char* number) {
    cmdObjectP->setMWCLI(1);
    cmdObjectP->setObjType(1);
    addAttribute(TOKEN_OBJ_CONTROLLER, number);
    return attributeCount(TOKEN_OBJ_CONTROLLER) > 255 ? kObjRangeOrCount : nullptr;
}

const char* objCtrlRange(const char* range) {
    cmdObjectP->setMWCLI(1);
    cmdObjectP->setObjType(1);
    return expandRange(range,
                       {TOKEN_OBJ_CONTROLLER, 255, kObjRangeOrCountNoBlank, false, -1, nullptr});
}

void objCtrlAll() {
    cmdObjectP->setMWCLI(1);
    cmdObjectP->setObjType(1);
    addAttribute(TOKEN_OBJ_CONTROLLER, std::to_string(TOKEN_OBJ_ALL));
}

const char* objVdNumber(const char* number) {
    addAttribute(TOKEN_OBJ_VD, number);
    return firstAttributeValue(TOKEN_OBJ_VD) > 254 ? kObjRangeOrCount : nullptr;
}

const char* objVdRange(const char* range) {
    return expandRange(range, {TOKEN_OBJ_VD, 254, kObjRangeOrCount, false, -1, nullptr});
}

const char* objDgNumber(const char* number) {
    addAttribute(TOKEN_OBJ_DG, number);
    return attributeCount(TOKEN_OBJ_DG) > 255 ? kObjRangeOrCount : nullptr;
}

const char* objDgRange(const char* range) {
    return expandRange(range, {TOKEN_OBJ_DG, 255, kObjRangeOrCount, false, -1, nullptr});
}

const char* objFnNumber(const char* number) {
    addAttribute(TOKEN_OBJ_FOREIGN, number);
    return firstAttributeValue(TOKEN_OBJ_FOREIGN) > 255 ? kObjRangeOrCount : nullptr;
}

const char* objFnRange(const char* range) {
    return expandRange(range, {TOKEN_OBJ_FOREIGN, 255, kObjRangeOrCount, false, -1, nullptr});
}

const char* objModeNumber(const char* number) {
    addAttribute(TOKEN_OBJ_CONNECTORMODE, number);
    return attributeCount(TOKEN_OBJ_CONNECTORMODE) > 255 ? kObjRangeOrCount : nullptr;
}

const char* objModeRange(const char* range) {
    return expandRange(range, {TOKEN_OBJ_CONNECTORMODE, 255, kObjRangeOrCount, false, -1, nullptr});
}

void objEnclNumber(const char* number) {
    addAttribute(TOKEN_OBJ_ENCLOSURE, number);
}

const char* objEnclRange(const char* range) {
    return expandRange(range, {TOKEN_OBJ_ENCLOSURE, 65535, kObjRangeOrCount, false, 65535,
                               kObjRangeOrCountNoBlank});
}

const char* objDrvNumber(const char* number) {
    addAttribute(TOKEN_OBJ_SLOT, number);
    return numberValue(number) > 255 ? kObjRangeOrCount : nullptr;
}

const char* objDrvRange(const char* range) {
    return expandRange(
        range, {TOKEN_OBJ_SLOT, 255, kObjRangeOrCountNoBlank, false, 255, kObjRangeOrCountNoBlank});
}

const char* objPhyNumber(const char* number) {
    return appendIfRoom(TOKEN_OBJ_PHY, number);
}

const char* objPhyRange(const char* range) {
    return expandRange(range, {TOKEN_OBJ_PHY, 255, kObjRangeOrCountNoBlank, false, -1, nullptr});
}

const char* objLaneNumber(const char* number) {
    return appendIfRoom(TOKEN_OBJ_LANE, number);
}

const char* objLaneRange(const char* range) {
    return expandRange(range, {TOKEN_OBJ_LANE, 255, kObjRangeOrCountNoBlank, false, -1, nullptr});
}

const char* objArrNumber(const char* number) {
    return appendIfRoom(TOKEN_ARRAYS, number);
}

const char* objArrRange(const char* range) {
    return expandRange(range, {TOKEN_ARRAYS, 255, kObjRangeOrCount, true, -1, nullptr});
}

const char* objI2cNumber(const char* number) {
    addAttribute(TOKEN_I, number);
    return firstAttributeValue(TOKEN_I) != 2 ? kObjRangeOrCount : nullptr;
}

char* objNoEnclosureText() {
    // A buffer of its own: the drive rules that read it format numbers into
    // the shared conversion buffer.
    static char text[32] = "65535";
    return text;
}

const char* objPdSlot(const char* slot) {
    appendDrive(slot, std::to_string(g_yacc_enclosure));
    return pdCheck();
}

const char* objPdSlotRange(const char* range) {
    return expandDrives(range, std::to_string(g_yacc_enclosure));
}

const char* objPdEnclSlot(const char* enclosure, const char* slot) {
    g_yacc_enclosure = static_cast<int>(numberValue(enclosure));
    appendDrive(slot, enclosure);
    return pdCheck();
}

const char* objPdEnclSlotRange(const char* enclosure, const char* range) {
    g_yacc_enclosure = static_cast<int>(numberValue(enclosure));
    return expandDrives(range, enclosure);
}

void objDrivesStart() {
    g_yacc_DGCount = 0;
    g_yacc_enclosure = 65535;
}

void objDriveGroupEnd() {
    addAttribute(TOKEN_DG, std::to_string(g_yacc_DGCount));
}

const char* objEpdNumber(const char* number) {
    addAttribute(TOKEN_OBJ_EPD, number);
    return firstAttributeValue(TOKEN_OBJ_EPD) > 254 ? kObjRangeOrCount : nullptr;
}

const char* objEpdRange(const char* range) {
    return expandRange(range, {TOKEN_OBJ_EPD, 254, kObjRangeOrCount, false, -1, nullptr});
}

const char* objEpdListCheck() {
    std::set<int> seen;
    for (KeyValue* kv : *g_yacc_attributeListPtr) {
        if (kv != nullptr && kv->getKey() == TOKEN_OBJ_EPD &&
            !seen.insert(static_cast<int>(*kv)).second)
            return kObjDuplicate;
    }
    return objAnyAbove(TOKEN_OBJ_EPD, 255, kObjRangeOrCount);
}
