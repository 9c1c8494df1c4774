#include "libmods/DataPro/CorbelixDp/LibReadCache.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "libmods/DataPro/OpcodeTable.h"
#include "libmods/DataPro/OxuRecords.h"
#include "libmods/System/System.h"

namespace {

using Rule = LibReadCache::Rule;

// DCMD reads that the opcode tables list as reads of a known length but whose
// answers must not be kept, each with why. Everything else a table lists as a
// read with a length is kept; what no table lists so is sent as it comes and
// drops the controller's answers.
struct OpcodeRule {
    U32 opcode;
    Rule rule;
    const char* why;
};

constexpr OpcodeRule kUncachedDcmds[] = {
    {0x01040100, Rule::Event, "event log sequence numbers: move with every event"},
    {0x01040300, Rule::Send, "the event list: grows with every event"},
    {0x01040400, Rule::Send, "the event count: grows with every event"},
    {0x01040500, Rule::Event, "waits for the next event"},
    {0x01070100, Rule::Send, "patrol-read state and progress"},
    {0x01080101, Rule::Send, "the controller's clock"},
    {0x01080201, Rule::Send, "the controller's clock in seconds"},
    {0x01090200, Rule::Send, "the terminal log: grows while the firmware runs"},
    {0x010F0800, Rule::Send, "flash upload: each read moves the upload session on"},
    {0x01102000, Rule::Send, "cache flush progress"},
    {0x01120100, Rule::DropController, "runs the controller's self check"},
    {0x01120600, Rule::DropController, "runs the PHY loop-back diagnostic"},
    {0x01130300, Rule::Send, "drive firmware download progress"},
    {0x01140100, Rule::Send, "consistency-check schedule state and progress"},
    {0x01150200, Rule::Send, "a new suggested pass phrase each time"},
    {0x01170200, Rule::Send, "I/O metrics: counters"},
    {0x01170400, Rule::Send, "unmap statistics: counters"},
    {0x01170500, Rule::DropController, "turns the metrics collection on"},
    {0x01170600, Rule::Send, "cache metrics: counters"},
    {0x01180200, Rule::Send, "the error-collection log: grows while the firmware runs"},
    {0x01200300, Rule::Send, "snapdump data: read piece by piece as the firmware hands it out"},
    {0x02020200, Rule::Send, "drive error statistics: counters"},
    {0x02060000, Rule::Send, "drive operation progress"},
    {0x03070200, Rule::Send, "reconstruction progress"},
    {0x03080000, Rule::Send, "virtual drive operation progress"},
    {0x04060100, Rule::Send, "scans the drives for foreign configurations"},
    {0x0A020000, Rule::Send, "drive performance monitoring data: counters"},
};

// DCMD reads that hand the firmware what they ask about in the data area;
// the bytes handed over are part of the request. Some opcodes read only with
// given values of mailbox word 0 and act with any other.
struct BothWayRead {
    U32 opcode;
    U32 readingWord0;  // bit n: word 0 = n reads; kAnyWord0: every value does
    const char* why;
};

constexpr U32 kAnyWord0 = 0xFFFFFFFF;

constexpr BothWayRead kBothWayReads[] = {
    {0x01400100, kAnyWord0, "a configuration page: the data names the page"},
    {0x03020200, kAnyWord0, "a virtual drive's span list: the data names the drive"},
    {0x010F0600, 1u << 1, "the NV cache's block counts; word 0 other than 1 erases the cache"},
    {0x04070100, 1u << 0 | 1u << 3, "auto-configuration parameters; word 0 of 1 or 2 sets them"},
};

bool bothWayRead(const QJ_DCMD_INPUT_T& in) {
    for (const BothWayRead& r : kBothWayReads) {
        if (r.opcode != in.opCode)
            continue;
        const U32 word0 = in.mbox.w[0];
        return r.readingWord0 == kAnyWord0 || (word0 < 32 && (r.readingWord0 >> word0 & 1u) != 0);
    }
    return false;
}

const OpcodeRule* uncached(U32 opcode) {
    for (const OpcodeRule& u : kUncachedDcmds) {
        if (u.opcode == opcode)
            return &u;
    }
    return nullptr;
}

bool listedRead(const DcmdOpcodeAttr* row) {
    return row && row->dir == OXU_DIR_READ && row->lengthRule != DCMD_LENGTH_UNLISTED;
}

// What its opcode makes of a read of known direction and area. The tables
// never change, and a walk asks the same record of one drive after another:
// the last answer is kept for the next request of the same opcode.
Rule readRuleOf(U32 opcode) {
    thread_local bool known = false;
    thread_local U32 lastOpcode = 0;
    thread_local Rule lastRule = Rule::DropController;
    if (known && lastOpcode == opcode)
        return lastRule;
    Rule rule = Rule::DropController;
    if (const OpcodeRule* u = uncached(opcode))
        rule = u->rule;
    else if (listedRead(dcmdPublicTable().find(opcode)) || listedRead(dcmdPrivateTable().find(opcode)) ||
             listedRead(dcmdDriverTable().find(opcode)))
        rule = Rule::Cache;
    // Otherwise: the tables list every group and unnamed opcode as a read; one
    // without a length is nothing the tables know to be a read.
    known = true;
    lastOpcode = opcode;
    lastRule = rule;
    return rule;
}

Rule dcmdRule(const QJ_LIB_CMD_PARAM_T& param) {
    if (!param.pData || param.dataSize < sizeof(QJ_DCMD_INPUT_T))
        return Rule::DropController;
    QJ_DCMD_INPUT_T in;
    std::memcpy(&in, param.pData, sizeof(in));
    if (in.flags == QJ_DIR_BOTH && bothWayRead(in))
        return in.dataTransferLength != 0 && in.pData ? Rule::Cache : Rule::Send;
    // Data out, both ways or none: the firmware is handed something or told
    // to do something.
    if (in.flags != QJ_DIR_READ)
        return Rule::DropController;
    if (in.dataTransferLength != 0 && !in.pData)
        return Rule::Send;
    return readRuleOf(in.opCode);
}

template <typename Head>
Head headOf(const QJ_LIB_CMD_PARAM_T& param) {
    Head head;
    std::memcpy(&head, param.pData, sizeof(head));
    return head;
}

// The head of a pass-through record that only brings data back; false for
// one that carries data out, moves none, or is too short to say.
template <typename Head>
bool readingHead(const QJ_LIB_CMD_PARAM_T& param, Head& head) {
    if (!param.pData || param.dataSize < sizeof(Head))
        return false;
    head = headOf<Head>(param);
    return head.dir == QJ_DIR_READ;
}

// IDENTIFY DEVICE and IDENTIFY PACKET DEVICE.
bool ataIdentify(U8 command) {
    return command == 0xEC || command == 0xA1;
}

// SCSI commands that only report what a device is and holds.
Rule scsiRule(const QJ_LIB_CMD_PARAM_T& param) {
    QJ_SCSI_PASSTHRU_T head;
    if (!readingHead(param, head))
        return Rule::DropController;
    switch (head.cdb[0]) {
        case 0x12:  // INQUIRY
        case 0x1A:  // MODE SENSE(6)
        case 0x1C:  // RECEIVE DIAGNOSTIC RESULTS
        case 0x25:  // READ CAPACITY(10)
        case 0x37:  // READ DEFECT DATA(10)
        case 0x5A:  // MODE SENSE(10)
        case 0xA0:  // REPORT LUNS
        case 0xB7:  // READ DEFECT DATA(12)
            return Rule::Cache;
        case 0x4D:  // LOG SENSE, unless it saves the parameters
            return (head.cdb[1] & 0x01) != 0 ? Rule::DropController : Rule::Cache;
        case 0x9E:  // SERVICE ACTION IN(16): READ CAPACITY(16) only
            return (head.cdb[1] & 0x1F) == 0x10 ? Rule::Cache : Rule::Send;
        case 0xA1:  // ATA PASS-THROUGH(12) and (16): an IDENTIFY read in PIO
        case 0x85: {
            const U8 protocol = (head.cdb[1] >> 1) & 0x0F;
            const U8 command = head.cdb[0] == 0xA1 ? head.cdb[9] : head.cdb[14];
            constexpr U8 kPioDataIn = 4;
            return protocol == kPioDataIn && ataIdentify(command) ? Rule::Cache : Rule::Send;
        }
    }
    // Other data-in commands (media reads, ATA pass-through, security
    // protocol, sense) read what may move from one command to the next.
    return Rule::Send;
}

Rule stpRule(const QJ_LIB_CMD_PARAM_T& param) {
    QJ_STP_PASSTHRU_T head;
    if (!readingHead(param, head))
        return Rule::DropController;
    // Logs and SMART data move.
    return ataIdentify(reinterpret_cast<const U8*>(head.fis)[2]) ? Rule::Cache : Rule::Send;
}

Rule nvmeRule(const QJ_LIB_CMD_PARAM_T& param) {
    QJ_NVME_ENCAPSULATION_T head;
    if (!readingHead(param, head))
        return Rule::DropController;
    // Identify; log pages (health, errors) move.
    return head.encapsulatedNVMeCmd[0] == 0x06 ? Rule::Cache : Rule::Send;
}

Rule smpRule(const QJ_LIB_CMD_PARAM_T& param) {
    if (!param.pData || param.dataSize < QJ_SMP_PASSTHRU_EXT_HEAD_SIZE)
        return Rule::DropController;
    const auto head = headOf<QJ_SMP_PASSTHRU_EXT_T>(param);
    const size_t requestAt = QJ_SMP_PASSTHRU_EXT_HEAD_SIZE + size_t{head.responseLen};
    if (head.requestLen < 2 || requestAt + head.requestLen > param.dataSize)
        return Rule::DropController;
    const U8 function = static_cast<const U8*>(param.pData)[requestAt + 1];
    switch (function) {
        case 0x00:  // REPORT GENERAL
        case 0x01:  // REPORT MANUFACTURER INFORMATION
        case 0x10:  // DISCOVER
        case 0x12:  // REPORT PHY SATA
        case 0x13:  // REPORT ROUTE INFORMATION
        case 0x20:  // DISCOVER LIST
            return Rule::Cache;
    }
    // The other report functions (the PHY error log's counters among them)
    // are read afresh; configure and control functions change the domain.
    return function < 0x80 ? Rule::Send : Rule::DropController;
}

// The library record's bytes up to its data pointer: controller, command,
// references, parameters and size.
constexpr size_t kLibBytes = offsetof(QJ_LIB_CMD_PARAM_T, pData);
// The DCMD input record's bytes up to its data pointer.
constexpr size_t kDcmdBytes = offsetof(QJ_DCMD_INPUT_T, pData);

bool isDcmd(const QJ_LIB_CMD_PARAM_T& param) {
    return param.cmdType == QJ_PASSTHRU_CMD_TYPE && param.cmd == QJ_DCMD_PASSTHRU;
}

// Where the bytes that go to and come back from the library lie.
struct Areas {
    U8* head = nullptr;  // DCMD: the input record, else null
    U8* data = nullptr;
    size_t dataSize = 0;
};

Areas areasOf(const QJ_LIB_CMD_PARAM_T& param) {
    Areas a;
    if (isDcmd(param)) {
        a.head = static_cast<U8*>(param.pData);
        QJ_DCMD_INPUT_T in;
        std::memcpy(&in, param.pData, sizeof(in));
        a.data = static_cast<U8*>(in.pData);
        a.dataSize = in.dataTransferLength;
    } else {
        a.data = static_cast<U8*>(param.pData);
        a.dataSize = param.dataSize;
    }
    return a;
}

size_t withoutTrailingZeros(const U8* p, size_t n) {
    // Every key and answer passes here, and most areas end in a long run
    // of zeros: they go a block at a time, then eight at a time.
    static const U8 kZeroBlock[256] = {};
    while (n >= sizeof(kZeroBlock) &&
           std::memcmp(p + n - sizeof(kZeroBlock), kZeroBlock, sizeof(kZeroBlock)) == 0)
        n -= sizeof(kZeroBlock);
    for (U64 word = 0; n >= sizeof(word); n -= sizeof(word)) {
        std::memcpy(&word, p + n - sizeof(word), sizeof(word));
        if (word != 0)
            break;
    }
    while (n != 0 && p[n - 1] == 0)
        --n;
    return n;
}

// A byte buffer written through a pointer that keeps its room from one
// request to the next: each piece of a key or an answer was an out-of-line
// string append, several for every request.
class Scratch {
  public:
    // Room for `more` bytes past what is written so far.
    U8* room(size_t more) {
        if (used_ + more > bytes_.size())
            bytes_.resize(std::max(bytes_.size() * 2, used_ + more));
        return bytes_.data() + used_;
    }
    void put(const void* p, size_t n) {
        if (n != 0) {
            std::memcpy(room(n), p, n);
            used_ += n;
        }
    }
    void wrote(size_t n) { used_ += n; }
    void clear() { used_ = 0; }
    const U8* data() const { return bytes_.data(); }
    size_t size() const { return used_; }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), used_}; }

  private:
    std::vector<U8> bytes_;
    size_t used_ = 0;
};

