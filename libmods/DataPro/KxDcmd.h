// The firmware command numbering: every named DCMD opcode. The top byte is the
// family (controller, drive, virtual drive, configuration, ...), the next the
// group, the two low bytes the command and its variant.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

enum KX_DCMD : U32 {
#include "libmods/DataPro/DcmdTables/gen/KxDcmd_enum.inc"
};
