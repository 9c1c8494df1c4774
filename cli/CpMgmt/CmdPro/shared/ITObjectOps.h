// The twin processors that send one library command per drive (hot spare
// add and delete) or per volume (consistency check start and stop): one run
// serves both of a pair, the pair differing only in the command it sends
// and in its texts.
#pragma once

#include <cstddef>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"

struct KX_LD_INFO;
struct KX_PD_INFO;
class CpController;
class MWCliRootCp;
class ParsedObject;

struct ItObjectOp {
    const char* cls;
    // The library command for one drive (device id, sequence number, and
    // its step among several) or one volume (target id, sequence number).
    U32 (*sendDrive)(int ctrlType, U32 ctrlId, U16 deviceId, U16 seqNum, QJ_SPARE_STEP_T* step);
    U32 (*sendVolume)(int ctrlType, U32 ctrlId, U8 targetId, U16 seqNum);
    const char* failText;     // the row of an object the library refused
    const char* successText;  // the description when every object succeeded
    // What a volume's record foretells: null when it may be sent, else the
    // refusal of its row. `planned` volumes of the command come before it.
    const char* (*judgeVolume)(const KX_LD_INFO& ld, size_t planned);
    // The same of a drive's record.
    const char* (*judgeDrive)(const KX_PD_INFO& pd);
    // Each drive sent takes one of the controller's hot spare places.
    bool takesSparePlace;
};

// `arrStat` is the processor's detailed-status rows, `printed` its
// result-block-printed flag.
// /cx[/ex]/sx add|delete hotsparedrive: every addressed drive read and
// judged, then each sent until the adapter refuses one; a drive that cannot
// be read or is refused, or a named drive not found (255), leaves every
// drive as it was. The status of the last failing drive.
int itRunDriveOp(MWCliRootCp& cp, json::Array& arrStat, const bool& printed, const ItObjectOp& op,
                 CpController* cpController, ParsedObject* parsed);
// /cx/vx|vall start|stop cc: every addressed volume read and judged, then
// each sent; a volume that cannot be read or is refused, or a named volume
// not found, leaves every volume as it was. The status of the last failing
// volume.
int itRunVolumeOp(MWCliRootCp& cp, json::Array& arrStat, const ItObjectOp& op,
                  CpController* cpController, ParsedObject* parsed);
