// Process-wide flags the run manager sets from the parsed commands before
// dispatch; each starts false and is never cleared.
#pragma once

extern bool isFWDownload;    // some parsed command downloads firmware
extern bool isEraseCommand;  // some parsed command erases
extern bool isGetCommand;    // some parsed command gets or sets
extern bool isKXOnly;        // the command is restricted to the RAID access library

// Set by command dispatch when a controller reports OEM code 3: the OEM
// wording of status texts, legends and reports from then on; never cleared.
extern bool isOEMzr;

// Download, erase, set and get can recover a controller in an invalid state,
// so such controllers are explored and detected while one of them runs.
inline bool isRecoveryVerbRunning() {
    return isFWDownload || isEraseCommand || isGetCommand;
}
