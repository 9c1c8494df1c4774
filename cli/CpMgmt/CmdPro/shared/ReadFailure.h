// The row text of a read that a command needed and did not get: what it
// read and the status it was answered, so that a user sees which record the
// controller would not give, never a status's generic text ("invalid
// arguments") or the name of the step that met it.
#pragma once

#include <cstdio>
#include <string>

namespace readfailure {

// The row of a drive left as it was because another drive of the command
// could not be judged.
constexpr const char* kDriveNotChanged = "Not changed: another drive could not be judged.";
// The same of a virtual drive.
constexpr const char* kVolumeNotChanged =
    "Not changed: another virtual drive could not be judged.";

// "Failed to read <what> (status N)": a firmware status (or the tool's own
// -1) in decimal, a library status (above a byte) in hex as the library
// documents it.
inline std::string text(const std::string& what, int status) {
    char code[32];
    if (status >= -1 && status <= 0xFF)
        std::snprintf(code, sizeof(code), "%d", status);
    else
        std::snprintf(code, sizeof(code), "0x%X", static_cast<unsigned>(status));
    return "Failed to read " + what + " (status " + code + ")";
}

}  // namespace readfailure
