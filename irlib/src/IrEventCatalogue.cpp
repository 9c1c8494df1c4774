// The integrated-RAID library's event catalogues: rows 0-645 of the shared
// catalogue with this library's own wording of row 63 and the class, locale
// and argument type of the volume and member rows it produces (taken over
// as they stand, IrEventRows.tsv), and the one-row diagnostic catalogue.
#include <array>

#include "irlib/src/IrEvents.h"

namespace qjir {

namespace {

// The part of a catalogue row that comes from the generated table. The argument type is kept apart
// in kArgTypes and joined by position.
struct IrRow {
    U32 code;
    S8 eventClass;
    U16 locale;
    const char* description;
};
constexpr IrRow kIrRows[] = {
#include "irlib/src/gen/IrEventRows.inc"
};
static_assert(sizeof kIrRows / sizeof kIrRows[0] == 42, "the rows this library produces");

// The argument type of each of those rows: what the mapping fills.
struct ArgRow {
    // The code is repeated here so that the compiler can check the pairing of the two tables.
    U32 code;
    U32 argType;
};
constexpr ArgRow kArgTypes[] = {
    {47, KX_EVT_ARGS_LD_LBA_PD_LBA}, {48, KX_EVT_ARGS_LD},       {50, KX_EVT_ARGS_PD_LBA_LD},
    {52, KX_EVT_ARGS_LD_PROG},       {53, KX_EVT_ARGS_LD},       {56, KX_EVT_ARGS_LD},
    {58, KX_EVT_ARGS_LD},            {60, KX_EVT_ARGS_PD_LBA_LD}, {61, KX_EVT_ARGS_LD},
    {65, KX_EVT_ARGS_LD_PROG},       {66, KX_EVT_ARGS_LD},       {68, KX_EVT_ARGS_LD},
    {70, KX_EVT_ARGS_LD},            {72, KX_EVT_ARGS_LD},       {73, KX_EVT_ARGS_LD_PROP},
    {74, KX_EVT_ARGS_LD},            {77, KX_EVT_ARGS_LD_PROG},  {80, KX_EVT_ARGS_LD},
    {81, KX_EVT_ARGS_LD_STATE},      {92, KX_EVT_ARGS_PD},       {100, KX_EVT_ARGS_PD},
    {102, KX_EVT_ARGS_PD},           {103, KX_EVT_ARGS_PD_PROG}, {105, KX_EVT_ARGS_PD},
    {109, KX_EVT_ARGS_PD_LBA},       {113, KX_EVT_ARGS_CDB_SENSE}, {114, KX_EVT_ARGS_PD_STATE},
    {135, KX_EVT_ARGS_PD_SPARE},     {136, KX_EVT_ARGS_PD_SPARE}, {137, KX_EVT_ARGS_PD},
    {138, KX_EVT_ARGS_LD},           {139, KX_EVT_ARGS_LD},      {193, KX_EVT_ARGS_PD},
    {196, KX_EVT_ARGS_PD},           {197, KX_EVT_ARGS_PD_LBA},  {219, KX_EVT_ARGS_NONE},
    {220, KX_EVT_ARGS_NONE},         {226, KX_EVT_ARGS_PD_LBA_LBA}, {236, KX_EVT_ARGS_PD},
    {245, KX_EVT_ARGS_PD},           {288, KX_EVT_ARGS_PD_PATHINFO}, {289, KX_EVT_ARGS_PD_PATHINFO},
};
static_assert(sizeof kArgTypes / sizeof kArgTypes[0] == sizeof kIrRows / sizeof kIrRows[0],
              "an argument type for every row");

constexpr U32 kRow63 = 63;
constexpr const char* kRow63Text = "Consistency Check found inconsistent parity on %s at strip %lx";

// Built in layers where the later one wins: the shared rows, then the text of row 63, then the
// rows of kIrRows. The index of a row is its event code.
struct Catalogue {
    std::array<QJ_EVENT_DESCRIPTION, QJ_IR_EVT_COUNT> rows;
    Catalogue() {
        for (U32 c = 0; c < QJ_IR_EVT_COUNT; ++c)
            rows[c] = qjcore::EventDescription[c];
        // Only the text is replaced; row 63 keeps the shared class, locale and argument type.
        rows[kRow63].description = kRow63Text;
        for (size_t i = 0; i < sizeof kIrRows / sizeof kIrRows[0]; ++i) {
            // The code is used as an index without a check at run time. argTypesInOrder has
            // already proved at compile time that it is below QJ_IR_EVT_COUNT.
            QJ_EVENT_DESCRIPTION& r = rows[kIrRows[i].code];
            r.eventClass = kIrRows[i].eventClass;
            r.locale = kIrRows[i].locale;
            r.description = kIrRows[i].description;
            r.argType = kArgTypes[i].argType;
        }
    }
};

// A row added to one table at a different position than in the other would give events the wrong
// argument type. This turns such a slip into a build error.
constexpr bool argTypesInOrder() {
    for (size_t i = 0; i < sizeof kIrRows / sizeof kIrRows[0]; ++i)
        if (kIrRows[i].code != kArgTypes[i].code || kIrRows[i].code >= QJ_IR_EVT_COUNT)
            return false;
    return true;
}
static_assert(argTypesInOrder(), "the argument types follow the rows");

}  // namespace

const QJ_EVENT_DESCRIPTION* qjir3_EventDescription() {
    // Built on first use from the shared rows (constant from then on).
    static const Catalogue* c = new Catalogue();
    // The object is never deleted, so pointers to its rows stay valid for as long as the process
    // runs.
    return c->rows.data();
}

const QJ_EVENT_DESCRIPTION qjir3_DiagEvtDescription[1] = {
    {QJ_IR_DIAG_EVT_CODE, 0x0020, 2, KX_EVT_ARGS_NONE, "Diagnostic trigger fired"},
};

// Looks in the catalogue first, then in the diagnostic row. A code in neither gives null, which
// callers must test for.
const QJ_EVENT_DESCRIPTION* IrEventRow(U32 code) {
    if (code < QJ_IR_EVT_COUNT)
        return &qjir3_EventDescription()[code];
    // The first comparison keeps the unsigned subtraction from wrapping. With a one-row table only
    // the exact code passes: a code one lower gives a difference of 1.
    if (code <= QJ_IR_DIAG_EVT_CODE && QJ_IR_DIAG_EVT_CODE - code < 1)
        return &qjir3_DiagEvtDescription[QJ_IR_DIAG_EVT_CODE - code];
    return nullptr;
}

bool EventPassesFilter(U32 code, KX_EVT_CLASS_LOCALE filter) {
    return qjcore::QJRowPassesFilter(IrEventRow(code), filter);
}

}  // namespace qjir
