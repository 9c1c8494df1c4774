// Firmware that answers from a script: the reports of the first controller
// run in process while every answer they get (status and data) comes from
// bytes, so that counts, lengths and offsets are whatever the bytes say.
//
// The tool reaches its RAID access library by loading libcorbelix.so from
// the folder of the running program; the fuzz build puts a stand-in there
// whose one entry calls tovraneHostileAnswer below. Detection is answered by
// the simulated library (the built-in host); from then on the script answers.
//
// An input starts with one byte that picks the command (modulo the number of
// commands: /c0 show all, /c0/vall show all J, /c0/eall/sall show all); the
// rest is the script of that command's run, from the readiness read that
// selection sends onwards. One command per input keeps the answers of a
// script with the requests they were made for.
//
// A script is a sequence of answers, one per request in the order they come:
//   U8 status  (0: success; 0xFF: a U32 status follows; else a status of a table)
//   U16 length (little-endian), then that many bytes,
// written over the request's area from its start (never past it): the data
// of a DCMD, and for every other request the whole record the library is
// handed, so that what a pass-through head carries back (SCSI status, sense,
// the lengths returned) comes from the script too. A request after the end of
// the script answers status 1 with no data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "libmods/DataPro/QjLibRecords.h"

extern "C" U32 tovraneHostileAnswer(QJ_LIB_CMD_PARAM_T* param);

namespace hostile {

// Loads the simulated library, detects the first RAID controller of the
// built-in host (in a fresh state folder, removed at exit) and silences
// standard output. False when no controller is found.
bool setUp();

// How a run used its script.
struct Use {
    size_t requests = 0;  // requests answered, from the script or past its end
    size_t left = 0;      // script bytes no request took
};

// Runs the command an input picks once against the rest of the input.
Use runInput(const uint8_t* input, size_t size);

// One seed per command: its selector and the script of what the simulated
// library answered, which takes the command down its usual path. `requests`
// hears how many requests each run sent.
std::vector<std::string> recordSeeds(std::vector<size_t>* requests = nullptr);

}  // namespace hostile