// Firmware records are mostly zeros, so an answer's data area is kept in
// pieces: a count of zero bytes and a count of bytes (16 bits each), then
// those bytes; what the pieces do not reach is zero. The runs are found a
// word at a time from the piece's start and their edges a byte at a time (a
// run of zeros shorter than a word may stay inside a piece): every answer
// kept passes here once, and a split at every short run of zeros cost more
// than the few bytes it saves.
void appendPacked(Scratch& out, const U8* p, size_t n) {
    constexpr size_t kWord = sizeof(U64);
    // A whole number of words that leaves room below 16 bits for the last
    // piece's short tail.
    constexpr size_t kMaxRun = 0xFFFF & ~(kWord - 1);
    n = withoutTrailingZeros(p, n);
    auto zeroWord = [p](size_t at) {
        U64 word;
        std::memcpy(&word, p + at, sizeof(word));
        return word == 0;
    };
    for (size_t i = 0; i < n;) {
        size_t zeros = 0;
        while (zeros < kMaxRun && n - i - zeros >= kWord && zeroWord(i + zeros))
            zeros += kWord;
        // To the first byte set: the area ends with one.
        while (zeros < kMaxRun && p[i + zeros] == 0)
            ++zeros;
        i += zeros;
        // The area ends with a byte set, so what is left holds one.
        size_t bytes = 0;
        while (bytes < kMaxRun && i + bytes < n) {
            if (n - i - bytes < kWord) {
                bytes = n - i;
                break;
            }
            if (bytes != 0 && zeroWord(i + bytes)) {
                // The zeros before the word of zeros go with the next piece.
                while (bytes != 0 && p[i + bytes - 1] == 0)
                    --bytes;
                break;
            }
            bytes += kWord;
        }
        // Room a piece at a time: the buffer stays as large as the largest
        // answer packed, not as the largest area read (it lives as long as
        // its thread).
        const U16 counts[2] = {static_cast<U16>(zeros), static_cast<U16>(bytes)};
        U8* at = out.room(sizeof(counts) + bytes);
        std::memcpy(at, counts, sizeof(counts));
        std::memcpy(at + sizeof(counts), p + i, bytes);
        out.wrote(sizeof(counts) + bytes);
        i += bytes;
    }
}

