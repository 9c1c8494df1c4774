// The notes a drive or enclosure download adds to a failure row when a step
// it already took cannot be taken back, so that a user reads what the device
// now holds rather than a bare failure. The RAID and the HBA processors put
// the same words to the same outcomes.
#pragma once

#include <string>

namespace keptpieces {

// A deferred image was downloaded and saved; only its activation failed.
constexpr const char* kImageSaved =
    "the new firmware is saved on the device and runs from its next reset or power cycle";
// The controller's offline download mode could not be switched off again.
constexpr const char* kOfflineModeLeft =
    "the controller is left in its offline download mode; run the command again or reset the "
    "controller";

// A failure row's text with the note of what stays.
inline std::string withNote(const std::string& text, const char* note) {
    std::string out = text;
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out + "; " + note + ".";
}

}  // namespace keptpieces
