#include "hbalib/src/core/QjReadCache.h"

#include <algorithm>
#include <cstring>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjDriverChannel.h"
#include "hbalib/src/core/QjPassThruExec.h"

namespace qjcore {

namespace {

// Pauses of threads that run for no known library: an answer of either
// library kept before the latest one is not answered again.
std::atomic<U64> gPauses{0};
thread_local QJDriverChannel* tChannel = nullptr;

// Offsets of the published MPI 2.6 layouts the judgement reads.
constexpr U32 kFunction = 0x03;
constexpr U32 kReplyMsgLength = 0x02;
namespace config {
constexpr U32 kAction = 0x00, kExtPageType = 0x06, kPageVersion = 0x14, kPageNumber = 0x16, kPageType = 0x17,
              kMessage = 28;
// The page header the data begins with.
constexpr U32 kDataNumber = 0x02, kDataType = 0x03, kDataExtType = 0x06;
}  // namespace config
namespace scsi {
constexpr U32 kControl = 0x3C, kCdb = 0x40, kMessage = 0x40 + 16;
constexpr U32 kControlRead = 0x02000000, kControlWrite = 0x01000000;
constexpr U32 kReplyScsiStatus = 0x0C, kReplyScsiState = 0x0D, kReplyTransferCount = 0x14;
constexpr U16 kDataUnderrun = 0x0045;
}  // namespace scsi
namespace smp {
constexpr U32 kFrame = 32, kReplyResponseLength = 0x04, kReplySasStatus = 0x0D, kReplyFrame = 24;
constexpr U8 kFirstWrite = 0x80, kResponseFrameType = 0x41;
}  // namespace smp
namespace sata {
constexpr U32 kFlags = 0x04, kMessage = 0x18;
constexpr U16 kFlagRead = 0x0004, kFlagWrite = 0x0002;
}  // namespace sata
namespace nvme {
constexpr U32 kFlags = 0x1A, kMessage = 0x1C;
constexpr U16 kDirection = 0x0003, kRead = 0x0002;
}  // namespace nvme
namespace sep {
constexpr U32 kAction = 0x04, kMessage = 0x05;
constexpr U8 kReadStatus = 0x01;
}  // namespace sep
namespace upload {
constexpr U32 kImageType = 0x00, kImageOffset = 24, kImageSize = 28, kMessage = 32;
constexpr U32 kReplyActualImageSize = 20;
// Regions that change only when the host downloads, flashes or resets,
// each of which empties the controller's answers; the whole flash part is
// kept for its size alone, as the firmware writes parts of it by itself.
constexpr U8 kRunningFirmware = 0x00, kFirmware = 0x01, kBootRom = 0x02, kBackupFirmware = 0x05,
             kWholeFlash = 0x0A;
}  // namespace upload
constexpr U32 kRaidActionMessage = 1;
constexpr U8 kRaidActionIndicator = 0x01;
namespace indicator {
constexpr U32 kVolDevHandle = 0x04, kMessage = 0x06;
// The indicator in the reply's action data: total blocks, blocks left,
// flags.
constexpr U32 kTotalBlocks = 20, kBlocksRemaining = 28, kFlags = 36, kReply = 44;
constexpr U32 kOperationMask = 0x0000000F;
}  // namespace indicator

constexpr U8 kLogPage = KX_MPI2_CONFIG_EXTPAGETYPE_LOG;
constexpr U8 kSesDownloadStatus = 0x0E;

const U8* bytesOf(const void* p) { return static_cast<const U8*>(p); }

// SCSI commands whose answer stays what it is until something is changed:
// the identity, capacity, LUN list, mode and log pages and the enclosure's
// status pages. A LUN list changes only with the topology, which delivers
// events, or with a UNIT ATTENTION, both of which drop the answers. A log
// read that saves its counters changes the drive; one that asks for the
// parameters changed since the last read, and the progress of an
// enclosure's download, move by themselves.
QJRequestKind scsiKind(const U8* cdb) {
    switch (cdb[0]) {
        case 0x12:  // INQUIRY
        case 0x25:  // READ CAPACITY (10)
        case 0x1A:  // MODE SENSE (6)
        case 0x5A:  // MODE SENSE (10)
        case 0xA0:  // REPORT LUNS
            return QJRequestKind::Kept;
        case 0x9E:  // READ CAPACITY (16) is one service action of many
            return (cdb[1] & 0x1F) == 0x10 ? QJRequestKind::Kept : QJRequestKind::Read;
        case 0x4D:  // LOG SENSE
            if (cdb[1] & 0x01)
                return QJRequestKind::Changes;
            return (cdb[1] & 0x02) ? QJRequestKind::Read : QJRequestKind::Kept;
        case 0x1C:  // RECEIVE DIAGNOSTIC RESULTS: a page it names, not the last test's outcome
            return (cdb[1] & 0x01) && cdb[2] != kSesDownloadStatus ? QJRequestKind::Kept
                                                                   : QJRequestKind::Read;
        default:
            return QJRequestKind::Read;
    }
}

// How many bytes a SCSI answer says it holds, once `have` bytes arrived;
// 0 when too little arrived to tell.
U32 scsiDeclared(const U8* cdb, const U8* data, U32 have) {
    switch (cdb[0]) {
        case 0x12:
            if (cdb[1] & 0x01)
                return have >= 4 ? 4u + GetBigEndian<U16>(data, 2) : 0;
            return have >= 5 ? 5u + data[4] : 0;
        case 0x25:
            return 8;
        case 0x9E:
            return 32;
        case 0x1A:
            return have >= 1 ? 1u + data[0] : 0;
        case 0x5A:
            return have >= 2 ? 2u + GetBigEndian<U16>(data) : 0;
        case 0xA0: {
            if (have < 4)
                return 0;
            // A list longer than any allocation can only arrive cut short.
            const U64 listed = GetBigEndian<U32>(data);
            return U32(std::min<U64>(8 + listed, 0xFFFFFFFFu));
        }
        default:  // LOG SENSE and the diagnostic pages share their header
            return have >= 4 ? 4u + GetBigEndian<U16>(data, 2) : 0;
    }
}

QJRequestKind uploadKind(const U8* m, U32 size) {
    if (size < upload::kMessage)
        return QJRequestKind::Read;
    switch (m[upload::kImageType]) {
        case upload::kRunningFirmware:
        case upload::kFirmware:
        case upload::kBootRom:
        case upload::kBackupFirmware:
            return QJRequestKind::Kept;
        case upload::kWholeFlash:
            return GetField<U32>(m, upload::kImageSize) == 0 ? QJRequestKind::Kept : QJRequestKind::Read;
        default:  // NVDATA, manufacturing data, dumps: the firmware writes them too
            return QJRequestKind::Read;
    }
}

bool replyIsTheAdapters(const QJ_MPI_IOCTL_T& mpi, U8 function) {
    const U8* reply = bytesOf(mpi.pReplyFrame);
    return reply != nullptr && mpi.replyFrameSize >= KX_MPI2_REPLY_IOCSTATUS_OFFSET + 2 &&
           reply[kFunction] == function && reply[kReplyMsgLength] != 0 &&
           U32(reply[kReplyMsgLength]) * 4 <= mpi.replyFrameSize;
}

bool configWhole(const QJ_MPI_IOCTL_T& mpi) {
    if (!replyIsTheAdapters(mpi, KX_MPI2_FUNCTION_CONFIG))
        return false;
    const U16 status = QJReplyIocStatus(mpi.pReplyFrame);
    // The adapter's word that no page is at the address asked is its whole
    // answer, and stays so until a change, a wait or an event: it ends the
    // walks of devices, volumes and configurations, which each drive's flow
    // walks again. Any other refusal may pass and is asked again.
    if (status == KX_MPI2_IOCSTATUS_CONFIG_INVALID_PAGE)
        return true;
    if (status != 0)
        return false;
    if (mpi.dataReadSize == 0)
        return true;
    // The data must be the page asked for, not the zeros it was given.
    const U8* m = bytesOf(mpi.pMessageFrame);
    const U8* page = bytesOf(mpi.pDataRead);
    const U8 type = m[config::kPageType] & KX_MPI2_CONFIG_PAGETYPE_MASK;
    if (page == nullptr || mpi.dataReadSize < 4 || (page[config::kDataType] & KX_MPI2_CONFIG_PAGETYPE_MASK) != type ||
        page[config::kDataNumber] != m[config::kPageNumber])
        return false;
    if (type != KX_MPI2_CONFIG_PAGETYPE_EXTENDED)
        return true;
    return mpi.dataReadSize >= 8 && page[config::kDataExtType] == m[config::kExtPageType];
}

// The reply carries no count of the bytes moved: the region it names must
// at least hold the range asked for.
bool uploadWhole(const QJ_MPI_IOCTL_T& mpi) {
    if (!replyIsTheAdapters(mpi, KX_MPI2_FUNCTION_FW_UPLOAD) || QJReplyIocStatus(mpi.pReplyFrame) != 0 ||
        mpi.replyFrameSize < upload::kReplyActualImageSize + 4 ||
        U32(bytesOf(mpi.pReplyFrame)[kReplyMsgLength]) * 4 < upload::kReplyActualImageSize + 4)
        return false;
    const U8* m = bytesOf(mpi.pMessageFrame);
    const U64 end = U64(GetField<U32>(m, upload::kImageOffset)) + GetField<U32>(m, upload::kImageSize);
    return GetField<U32>(mpi.pReplyFrame, upload::kReplyActualImageSize) >= end &&
           GetField<U32>(m, upload::kImageSize) <= mpi.dataReadSize;
}

bool scsiWhole(const QJ_MPI_IOCTL_T& mpi) {
    const U8* m = bytesOf(mpi.pMessageFrame);
    if (!replyIsTheAdapters(mpi, m[kFunction]) || mpi.replyFrameSize < scsi::kReplyTransferCount + 4)
        return false;
    const U8* reply = bytesOf(mpi.pReplyFrame);
    const U16 status = QJReplyIocStatus(reply);
    if ((status != 0 && status != scsi::kDataUnderrun) || reply[scsi::kReplyScsiStatus] != 0 ||
        reply[scsi::kReplyScsiState] != 0)
        return false;
    // A device may say less than it was asked for, never less than it says
    // it has.
    const U32 moved = GetField<U32>(reply, scsi::kReplyTransferCount);
    if (moved > mpi.dataReadSize || mpi.pDataRead == nullptr)
        return false;
    const U32 declared = scsiDeclared(m + scsi::kCdb, bytesOf(mpi.pDataRead), moved);
    return declared != 0 && moved >= std::min(declared, mpi.dataReadSize);
}

bool smpWhole(const QJ_MPI_IOCTL_T& mpi) {
    if (!replyIsTheAdapters(mpi, KX_MPI2_FUNCTION_SMP_PASSTHROUGH) || QJReplyIocStatus(mpi.pReplyFrame) != 0 ||
        mpi.replyFrameSize < smp::kReplyFrame + 4)
        return false;
    const U8* reply = bytesOf(mpi.pReplyFrame);
    const U8* request = bytesOf(mpi.pMessageFrame) + smp::kFrame;
    const U32 length = GetField<U16>(reply, smp::kReplyResponseLength);
    if (reply[smp::kReplySasStatus] != 0 || length < 4 || smp::kReplyFrame + length > mpi.replyFrameSize)
        return false;
    const U8* response = reply + smp::kReplyFrame;
    // The frame's own length (in words, 0 in older expanders) says whether
    // all of it came.
    return response[0] == smp::kResponseFrameType && response[1] == request[1] &&
           (response[3] == 0 || length >= 4 + 4 * U32(response[3]));
}

}  // namespace

QJRequestKind QJClassifyRequest(const QJ_MPI_IOCTL_T& mpi) {
    const U8* m = bytesOf(mpi.pMessageFrame);
    if (m == nullptr || mpi.messageFrameSize < 4)
        return QJRequestKind::Changes;
    const U8 function = m[kFunction];
    const U32 size = mpi.messageFrameSize;
    // Whatever hands the adapter data may change it.
    if (mpi.dataWriteSize != 0)
        return QJRequestKind::Changes;
    switch (function) {
        case KX_MPI2_FUNCTION_IOC_FACTS:
        case KX_MPI2_FUNCTION_PORT_FACTS:
            return QJRequestKind::Kept;
        case KX_MPI2_FUNCTION_CONFIG: {
            if (size < config::kMessage)
                return QJRequestKind::Changes;
            const U8 action = m[config::kAction];
            if (action != KX_MPI2_CONFIG_ACTION_PAGE_HEADER && action != KX_MPI2_CONFIG_ACTION_READ_CURRENT &&
                action != KX_MPI2_CONFIG_ACTION_READ_DEFAULT && action != KX_MPI2_CONFIG_ACTION_READ_NVRAM)
                return QJRequestKind::Changes;
            // The firmware's event log moves on its own.
            const bool extended =
                (m[config::kPageType] & KX_MPI2_CONFIG_PAGETYPE_MASK) == KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
            return extended && m[config::kExtPageType] == kLogPage ? QJRequestKind::Read : QJRequestKind::Kept;
        }
        case KX_MPI2_FUNCTION_SCSI_IO_REQUEST:
        case KX_MPI2_FUNCTION_RAID_SCSI_IO_PASSTHROUGH: {
            if (size < scsi::kMessage)
                return QJRequestKind::Changes;
            const U32 control = GetField<U32>(m, scsi::kControl) & (scsi::kControlRead | scsi::kControlWrite);
            // Without data in, nothing says the command only reads.
            if (control != scsi::kControlRead || mpi.dataReadSize == 0)
                return QJRequestKind::Changes;
            return scsiKind(m + scsi::kCdb);
        }
        case KX_MPI2_FUNCTION_SMP_PASSTHROUGH:
            if (size < smp::kFrame + 2)
                return QJRequestKind::Changes;
            return m[smp::kFrame + 1] < smp::kFirstWrite ? QJRequestKind::Kept : QJRequestKind::Changes;
        case KX_MPI2_FUNCTION_SATA_PASSTHROUGH: {
            if (size < sata::kMessage)
                return QJRequestKind::Changes;
            const U16 flags = GetField<U16>(m, sata::kFlags) & (sata::kFlagRead | sata::kFlagWrite);
            return flags == sata::kFlagRead && mpi.dataReadSize != 0 ? QJRequestKind::Read : QJRequestKind::Changes;
        }
        case KX_MPI2_FUNCTION_NVME_ENCAPSULATED: {
            if (size < nvme::kMessage)
                return QJRequestKind::Changes;
            const U16 flags = GetField<U16>(m, nvme::kFlags) & nvme::kDirection;
            return flags == nvme::kRead && mpi.dataReadSize != 0 ? QJRequestKind::Read : QJRequestKind::Changes;
        }
        case KX_MPI2_FUNCTION_SCSI_ENCLOSURE_PROCESSOR:
            // A slot's status read leaves the slot as it was.
            return size >= sep::kMessage && m[sep::kAction] == sep::kReadStatus ? QJRequestKind::Read
                                                                                : QJRequestKind::Changes;
        case KX_MPI2_FUNCTION_RAID_ACTION:
            // The indicator reports a volume's progress and changes nothing.
            return size >= kRaidActionMessage && m[0] == kRaidActionIndicator ? QJRequestKind::Read
                                                                               : QJRequestKind::Changes;
        case KX_MPI2_FUNCTION_FW_UPLOAD:
            // Copies a flash region out; the adapter keeps what it holds.
            return uploadKind(m, size);
        default:
            return QJRequestKind::Changes;
    }
}

bool QJAnswerIsWhole(const QJ_MPI_IOCTL_T& mpi) {
    const U8* m = bytesOf(mpi.pMessageFrame);
    if (m == nullptr || mpi.messageFrameSize < 4)
        return false;
    switch (m[kFunction]) {
        case KX_MPI2_FUNCTION_IOC_FACTS:
        case KX_MPI2_FUNCTION_PORT_FACTS:
            return replyIsTheAdapters(mpi, m[kFunction]) && QJReplyIocStatus(mpi.pReplyFrame) == 0;
        case KX_MPI2_FUNCTION_CONFIG:
            return configWhole(mpi);
        case KX_MPI2_FUNCTION_SCSI_IO_REQUEST:
        case KX_MPI2_FUNCTION_RAID_SCSI_IO_PASSTHROUGH:
            return scsiWhole(mpi);
        case KX_MPI2_FUNCTION_SMP_PASSTHROUGH:
            return smpWhole(mpi);
        case KX_MPI2_FUNCTION_FW_UPLOAD:
            return uploadWhole(mpi);
        default:
            return false;
    }
}

bool QJAnswerReportsChange(const QJ_MPI_IOCTL_T& mpi) {
    const U8* m = bytesOf(mpi.pMessageFrame);
    const U8* reply = bytesOf(mpi.pReplyFrame);
    if (m == nullptr || mpi.messageFrameSize < 4 || reply == nullptr ||
        mpi.replyFrameSize <= scsi::kReplyScsiState || mpi.pSenseData == nullptr || mpi.senseDataSize < 14 ||
        (m[kFunction] != KX_MPI2_FUNCTION_SCSI_IO_REQUEST && m[kFunction] != KX_MPI2_FUNCTION_RAID_SCSI_IO_PASSTHROUGH))
        return false;
    constexpr U8 kCheckCondition = 0x02, kAutosenseValid = 0x01, kUnitAttention = 0x06;
    if (reply[scsi::kReplyScsiStatus] != kCheckCondition || !(reply[scsi::kReplyScsiState] & kAutosenseValid))
        return false;
    U8 key = 0, asc = 0, ascq = 0;
    return QJDecodeScsiSense(bytesOf(mpi.pSenseData), &key, &asc, &ascq) && key == kUnitAttention;
}

QJDriverChannel* QJCurrentChannel() { return tChannel; }

QJChannelScope::QJChannelScope(QJDriverChannel* channel) : previous_(tChannel) { tChannel = channel; }

QJChannelScope::~QJChannelScope() { tChannel = previous_; }

void QJNoteRunPaused() {
    if (tChannel != nullptr)
        tChannel->reads.notePaused();
    else
        gPauses.fetch_add(1, std::memory_order_acq_rel);
}

U64 QJReadCache::pausesNow() const {
    return gPauses.load(std::memory_order_acquire) + pauses_.load(std::memory_order_acquire);
}

void QJReadCache::forgetIfPaused(U32 slot, U64 pauses) {
    Slot& s = slots_[slot];
    if (s.pauses == pauses)
        return;
    answers_.forget(slot);
    s.pauses = pauses;
}

bool QJReadCache::answer(QJ_MPI_IOCTL_T& mpi, U32 instance, Ticket* ticket) {
    const U32 slot = QJMgmtSlot(mpi.ctrlId);
    ticket->slot = QJ_MAX_CTRL;  // nothing to keep by
    if (slot >= QJ_MAX_CTRL || mpi.pReplyFrame == nullptr || (mpi.dataReadSize != 0 && mpi.pDataRead == nullptr))
        return false;
    ticket->slot = slot;
    // The whole request names the answer: the adapter, the message, the
    // time allowed and the room given for the reply and the data.
    const U32 head[] = {instance, mpi.timeout, mpi.replyFrameSize, mpi.dataReadSize, mpi.senseDataSize};
    std::string& key = ticket->key;
    key.resize(sizeof head + mpi.messageFrameSize);
    std::memcpy(&key[0], head, sizeof head);
    std::memcpy(&key[sizeof head], mpi.pMessageFrame, mpi.messageFrameSize);
    // A page is read the same whatever version and attribute its request
    // names: the first read carries those its header answered, later ones
    // none.
    if (bytesOf(mpi.pMessageFrame)[kFunction] == KX_MPI2_FUNCTION_CONFIG) {
        key[sizeof head + config::kPageVersion] = 0;
        key[sizeof head + config::kPageType] &= KX_MPI2_CONFIG_PAGETYPE_MASK;
    }
    ticket->hash = std::hash<std::string>()(key);
    std::lock_guard<std::mutex> lock(mutex_);
    forgetIfPaused(slot, pausesNow());
    Slot& s = slots_[slot];
    ticket->generation = s.generation;
    ticket->pauses = s.pauses;
    // An answer stands until a change, a pause or an event says otherwise,
    // however long ago it was asked: the time a walk takes is no change.
    KeptAnswers::Entry* kept = answers_.find(slot, key, ticket->hash);
    if (kept == nullptr)
        return false;
    std::memcpy(mpi.pReplyFrame, kept->bytes(), kept->mark);
    if (kept->size() != kept->mark)
        std::memcpy(mpi.pDataRead, kept->bytes() + kept->mark, kept->size() - kept->mark);
    return true;
}

void QJReadCache::keep(const QJ_MPI_IOCTL_T& mpi, const Ticket& ticket) {
    if (ticket.slot >= QJ_MAX_CTRL)
        return;
    const U8 function = bytesOf(mpi.pMessageFrame)[kFunction];
    // What the adapter wrote of the reply: its own length, an SMP reply's
    // response after its head; the rest the caller's buffer keeps.
    const U8* reply = bytesOf(mpi.pReplyFrame);
    U32 written = U32(reply[kReplyMsgLength]) * 4;
    if (function == KX_MPI2_FUNCTION_SMP_PASSTHROUGH)
        written = smp::kReplyFrame + GetField<U16>(reply, smp::kReplyResponseLength);
    written = std::min(written, mpi.replyFrameSize);
    U32 filled = mpi.dataReadSize;
    if (function == KX_MPI2_FUNCTION_SCSI_IO_REQUEST || function == KX_MPI2_FUNCTION_RAID_SCSI_IO_PASSTHROUGH)
        filled = GetField<U32>(mpi.pReplyFrame, scsi::kReplyTransferCount);  // the rest the device left alone
    else if (function == KX_MPI2_FUNCTION_CONFIG && QJReplyIocStatus(reply) != 0)
        filled = 0;  // a page refused moves no data: the caller's buffer stays as it was
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& s = slots_[ticket.slot];
    if (s.generation != ticket.generation || s.pauses != ticket.pauses || pausesNow() != ticket.pauses)
        return;
    // Two readers of one record may both have missed it: the later answer
    // stands.
    if (KeptAnswers::Entry* was = answers_.find(ticket.slot, ticket.key, ticket.hash))
        answers_.erase(was);
    KeptAnswers::Entry* kept = answers_.add(ticket.slot, ticket.key, ticket.hash, size_t{written} + filled);
    kept->mark = written;
    std::memcpy(kept->bytes(), reply, written);
    if (filled != 0)
        std::memcpy(kept->bytes() + written, mpi.pDataRead, filled);
}

bool QJReadCache::operationMoved(const QJ_MPI_IOCTL_T& mpi) {
    const U8* m = bytesOf(mpi.pMessageFrame);
    if (m == nullptr || mpi.messageFrameSize < indicator::kMessage || m[kFunction] != KX_MPI2_FUNCTION_RAID_ACTION ||
        m[0] != kRaidActionIndicator || !replyIsTheAdapters(mpi, KX_MPI2_FUNCTION_RAID_ACTION) ||
        QJReplyIocStatus(mpi.pReplyFrame) != 0 || mpi.replyFrameSize < indicator::kReply ||
        U32(bytesOf(mpi.pReplyFrame)[kReplyMsgLength]) * 4 < indicator::kReply)
        return false;
    const U32 slot = QJMgmtSlot(mpi.ctrlId);
    if (slot >= QJ_MAX_CTRL)
        return false;
    const void* reply = mpi.pReplyFrame;
    // Which operation, whether it has blocks and whether any are left: its
    // progress alone moves without a change of what the adapter answers.
    const U64 operation = U64(GetField<U32>(reply, indicator::kFlags) & indicator::kOperationMask) |
                          (GetField<U64>(reply, indicator::kTotalBlocks) != 0 ? 0x10u : 0u) |
                          (GetField<U64>(reply, indicator::kBlocksRemaining) != 0 ? 0x20u : 0u);
    const U32 volume = slot << 16 | GetField<U16>(m, indicator::kVolDevHandle);
    std::lock_guard<std::mutex> lock(mutex_);
    auto [was, first] = operations_.emplace(volume, operation);
    if (first || was->second == operation)
        return false;
    was->second = operation;
    return true;
}

void QJReadCache::drop(U32 ctrlId) {
    const U32 slot = QJMgmtSlot(ctrlId);
    if (slot >= QJ_MAX_CTRL)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    ++slots_[slot].generation;
    answers_.forget(slot);
}

void QJReadCache::dropAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& s : slots_)
        ++s.generation;
    answers_.clear();
}

size_t QJReadCache::kept(U32 ctrlId) {
    const U32 slot = QJMgmtSlot(ctrlId);
    if (slot >= QJ_MAX_CTRL)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    forgetIfPaused(slot, pausesNow());
    return answers_.count(slot);
}

}  // namespace qjcore