void unpack(const char* in, size_t size, U8* p, size_t n) {
    std::memset(p, 0, n);
    size_t at = 0;
    U16 counts[2];
    while (size >= sizeof(counts)) {
        std::memcpy(counts, in, sizeof(counts));
        in += sizeof(counts);
        size -= sizeof(counts);
        at += counts[0];
        const size_t bytes = counts[1];
        if (bytes > size || at + bytes > n)
            return;
        std::memcpy(p + at, in, bytes);
        at += bytes;
        in += bytes;
        size -= bytes;
    }
}

// Built into the caller's buffer, which keeps its room from one request to
// the next: a read answered from the cache allocates nothing.
//
// A data area ends in zeros, which the key leaves out, or, where its caller
// filled it with a pattern to see how much of it an answer wrote, in a run
// of one other byte: that run is kept as its byte and its length, not byte
// for byte (a configuration area of tens of kilobytes made its key as long).
// The run's byte and length always close the key, so that no two areas of
// one size give the same key.
void keyOf(const QJ_LIB_CMD_PARAM_T& param, const Areas& a, Scratch& key) {
    const U64 size = a.dataSize;
    const size_t dataLen = a.data ? withoutTrailingZeros(a.data, a.dataSize) : 0;
    U8 runByte = 0;
    U64 runLen = 0;
    if (dataLen != 0) {
        runByte = a.data[dataLen - 1];
        while (runLen < dataLen && a.data[dataLen - 1 - runLen] == runByte)
            ++runLen;
    }
    key.clear();
    key.put(&param, kLibBytes);
    if (a.head)
        key.put(a.head, kDcmdBytes);
    key.put(&size, sizeof(size));
    key.put(a.data, dataLen - runLen);
    key.put(&runByte, sizeof(runByte));
    key.put(&runLen, sizeof(runLen));
}

