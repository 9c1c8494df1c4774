// Per-opcode attributes of DCMD requests: data direction, transfer length and
// the one mailbox byte some opcodes force to 1. Three tables: the public one
// (DcmdOxuDpParams), the private one (DcmdOxuDpPrvParams) and the adapter
// driver's (DriverOxuDPParams). Lookups are by exact opcode value.
//
// Self-contained so that the simulated RAID access library can judge requests
// by the same tables: it compiles libmods/DataPro/OpcodeTable.cpp into itself
// and needs the generated tables under <build>/libmods/DataPro/DcmdTables/gen/
// (CMake target dcmd_tables makes them); nothing else of the tool.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

enum DcmdLengthRule : U8 {
    DCMD_LENGTH_FIXED,     // the table's length, whatever the caller gave
    DCMD_LENGTH_DEFAULT,   // the caller's length when non-zero, else the table's
    DCMD_LENGTH_CALLER,    // the caller's length unchanged
    DCMD_LENGTH_UNLISTED,  // no length entry: DCMD_LENGTH_NOT_LISTED
};

// The transfer length of an opcode without a length entry.
constexpr U32 DCMD_LENGTH_NOT_LISTED = 65535;

struct DcmdOpcodeAttr {
    U32 opcode;
    const char* name;  // null for an opcode the numbering leaves unnamed
    U8 dir;            // OXU_DIR
    DcmdLengthRule lengthRule;
    U32 length;
    S8 forcedByte;  // mailbox byte forced to 1, or -1
};

struct DcmdOpcodeTable {
    const DcmdOpcodeAttr* rows;
    size_t count;
    // Positions of the rows by opcode, equal opcodes in table order; null:
    // lookups walk the rows. Every request is judged by a lookup, so the
    // tables of this file come with one.
    const U16* byOpcode = nullptr;

    // The first row for the opcode, or null.
    const DcmdOpcodeAttr* find(U32 opcode) const;
};

const DcmdOpcodeTable& dcmdPublicTable();
const DcmdOpcodeTable& dcmdPrivateTable();
const DcmdOpcodeTable& dcmdDriverTable();

// Applies a row's length rule; a null row means the opcode is not listed.
U32 dcmdApplyLength(const DcmdOpcodeAttr* row, U32 callerLen, U32 unlistedLen);

// Public table: an unlisted opcode is a read of DCMD_LENGTH_NOT_LISTED bytes.
U8 dcmdDirection(U32 opcode);
U32 dcmdDataLength(U32 opcode, U32 callerLen);
// The mailbox byte forced to 1, or -1.
int dcmdForcedMboxByte(U32 opcode);

// Private table: an unlisted opcode is a read of DCMD_LENGTH_NOT_LISTED bytes.
U8 dcmdPrvDirection(U32 opcode);
U32 dcmdPrvDataLength(U32 opcode, U32 callerLen);

// Driver table: an unlisted opcode has no data direction and a default
// length of 0xFFFF.
U8 drvDcmdDirection(U32 opcode);
U32 drvDcmdDataLength(U32 opcode, U32 callerLen);
