/*
 * Exchanges configuration pages, facts and IO unit control messages with an adapter over its
 * driver channel, and passes page and facts data on only after checking that the reply answers the
 * request and arrived whole. A page read takes its length from the channel's length table or from
 * a header request, reads into a pattern-filled area, and asks again when the page grew or looks
 * cut. The public reads wrap workers tagged Unnoted and send their result through notedPage, which
 * reports to the discovery. The page getters and the pass-through command build on those reads;
 * writes go through WriteConfigPage. Shared state lives in the channel: the length table under its
 * mutex, and the kept replies in ch.reads, which are dropped before a repeat.
 */
#include "hbalib/src/core/QjConfigPage.h"
#include "hbalib/src/core/QjLibChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjPdWalk.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/PelUtil/RecordNotes.h"

namespace qjcore {

// Needs a variable named ch in scope and passes __func__ as the first argument, so each format
// given to it has to start with a %s for the function name.
#define QJ_LOG(level, format, ...) CQJDebug_Log(ch.debug, level, format, __func__, ##__VA_ARGS__)

namespace {

constexpr U32 kConfigMessageSize = sizeof(KX_MPI2_CONFIG_REQUEST_MSG);
constexpr U32 kReplyPageHeaderOffset = offsetof(KX_MPI2_CONFIG_REPLY_MSG, Header);
// The integrated-RAID pages whose length follows what they hold.
constexpr U8 kExtRaidConfig = 0x16;
constexpr U8 kTypeRaidVolume = 0x08;
constexpr U8 kTypeRaidPhysDisk = 0x0A;

struct IocStatusText {
    U32 status;
    const char* text;
};
constexpr IocStatusText kIocStatusTexts[] = {
#include "hbalib/src/core/gen/IocStatusTexts.inc"
};

bool isExtended(U8 pageType) {
    return (pageType & KX_MPI2_CONFIG_PAGETYPE_MASK) == KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
}

// The cache cell of the page a request names, or null for a page without one.
U16* cacheCell(QJDriverChannel& ch, const QJ_IR_CMD_PARAM_T* p) {
    // The cell is chosen by controller slot, page type and page number; PageAddress takes no part.
    // Pages of one type and number at different addresses therefore share one kept length, and a
    // longer page at another address is caught later by the Longer verdict. Plain and extended
    // types share one index: a RAID volume page uses 0x08, the RAID configuration page 0x16. The
    // pointer is handed out without the lock, so callers take pageLengths.mutex before they read
    // or write through it.
    U32 slot = QJMgmtSlot(p->ctrlId);
    const KX_MPI2_CONFIG_REQUEST_MSG& req = p->request.config;
    U32 type = isExtended(req.Header.PageType) ? req.ExtPageType
                                               : (req.Header.PageType & KX_MPI2_CONFIG_PAGETYPE_MASK);
    U32 number = req.Header.PageNumber;
    if (slot >= QJ_MAX_CTRL || type >= QJ_PAGE_CACHE_TYPES || number >= QJ_PAGE_CACHE_NUMBERS)
        return nullptr;
    return &ch.pageLengths.length[slot][type][number];
}

// Keeps the length the adapter gave for the page a request names.
void rememberLength(QJDriverChannel& ch, const QJ_IR_CMD_PARAM_T* p) {
    U16* cell = cacheCell(ch, p);
    if (cell == nullptr)
        return;
    // A cell has 16 bits and 0 stands for no kept length. A page of 0x10000 bytes is stored as 0,
    // so its header is asked for again at the next read instead of a truncated length being used.
    std::lock_guard<std::mutex> lock(ch.pageLengths.mutex);
    *cell = p->dataLen <= 0xFFFF ? static_cast<U16>(p->dataLen) : 0;
}

// Buffers of one request, freed on every path.
struct MpiBuffers {
    // Owns every buffer hung on mpi, so the early returns in the functions below need no clean-up
    // of their own. A pointer that belongs to a caller must not be attached here, since the
    // destructor would release it.
    QJ_MPI_IOCTL_T mpi;
    ~MpiBuffers() { FreeMpiIOCTL(&mpi); }
};

// A configuration message from the record's request with the given action.
bool buildConfigMessage(QJ_MPI_IOCTL_T* mpi, const QJ_IR_CMD_PARAM_T* p, U8 action) {
    auto* msg = static_cast<KX_MPI2_CONFIG_REQUEST_MSG*>(qjcore::QJZeroAlloc(kConfigMessageSize));
    if (msg == nullptr)
        return false;
    // The whole request is copied first and the fixed fields are set over it, so whatever Action,
    // Function, VP_ID or VF_ID the record held does not reach the adapter. Page type, number,
    // address and length fields go out as the record has them, which is why they must be right
    // before this call.
    std::memcpy(msg, p->request.raw, kConfigMessageSize);
    msg->Action = action;
    msg->Function = KX_MPI2_FUNCTION_CONFIG;
    msg->VP_ID = 0;
    msg->VF_ID = 0;
    mpi->pMessageFrame = msg;
    mpi->messageFrameSize = kConfigMessageSize;
    mpi->ctrlId = p->ctrlId;
    return true;
}

// The size is recorded only when the allocation worked, so a failed call leaves a null reply with
// length 0. The buffer then belongs to mpi and goes with it.
bool allocReply(QJ_MPI_IOCTL_T* mpi, U32 size) {
    mpi->pReplyFrame = qjcore::QJZeroAlloc(size);
    mpi->replyFrameSize = mpi->pReplyFrame != nullptr ? size : 0;
    return mpi->pReplyFrame != nullptr;
}

// A request with a fixed message and reply: 0 with the reply copied out, a
// transport status, or 0x8017 for an untouched reply. `judge` maps a non-zero
// IOCStatus to 0x4000 | status.
// A read of discovery that failed marks the adapter; "no such page" is an
// answer (a page the adapter lacks, the end of a walk), not a failure.
U32 noted(QJDriverChannel& ch, U32 ctrlId, U32 rval) {
    // Every value but the invalid-page status is handed to the discovery, 0 included. The caller
    // gets rval back unchanged, so this can wrap a return expression.
    if (rval != (QJ_IOC_STATUS_BASE | KX_MPI2_IOCSTATUS_CONFIG_INVALID_PAGE))
        QJNoteDiscoveryFailure(ch, ctrlId, rval);
    return rval;
}

// The facts replies say their own length (MsgLength, in words) but not how
// much of them arrived: read into an area holding `fill`, a reply is whole
// when it is the adapter's answer to the function, declares at least the
// fields read from it and its last byte arrived.
enum class ReplyVerdict : U8 { Whole, LooksCut, NotTheAnswer };
ReplyVerdict judgeReply(const U8* reply, U32 replySize, U8 function, U8 fill) {
    constexpr U32 kMsgLength = 2, kFunction = 3;
    // The function byte is tested first because nothing else in the reply means anything until it
    // matches. If it still holds the fill, the reply ended before this byte and may be asked for
    // again; any other wrong value is a reply to something else, and asking again is not tried.
    if (reply[kFunction] != function)
        return reply[kFunction] == fill ? ReplyVerdict::LooksCut : ReplyVerdict::NotTheAnswer;
    // MsgLength counts 4-byte words. For a reply structure of 64 bytes the adapter must declare at
    // least 16; with 15 it declares 60 bytes and the last fields would be read from bytes it never
    // claimed to send.
    if (U32(reply[kMsgLength]) * 4 < replySize)
        return ReplyVerdict::NotTheAnswer;
    // A last byte equal to the fill is only a suspicion, because the adapter may really have sent
    // that value. The caller settles it by asking again with a different fill.
    return reply[replySize - 1] == fill ? ReplyVerdict::LooksCut : ReplyVerdict::Whole;
}

U32 exchangeOnce(QJDriverChannel& ch, U32 ctrlId, const void* message, U32 messageSize,
                 void* replyOut, U32 replySize, U32 senseSize, bool judge, U8 fill = 0,
                 QJReplyVerdict* verdict = nullptr) {
    MpiBuffers b;
    b.mpi.ctrlId = ctrlId;
    b.mpi.pMessageFrame = qjcore::QJZeroAlloc(messageSize);
    if (b.mpi.pMessageFrame == nullptr || !allocReply(&b.mpi, replySize))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    // The fill replaces the zeros of the allocation and has to be laid before the send, since the
    // cut test looks for bytes that the transfer left alone. Callers that do not judge the length
    // pass 0 and keep a zeroed area.
    std::memset(b.mpi.pReplyFrame, fill, replySize);
    std::memcpy(b.mpi.pMessageFrame, message, messageSize);
    b.mpi.messageFrameSize = messageSize;
    if (senseSize != 0) {
        b.mpi.pSenseData = qjcore::QJZeroAlloc(senseSize);
        if (b.mpi.pSenseData == nullptr)
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        b.mpi.senseDataSize = senseSize;
    }
    QJReplyVerdict v = QJReplyVerdict::Answered;
    U32 rval = SendMpiIoctlChecked(ch, &b.mpi, &v);
    if (verdict != nullptr)
        *verdict = v;
    // A reply cut before its status is handed back as it came, for the
    // caller to ask again.
    if (v == QJReplyVerdict::Cut)
        std::memcpy(replyOut, b.mpi.pReplyFrame, replySize);
    if (rval != 0)
        return rval;
    // With judge off, a non-zero IOCStatus still ends in a return of 0 and stays in the copied
    // reply, so such a caller has to look at the reply itself. With judge on, the status becomes
    // the return value and the reply is not copied out at this point.
    if (judge) {
        U16 status = QJReplyIocStatus(b.mpi.pReplyFrame);
        if (status != 0)
            return QJ_IOC_STATUS_BASE | status;
    }
    std::memcpy(replyOut, b.mpi.pReplyFrame, replySize);
    return 0;
}

// Single try with a zero fill, whose result goes to the discovery through noted. It has no test
// for a cut reply; factsExchange is the variant that has one.
U32 exchange(QJDriverChannel& ch, U32 ctrlId, const void* message, U32 messageSize,
             void* replyOut, U32 replySize, U32 senseSize, bool judge) {
    return noted(ch, ctrlId, exchangeOnce(ch, ctrlId, message, messageSize, replyOut, replySize, senseSize, judge));
}

// A facts request, whose reply is judged whole before it is used: one that
// looks cut is asked once more with the other fill, and one that is not
// whole fails with 0x8017 (the driver's answer was not the adapter's).
U32 factsExchange(QJDriverChannel& ch, U32 ctrlId, const void* message, U32 messageSize, void* replyOut,
                  U32 replySize, const char* what) {
    // Two different fills tell a cut reply from one that really ends in the pattern. If the true
    // last byte is 0xA5, the first try looks cut, but the second runs over 0x5A, finds 0xA5 there
    // and is judged whole. A reply cut both times shows the fill both times and fails.
    constexpr U8 kFill[] = {0xA5, 0x5A};
    // The function code is taken from byte 3 of the request, the same position judgeReply reads in
    // the reply, so this works only for messages that keep it there.
    const U8 function = static_cast<const U8*>(message)[3];
    U32 rval = 0;
    for (const U8 fill : kFill) {
        QJReplyVerdict arrived = QJReplyVerdict::Answered;
        rval = exchangeOnce(ch, ctrlId, message, messageSize, replyOut, replySize, 0, true, fill, &arrived);
        // A transport error or a bad IOCStatus is final and is returned as it came. Only a reply
        // marked Cut goes on to the judgement below, even when rval is not 0, because it deserves
        // the second try.
        if (rval != 0 && arrived != QJReplyVerdict::Cut)
            return noted(ch, ctrlId, rval);
        // A reply without its status is cut as much as one without its end.
        const ReplyVerdict verdict = arrived == QJReplyVerdict::Cut
                                         ? ReplyVerdict::LooksCut
                                         : judgeReply(static_cast<const U8*>(replyOut), replySize, function, fill);
        if (verdict == ReplyVerdict::Whole)
            return 0;
        // The kept answer is the one that looked cut.
        ch.reads.drop(ctrlId);
        if (verdict == ReplyVerdict::NotTheAnswer)
            break;
    }
    // The output may hold a partial reply mixed with fill bytes by now. It is cleared so that a
    // caller that looks at it despite the error finds zeros and not pattern bytes.
    std::memset(replyOut, 0, replySize);
    QJ_LOG(QJ_DBG_ERROR, "%s: the %s reply was not read whole", what);
    recordnotes::note(std::string("the ") + what + " reply was not read whole");
    return noted(ch, ctrlId, QJ_STATUS_OS_CMD_FAILED);
}

// A configuration reply is the answer to its request when it carries the
// request's action and names the page asked for; any other is no answer of
// the adapter's to this request, whatever its status says.
U32 judgedConfigReply(QJDriverChannel& ch, const QJ_MPI_IOCTL_T& mpi) {
    const U8* reply = static_cast<const U8*>(mpi.pReplyFrame);
    const auto* msg = static_cast<const KX_MPI2_CONFIG_REQUEST_MSG*>(mpi.pMessageFrame);
    constexpr U32 kReplyExtPageType = offsetof(KX_MPI2_CONFIG_REPLY_MSG, ExtPageType);
    const U8* header = reply + kReplyPageHeaderOffset;
    // Page types are compared under the mask, because the reply's PageType byte also carries the
    // page's attribute bits, which a request need not have set. The extended type is compared only
    // for extended pages; for plain ones that field says nothing.
    const bool extended = isExtended(msg->Header.PageType);
    const bool answers =
        reply[offsetof(KX_MPI2_CONFIG_REPLY_MSG, Action)] == msg->Action &&
        header[offsetof(MPI2_CONFIG_PAGE_HEADER, PageNumber)] == msg->Header.PageNumber &&
        (header[offsetof(MPI2_CONFIG_PAGE_HEADER, PageType)] & KX_MPI2_CONFIG_PAGETYPE_MASK) ==
            (msg->Header.PageType & KX_MPI2_CONFIG_PAGETYPE_MASK) &&
        (!extended || reply[kReplyExtPageType] == msg->ExtPageType);
    if (answers)
        return 0;
    char name[24];
    QJPageName(*msg, name, sizeof name);
    QJ_LOG(QJ_DBG_ERROR, "%s: the reply to configuration page %s (action 0x%x) named another request",
           name, unsigned(msg->Action));
    recordnotes::note(std::string("the reply to configuration page ") + name +
                      " was not the answer to its request");
    ch.reads.drop(mpi.ctrlId);
    return QJ_STATUS_OS_CMD_FAILED;
}

// A configuration request sent with its reply judged: 0, a transport
// status, or 0x8017 for a reply that did not arrive or is not its answer.
U32 sendConfig(QJDriverChannel& ch, QJ_MPI_IOCTL_T* mpi) {
    // A return of 0 means only that the reply belongs to the request. Its IOCStatus has not been
    // looked at, so each caller still reads it with QJReplyIocStatus before using the page data.
    const U32 rval = SendMpiIoctlChecked(ch, mpi);
    return rval != 0 ? rval : judgedConfigReply(ch, *mpi);
}

// The reads themselves, under their own names (the log lines carry them),
// before the discovery's judgement of what they answered.
struct Unnoted {};
// The empty Unnoted argument picks these overloads over the public ones of the same name, while
// __func__ in the log lines stays the same. Calling one directly skips the report to the
// discovery.
U32 GetConfigPage(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p, U8 action, const QJConfigReadRules& rules, Unnoted);
U32 GetConfigPageSize(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p, Unnoted);

}  // namespace

namespace {

// The pages every adapter of the family holds: where one is not there, the
// failure that follows names it.
bool alwaysHeld(const KX_MPI2_CONFIG_REQUEST_MSG& req) {
    const U8 type = req.Header.PageType & KX_MPI2_CONFIG_PAGETYPE_MASK;
    const U8 number = req.Header.PageNumber;
    if (isExtended(req.Header.PageType))
        return req.ExtPageType == KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT && number <= 1;
    return (type == KX_MPI2_CONFIG_PAGETYPE_IOC && number == 0) ||
           (type == KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING && number == 0) ||
           (type == KX_MPI2_CONFIG_PAGETYPE_IO_UNIT && number == 0);
}

// Takes the finished result of a page read and decides what the discovery hears about it. A null
// record is let through first, because its rval is already the invalid-pointer status and there is
// no controller or page to name.
U32 notedPage(QJDriverChannel& ch, const QJ_IR_CMD_PARAM_T* p, U32 rval) {
    if (p == nullptr)
        return rval;
    // noted would take an invalid-page status as a plain answer and report nothing. For a page
    // that alwaysHeld lists, the same status is a failure, so it is noted by page name and
    // reported directly, without going through noted.
    if (rval == (QJ_IOC_STATUS_BASE | KX_MPI2_IOCSTATUS_CONFIG_INVALID_PAGE) &&
        alwaysHeld(p->request.config)) {
        char name[24];
        QJPageName(p->request.config, name, sizeof name);
        recordnotes::note(std::string("configuration page ") + name +
                          ", which every adapter holds, answered invalid page");
        // Not an answer of the adapter's make-up: its discovery fails.
        QJNoteDiscoveryFailure(ch, p->ctrlId, rval);
        return rval;
    }
    return noted(ch, p->ctrlId, rval);
}

}  // namespace

// Asks for the page header only and leaves the page's type, attributes and length in the record,
// with dataLen in bytes. On a failure the record's request and dataLen stay as they were.
U32 GetConfigPageSize(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p) {
    return notedPage(ch, p, GetConfigPageSize(ch, p, Unnoted{}));
}

// The record's dataLen must be the size of its pData on entry, and pData must be null or a block
// from the malloc family, since the read may enlarge it with realloc. On success dataLen is the
// length the page declares; on failure it has its entry value again.
U32 GetConfigPage(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p, U8 action, const QJConfigReadRules& rules) {
    return notedPage(ch, p, GetConfigPage(ch, p, action, rules, Unnoted{}));
}

namespace {

U32 GetConfigPageSize(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p, Unnoted) {
    if (p == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    MpiBuffers b;
    if (!buildConfigMessage(&b.mpi, p, KX_MPI2_CONFIG_ACTION_PAGE_HEADER) ||
        !allocReply(&b.mpi, QJ_CONFIG_REPLY_SIZE))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 rval = sendConfig(ch, &b.mpi);
    if (rval != 0)
        return rval;
    U16 status = QJReplyIocStatus(b.mpi.pReplyFrame);
    if (status != 0) {
        QJ_LOG(QJ_DBG_ERROR, "%s: Error: maskedIOCStatus = 0x%x", status);
        return QJ_IOC_STATUS_BASE | status;
    }
    KX_MPI2_CONFIG_REPLY_MSG reply;
    std::memcpy(&reply, b.mpi.pReplyFrame, sizeof reply);
    KX_MPI2_CONFIG_REQUEST_MSG& req = p->request.config;
    // Copying the reply's header over the request keeps the attribute bits in PageType and
    // PageLength for plain pages, so the same record can go straight into a read or write of the
    // page. SetIOUnitPage1 relies on the attribute bits left here.
    std::memcpy(&req.Header, static_cast<U8*>(b.mpi.pReplyFrame) + kReplyPageHeaderOffset,
                sizeof req.Header);
    // Plain pages give their length in the header's one-byte PageLength, extended ones in the
    // separate 16-bit ExtPageLength. Both count page words, and dataLen turns them into bytes: an
    // ExtPageLength of 24 with 4-byte words gives 96.
    if (isExtended(req.Header.PageType)) {
        req.ExtPageLength = reply.ExtPageLength;
        p->dataLen = KX_MPI2_PAGE_WORD * reply.ExtPageLength;
    } else {
        p->dataLen = KX_MPI2_PAGE_WORD * req.Header.PageLength;
    }
    return 0;
}

U32 GetConfigPage(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p, U8 action, const QJConfigReadRules& rules, Unnoted) {
    if (p == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // Refused before anything is sent, the header request included.
    if (action == KX_MPI2_CONFIG_ACTION_WRITE_CURRENT || action == KX_MPI2_CONFIG_ACTION_WRITE_NVRAM ||
        action > KX_MPI2_CONFIG_ACTION_READ_NVRAM ||
        (action == KX_MPI2_CONFIG_ACTION_DEFAULT && !rules.acceptDefaultAction)) {
        QJ_LOG(QJ_DBG_ERROR, "%s: Invalid Action requested (0x%x) ", action);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // This is the room behind the caller's pData. dataLen is overwritten below with the length to
    // ask for, so every failing exit from here on puts this value back; otherwise a second call
    // with the same record would misjudge the size of its buffer.
    const U32 callerLen = p->dataLen;
    KX_MPI2_CONFIG_REQUEST_MSG& req = p->request.config;
    const bool extended = isExtended(req.Header.PageType);
    U16* cell = cacheCell(ch, p);
    // When the page has a cell, the kept length replaces the caller's, even if it is 0, and 0
    // leads to a header request below. Only a page without a cell is asked for with the caller's
    // own length.
    if (cell != nullptr) {
        std::lock_guard<std::mutex> lock(ch.pageLengths.mutex);
        p->dataLen = *cell;
    }
    // These pages get a header request on every read, whatever length is kept. The log page always
    // does; SAS IO unit page 1 and the RAID pages do when the caller's rules ask for it.
    const bool logPage = extended && req.ExtPageType == KX_MPI2_CONFIG_EXTPAGETYPE_LOG && req.Header.PageNumber == 0;
    const bool sasIoUnit1 = rules.headerForSasIoUnit1 && extended &&
                            req.ExtPageType == KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT && req.Header.PageNumber == 1;
    const U8 plainType = req.Header.PageType & KX_MPI2_CONFIG_PAGETYPE_MASK;
    const bool raidPage =
        rules.headerForRaidPages &&
        ((extended && req.ExtPageType == kExtRaidConfig && req.Header.PageNumber == 0) ||
         (!extended && plainType == kTypeRaidVolume && req.Header.PageNumber == 0) ||
         (!extended && plainType == kTypeRaidPhysDisk && req.Header.PageNumber == 1));
    if (p->dataLen == 0 || logPage || sasIoUnit1 || raidPage) {
        U32 rval = GetConfigPageSize(ch, p);
        if (rval != 0) {
            p->dataLen = callerLen;
            return rval;
        }
        rememberLength(ch, p);
    } else if (extended) {
        // No header request was made on this path, so the request has to be given the length field
        // by hand. A kept length of 96 bytes becomes 24 words.
        req.ExtPageLength = static_cast<U16>(p->dataLen / KX_MPI2_PAGE_WORD);
    } else {
        req.Header.PageLength = static_cast<U8>(p->dataLen / KX_MPI2_PAGE_WORD);
    }
    // The reply tells the page's length but not how much of it arrived: the
    // area is filled with a pattern first, and a page whose last byte still
    // holds it is asked again with the other. No whole page leaves both.
    constexpr U8 kFill[] = {0xA5, 0x5A};
    // length is the size asked for in the current try, real the size the page finally declares.
    // fills counts the tries that looked cut at this length, and grown records that the page has
    // already been asked for at a new length.
    U32 length = p->dataLen;
    bool grown = false;
    U32 fills = 0;
    U32 real = 0;
    MpiBuffers b;
    for (;;) {
        // Each turn starts with fresh buffers. After the release the structure is emptied, so an
        // early return before the new ones are attached does not leave the destructor with
        // pointers that are already freed.
        FreeMpiIOCTL(&b.mpi);
        b.mpi = QJ_MPI_IOCTL_T{};
        if (!buildConfigMessage(&b.mpi, p, action)) {
            QJ_LOG(QJ_DBG_ERROR, "%s: [mpiIoctl.pMessageFrame] Memory alloc failed");
            p->dataLen = callerLen;
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        // A header may declare length 0. One byte is still allocated, so that a null pointer can
        // only mean a failed allocation; dataReadSize stays 0.
        b.mpi.pDataRead = std::malloc(length != 0 ? length : 1);
        if (b.mpi.pDataRead == nullptr) {
            QJ_LOG(QJ_DBG_ERROR, "%s: [mpiIoctl.pDataRead] Memory alloc failed");
            p->dataLen = callerLen;
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        const U8 fill = kFill[fills % 2];
        std::memset(b.mpi.pDataRead, fill, length != 0 ? length : 1);
        b.mpi.dataReadSize = length;
        if (!allocReply(&b.mpi, QJ_CONFIG_REPLY_SIZE)) {
            QJ_LOG(QJ_DBG_ERROR, "%s: [mpiIoctl.pReplyFrame] Memory alloc failed");
            p->dataLen = callerLen;
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        U32 rval = sendConfig(ch, &b.mpi);
        if (rval != 0) {
            QJ_LOG(QJ_DBG_ERROR, "%s: SendMpiIoctl failed with rval = 0x%x and errno = 0x%x", rval,
                   errno);
            p->dataLen = callerLen;
            return rval;
        }
        U16 status = QJReplyIocStatus(b.mpi.pReplyFrame);
        if (status != 0) {
            // With notReadyStatus set, an invalid-action status whose low 20 bits of log info
            // equal the not-ready code is returned as that bare code, without the 0x4000 base.
            // Callers can so tell an adapter that is not ready from one that refuses the action.
            U32 logInfo = QJReplyLogInfo(b.mpi.pReplyFrame) & 0xFFFFF;
            rval = (rules.notReadyStatus && status == KX_MPI2_IOCSTATUS_CONFIG_INVALID_ACTION &&
                    logInfo == QJ_CONFIG_NOT_READY)
                       ? QJ_CONFIG_NOT_READY
                       : (QJ_IOC_STATUS_BASE | status);
            QJ_LOG(QJ_DBG_ERROR,
                   "%s: Failed to get configuration page: pageType 0x%x, pageNumber 0x%x, dataLen 0x%x, rval 0x%x",
                   req.Header.PageType, req.Header.PageNumber, length, rval);
            p->dataLen = callerLen;
            return rval;
        }
        const U8* reply = static_cast<const U8*>(b.mpi.pReplyFrame);
        const QJPageVerdict verdict =
            QJJudgePage(reply, static_cast<const U8*>(b.mpi.pDataRead), length, fill, req);
        // The page grew since its length was kept: it is read whole. The
        // event log may grow again while it is read, so it is read again for
        // as long as each reply declares more than the last (a length its
        // header field bounds); any other page is read again once.
        if (verdict == QJPageVerdict::Longer && (logPage || !grown)) {
            // A length of 64 kept from before and a reply declaring 96 make the next try ask for
            // 96 bytes, or 24 words. The fill count starts again, since the longer page is a new
            // read that may itself look cut once. Both the request field and the kept length must
            // follow, or the next try would ask for the old size.
            grown = true;
            fills = 0;
            length = QJDeclaredLength(reply, extended);
            p->dataLen = length;
            if (extended)
                req.ExtPageLength = static_cast<U16>(length / KX_MPI2_PAGE_WORD);
            else
                req.Header.PageLength = static_cast<U8>(length / KX_MPI2_PAGE_WORD);
            rememberLength(ch, p);
            ch.reads.drop(p->ctrlId);
            continue;
        }
        if (verdict == QJPageVerdict::LooksCut && fills == 0) {
            // The kept answer is the one that looked cut.
            ++fills;
            ch.reads.drop(p->ctrlId);
            continue;
        }
        if (verdict != QJPageVerdict::Whole) {
            // Neither the answer nor a length it told is kept.
            ch.reads.drop(p->ctrlId);
            // The cell goes back to 0, so the next read of this page asks for its header and does
            // not repeat a length that has just failed.
            if (U16* cell = cacheCell(ch, p)) {
                std::lock_guard<std::mutex> lock(ch.pageLengths.mutex);
                *cell = 0;
            }
            char name[24];
            QJPageName(req, name, sizeof name);
            QJ_LOG(QJ_DBG_ERROR, "%s: configuration page %s was not read whole: %s", name,
                   QJPageVerdictText(verdict));
            recordnotes::note(std::string("configuration page ") + name + " was not read whole: " +
                              QJPageVerdictText(verdict));
            p->dataLen = callerLen;
            return QJ_STATUS_INVALID_CONFIG_PAGE;
        }
        // What lies past the page is the caller's zeros, not the fill.
        const U32 declared = QJDeclaredLength(reply, extended);
        // With 128 bytes asked for and 96 declared, bytes 96 to 127 still hold the fill and are
        // cleared here. All 128 bytes are copied to the caller below, but dataLen reports 96.
        if (declared < length)
            std::memset(static_cast<U8*>(b.mpi.pDataRead) + declared, 0, length - declared);
        real = declared;
        break;
    }
    // The caller's block is replaced only when it is missing or too small. realloc leaves the old
    // block alone when it fails, so p->pData stays valid and is still the caller's to free; when
    // it works, the block may have moved and any copy of the old pointer is dead.
    if (p->pData == nullptr || length > callerLen) {
        void* room = std::realloc(p->pData, length != 0 ? length : 1);
        if (room == nullptr) {
            p->dataLen = callerLen;
            QJ_LOG(QJ_DBG_ERROR, "%s: [tmp] Memory alloc failed");
            return QJ_STATUS_MEMORY_ALLOC_FAILED;
        }
        p->pData = room;
    }
    std::memcpy(p->pData, b.mpi.pDataRead, length);
    p->dataLen = real;
    QJ_LOG(QJ_DBG_DETAIL,
           "%s: Successfully obtained configuration page: pageType 0x%x, pageNumber 0x%x, dataLen 0x%x, rval 0x%x",
           req.Header.PageType, req.Header.PageNumber, length, 0u);
    return 0;
}

}  // namespace

U32 GetConfigPage(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p, U8 action) {
    return GetConfigPage(ch, p, action, QJConfigReadRules{});
}

// Reads the length from the reply and not from the page data, so it can be used before it is known
// whether the data arrived. A plain page's length is the second byte of the reply's page header: 7
// words there are 28 bytes.
U32 QJDeclaredLength(const U8* reply, bool extended) {
    return extended ? KX_MPI2_PAGE_WORD * U32(GetField<U16>(reply, offsetof(KX_MPI2_CONFIG_REPLY_MSG, ExtPageLength)))
                    : KX_MPI2_PAGE_WORD * U32(reply[kReplyPageHeaderOffset + 1]);
}

// Gives the least number of bytes a page must declare before its fixed fields may be read. Pages
// that end in a list are measured up to the first entry, so a page with an empty list still
// passes; pages without a list are measured whole.
U32 QJPageFixedPart(const KX_MPI2_CONFIG_REQUEST_MSG& req) {
    struct Fixed {
        U8 type;  // the extended type for extended pages
        bool extended;
        U8 number;
        U32 bytes;
    };
    // The parts ahead of each page's list of entries, for the pages whose
    // fields the libraries number and judge drives and volumes by.
    static constexpr Fixed kFixed[] = {
        {KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, false, 0, sizeof(MPI2_CONFIG_PAGE_MAN_0)},
        {KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, false, 5, offsetof(MPI2_CONFIG_PAGE_MAN_5, Phy)},
        {KX_MPI2_CONFIG_PAGETYPE_IOC, false, 0, sizeof(MPI2_CONFIG_PAGE_IOC_0)},
        {KX_MPI2_CONFIG_PAGETYPE_IO_UNIT, false, 0, sizeof(MPI2_CONFIG_PAGE_IO_UNIT_0)},
        {kTypeRaidVolume, false, 0, offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, PhysDisk)},
        {0x0A, false, 0, sizeof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0)},
        {kExtRaidConfig, true, 0, offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, ConfigElement)},
        {KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, true, 0, offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_0, PhyData)},
        {KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, true, 1, offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, PhyData)},
        {KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE, true, 0, sizeof(MPI2_CONFIG_PAGE_SAS_DEV_0)},
        {KX_MPI2_CONFIG_EXTPAGETYPE_ENCLOSURE, true, 0, sizeof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0)},
        {KX_MPI2_CONFIG_EXTPAGETYPE_SAS_EXPANDER, true, 0, sizeof(MPI2_CONFIG_PAGE_EXPANDER_0)},
    };
    const bool extended = isExtended(req.Header.PageType);
    const U8 type = extended ? req.ExtPageType : U8(req.Header.PageType & KX_MPI2_CONFIG_PAGETYPE_MASK);
    for (const Fixed& f : kFixed)
        if (f.extended == extended && f.type == type && f.number == req.Header.PageNumber)
            return f.bytes;
    // For a page that the table does not name, only the header is demanded. A reader of such a
    // page has to check the real length itself before it uses fields further in.
    return extended ? sizeof(MPI2_CONFIG_EXTENDED_PAGE_HEADER) : sizeof(MPI2_CONFIG_PAGE_HEADER);
}

// The order of the tests matters. Lengths too short for the header or the fixed part are final
// faults and come first; Longer comes before any look at the data, because the area asked for
// cannot hold the whole page. Data bytes are read only once the declared length lies between the
// header size and the size asked for, so an empty area is never touched.
QJPageVerdict QJJudgePage(const U8* reply, const U8* data, U32 asked, U8 fill,
                          const KX_MPI2_CONFIG_REQUEST_MSG& req) {
    const bool extended = isExtended(req.Header.PageType);
    const U32 head = extended ? sizeof(MPI2_CONFIG_EXTENDED_PAGE_HEADER) : sizeof(MPI2_CONFIG_PAGE_HEADER);
    const U32 declared = QJDeclaredLength(reply, extended);
    if (declared < head)
        return QJPageVerdict::NoHeader;
    if (declared < QJPageFixedPart(req))
        return QJPageVerdict::ShortOfFixedPart;
    if (declared > asked)
        return QJPageVerdict::Longer;
    // The page's own header is the one the reply carries, and its last byte
    // arrived.
    const U8* given = reply + kReplyPageHeaderOffset;
    // The header inside the data must agree with the one in the reply on type, number and length,
    // and for extended pages on the extended type too. Data that never arrived still holds the
    // fill and fails here, or at the last byte when only the tail is missing.
    const bool headerHeld = (data[3] & KX_MPI2_CONFIG_PAGETYPE_MASK) == (given[3] & KX_MPI2_CONFIG_PAGETYPE_MASK) &&
                            data[2] == given[2] &&
                            (extended ? GetField<U16>(data, 4) == declared / KX_MPI2_PAGE_WORD &&
                                            data[6] == reply[offsetof(KX_MPI2_CONFIG_REPLY_MSG, ExtPageType)]
                                      : data[1] == given[1]);
    if (!headerHeld || data[declared - 1] == fill)
        return QJPageVerdict::LooksCut;
    return QJPageVerdict::Whole;
}

const char* QJPageVerdictText(QJPageVerdict verdict) {
    switch (verdict) {
        case QJPageVerdict::Whole:
            return "whole";
        case QJPageVerdict::LooksCut:
            return "it arrived shorter than its header declares";
        case QJPageVerdict::NoHeader:
            return "its header is missing";
        case QJPageVerdict::ShortOfFixedPart:
            return "its header declares less than its fixed part";
        case QJPageVerdict::Longer:
            return "it is longer than the length read";
    }
    // Reached only for a value outside the enumeration. The text is joined to a std::string by the
    // caller, so it must not be null.
    return "";
}

// Writes the type in decimal, for example 8/0 for RAID volume page 0, and puts the extended type
// in hex between the two for extended pages. The longest result is 12 characters, such as
// 255/0xFF/255, so the 24-byte buffers used here have room, and snprintf cuts the text to any
// smaller size.
void QJPageName(const KX_MPI2_CONFIG_REQUEST_MSG& req, char* text, size_t size) {
    const U8 type = req.Header.PageType & KX_MPI2_CONFIG_PAGETYPE_MASK;
    if (isExtended(req.Header.PageType))
        std::snprintf(text, size, "%u/0x%X/%u", unsigned(type), unsigned(req.ExtPageType),
                      unsigned(req.Header.PageNumber));
    else
        std::snprintf(text, size, "%u/%u", unsigned(type), unsigned(req.Header.PageNumber));
}

// Sends the record's request with its header fields as they stand, so the caller must have them
// filled, normally by a header request or a read. The data is copied first and pData remains the
// caller's. Neither the kept page length nor notedPage is involved, unlike in a read.
U32 WriteConfigPage(QJDriverChannel& ch, QJ_IR_CMD_PARAM_T* p, U8 action) {
    if (p == nullptr || (p->pData == nullptr && p->dataLen != 0))
        return QJ_STATUS_INVALID_DATA_PTR;
    KX_MPI2_CONFIG_REQUEST_MSG& req = p->request.config;
    MpiBuffers b;
    if (!buildConfigMessage(&b.mpi, p, action) || !allocReply(&b.mpi, QJ_CONFIG_REPLY_SIZE))
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    b.mpi.pDataWrite = qjcore::QJZeroAlloc(p->dataLen != 0 ? p->dataLen : 1);
    if (b.mpi.pDataWrite == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    if (p->dataLen != 0)
        std::memcpy(b.mpi.pDataWrite, p->pData, p->dataLen);
    b.mpi.dataWriteSize = p->dataLen;
    // Marks the transfer as going to the adapter; the reads leave this field at its initial value.
    b.mpi.direction = 1;
    U32 rval = sendConfig(ch, &b.mpi);
    if (rval == 0) {
        U16 status = QJReplyIocStatus(b.mpi.pReplyFrame);
        if (status != 0)
            rval = QJ_IOC_STATUS_BASE | status;
    }
    if (rval != 0)
        QJ_LOG(QJ_DBG_ERROR,
               "%s: Failed to write configuration page: pageType 0x%x, pageNumber 0x%x, dataLen 0x%x, rval 0x%x",
               req.Header.PageType, req.Header.PageNumber, p->dataLen, rval);
    return rval;
}

// Builds a cleared record for one read and passes the buffer through it. *page must be null or a
// malloc block of at least nominal bytes, because nominal is taken as its size. The real length is
// 0 after a failure.
U32 QJReadPage(QJDriverChannel& ch, U32 ctrlId, U8 pageType, U8 pageNumber, U8 extPageType,
               U32 pageAddress, U32 nominal, U8 action, U8** page, U32* realLength,
               const QJConfigReadRules* rules) {
    if (page == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = ctrlId;
    rec.request.config.Header.PageType = pageType;
    rec.request.config.Header.PageNumber = pageNumber;
    rec.request.config.ExtPageType = extPageType;
    rec.request.config.PageAddress = pageAddress;
    rec.dataLen = nominal;
    // The pointer is stored back after the read whether it worked or not, since realloc may have
    // moved the block. The caller frees *page in both cases.
    rec.pData = *page;
    U32 rval = GetConfigPage(ch, &rec, action, rules != nullptr ? *rules : QJConfigReadRules{});
    *page = static_cast<U8*>(rec.pData);
    if (realLength != nullptr)
        *realLength = rval == 0 ? rec.dataLen : 0;
    return rval;
}

// Lowers a page's one-byte entry count to the entries that fit in its real length, so that loops
// over the list stay inside the page. With length 96, first entry at 36 and entries of 28 bytes,
// (96 - 36) / 28 gives 2, and a count of 5 becomes 2. A count that fits is left alone, as is a
// page too short to hold the count byte.
void QJClampPageCount(U8* page, U32 length, U32 countOffset, U32 firstEntry, U32 entrySize) {
    if (page == nullptr || length <= countOffset)
        return;
    U32 room = length > firstEntry ? (length - firstEntry) / entrySize : 0;
    if (page[countOffset] > room)
        page[countOffset] = static_cast<U8>(room);
}

// The nominal 28 bytes reach exactly to the end of the last field logged here, the two bytes at
// offset 26. The fixed-part test refuses a page that declares less than the structure, so the log
// does not read beyond a short page.
U32 GetIOCPage0(U32 ctrlId, U8** page) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    const QJConfigReadRules* rules = ch.readRules;
    U32 rval = QJReadPage(ch, ctrlId, KX_MPI2_CONFIG_PAGETYPE_IOC, 0, 0, 0, 28, KX_MPI2_CONFIG_ACTION_READ_CURRENT,
                          page, nullptr, rules);
    if (rval == 0 && *page != nullptr) {
        const U8* p = *page;
        CQJDebug_Log(ch.debug, QJ_DBG_DETAIL,
                     "%s: VendorID 0x%x DeviceID 0x%x RevisionID 0x%x ClassCode 0x%x "
                     "SubsystemVendorID 0x%x SubsystemID 0x%x",
                     "GetIOCPage0", GetField<U16>(p, 12), GetField<U16>(p, 14), p[16], GetField<U32>(p, 20),
                     GetField<U16>(p, 24), GetField<U16>(p, 26));
    }
    return rval;
}

U32 GetManufacturingPage5(U32 ctrlId, U8** page, U32* length) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    const QJConfigReadRules* rules = ch.readRules;
    U32 real = 0;
    // 32 bytes are the 16-byte fixed part and one 16-byte entry. An adapter with more entries
    // still gets its page read whole, and the buffer grows with it; the count at byte 4 is then
    // held to what arrived.
    U32 rval = QJReadPage(ch, ctrlId, KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 5, 0, 0, 32,
                          KX_MPI2_CONFIG_ACTION_READ_CURRENT, page, &real, rules);
    if (rval == 0)
        QJClampPageCount(*page, real, 4, 16, 16);
    if (length != nullptr)
        *length = real;
    return rval;
}

U32 GetManufacturingPage7(U32 ctrlId, U8 action, U8** page, U32* length) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    const QJConfigReadRules* rules = ch.readRules;
    U32 real = 0;
    U32 rval = QJReadPage(ch, ctrlId, KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 7, 0, 0, 64, action, page, &real, rules);
    if (rval == 0 && *page != nullptr) {
        QJClampPageCount(*page, real, 32, 36, 28);
        const U8* p = *page;
        for (U32 i = 0; i < p[32]; ++i) {
            const U8* e = p + 36 + 28 * i;
            // The name field is 16 bytes and may use all of them without a terminator. The 17th
            // byte stays zero, so the copy can be logged as a string.
            char name[17] = {};
            std::memcpy(name, e + 4, 16);
            CQJDebug_Log(ch.debug, QJ_DBG_DETAIL,
                         "%s: Connector[%u] Pinout 0x%x Name %s Location 0x%x ReceptacleID 0x%x Slot 0x%x",
                         "GetManufacturingPage7", i, GetField<U32>(e, 0), name, e[20], e[21], GetField<U16>(e, 22));
        }
    }
    if (length != nullptr)
        *length = real;
    return rval;
}