// Whether a successful answer is whole: every byte asked for came back and
// the device itself reported no error. `area` and `size` are the record's
// area as it went out: a library that rewrote the record is not followed.
bool complete(U8 cmdType, U8 cmd, const U8* area, size_t size) {
    if (cmdType != QJ_PASSTHRU_CMD_TYPE)
        return true;
    switch (cmd) {
        case QJ_SCSI_PASSTHRU: {
            QJ_SCSI_PASSTHRU_T head;
            std::memcpy(&head, area, sizeof(head));
            return head.scsiStatus == 0 && size_t{head.dataSize} + sizeof(head) == size;
        }
        case QJ_STP_PASSTHRU: {
            QJ_STP_PASSTHRU_T head;
            std::memcpy(&head, area, sizeof(head));
            return head.connectionStatus == 0;
        }
        case QJ_NVME_ENCAP_PASSTHRU: {
            QJ_NVME_ENCAPSULATION_T head;
            std::memcpy(&head, area, sizeof(head));
            return head.errorResponseCount == 0 && size_t{head.dataSize} + sizeof(head) == size;
        }
        case QJ_SMP_PASSTHRU_EXT: {
            QJ_SMP_PASSTHRU_EXT_T head;
            std::memcpy(&head, area, sizeof(head));
            // The function result: 0 when the expander accepted the request.
            return head.connectionStatus == 0 && head.responseLen >= 4 &&
                   size >= sizeof(head) + 4 && area[sizeof(head) + 2] == 0;
        }
    }
    return true;
}

}  // namespace

