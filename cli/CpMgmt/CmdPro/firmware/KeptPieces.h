// The notes a drive or enclosure download adds to a failure row when a step
// it already took cannot be taken back, so that a user reads what the device
// now holds rather than a bare failure. The RAID and the HBA processors put
// the same words to the same outcomes.
#pragma once

#include <initializer_list>
#include <string>

namespace keptpieces {

// A deferred image was downloaded and saved; only its activation failed.
constexpr const char* kImageSaved =
    "the new firmware is saved on the device and runs from its next reset or power cycle";
// The controller's offline download mode could not be switched off again.
constexpr const char* kOfflineModeLeft =
    "the controller is left in its offline download mode; run the command again or reset the "
    "controller";

// The activation answered success: the device runs the new firmware, and
// only a step after it failed.
constexpr const char* kActivated = "the new firmware was activated on the device";
// The controller's preparation for a download to the device outlives a
// transfer that failed; the next download's preparation replaces it.
constexpr const char* kStillPrepared =
    "the controller stays prepared for this download until the next download replaces the "
    "preparation";

// A piece whose answer did not come back may have reached the device.
constexpr const char* kAnswerLost =
    "whether the device took the new firmware is not known: its answer did not come back";

// A failure row's text with the note of what stays.
inline std::string withNote(const std::string& text, const char* note) {
    std::string out = text;
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out + "; " + note + ".";
}

// The text with each note that applies, in order.
inline std::string withNotes(const std::string& text, std::initializer_list<const char*> notes) {
    std::string out = text;
    for (const char* note : notes)
        out = withNote(out, note);
    return out;
}

}  // namespace keptpieces
