// The text block in which the event commands print one controller event:
// its sequence number, time, code, class, locale and description, then the
// lines of its arguments as their argument type lays them out. Every reader
// of the event log (the event report, the failed-drive file, the full
// controller report) takes its wording from here.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"

class FileHandle;

namespace evttext {

// The console form prints the degraded-media lines of a drive; the file form
// prints "None" in their place.
enum class Form { Console, File };

// Takes one piece of the block; false when it could not be written, which
// ends the block there.
using Sink = std::function<bool(const std::string&)>;

// The console (through the numbered-message printer) and an open file.
Sink consoleSink();
Sink fileSink(FileHandle* file);

// The local zone's daylight-saving shift in seconds: how far the C library
// moves 2000-01-01 00:00 when told it is summer time. Only applied to times
// that fall in summer time.
long dstShiftSeconds();

// The C library's asctime text of a broken-down time, newline included,
// formatted with bounds whatever the fields hold.
std::string asctimeText(const tm& t);

// The time line of a firmware time stamp: seconds since the last reboot for
// a stamp of 0xFF000000 or more, else the local time, shifted back once when
// it falls in daylight saving.
std::string timeLine(U32 timeStamp);

// The drive lines (the OEM wording says "Bay" for "Slot") and the
// virtual-drive line.
bool pdLines(const KX_EVT_ARG_PD& pd, bool oemWording, const Sink& put);
bool ldLines(const KX_EVT_ARG_LD& ld, const Sink& put);

// The whole block of one event; false as soon as the sink refused a piece.
bool eventBlock(const KX_EVT_DETAIL& evt, Form form, bool oemWording, const Sink& put);

// The block as one text.
std::string eventBlockText(const KX_EVT_DETAIL& evt, Form form, bool oemWording);

}  // namespace evttext