LibReadCache::Rule LibReadCache::ruleFor(const QJ_LIB_CMD_PARAM_T& param) {
    switch (param.cmdType) {
        case QJ_SYSTEM_CMD_TYPE:
            // The controller list is read again where the tool asks for it;
            // starting, ending and the rest reach every controller.
            return param.cmd == QJ_GET_CTRL_LIST ? Rule::Send : Rule::DropAll;
        case QJ_CTRL_CMD_TYPE:
            switch (param.cmd) {
                case QJ_GET_CTRL_INFO:
                case QJ_GET_PCI_INFO:
                case QJ_GET_DRIVER_VER:
                    return param.pData ? Rule::Cache : Rule::Send;
            }
            return Rule::DropController;
        case QJ_PASSTHRU_CMD_TYPE:
            switch (param.cmd) {
                case QJ_DCMD_PASSTHRU:
                    return dcmdRule(param);
                case QJ_SCSI_PASSTHRU:
                    return scsiRule(param);
                case QJ_STP_PASSTHRU:
                    return stpRule(param);
                case QJ_NVME_ENCAP_PASSTHRU:
                    return nvmeRule(param);
                case QJ_SMP_PASSTHRU_EXT:
                    return smpRule(param);
            }
            return Rule::DropController;
    }
    return Rule::DropController;
}

void LibReadCache::checkPauses() {
    const U64 pauses = System::pausesEnded();
    if (pauses != pausesSeen_) {
        pausesSeen_ = pauses;
        forgetAll();
    }
}

void LibReadCache::forget(U32 ctrlId) {
    ++controllers_[ctrlId].generation;
    answers_.forget(ctrlId);
}

void LibReadCache::forgetAll() {
    for (auto& c : controllers_)
        ++c.second.generation;
    answers_.clear();
}

void LibReadCache::dropController(U32 ctrlId) {
    std::lock_guard<std::mutex> lock(mutex_);
    checkPauses();
    forget(ctrlId);
}

void LibReadCache::dropAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    checkPauses();
    forgetAll();
}

void LibReadCache::noteEvents(U32 ctrlId, U32 opcode, const U8* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    checkPauses();
    if (opcode != 0x01040100) {
        // The wait came back with an event.
        forget(ctrlId);
        return;
    }
    // The newest sequence number leads the event log's information record.
    U32 newest = 0;
    if (!data || size < sizeof(newest))
        return;
    std::memcpy(&newest, data, sizeof(newest));
    Controller& c = controllers_[ctrlId];
    const bool moved = c.sawEvents && newest != c.newestEvent;
    c.sawEvents = true;
    c.newestEvent = newest;
    if (moved)
        forget(ctrlId);
}

namespace {
std::atomic<U64> gChangesSent{0};
thread_local int tHoldDepth = 0;
}  // namespace

LibReadCache::HoldChanges::HoldChanges() {
    ++tHoldDepth;
}

