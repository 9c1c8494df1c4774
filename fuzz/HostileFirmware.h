// Firmware that answers from a script: the reports of the first controller
// run in process while every answer they get (status and data) comes from
// bytes, so that counts, lengths and offsets are whatever the bytes say.
//
// The tool reaches its RAID access library by loading libcorbelix.so from
// the folder of the running program; the fuzz build puts a stand-in there
// whose one entry calls tovraneHostileAnswer below. Detection is answered by
// the simulated library (the built-in host); from then on the script answers.
//
// A script is a sequence of answers, one per request in the order they come:
//   U8 status  (0: success; 0xFF: a U32 status follows; else a status of a table)
//   U16 length (little-endian), then that many bytes of data,
// the data written over the request's data area from its start (never past
// it). A request after the end of the script answers status 1 with no data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "libmods/DataPro/QjLibRecords.h"

extern "C" U32 tovraneHostileAnswer(QJ_LIB_CMD_PARAM_T* param);

namespace hostile {

// Loads the simulated library, detects the first RAID controller of the
// built-in host (in a fresh state folder) and silences standard output.
// False when no controller is found.
bool setUp();

// Runs the snapshot and the reports once against the script.
void runReports(const uint8_t* script, size_t size);

// Runs the reports once against the simulated library and returns the
// script of what it answered: a seed that takes the reports down their
// usual paths.
std::string recordReports();

}  // namespace hostile
