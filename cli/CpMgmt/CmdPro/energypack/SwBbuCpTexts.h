// The texts the energy-pack reports make of the pack's records: model, state,
// retention, design modes, learn schedule and dates. Free of any controller,
// so that each rule can be checked on its own.
#pragma once

#include <cstddef>
#include <string>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"

namespace bbutext {

extern const char* const kDayNames[7];     // "SUN" first, by tm_wday
extern const char* const kMonthNames[12];  // "January" first, by tm_mon

// The "Model" of the pack; false when the model comes from a design record
// that was not read.
bool packModel(const KX_BBU_STATUS& status, const KX_BBU_DESIGN_INFO& design, bool designRead,
               std::string& model);

// The "State" of a state code of the controller data object; empty for a
// code without a name.
std::string packState(int code);

// The retention hours of a battery's status detail.
std::string retentionText(int oem, U8 hours);

// A firmware time split by the calendar alone, "YYYY/MM/DD  hh:mm:ss"; "None"
// for 0. Times counted from the controller's start show the year 9999.
std::string secondsToDate(U32 seconds);

// The byte count of a mode list of `count` entries, and how many entries a
// list of `bytes` bytes really holds. Worked out in full width: the count
// comes from the firmware and may be anything.
std::size_t modeListBytes(U32 count);
std::size_t modeEntriesIn(U32 count, std::size_t bytes);
// The longest list the tool asks for: what one request's length can carry.
constexpr std::size_t kMaxModeListBytes = 4 + 8 * ((0xFFFF - 4) / 8);

// One entry of the available-modes report.
std::string modeDescription(const KX_BBU_MODE& mode);

// The two lines that describe the current design mode; false when no entry
// carries it. Mode 0 leaves both texts as they are and counts as formed.
bool designModeTexts(U8 bbuMode, const KX_BBU_MODE* entries, std::size_t count, std::string& first,
                     std::string& second);

// A firmware time as the local wall-clock time it was set for,
// "DDD, Month D, YYYY at hh:mm:ss"; false when the host cannot convert it.
bool learnTimeText(U32 fwSeconds, std::string& out);

// The learn period in whole weeks and the days beyond them.
std::string learnInterval(U32 periodSeconds);

// The "Auto Learn Mode" row; false when the pack shows none.
bool autoLearnModeText(U8 batteryType, U8 autoLearnModeSupport, U8 mode, bool transparent,
                       std::string& out);

}  // namespace bbutext