// Starts from room for one phy, 16 bytes ahead of the list and 20 for the entry; a page for 8 phys
// is 16 + 8 * 20 = 176 bytes and is read at that length. The fixed-part test assures that the
// count byte at 12 is there, so the clamp takes effect on every page that was read.
U32 GetSasIOUnitPage0(U32 ctrlId, U8** page, U32* length) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    const QJConfigReadRules* rules = ch.readRules;
    U32 real = 0;
    U32 rval = QJReadPage(ch, ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED, 0, KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0,
                          36, KX_MPI2_CONFIG_ACTION_READ_CURRENT, page, &real, rules);
    if (rval == 0)
        QJClampPageCount(*page, real, 12, 16, 20);
    else
        CQJDebug_Log(ch.debug, QJ_DBG_ERROR, "%s: Error getting SAS IO UNIT Page 0: 0x%x", "GetSasIOUnitPage0", rval);
    if (length != nullptr)
        *length = real;
    return rval;
}

// Compares a finished walk over SAS devices with what the phys report: a phy that names a device
// handle above the walk's last one shows that the walk stopped early. It returns 0 when nothing
// speaks against the walk, which includes a phy page that could not be read, so 0 is no proof that
// the page was seen.
U32 QJSasWalkReachedEveryPhy(U32 ctrlId, U32 last) {
    constexpr U32 kFirstPhy = 16, kPhySize = 20;
    constexpr U32 kAttached = offsetof(MPI2_SAS_IO_UNIT0_PHY_DATA, AttachedDevHandle);
    U8* page = static_cast<U8*>(QJZeroAlloc(36));
    if (page == nullptr)
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    U32 length = 0;
    // A page that cannot be read tells nothing against the walk: only a phy
    // the adapter names does.
    U32 rval = 0;
    if (GetSasIOUnitPage0(ctrlId, &page, &length) == 0) {
        // The getter keeps NumPhys within the page.
        for (U32 i = 0; i < page[12]; ++i) {
            const U16 attached = GetField<U16>(page, kFirstPhy + kPhySize * i + kAttached);
            // Handles 0 and 0xFFFF are passed over as naming no device. A last of 0x10000 lies
            // outside the 16-bit handles and means that any named device counts as missed; it
            // needs its own test, since no handle can be greater. With last 0x12, a phy naming
            // 0x15 fails the walk and one naming 0x10 does not.
            if (attached != 0 && attached != 0xFFFF && (last == 0x10000 || attached > last)) {
                CQJDebug_Log(QJChannelOf(ctrlId).debug, QJ_DBG_ERROR,
                             "%s: phy %u names device 0x%x past the walk's last 0x%x", "QJSasWalkReachedEveryPhy",
                             unsigned(i), unsigned(attached), unsigned(last));
                rval = QJ_STATUS_INVALID_CONFIG_PAGE;
                break;
            }
        }
    }
    std::free(page);
    return rval;
}

