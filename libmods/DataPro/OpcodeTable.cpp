#include "libmods/DataPro/OpcodeTable.h"

#include <array>

namespace {

// The tables arrive as rows of cell texts; they are read at compile time, so a
// cell that does not parse stops the build instead of misrouting a command.
struct PublicCells {
    const char* value;
    const char* name;
    const char* dir;
    const char* length;
    const char* byte;
};

struct ShortCells {
    const char* value;
    const char* dir;
    const char* length;
};

constexpr PublicCells kPublicCells[] = {
#include "libmods/DataPro/DcmdTables/gen/DcmdApp.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdBbu.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdCfg.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdCluster.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdCtrl.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdDpm.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdEncl.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdLd.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdOob.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdPcieConfig.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdPd.inc"
#include "libmods/DataPro/DcmdTables/gen/DcmdSasConfig.inc"
};

constexpr ShortCells kPrivateCells[] = {
#include "libmods/DataPro/DcmdTables/gen/DcmdPrivate.inc"
};

constexpr ShortCells kDriverCells[] = {
#include "libmods/DataPro/DcmdTables/gen/DriverDcmd.inc"
};

constexpr bool same(const char* a, const char* b) {
    for (; *a != '\0' || *b != '\0'; ++a, ++b) {
        if (*a != *b)
            return false;
    }
    return true;
}

constexpr bool startsWith(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != *prefix)
            return false;
    }
    return true;
}

constexpr size_t length(const char* text) {
    size_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

constexpr int digitValue(char c, int base) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : 99;
    if (v >= base)
        throw "not a digit";
    return v;
}

// A decimal number, or a hexadecimal one after "0x".
constexpr U32 number(const char* text) {
    int base = 10;
    if (startsWith(text, "0x")) {
        base = 16;
        text += 2;
    }
    if (*text == '\0')
        throw "empty number";
    unsigned long long v = 0;
    for (; *text != '\0'; ++text) {
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(digitValue(*text, base));
        if (v > 0xFFFFFFFFull)
            throw "number too large";
    }
    return static_cast<U32>(v);
}

// OXU_DIR values.
constexpr U8 direction(const char* cell) {
    if (same(cell, "N") || same(cell, "none"))
        return 0;
    if (same(cell, "W") || same(cell, "write"))
        return 1;
    if (same(cell, "R") || same(cell, "read"))
        return 2;
    if (same(cell, "B") || same(cell, "both"))
        return 3;
    throw "unknown direction";
}

// "2488" fixed, "D 64" or "default 12" a default, "C" the caller's, "-" none.
constexpr void lengthRule(const char* cell, DcmdOpcodeAttr& row) {
    if (same(cell, "-")) {
        row.lengthRule = DCMD_LENGTH_UNLISTED;
        row.length = DCMD_LENGTH_NOT_LISTED;
    } else if (same(cell, "C")) {
        row.lengthRule = DCMD_LENGTH_CALLER;
        row.length = 0;
    } else if (startsWith(cell, "D ")) {
        row.lengthRule = DCMD_LENGTH_DEFAULT;
        row.length = number(cell + 2);
    } else if (startsWith(cell, "default ")) {
        row.lengthRule = DCMD_LENGTH_DEFAULT;
        row.length = number(cell + length("default "));
    } else {
        row.lengthRule = DCMD_LENGTH_FIXED;
        row.length = number(cell);
    }
}

template <size_t N>
constexpr std::array<DcmdOpcodeAttr, N> readPublic(const PublicCells (&cells)[N]) {
    std::array<DcmdOpcodeAttr, N> rows{};
    for (size_t i = 0; i < N; ++i) {
        DcmdOpcodeAttr& row = rows[i];
        row.opcode = number(cells[i].value);
        row.name = same(cells[i].name, "(no name)") ? nullptr : cells[i].name;
        row.dir = direction(cells[i].dir);
        lengthRule(cells[i].length, row);
        row.forcedByte = -1;
        if (*cells[i].byte != '\0') {
            U32 byte = number(cells[i].byte);
            if (byte >= 12)
                throw "forced byte outside the mailbox";
            row.forcedByte = static_cast<S8>(byte);
        }
    }
    return rows;
}

template <size_t N>
constexpr std::array<DcmdOpcodeAttr, N> readShort(const ShortCells (&cells)[N]) {
    std::array<DcmdOpcodeAttr, N> rows{};
    for (size_t i = 0; i < N; ++i) {
        DcmdOpcodeAttr& row = rows[i];
        row.opcode = number(cells[i].value);
        row.name = nullptr;
        row.dir = direction(cells[i].dir);
        lengthRule(cells[i].length, row);
        row.forcedByte = -1;
    }
    return rows;
}

// An opcode listed twice (two names for one value) must not carry two sets of
// attributes: lookups take the first row.
template <size_t N>
constexpr bool repeatsAgree(const std::array<DcmdOpcodeAttr, N>& rows) {
    for (size_t i = 0; i < N; ++i) {
        for (size_t j = i + 1; j < N; ++j) {
            if (rows[i].opcode == rows[j].opcode &&
                (rows[i].dir != rows[j].dir || rows[i].lengthRule != rows[j].lengthRule ||
                 rows[i].length != rows[j].length || rows[i].forcedByte != rows[j].forcedByte))
                return false;
        }
    }
    return true;
}

