// Serves the MPI configuration pages of both access libraries: the page
// header, read and write requests with the per-controller page-length cache,
// IOC and port facts, IO unit control, the tool's configuration-page
// pass-through and the IOC status texts. Messages go through the library's
// driver channel (QjDriverChannel.h).
#pragma once

#include <cstddef>

#include "hbalib/src/core/QjDriverChannel.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

namespace qjcore {

#pragma pack(push, 1)
// The request record of the libraries' own MPI requests (112 bytes), zero
// filled by every user. Configuration requests use the first 28 bytes of the
// request area as the MPI configuration request; the direction byte and the
// reply area serve the integrated-RAID library's RAID actions.
struct QJ_IR_CMD_PARAM_T {
    void* pData;  // page buffer from malloc; a read may replace it with a larger one
    U32 ctrlId;
    U32 dataLen;  // in: the nominal length (the size of pData); out: the real length
    union {
        U8 raw[44];
        KX_MPI2_CONFIG_REQUEST_MSG config;
    } request;
    U8 direction;  // 0 read, 1 write
    U8 reserved0[3];
    U8 reply[44];
    U8 reserved1[4];
};
#pragma pack(pop)
static_assert(sizeof(QJ_IR_CMD_PARAM_T) == 112);
static_assert(offsetof(QJ_IR_CMD_PARAM_T, pData) == 0);
static_assert(offsetof(QJ_IR_CMD_PARAM_T, ctrlId) == 8);
static_assert(offsetof(QJ_IR_CMD_PARAM_T, dataLen) == 12);
static_assert(offsetof(QJ_IR_CMD_PARAM_T, request) == 16);
static_assert(offsetof(QJ_IR_CMD_PARAM_T, direction) == 60);
static_assert(offsetof(QJ_IR_CMD_PARAM_T, reply) == 64);

// The status of a configuration read answered "not ready" (IOCStatus 0x20
// with this log info).
constexpr U32 QJ_CONFIG_NOT_READY = 0xF0001;
// An adapter's non-zero IOCStatus as a library status.
constexpr U32 QJ_IOC_STATUS_BASE = 0x4000;
// Bytes of the reply buffer of every configuration request.
constexpr U32 QJ_CONFIG_REPLY_SIZE = 256;

// The page header request: 0, a transport status, 0x8017 (no reply) or
// 0x4000 | IOCStatus. Fills the record's header and dataLen.
U32 GetConfigPageSize(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p);
// What the libraries' page reads differ in.
struct QJConfigReadRules {
    bool acceptDefaultAction = true;  // action 0x03 reads (else 0x8019)
    bool notReadyStatus = true;       // IOCStatus 0x20 with log info 0xF0001 gives 0xF0001
    bool headerForSasIoUnit1 = false; // SAS IO unit page 1 always asks its header
    // The RAID configuration page 0, RAID volume page 0 and RAID physical
    // disk page 1 always ask their header: their length follows the
    // elements, members and paths they hold, which change with every RAID
    // action, so a length kept from an earlier read would cut them short.
    bool headerForRaidPages = false;
    // A write asks the page's header first and writes the whole page the
    // adapter describes (else the caller's header and length are written).
    bool headerFirstWrite = false;
    // SAS IO unit page 1 is written with missing delays of 0 made 60 and 25.
    bool defaultMissingDelays = false;
};
// Reads a page with action 0x00, 0x01, 0x03, 0x05 or 0x06 (others 0x8019).
U32 GetConfigPage(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p, U8 action);
U32 GetConfigPage(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p, U8 action, const QJConfigReadRules& rules);
// How a configuration read's data stands against the header its reply
// carries. A page that is not whole is used for nothing: its read fails
// with 0x8111.
enum class QJPageVerdict : U8 {
    Whole,
    LooksCut,          // its header or its last byte did not arrive (the fill is still there)
    NoHeader,          // the reply declares less than a page header
    ShortOfFixedPart,  // the reply declares less than the fields ahead of the page's entries
    Longer,            // the page is longer than the length it was read with
};
// The page's length as the reply's header declares it, in bytes.
U32 QJDeclaredLength(const U8* reply, bool extended);
// The bytes ahead of a page's list of entries (its whole size for a page
// without one); a page header's size for a page of no known layout.
U32 QJPageFixedPart(const KX_MPI2_CONFIG_REQUEST_MSG& req);
// Judges `asked` bytes of data read into an area filled with `fill`.
QJPageVerdict QJJudgePage(const U8* reply, const U8* data, U32 asked, U8 fill, const KX_MPI2_CONFIG_REQUEST_MSG& req);
const char* QJPageVerdictText(QJPageVerdict verdict);
// "8/0", "15/0x16/0": the page a request names, as its type, extended type
// and number.
void QJPageName(const KX_MPI2_CONFIG_REQUEST_MSG& req, char* text, size_t size);
// Writes dataLen bytes of pData with the given action.
U32 WriteConfigPage(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p, U8 action);

// Reads one page into *page (a malloc buffer of at least `nominal` bytes, or
// null), which is handed back whatever the result: the common road of every
// page getter.
U32 QJReadPage(QJDriverChannel& ch, U32 ctrlId, U8 pageType, U8 pageNumber, U8 extPageType,
               U32 pageAddress, U32 nominal, U8 action, U8** page, U32* realLength = nullptr,
               const QJConfigReadRules* rules = nullptr);

// Keeps a page's entry count within the entries its real length holds, so
// that no reader walks past the page an adapter sent.
void QJClampPageCount(U8* page, U32 length, U32 countOffset, U32 firstEntry, U32 entrySize);

// Writes SAS IO unit page 1 when the adapter lets it be changed: the whole
// page, as long as its header says (one entry per phy), from the caller's
// `length` bytes at page, its missing delays first made good where the
// channel's rules say so. 0, the header's status, 0x4020 for a read-only
// page, 0x800C when the caller holds less than the whole page (nothing is
// written either way), or the write's status.
U32 SetIOUnitPage1(QJDriverChannel& ch, U32 ctrlId, U8* page, U32 length);

// IOC FACTS and PORT FACTS (port 0): 0 with the reply copied out, a
// transport status, 0x8017 when the reply was left untouched, or
// 0x4000 | IOCStatus.
U32 GetIOCFacts(QJDriverChannel& ch, U32 ctrlId, KX_MPI2_IOC_FACTS_REPLY_MSG* reply);
U32 GetPortFacts(QJDriverChannel& ch, U32 ctrlId, KX_MPI2_PORT_FACTS_REPLY_MSG* reply);
// IO UNIT CONTROL: 0 with the 28-byte reply copied out (the caller judges its
// IOCStatus), a transport status, or 0x8017 when the reply was left untouched.
U32 DoIoUnitControlRequestResponse(QJDriverChannel& ch, U8 phy, U32 ctrlId, U8 operation,
                                   KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG* reply);

// The tool's configuration-page pass-through: pData of the library command
// is a QJ_DCMD_INPUT_T whose pData is a KX_SAS_CONFIG_PAGE.
U32 GetSASConfigPageFunc(QJDriverChannel& ch, QJ_LIB_CMD_PARAM_T* plcp);

// The first steps both libraries' pass-throughs share: the caller's records
// checked, the page's header asked (its length kept in the cache) and the
// requested length worked out.
struct QJPassThroughHead {
    KX_SAS_CONFIG_PAGE* cfg = nullptr;
    U8* pageBytes = nullptr;  // byte 31 of the caller's record on
    U32 room = 0;             // page bytes the caller's buffer holds
    QJ_IR_CMD_PARAM_T rec{};  // the page's request, with the adapter's header
    U32 realLength = 0;
    U32 units = 0;  // the requested length in 4-byte units
    bool lengthGiven = false;
    bool extended = false;
    // Bytes that may travel between a page of `real` bytes and the caller.
    U32 span(U32 real) const;
};
// 0, 0x800B, 0x800C, or 0x8111 for a header that fails or is empty.
U32 QJConfigPassThroughHead(QJDriverChannel& ch, QJ_LIB_CMD_PARAM_T* plcp, QJPassThroughHead* head);
// The header the adapter gave, the page address and zeros, at the caller's
// page bytes: what the tool reads the page's length from.
void QJPassThroughHeaderBytes(const QJPassThroughHead& head);

// The text of an IOC status ("" for one without a text).
const char* translateIocStatus(U32 status);

}  // namespace qjcore