// Writes the caller's SAS IO unit page 1 after asking the adapter how long the page is and whether
// it may be changed. The caller's buffer is altered on the way: the delays at bytes 18 and 19 may
// get defaults, and bytes 4 to 6 get the length and the extended type.
U32 SetIOUnitPage1(QJDriverChannel& ch, U32 ctrlId, U8* page, U32 length) {
    constexpr U8 kSasIoUnit = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT;
    constexpr U32 kHeadBytes = 20;
    if (page == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // The delay bytes at 18 and 19 are read before anything is known of the adapter's page, so 20
    // bytes are the least the buffer may have. The full size is checked once the header has come
    // back.
    if (length < kHeadBytes)
        return QJ_STATUS_INVALID_DATA_SIZE;
    // A delay of 0 is taken as not set under this rule, so a caller cannot ask for 0 while it is
    // on. The values are put into the caller's page and not into a copy.
    if (ch.readRules != nullptr && ch.readRules->defaultMissingDelays) {
        if (page[18] == 0)
            page[18] = 60;
        if (page[19] == 0)
            page[19] = 25;
        CQJDebug_Log(ch.debug, QJ_DBG_DETAIL, "SetIOUnitPage1: ReportDeviceMissingDelay: %d IODeviceMissingDelay: %d\n",
                     page[18], page[19]);
    }
    QJ_LOG(QJ_DBG_ENTRY_EXIT, "%s: Entry ReportDeviceMissingDelay 0x%x IODeviceMissingDelay 0x%x",
           page[18], page[19]);
    QJ_IR_CMD_PARAM_T rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = ctrlId;
    rec.request.config.Header.PageType = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
    rec.request.config.Header.PageNumber = 1;
    rec.request.config.ExtPageType = kSasIoUnit;
    // The header answer supplies three things the write needs: the attribute bits, the page
    // length, and a request header that WriteConfigPage sends on as it stands.
    U32 rval = GetConfigPageSize(ch, &rec);
    if (rval == 0) {
        U8 attribute = rec.request.config.Header.PageType & KX_MPI2_CONFIG_PAGEATTR_MASK;
        // The adapter takes the page whole, every phy's entry with it: a
        // write of its first entry alone would leave the others to chance.
        const U32 pageBytes = U32(rec.request.config.ExtPageLength) * KX_MPI2_PAGE_WORD;
        if (attribute != KX_MPI2_CONFIG_PAGEATTR_CHANGEABLE && attribute != KX_MPI2_CONFIG_PAGEATTR_PERSISTENT) {
            // The adapter keeps the page read-only: refused as the adapter
            // would refuse the write itself.
            rval = QJ_IOC_STATUS_BASE | KX_MPI2_IOCSTATUS_CONFIG_INVALID_ACTION;
        } else if (pageBytes == 0 || pageBytes > length) {
            rval = QJ_STATUS_INVALID_DATA_SIZE;
        } else {
            // The length and type inside the page must agree with the request that carries it, so
            // the adapter's own values are put in place of the caller's. A length of 44 words
            // means 176 bytes are written, even if the caller's buffer is larger.
            std::memcpy(page + 4, &rec.request.config.ExtPageLength, sizeof(U16));
            page[6] = kSasIoUnit;
            rec.pData = page;
            rec.dataLen = pageBytes;
            rec.direction = 1;
            rval = WriteConfigPage(ch, &rec, KX_MPI2_CONFIG_ACTION_WRITE_CURRENT);
        }
    }
    QJ_LOG(QJ_DBG_ENTRY_EXIT, "%s: Exit rval: 0x%X", rval);
    return rval;
}

// Reads into a local answer and copies it out only on success, so the caller's structure keeps its
// old content when the request fails.
U32 GetIOCFacts(QJDriverChannel& ch, U32 ctrlId, KX_MPI2_IOC_FACTS_REPLY_MSG* reply) {
    if (reply == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    KX_MPI2_IOC_FACTS_REQUEST_MSG request = {};
    request.Function = KX_MPI2_FUNCTION_IOC_FACTS;
    KX_MPI2_IOC_FACTS_REPLY_MSG answer = {};
    U32 rval = factsExchange(ch, ctrlId, &request, sizeof request, &answer, sizeof answer, "IOC FACTS");
    if (rval != 0)
        return rval;
    *reply = answer;
    QJ_LOG(QJ_DBG_DETAIL,
           "%s: FWVersion 0x%x IOCRequestFrameSize 0x%x IOCMaxChainSegmentSize 0x%x MaxInitiators 0x%x "
           "MaxTargets 0x%x MaxSasExpanders 0x%x MaxEnclosures 0x%x HighPriorityCredit 0x%x "
           "ReplyFrameSize 0x%x MaxDevHandle 0x%x MaxPersistentEntries 0x%x",
           answer.FWVersion, answer.IOCRequestFrameSize, answer.IOCMaxChainSegmentSize,
           answer.MaxInitiators, answer.MaxTargets, answer.MaxSasExpanders, answer.MaxEnclosures,
           answer.HighPriorityCredit, answer.ReplyFrameSize, answer.MaxDevHandle,
           answer.MaxPersistentEntries);
    return 0;
}

// Reads straight into the caller's structure, unlike GetIOCFacts. After a failure it may have been
// cleared or hold part of a reply, so its content counts only when the return value is 0.
U32 GetPortFacts(QJDriverChannel& ch, U32 ctrlId, KX_MPI2_PORT_FACTS_REPLY_MSG* reply) {
    if (reply == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    KX_MPI2_PORT_FACTS_REQUEST_MSG request = {};
    request.Function = KX_MPI2_FUNCTION_PORT_FACTS;
    request.PortNumber = 0;
    return factsExchange(ch, ctrlId, &request, sizeof request, reply, sizeof *reply, "PORT FACTS");
}

// Returns 0 as soon as a reply came back, without judging its IOCStatus. Whether the operation
// itself worked has to be read from the reply.
U32 DoIoUnitControlRequestResponse(QJDriverChannel& ch, U8 phy, U32 ctrlId, U8 operation,
                                   KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG* reply) {
    if (reply == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    constexpr U32 kSenseSize = 256;
    KX_MPI2_IO_UNIT_CONTROL_REQUEST_MSG request = {};
    request.Operation = operation;
    request.Function = KX_MPI2_FUNCTION_IO_UNIT_CONTROL;
    // Only these operations carry the phy number. For any other one the phy argument is dropped
    // and PhyNum stays 0.
    switch (operation) {
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x85:
        case 0x86:
            request.PhyNum = phy;
            break;
        default:
            break;
    }
    return exchange(ch, ctrlId, &request, sizeof request, reply, sizeof *reply, kSenseSize, false);
}

// Gives the number of bytes that may be copied between the caller's buffer and a page: the least
// of the length the request states, the page's real length and the room behind the head. 8 units,
// a real length of 96 and room for 64 give 32. The product is formed in 64 bits and capped, so a
// large unit count cannot wrap round to a small one.
U32 QJPassThroughHead::span(U32 real) const {
    return std::min({static_cast<U32>(std::min<U64>(U64(units) * KX_MPI2_PAGE_WORD, 0xFFFFFFFFu)), real, room});
}

// Checks the caller's pointers and sizes, fills h and asks the adapter for the page header, so
// that the command works on lengths that are known. The log lines carry the name of the command,
// not of this helper. h is complete only when 0 is returned.
U32 QJConfigPassThroughHead(QJDriverChannel& ch, QJ_LIB_CMD_PARAM_T* plcp, QJPassThroughHead* h) {
    const char* fn = "GetSASConfigPageFunc";
    if (plcp == nullptr || plcp->pData == nullptr) {
        CQJDebug_Log(ch.debug, QJ_DBG_ERROR, "%s: Either [plcp] or [pData] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    auto* dcmd = static_cast<QJ_DCMD_INPUT_T*>(plcp->pData);
    if (dcmd->dataTransferLength < sizeof(KX_SAS_CONFIG_PAGE)) {
        CQJDebug_Log(ch.debug, QJ_DBG_ERROR, "%s: dataTransferLength (0x%x) < KX_SAS_CONFIG_PAGE (0x%x)", fn,
                     dcmd->dataTransferLength, static_cast<U32>(sizeof(KX_SAS_CONFIG_PAGE)));
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    KX_SAS_CONFIG_PAGE* cfg = static_cast<KX_SAS_CONFIG_PAGE*>(dcmd->pData);
    if (cfg == nullptr) {
        CQJDebug_Log(ch.debug, QJ_DBG_ERROR, "%s: [pSasCfgPage] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    h->cfg = cfg;
    // The caller's buffer holds this many page bytes after the head: no copy
    // goes past it, whatever the request's own length fields say.
    h->room = dcmd->dataTransferLength - KX_SAS_CONFIG_PAGE_HEAD;
    h->pageBytes = reinterpret_cast<U8*>(cfg) + KX_SAS_CONFIG_PAGE_HEAD;
    QJ_IR_CMD_PARAM_T& rec = h->rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ctrlId = plcp->ctrlId;
    rec.request.config.Header.PageType = cfg->pageType;
    rec.request.config.Header.PageNumber = cfg->pageNumber;
    rec.request.config.ExtPageType = cfg->extPageType;
    rec.request.config.PageAddress = cfg->pageAddress;
    U32 rval = GetConfigPageSize(ch, &rec);
    // A failed header request and a page of length 0 both end in the same status, so the adapter's
    // own status is not passed on to the caller. After this test realLength is greater than 0.
    if (rval != 0 || rec.dataLen == 0) {
        CQJDebug_Log(ch.debug, QJ_DBG_ERROR,
                     rval != 0 ? "%s: Getting configuration page size failed. Page type =0x%x, Ext Page type =0x%x, Page number =0x%x"
                               : "%s: Invalid configuration page requested. Page type =0x%x, Ext Page type =0x%x, Page number =0x%x",
                     fn, cfg->pageType, cfg->extPageType, cfg->pageNumber);
        return QJ_STATUS_INVALID_CONFIG_PAGE;
    }
    rememberLength(ch, &rec);
    h->realLength = rec.dataLen;
    h->extended = isExtended(cfg->pageType);
    // The caller's own length field is kept in units before anything writes to cfg again. A length
    // of 0 means none was given, and the whole room is offered instead: 130 bytes of room make 32
    // units, or 128 bytes. lengthGiven keeps the two cases apart.
    h->units = h->extended ? cfg->extPageLength : cfg->pageLength;
    h->lengthGiven = h->units != 0;
    if (!h->lengthGiven)
        h->units = h->room / KX_MPI2_PAGE_WORD;
    return 0;
}

// Answers a header request with the page header in the first 4 bytes, the page address in the next
// 4 and zeros up to 76. The copy stops at span, so a caller with less room or a shorter stated
// length gets only the start.
void QJPassThroughHeaderBytes(const QJPassThroughHead& h) {
    U8 head[76] = {};
    std::memcpy(head, &h.rec.request.config.Header, sizeof h.rec.request.config.Header);
    std::memcpy(head + 4, &h.rec.request.config.PageAddress, sizeof h.rec.request.config.PageAddress);
    std::memcpy(h.pageBytes, head, std::min<U32>(h.span(h.rec.dataLen), sizeof head));
}

U32 GetSASConfigPageFunc(QJDriverChannel& ch, QJ_LIB_CMD_PARAM_T* plcp) {
    QJ_LOG(QJ_DBG_ENTRY_EXIT, "%s: Entry");
    QJPassThroughHead h;
    U32 rval = QJConfigPassThroughHead(ch, plcp, &h);
    if (rval != 0)
        return rval;
    auto* dcmd = static_cast<QJ_DCMD_INPUT_T*>(plcp->pData);
    KX_SAS_CONFIG_PAGE* cfg = h.cfg;
    U8* pageBytes = h.pageBytes;
    QJ_IR_CMD_PARAM_T& rec = h.rec;
    // From here on rec.pData owns this block. GetConfigPage may move it, which is why image is
    // taken again from rec.pData after each read and why the release at the end goes through
    // rec.pData.
    U8* image = static_cast<U8*>(qjcore::QJZeroAlloc(h.realLength));
    if (image == nullptr) {
        QJ_LOG(QJ_DBG_ERROR, "%s: [ptrConfigPage] Memory alloc failed");
        return QJ_STATUS_MEMORY_ALLOC_FAILED;
    }
    rec.pData = image;
    const bool extended = h.extended;
    const U32 units = h.units;
    auto span = [&](U32 real) { return h.span(real); };
    // The lengths the caller reads back, in 4-byte units, never more than
    // its buffer holds.
    auto writeBackLength = [&](U32 real) {
        if (extended)
            cfg->extPageLength = rec.request.config.ExtPageLength;
        else
            cfg->pageLength = static_cast<U8>(std::min(units, span(real) / KX_MPI2_PAGE_WORD) & 0xFF);
    };
    CQJDebug_HexDump(ch.debug, QJ_DBG_DUMP, "ptrConfigPage =", cfg, std::min<U32>(dcmd->dataTransferLength, 64));

    // Reads the page with readAction into the image, lays the caller's bytes
    // over it and writes it back with writeAction.
    auto readModifyWrite = [&](U8 readAction, U8 writeAction, const char* title) -> U32 {
        // The page is read before it is written, so the caller's bytes go over the adapter's
        // present content. A failed read ends here with nothing written.
        U32 r = GetConfigPage(ch, &rec, readAction);
        if (r != 0) {
            QJ_LOG(QJ_DBG_ERROR, "%s: GetConfigPage failed. rval:0x%x", r);
            return r;
        }
        image = static_cast<U8*>(rec.pData);
        U32 n = span(rec.dataLen);
        std::memcpy(image, pageBytes, n);
        rec.dataLen = n;
        rec.direction = 1;
        CQJDebug_HexDump(ch.debug, QJ_DBG_DUMP, title, image, n);
        return WriteConfigPage(ch, &rec, writeAction);
    };

    switch (cfg->action) {
        case KX_MPI2_CONFIG_ACTION_PAGE_HEADER: {
            rval = GetConfigPageSize(ch, &rec);
            if (rval != 0)
                break;
            writeBackLength(rec.dataLen);
            QJPassThroughHeaderBytes(h);
            break;
        }
        case KX_MPI2_CONFIG_ACTION_READ_CURRENT:
        case KX_MPI2_CONFIG_ACTION_READ_DEFAULT:
        case KX_MPI2_CONFIG_ACTION_READ_NVRAM:
            rval = GetConfigPage(ch, &rec, cfg->action);
            if (rval != 0) {
                QJ_LOG(QJ_DBG_ERROR, "%s: GetConfigPage failed. rval:0x%x", rval);
                break;
            }
            image = static_cast<U8*>(rec.pData);
            // This changes the length field in cfg, but span still works with the units taken from
            // it earlier, so the copy below is not affected by the new value.
            writeBackLength(rec.dataLen);
            CQJDebug_HexDump(ch.debug, QJ_DBG_DUMP, "The MPI2_CONFIG_ACTION_PAGE_READ", image, rec.dataLen);
            std::memcpy(pageBytes, image, span(rec.dataLen));
            break;
        case KX_MPI2_CONFIG_ACTION_WRITE_CURRENT:
            rval = readModifyWrite(KX_MPI2_CONFIG_ACTION_READ_CURRENT, KX_MPI2_CONFIG_ACTION_WRITE_CURRENT,
                                   "MPI2_CONFIG_ACTION_PAGE_WRITE_CURRENT dump icp.dataLen");
            break;
        case KX_MPI2_CONFIG_ACTION_DEFAULT:
            rval = readModifyWrite(KX_MPI2_CONFIG_ACTION_DEFAULT, KX_MPI2_CONFIG_ACTION_DEFAULT,
                                   "MPI2_CONFIG_ACTION_PAGE_DEFAULT dump icp.dataLen");
            break;
        case KX_MPI2_CONFIG_ACTION_WRITE_NVRAM:
            rval = readModifyWrite(KX_MPI2_CONFIG_ACTION_READ_NVRAM, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM,
                                   "MPI2_CONFIG_ACTION_PAGE_WRITE_NVRAM dump icp.dataLen");
            break;
        // An action outside the list reports success with the caller's buffer untouched; the
        // header request made at the start is all that was sent.
        default:
            rval = 0;
            break;
    }
    std::free(rec.pData);
    QJ_LOG(QJ_DBG_ENTRY_EXIT, "%s: Exit rval 0x%x", rval);
    return rval;
}

// Looks the status up from the top of the table and returns the first match. An unknown status
// gives an empty string and never null, so the result can go straight into a log line.
const char* translateIocStatus(U32 status) {
    for (const IocStatusText& row : kIocStatusTexts)
        if (row.status == status)
            return row.text;
    return "";
}

}  // namespace qjcore