constexpr auto kPublicRows = readPublic(kPublicCells);
constexpr auto kPrivateRows = readShort(kPrivateCells);
constexpr auto kDriverRows = readShort(kDriverCells);

static_assert(repeatsAgree(kPublicRows), "an opcode listed twice with different attributes");
static_assert(repeatsAgree(kPrivateRows), "a private opcode listed twice");
static_assert(repeatsAgree(kDriverRows), "a driver opcode listed twice");

// The positions of the rows ordered by opcode; a stable sort, so that the
// first of equal opcodes is the first row the table lists.
template <size_t N>
constexpr std::array<U16, N> orderByOpcode(const std::array<DcmdOpcodeAttr, N>& rows) {
    static_assert(N <= 0xFFFF, "positions are 16 bits");
    std::array<U16, N> order{};
    for (size_t i = 0; i < N; ++i)
        order[i] = static_cast<U16>(i);
    for (size_t i = 1; i < N; ++i) {
        const U16 moving = order[i];
        size_t j = i;
        for (; j > 0 && rows[order[j - 1]].opcode > rows[moving].opcode; --j)
            order[j] = order[j - 1];
        order[j] = moving;
    }
    return order;
}

constexpr auto kPublicOrder = orderByOpcode(kPublicRows);
constexpr auto kPrivateOrder = orderByOpcode(kPrivateRows);
constexpr auto kDriverOrder = orderByOpcode(kDriverRows);

const DcmdOpcodeTable kPublicTable = {kPublicRows.data(), kPublicRows.size(), kPublicOrder.data()};
const DcmdOpcodeTable kPrivateTable = {kPrivateRows.data(), kPrivateRows.size(),
                                       kPrivateOrder.data()};
const DcmdOpcodeTable kDriverTable = {kDriverRows.data(), kDriverRows.size(), kDriverOrder.data()};

// A request asks for its opcode's row up to five times (mailbox byte,
// direction and length when it is made, direction and length when it is
// sent): the last answer of each thread is kept. Only the tables above, which
// live as long as the process, are asked through it.
const DcmdOpcodeAttr* rowOf(const DcmdOpcodeTable& table, U32 opcode);

}  // namespace

const DcmdOpcodeAttr* DcmdOpcodeTable::find(U32 opcode) const {
    if (byOpcode) {
        // The first position whose opcode is not below the one asked for.
        size_t low = 0, high = count;
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (rows[byOpcode[mid]].opcode < opcode)
                low = mid + 1;
            else
                high = mid;
        }
        return low < count && rows[byOpcode[low]].opcode == opcode ? &rows[byOpcode[low]] : nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].opcode == opcode)
            return &rows[i];
    }
    return nullptr;
}

namespace {

const DcmdOpcodeAttr* rowOf(const DcmdOpcodeTable& table, U32 opcode) {
    struct Last {
        const DcmdOpcodeTable* table;
        U32 opcode;
        const DcmdOpcodeAttr* row;
    };
    thread_local Last last = {nullptr, 0, nullptr};
    if (last.table != &table || last.opcode != opcode)
        last = {&table, opcode, table.find(opcode)};
    return last.row;
}

}  // namespace

const DcmdOpcodeTable& dcmdPublicTable() {
    return kPublicTable;
}

const DcmdOpcodeTable& dcmdPrivateTable() {
    return kPrivateTable;
}

const DcmdOpcodeTable& dcmdDriverTable() {
    return kDriverTable;
}

U32 dcmdApplyLength(const DcmdOpcodeAttr* row, U32 callerLen, U32 unlistedLen) {
    if (!row)
        return unlistedLen;
    switch (row->lengthRule) {
        case DCMD_LENGTH_FIXED:
            return row->length;
        case DCMD_LENGTH_DEFAULT:
            return callerLen != 0 ? callerLen : row->length;
        case DCMD_LENGTH_CALLER:
            return callerLen;
        case DCMD_LENGTH_UNLISTED:
            break;
    }
    return DCMD_LENGTH_NOT_LISTED;
}

U8 dcmdDirection(U32 opcode) {
    const DcmdOpcodeAttr* row = rowOf(kPublicTable, opcode);
    return row ? row->dir : 2;
}

U32 dcmdDataLength(U32 opcode, U32 callerLen) {
    return dcmdApplyLength(rowOf(kPublicTable, opcode), callerLen, DCMD_LENGTH_NOT_LISTED);
}

int dcmdForcedMboxByte(U32 opcode) {
    const DcmdOpcodeAttr* row = rowOf(kPublicTable, opcode);
    return row ? row->forcedByte : -1;
}

U8 dcmdPrvDirection(U32 opcode) {
    const DcmdOpcodeAttr* row = rowOf(kPrivateTable, opcode);
    return row ? row->dir : 2;
}

U32 dcmdPrvDataLength(U32 opcode, U32 callerLen) {
    return dcmdApplyLength(rowOf(kPrivateTable, opcode), callerLen, DCMD_LENGTH_NOT_LISTED);
}

U8 drvDcmdDirection(U32 opcode) {
    const DcmdOpcodeAttr* row = rowOf(kDriverTable, opcode);
    return row ? row->dir : 0;
}

U32 drvDcmdDataLength(U32 opcode, U32 callerLen) {
    const DcmdOpcodeAttr* row = rowOf(kDriverTable, opcode);
    if (!row)
        return callerLen != 0 ? callerLen : 0xFFFF;
    return dcmdApplyLength(row, callerLen, 0xFFFF);
}
