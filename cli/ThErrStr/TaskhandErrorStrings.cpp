#include "cli/ThErrStr/TaskhandErrorStrings.h"

#include <array>

namespace {

struct StatusMessage {
    constexpr StatusMessage(const char* idText, const char* nameText, const char* messageText)
        : id(parseId(idText)), name(nameText), text(messageText) {}

    static constexpr S32 parseId(const char* s) {
        S32 v = 0;
        for (; *s >= '0' && *s <= '9'; ++s)
            v = v * 10 + (*s - '0');
        return v;
    }

    S32 id;
    const char* name;
    const char* text;
};

// Searched in order.
constexpr StatusMessage gMWStatusMessages[] = {
#include "cli/ThErrStr/gen/gMWStatusMessages.inc"
};
static_assert(gMWStatusMessages[0].id == STATUS_ID_PDLIST_NOT_AVAILABLE &&
                  gMWStatusMessages[1].id == STATUS_ID_VDLIST_NOT_AVAILABLE,
              "status messages and their names disagree");

using ModuleTable = std::array<std::string, MAX_ERROR_STRINGS>;

// Filled at the first lookup; only the run manager and the tokenizer have
// error strings.
const ModuleTable* moduleTable(unsigned module) {
    static const ModuleTable thm = [] {
        ModuleTable t;
        t[1] = "Fatal error - Taskhand invoked with wrong parameters";
        return t;
    }();
    static const ModuleTable tokenizer = [] {
        ModuleTable t;
        t[1] = "Error - Invalid option %s specified";
        return t;
    }();
    switch (module) {
        case 0:
            return &thm;
        case 1:
            return &tokenizer;
        default:
            return nullptr;
    }
}

}  // namespace

const std::string& TaskhandErrorStrings::getErrorString(S16 errorNumber) {
    static const std::string empty;
    unsigned module, index;
    if (!thStringIdSplit(static_cast<U16>(errorNumber), module, index))
        return empty;
    const ModuleTable* table = moduleTable(module);
    return table ? (*table)[index] : empty;
}

std::string* TaskhandErrorStrings::getStatusMsgString(int statusCode) {
    for (const StatusMessage& entry : gMWStatusMessages) {
        if (entry.id == statusCode)
            return new std::string(entry.text);
    }
    return new std::string("None");
}
