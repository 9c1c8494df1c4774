#include "libmods/PelError/OxuStatus.h"

#include <array>
#include <cstddef>

namespace {

struct StatusCells {
    const char* code;
    const char* name;
    const char* text;
    const char* oemText;
};

// The table lists every code; a text of "-" means no entry, an OEM text of
// "same" the standard wording.
constexpr StatusCells kCells[] = {
#include "libmods/PelError/gen/OxuStatus.inc"
};

constexpr bool same(const char* a, const char* b) {
    for (; *a != '\0' || *b != '\0'; ++a, ++b) {
        if (*a != *b)
            return false;
    }
    return true;
}

constexpr S32 number(const char* text) {
    if (*text == '\0')
        throw "empty code";
    S32 v = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            throw "not a code";
        v = v * 10 + (*text - '0');
    }
    return v;
}

constexpr S32 kInvalidStatus = 255;
// The entry of the invalid status stands right after this code's.
constexpr S32 kInvalidStatusAfter = 88;

constexpr bool hasEntry(const StatusCells& row) {
    return !same(row.text, "-") || number(row.code) == kInvalidStatus;
}

constexpr size_t countEntries() {
    size_t n = 0;
    for (const StatusCells& row : kCells)
        n += hasEntry(row) ? 1 : 0;
    return n;
}

constexpr size_t kEntries = countEntries();

constexpr OxuErrorMsgEntry entryOf(const StatusCells& row, bool oem) {
    if (number(row.code) == kInvalidStatus)
        return {kInvalidStatus, ""};
    return {number(row.code), oem && !same(row.oemText, "same") ? row.oemText : row.text};
}

constexpr std::array<OxuErrorMsgEntry, kEntries> buildTable(bool oem) {
    std::array<OxuErrorMsgEntry, kEntries> table{};
    size_t n = 0;
    const StatusCells* invalid = nullptr;
    for (const StatusCells& row : kCells) {
        if (number(row.code) == kInvalidStatus)
            invalid = &row;
    }
    if (!invalid)
        throw "no invalid-status row";
    for (const StatusCells& row : kCells) {
        if (!hasEntry(row) || &row == invalid)
            continue;
        table[n++] = entryOf(row, oem);
        if (number(row.code) == kInvalidStatusAfter)
            table[n++] = entryOf(*invalid, oem);
    }
    if (n != kEntries)
        throw "invalid status misplaced";
    return table;
}

constexpr auto kStandard = buildTable(false);
constexpr auto kOem = buildTable(true);

constexpr bool codesUnique(const std::array<OxuErrorMsgEntry, kEntries>& table) {
    for (size_t i = 0; i < table.size(); ++i) {
        for (size_t j = i + 1; j < table.size(); ++j) {
            if (table[i].code == table[j].code)
                return false;
        }
    }
    return true;
}

static_assert(codesUnique(kStandard), "a status code listed twice");

const char* findText(const OxuErrorMsgEntry* table, size_t count, int status) {
    for (size_t i = 0; i < count; ++i) {
        if (table[i].code == status)
            return table[i].text;
    }
    return nullptr;
}

}  // namespace

const OxuErrorMsgEntry* const OxuMWCliErrorMsg = kStandard.data();
const OxuErrorMsgEntry* const OxuMWCliErrorMsgTIX = kOem.data();

int getErrorStringsSize() {
    return static_cast<int>(sizeof(kStandard));
}

int getErrorStringsSizeTIX() {
    return static_cast<int>(sizeof(kOem));
}

const char* getOxuStatusText(int status, bool oem) {
    if (status < 1 || status > 254)
        return nullptr;
    return findText(oem ? OxuMWCliErrorMsgTIX : OxuMWCliErrorMsg, kEntries, status);
}
