// What the controller property reports share: their rows, their failure
// texts, and the table-driven form of the many properties that are one
// getter, one value rule and one failure text.
#pragma once

#include <cstddef>
#include <string>

#include "cli/CpMgmt/CmdPro/ctrl/SwCtPrCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

class Adapter;

// The run's shared result, which the reports add to next to their rows.
struct SwCtPrCpReportAccess {
    static json::Array& arrStat(SwCtPrCp& cp) { return cp.arrStat; }
    static json::Object& objObj(SwCtPrCp& cp) { return cp.objObj; }
    static char* msgStr(SwCtPrCp& cp) { return cp.msgStr; }
    static std::size_t msgStrSize(SwCtPrCp& cp) { return sizeof(cp.msgStr); }
    // Whether the run's one result block has been printed already.
    static bool outputDone(SwCtPrCp&) { return SwCtPrCp::errorHandled; }
};

namespace ctrlprops {

// A row of status 0 in the property list.
void addRow(SwCtPrCp& cp, SwCtPrCpRun& run, const std::string& name, const std::string& value);
// A row of any status in the property list; the command does not fail for it.
void addRowWithStatus(SwCtPrCp& cp, SwCtPrCpRun& run, int status, const std::string& name,
                      const std::string& text);
// A row in the error list; the command fails. Status 0 gives the two-member
// row that a property the controller does not support shows.
void addError(SwCtPrCp& cp, SwCtPrCpRun& run, int status, const std::string& name,
              const std::string& text);

// The firmware status text of a status (empty for a status without one).
std::string fwText(SwCtPrCp& cp, int status);
// The firmware status text, or `fallback` when there is none.
std::string fwTextOr(SwCtPrCp& cp, int status, const char* fallback);

const char* onOff(bool on);
// printf of one value into a text.
std::string format(const char* fmt, long long value);
// A status text of the numbered table with its object words.
std::string cliMessage(int id);
// The adapter the property reads go through; null only when the frame had none.
Adapter& adapter(SwCtPrCpRun& run);

// How a value becomes its text.
enum class Rule {
    Format,  // printf with the value
    OnIf1,   // 1 "ON", else "OFF"
    OnIf0,   // 0 "ON", else "OFF"
    OnIfSet, // not 0 "ON", 0 "OFF"
    OffIf1,  // 1 "OFF", else "ON"
    Words,   // words[value], `other` past the list
};

struct ValueRule {
    Rule rule;
    const char* format;
    const char* const* words;
    std::size_t wordCount;
    const char* other;
};

std::string valueText(const ValueRule& rule, long long value);

// Where a failure's text comes from.
enum class Failure {
    Fixed,         // the property's own text
    Firmware,      // the firmware status text, even when empty
    FirmwareElse,  // the firmware status text, else the property's own text
};

using PropertyRead = int (*)(Adapter& adapter, long long& value);
using CapabilityTest = bool (*)(const KX_CTRL_INFO& info);

// One property of a single getter.
struct SimpleProperty {
    U16 token;
    const char* name;
    PropertyRead read;
    ValueRule value;
    const char* failure;
    Failure failureKind;
    CapabilityTest supported;  // null: every controller has it
    const char* notSupported;
    int notSupportedMessage = 0;  // a numbered status text in place of notSupported
};

// Runs one simple property under `name` (the table's, unless the caller
// words it for the controller) and returns its status.
int runSimple(SwCtPrCp& cp, SwCtPrCpRun& run, const SimpleProperty& property,
              const std::string& name);
// The property of the attribute's token in `table`, run under its own name.
int runSimpleFromTable(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue* attr,
                       const SimpleProperty* table, std::size_t count);

// Registers every property of a table under one report that finds the
// attribute's property in it.
template <const SimpleProperty* Table, std::size_t Count>
struct SimpleTableRegistration {
    static int report(SwCtPrCp& cp, SwCtPrCpRun& run, KeyValue* attr) {
        return runSimpleFromTable(cp, run, attr, Table, Count);
    }
    SimpleTableRegistration() {
        for (std::size_t i = 0; i < Count; ++i)
            SwCtPrCpPropertyRegistration{Table[i].token, report};
    }
};

// Reads one value of any integral type through a getter of the adapter.
template <typename T>
int readAs(Adapter& adapter, int (Adapter::*getter)(T*), long long& value) {
    T read{};
    const int status = (adapter.*getter)(&read);
    if (status == 0)
        value = static_cast<long long>(read);
    return status;
}

// Helpers for the tables.
constexpr ValueRule fmt(const char* format) {
    return {Rule::Format, format, nullptr, 0, nullptr};
}
constexpr ValueRule onIf1() {
    return {Rule::OnIf1, nullptr, nullptr, 0, nullptr};
}
constexpr ValueRule onIf0() {
    return {Rule::OnIf0, nullptr, nullptr, 0, nullptr};
}
constexpr ValueRule onIfSet() {
    return {Rule::OnIfSet, nullptr, nullptr, 0, nullptr};
}
constexpr ValueRule offIf1() {
    return {Rule::OffIf1, nullptr, nullptr, 0, nullptr};
}
template <std::size_t N>
constexpr ValueRule words(const char* const (&list)[N], const char* other) {
    return {Rule::Words, nullptr, list, N, other};
}

// The personality words of a personality bit set; OEM id 2 names bit 3 "eHBA".
std::string personalityWords(U8 bits, int oem);
// The drive classes of the spin-down bit set, or "None".
std::string spinDownClasses(U8 bits);
// Virtual-drive ids joined by ",", or "None" for none.
std::string idList(const ArrayList<U16>& ids);

}  // namespace ctrlprops

#define CTRLPROP_READ(getter)                                             \
    [](Adapter& a, long long& v) -> int {                                 \
        return ::ctrlprops::readAs(a, &Adapter::getter, v);               \
    }
#define CTRLPROP_CAP(path) [](const KX_CTRL_INFO& i) -> bool { return i.path != 0; }
