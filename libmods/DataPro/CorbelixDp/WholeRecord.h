// The one reader of every record the RAID access library writes back: a DCMD
// read and the library's own controller records. Neither tells how many bytes
// it wrote, and an answer cut short reads as zeros: a name erased, a cache
// policy turned off, a controller without model or ports, and a setting
// written back from such a record erases what the cut left out. So the area
// is filled with a pattern before the request goes out, and the answer is
// whole only when the last byte of its record (its own size, or the size its
// header declares, within what was asked) no longer holds it. A last byte
// that holds the pattern may be the record's own: the request is made once
// more under a second pattern, and a byte that keeps both was never written.
// A record cut both times fails with kIncompleteRecord and the caller's area
// as it gave it; the bytes past a whole record are left as the caller gave
// them too. What the caller writes at the head of a read for the firmware
// to read (the room it gives, the page it asks for) is sent as written on
// every asking and never filled. A request that goes both ways is judged
// when it is known to be a read with input of its own (a configuration
// page, the automatic-configuration parameters, a span list, the NV cache's
// counts): its input is sent as written, the rest filled and judged; any
// other is the caller's record and is sent as it is.
#pragma once

#include <functional>
#include <string>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace wholerecord {

// The tool's own status for an answer that was not whole: no library or
// firmware status has this value (their low byte stays non-zero, so an exit
// code made from it is not 0).
constexpr U32 kIncompleteRecord = 0x8FFE;

// How a record's end is known.
enum class Kind : U8 {
    Unjudged,   // not a read, or nothing to judge
    Fixed,      // its own size: the length asked
    SizeAt0,    // a U32 at offset 0 gives the whole record's bytes
    TotalAt0,   // a U32 at offset 0 gives the entries' bytes; the head is 8 more
    Total16At0, // the same as a U16
    Size16At0,  // a U16 at offset 0 gives the whole record's bytes
    EntriesAt4, // U16 entry size at 4, U16 count at 6, U8 offset of the first at 8
    CountAt0,   // a U32 at offset 0 counts entries of a fixed size after the head
    Config,     // the configuration record: its header's counts and sizes
    Counted,    // a word of `width` bytes at `at` counts `entry`-byte units after the head
    MpiPage,    // a configuration page after the caller's request head: the page's own header
};

struct Shape {
    Kind kind = Kind::Unjudged;
    U32 head = 0;   // bytes of the header that tells the size
    U32 entry = 0;  // CountAt0, Counted: bytes of one entry (Counted: 1 for a byte count)
    U32 at = 0;     // Counted: where the word is
    U8 width = 0;   // Counted: its bytes (1, 2 or 4)
    // Leading bytes the caller writes for the firmware to read (the room it
    // gives, say): sent as given, never filled.
    U32 keep = 0;
    // Where the caller's own bytes begin again after the record the firmware
    // writes (0: they do not): a list the firmware reads and hands back as
    // it came, sent as given, never filled and never judged.
    U32 inputFrom = 0;
    // A read whose request goes both ways: the caller's `keep` leading bytes
    // (and those from `inputFrom`) are its input, the rest the answer.
    bool bothWays = false;
};

// The shape of the record a DCMD read with this opcode and mailbox (byte 0,
// and word 1 where it picks what is read) answers.
Shape dcmdShape(U32 opcode, U8 mboxByte0, U32 mboxWord1 = 0);

// Where a whole record of this shape ends within `asked` bytes of `bytes`,
// filled with `fill` before the answer; 0 when the answer is cut (the header
// or the record's last byte still holds the fill).
U32 wholeEnd(const Shape& shape, const U8* bytes, U32 asked, U8 fill);

using Entry = std::function<U32(QJ_LIB_CMD_PARAM_T*)>;

// Sends `param` through `entry`, judging the record it reads; any other
// request goes through as it is.
U32 send(QJ_LIB_CMD_PARAM_T* param, const Entry& entry);

// How many records came back cut short in this process: a command that
// failed after one names it.
U64 cutCount();

// What failed last in this process, for the failure's text: "Incomplete data
// received for <record> (opcode 0x...)".
std::string incompleteRecordText();

}  // namespace wholerecord