LibReadCache::HoldChanges::~HoldChanges() {
    --tHoldDepth;
}

U64 LibReadCache::changesSent() {
    return gChangesSent.load(std::memory_order_acquire);
}

// A pause is noticed under the lock of whatever next looks at or changes the
// answers, before it does: a request that only goes through takes no lock.
U32 LibReadCache::send(QJ_LIB_CMD_PARAM_T& param, const Entry& entry) {
    switch (ruleFor(param)) {
        case Rule::Cache:
            return sendCached(param, entry);
        case Rule::Send:
            return entry(&param);
        case Rule::Event: {
            const U32 ctrlId = param.ctrlId;
            const Areas a = areasOf(param);
            QJ_DCMD_INPUT_T in;
            std::memcpy(&in, param.pData, sizeof(in));
            const U32 status = entry(&param);
            if (status == QJ_STATUS_SUCCESS)
                noteEvents(ctrlId, in.opCode, a.data, a.dataSize);
            return status;
        }
        case Rule::DropController: {
            if (tHoldDepth > 0)
                return QJ_STATUS_SUCCESS;
            // Dropped on both sides: a read that crossed the change on
            // another thread is not kept either.
            const U32 ctrlId = param.ctrlId;
            gChangesSent.fetch_add(1, std::memory_order_acq_rel);
            dropController(ctrlId);
            const U32 status = entry(&param);
            dropController(ctrlId);
            return status;
        }
        case Rule::DropAll: {
            if (tHoldDepth > 0)
                return QJ_STATUS_SUCCESS;
            gChangesSent.fetch_add(1, std::memory_order_acq_rel);
            dropAll();
            const U32 status = entry(&param);
            dropAll();
            return status;
        }
    }
    return entry(&param);
}

U32 LibReadCache::sendCached(QJ_LIB_CMD_PARAM_T& param, const Entry& entry) {
    const U32 ctrlId = param.ctrlId;
    const Areas a = areasOf(param);
    // Per thread: the library may be asked from more than one. Both keep
    // their room from one request to the next.
    thread_local Scratch keyBytes, packed;
    keyOf(param, a, keyBytes);
    const std::string_view key = keyBytes.view();
    const size_t hash = std::hash<std::string_view>()(key);
    U64 generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        checkPauses();
        if (const KeptAnswers::Entry* kept = answers_.find(ctrlId, key, hash)) {
            const char* at = reinterpret_cast<const char*>(kept->bytes());
            size_t left = kept->size();
            if (kept->mark & kLibChanged) {
                std::memcpy(&param, at, kLibBytes);
                at += kLibBytes;
                left -= kLibBytes;
            }
            if (kept->mark & kHeadChanged) {
                std::memcpy(a.head, at, kDcmdBytes);
                at += kDcmdBytes;
                left -= kDcmdBytes;
            }
            if (a.data)
                unpack(at, left, a.data, a.dataSize);
            return QJ_STATUS_SUCCESS;
        }
        generation = controllers_[ctrlId].generation;
    }

    const U8 cmdType = param.cmdType;
    const U8 cmd = param.cmd;
    const U32 status = entry(&param);
    if (status != QJ_STATUS_SUCCESS || !complete(cmdType, cmd, a.data, a.dataSize))
        return status;

    // The key begins with the records as they went out.
    U32 changed = 0;
    if (std::memcmp(key.data(), &param, kLibBytes) != 0)
        changed |= kLibChanged;
    if (a.head && std::memcmp(key.data() + kLibBytes, a.head, kDcmdBytes) != 0)
        changed |= kHeadChanged;
    packed.clear();
    if (changed & kLibChanged)
        packed.put(&param, kLibBytes);
    if (changed & kHeadChanged)
        packed.put(a.head, kDcmdBytes);
    if (a.data)
        appendPacked(packed, a.data, a.dataSize);
    std::lock_guard<std::mutex> lock(mutex_);
    checkPauses();
    // Kept only when nothing dropped the controller while the read was out,
    // and a reader that kept the same answer first keeps its own.
    if (controllers_[ctrlId].generation != generation || answers_.find(ctrlId, key, hash))
        return status;
    KeptAnswers::Entry* kept = answers_.add(ctrlId, key, hash, packed.size());
    kept->mark = changed;
    if (packed.size() != 0)
        std::memcpy(kept->bytes(), packed.data(), packed.size());
    return status;
}
