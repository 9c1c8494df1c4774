// The event catalogue both access libraries build their events from: one row
// per event code, so that an event built from an adapter carries the code,
// class, locale, argument type and description a RAID controller would give
// it. Two tables are taken over as they stand: the rows the HBA library
// produces, with every column (EventCatalogue.tsv), and the description text
// of every code (EventTexts.tsv). A code that neither names is an empty row
// with its code.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "hbalib/src/core/QjEventCatalogue.h"

namespace qjcore {

namespace {

struct FullRow {
    U32 code;
    const char* eventClass;  // the class with its name, e.g. "2 (critical)"
    U16 locale;
    U32 argType;
    const char* description;
};
constexpr FullRow kFullRows[] = {
#include "hbalib/src/core/gen/EventCatalogue.inc"
};

struct TextRow {
    U32 code;
    const char* description;
};
constexpr TextRow kTextRows[] = {
#include "hbalib/src/core/gen/EventTexts.inc"
};

static_assert(sizeof kFullRows / sizeof kFullRows[0] == 39, "rows with every column");
static_assert(sizeof kTextRows / sizeof kTextRows[0] == 650, "codes with a text");

// The leading signed number of a class cell.
constexpr S8 classOf(const char* cell) {
    bool negative = *cell == '-';
    if (negative)
        ++cell;
    int value = 0;
    for (; *cell >= '0' && *cell <= '9'; ++cell)
        value = value * 10 + (*cell - '0');
    return S8(negative ? -value : value);
}

constexpr bool sameText(const char* a, const char* b) {
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr QJ_EVENT_DESCRIPTION row(U32 code) {
    for (const FullRow& r : kFullRows)
        if (r.code == code)
            return {code, r.locale, classOf(r.eventClass), r.argType, r.description};
    for (const TextRow& t : kTextRows)
        if (t.code == code)
            return {code, 0, 0, 0, t.description};
    return {code, 0, 0, 0, ""};
}

// Both tables give the texts of the full rows; they must agree, and no code
// may appear twice or lie outside the catalogue.
constexpr bool tablesAgree() {
    for (size_t i = 0; i < sizeof kFullRows / sizeof kFullRows[0]; ++i) {
        if (kFullRows[i].code >= KX_EVT_COUNT)
            return false;
        bool texted = false;
        for (const TextRow& t : kTextRows)
            if (t.code == kFullRows[i].code)
                texted = sameText(t.description, kFullRows[i].description);
        if (!texted)
            return false;
        for (size_t k = i + 1; k < sizeof kFullRows / sizeof kFullRows[0]; ++k)
            if (kFullRows[k].code == kFullRows[i].code)
                return false;
    }
    for (size_t i = 0; i < sizeof kTextRows / sizeof kTextRows[0]; ++i) {
        if (kTextRows[i].code >= KX_EVT_COUNT)
            return false;
        for (size_t k = i + 1; k < sizeof kTextRows / sizeof kTextRows[0]; ++k)
            if (kTextRows[k].code == kTextRows[i].code)
                return false;
    }
    return true;
}
static_assert(tablesAgree(), "the two event tables disagree");

}  // namespace

#define QJ_EVT_ROW1(n) row(n)
#define QJ_EVT_ROW10(n)                                                                 \
    QJ_EVT_ROW1(n), QJ_EVT_ROW1(n + 1), QJ_EVT_ROW1(n + 2), QJ_EVT_ROW1(n + 3),         \
        QJ_EVT_ROW1(n + 4), QJ_EVT_ROW1(n + 5), QJ_EVT_ROW1(n + 6), QJ_EVT_ROW1(n + 7), \
        QJ_EVT_ROW1(n + 8), QJ_EVT_ROW1(n + 9)
#define QJ_EVT_ROW100(n)                                                                        \
    QJ_EVT_ROW10(n), QJ_EVT_ROW10(n + 10), QJ_EVT_ROW10(n + 20), QJ_EVT_ROW10(n + 30),          \
        QJ_EVT_ROW10(n + 40), QJ_EVT_ROW10(n + 50), QJ_EVT_ROW10(n + 60), QJ_EVT_ROW10(n + 70), \
        QJ_EVT_ROW10(n + 80), QJ_EVT_ROW10(n + 90)

// Constant data, ready before any code runs.
constexpr QJ_EVENT_DESCRIPTION EventDescription[KX_EVT_COUNT] = {
    QJ_EVT_ROW100(0),   QJ_EVT_ROW100(100), QJ_EVT_ROW100(200), QJ_EVT_ROW100(300),
    QJ_EVT_ROW100(400), QJ_EVT_ROW100(500), QJ_EVT_ROW10(600),  QJ_EVT_ROW10(610),
    QJ_EVT_ROW10(620),  QJ_EVT_ROW10(630),  QJ_EVT_ROW10(640),  QJ_EVT_ROW10(650),
    QJ_EVT_ROW1(660),   QJ_EVT_ROW1(661),   QJ_EVT_ROW1(662),
};

#undef QJ_EVT_ROW100
#undef QJ_EVT_ROW10
#undef QJ_EVT_ROW1

static_assert(EventDescription[662].code == 662, "one row per code");

void QJStampRecord(KX_EVT_DETAIL& record, const QJ_EVENT_DESCRIPTION& row, const char* text) {
    record.cl.w = 0;
    record.cl.kxEventClassLocale.locale = row.locale;
    record.cl.kxEventClassLocale.eventClass = row.eventClass;
    record.argType = U8(row.argType);
    std::memset(record.description, 0, sizeof record.description);
    std::memcpy(record.description, text, std::min<size_t>(std::strlen(text), sizeof record.description - 1));
}

}  // namespace qjcore
