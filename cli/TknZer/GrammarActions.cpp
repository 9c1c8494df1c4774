/*
 * Fills the command being parsed on behalf of the grammar's actions. The verb and processor id go
 * straight into cmdObjectP, while an attribute is owned by a process-wide store and only pointed
 * to from g_yacc_attributeListPtr, which the counting and lookup helpers read back. Both pointers
 * must be set before the functions that use them run. The number readers share none of this state.
 */
#include "cli/TknZer/GrammarActions.h"

#include <cctype>
#include <memory>
#include <utility>
#include <vector>

#include "cli/Parser/PrsdObj/KeyValueAdapter.h"

CmdObject* cmdObjectP = nullptr;
KeyValuePairList* g_yacc_attributeListPtr = nullptr;
int g_yacc_DGCount = 0;
int g_yacc_enclosure = 65535;

namespace {

// Owns every attribute the grammar made, so they outlive the command objects
// that point to them and are still released when the process ends.
std::vector<std::unique_ptr<KeyValue>>& attributeStore() {
    static std::vector<std::unique_ptr<KeyValue>> store;
    return store;
}

long readLong(const char*& p) {
    long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Once the value reaches 10^12, further digits are consumed but no longer counted, so the
        // result stays below 10^13 and p still ends on the first non-digit.
        if (value < 1000000000000L)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

}  // namespace

void releaseAttributes() {
    // Swapping with an empty vector frees the storage as well as the attributes, which clear()
    // would not promise.
    std::vector<std::unique_ptr<KeyValue>>().swap(attributeStore());
    g_yacc_attributeListPtr = nullptr;
}

void addAttribute(int key, const std::string& value) {
    attributeStore().push_back(std::make_unique<KeyValue>(static_cast<U16>(key), value));
    g_yacc_attributeListPtr->add(attributeStore().back().get());
}

void setVerb(int verb) {
    cmdObjectP->setTokenId(static_cast<U16>(verb));
}

void setProcessor(int processorId) {
    cmdObjectP->setCmdProcessorID(static_cast<U16>(processorId));
}

int attributeCount(int key) {
    return KeyValueAdapter(*g_yacc_attributeListPtr).count(key);
}

long firstAttributeValue(int key) {
    KeyValue* first = KeyValueAdapter(*g_yacc_attributeListPtr).get(key, 0);
    return first ? static_cast<int>(*first) : 0;
}

unsigned int leadingNumber(const char* text) {
    const char* p = text;
    return static_cast<unsigned int>(readLong(p));
}

// "7-3" gives 3 and 7 and returns true. "12--34" gives 12 and 34 but returns false, because no
// digit follows the first dash.
bool rangeBounds(const char* text, long& low, long& high) {
    const char* p = text;
    const bool lowDigits = std::isdigit(static_cast<unsigned char>(*p));
    low = readLong(p);
    const bool oneDash = p[0] == '-' && std::isdigit(static_cast<unsigned char>(p[1]));
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    high = readLong(p);
    if (low > high)
        std::swap(low, high);
    return lowDigits && oneDash && *p == '\0';
}
