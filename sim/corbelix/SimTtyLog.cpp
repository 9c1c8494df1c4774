// The firmware's TTY logs: the terminal log (the console history: the
// controller's banner and one line for each event it logged since the log
// was last cleared), the switch that keeps that history on the energy pack,
// and the debug queue with its header.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxTtyLog.h"
#include "sim/corbelix/SimCtrlRecords.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {
namespace {

constexpr const char* kTermLog = "termLog";
constexpr const char* kDebugQueue = "debugQueue";
// The order matters: ttyBbuGet answers with the index of the stored name, and ttyBbuSet picks a
// name by using a KX_TTY_HIST_BBU_ value as the index.
const char* const kHistoryStates[] = {"off", "on", "offThisBoot"};

// A controller may leave out banner, history and endless; when present, each must have the right
// type, or a ScenarioError names the path of the member at fault.
void checkTermLog(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"banner", "history", "clearedThrough", "endless"}, where);
    if (value.contains("banner") && !value["banner"].is_string())
        throw ScenarioError(where + ".banner: not a text");
    if (value.contains("history")) {
        const Json& h = value["history"];
        bool known = false;
        // is_string is tested first because get<std::string> on any other type would throw the
        // JSON library's own error instead of the ScenarioError below.
        for (const char* name : kHistoryStates)
            known = known || (h.is_string() && h.get<std::string>() == name);
        if (!known)
            throw ScenarioError(where + ".history: not \"off\", \"on\" or \"offThisBoot\"");
    }
    checkUnsigned(value, "clearedThrough", 0xFFFFFFFFu, where);
    if (value.contains("endless") && !value["endless"].is_boolean())
        throw ScenarioError(where + ".endless: not true or false");
}

void checkDebugQueue(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value,
                   {"queueSize", "actualSize", "metaStrRowSize", "metaStrColumn", "wrapCount",
                    "seed"},
                   where);
    checkUnsigned(value, "queueSize", 0xFFFFFFFFu, where);
    checkUnsigned(value, "actualSize", 0xFFFFFFFFu, where);
    checkUnsigned(value, "metaStrRowSize", 0xFFFFFFFFu, where);
    // The columns and the wrap count stop at 0xFF because debugQueueHeader casts both to U8, which
    // would cut a larger number.
    checkUnsigned(value, "metaStrColumn", 0xFF, where);
    checkUnsigned(value, "wrapCount", 0xFF, where);
    checkUnsigned(value, "seed", 0xFF, where);
}

static ControllerMember termLogMember{kTermLog, checkTermLog};
static ControllerMember debugQueueMember{kDebugQueue, checkDebugQueue};

// With these numbers the debug queue's header gives a write offset of 4096, and its log can be
// read up to 4096 + 64 * 8 = 4608 bytes.
static DefaultControllerPatch termLogDefault{0, R"JSON({
  "termLog": {
    "banner": "KX RAID firmware console\nController boot completed, all devices discovered\n",
    "history": "on"
  },
  "debugQueue": { "queueSize": 8192, "actualSize": 4096, "metaStrRowSize": 64,
                  "metaStrColumn": 8, "wrapCount": 1, "seed": 17 }
})JSON"};
// This patch sets no debugQueue; readDebugQueue refuses a controller that has none.
static DefaultControllerPatch termLogDefault3{3, R"JSON({
  "termLog": { "banner": "KX RAID firmware console\n", "history": "off" }
})JSON"};

// The console history as the controller would print it now.
std::string termLogText(const Json& ctrl) {
    const Json& log = member(ctrl, kTermLog);
    std::string text = log.is_object() ? corbelixsim::text(log, "banner") : "";
    // Without a termLog the text has no banner and nothing counts as cleared, so the events alone
    // make up the history.
    const U64 cleared = log.is_object() ? num(log, "clearedThrough") : 0;
    const Json& events = member(member(ctrl, "eventLog"), "events");
    if (events.is_array()) {
        for (const Json& e : events) {
            const U64 seq = num(e, "seqNum");
            // Events up to and including the cleared number stay hidden: with clearedThrough at
            // 40, event 40 is skipped and event 41 is printed.
            if (seq <= cleared)
                continue;
            text += "T" + std::to_string(num(e, "time")) + ": EVT#" + std::to_string(seq) + ": " +
                    corbelixsim::text(e, "description") + "\n";
        }
    }
    return text;
}

// A repeatable pattern in place of real log bytes, cut to 8 bits: seed 17 gives 17, 148, 23 for
// the first three. The i >> 8 term shifts each block of 256 by one, so byte 256 is 18 and the
// blocks don't simply repeat.
U8 debugQueueByte(U64 seed, U64 i) {
    return static_cast<U8>(seed + i * 131 + (i >> 8));
}

// Mailbox word 0 is the offset into the text, which is built afresh for each request, so a reader
// walks through it by asking again with a higher offset.
U32 readTermLog(Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool reads) {
    if (!reads || in.dataTransferLength < 8 || in.mbox.w[2] != 0)
        return status::kFwInvalidParameter;
    // Eight bytes of the transfer go to the offset and the count ahead of the text. The length
    // check above keeps this subtraction from wrapping below zero; a transfer of exactly 8 leaves
    // no room for text.
    const U32 room = std::min<U32>(in.dataTransferLength, KX_TTY_CHUNK_SIZE) - 8;
    KX_TTY_DATA chunk;
    std::memset(&chunk, 0, sizeof(chunk));
    chunk.actualOffset = in.mbox.w[0];
    const Json& log = member(ctrl, kTermLog);
    if (log.is_object() && log.value("endless", false)) {
        // A hostile console that never reaches its end.
        std::memset(chunk.data, 'x', room);
        chunk.actualByteCount = room;
    } else {
        const std::string text = termLogText(ctrl);
        const size_t offset = in.mbox.w[0];
        // At or past the end the count stays 0 from the memset. For a text of 130 bytes and room
        // for 100, offset 0 yields 100 bytes, offset 100 yields 30 and offset 130 none.
        if (offset < text.size()) {
            const size_t n = std::min<size_t>(room, text.size() - offset);
            std::memcpy(chunk.data, text.data() + offset, n);
            chunk.actualByteCount = static_cast<U32>(n);
        }
    }
    // The answer has the full 8 + room bytes even when the text is shorter; the rest is zero, and
    // actualByteCount tells how much is text.
    return answer(c, in, data, reads, &chunk, 8 + room);
}

KX_DEBUG_QUEUE_CONFIG debugQueueHeader(const Json& q) {
    KX_DEBUG_QUEUE_CONFIG h;
    std::memset(&h, 0, sizeof(h));
    h.queueSize = static_cast<U32>(num(q, "queueSize"));
    h.actualSize = static_cast<U32>(num(q, "actualSize"));
    h.metaStrRowSize = static_cast<U32>(num(q, "metaStrRowSize"));
    h.metaStrColumn = static_cast<U8>(num(q, "metaStrColumn"));
    h.wrapCount = static_cast<U8>(num(q, "wrapCount"));
    // An empty queue must not reach the modulo, which would divide by zero. A queue filled exactly
    // to queueSize puts the write offset back at 0.
    h.writeOffset = h.queueSize ? h.actualSize % h.queueSize : 0;
    h.endOffset = h.queueSize;
    // The mask bytes use the pattern with the seed raised by one, so they differ from the log's
    // bytes at the same index.
    for (size_t i = 0; i < sizeof(h.logMaskBitmap); ++i)
        reinterpret_cast<U8*>(h.logMaskBitmap)[i] = debugQueueByte(num(q, "seed") + 1, i);
    return h;
}

U32 readDebugQueue(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
                   bool reads) {
    // The capability is judged before the mailbox, so a controller without it answers as for an
    // unknown opcode, while readTermLog still serves the same opcode.
    if (!identity(s, ctrl).adapterOperations3.supportDebugQueue)
        return status::kFwInvalidDcmd;
    const Json& q = member(ctrl, kDebugQueue);
    if (!reads || in.mbox.w[0] != 0 || in.mbox.w[2] != 0 || !q.is_object())
        return status::kFwInvalidParameter;
    const KX_DEBUG_QUEUE_CONFIG h = debugQueueHeader(q);
    if (in.mbox.w[1] == KX_DEBUG_QUEUE_READ_HEADER)
        return answer(c, in, data, reads, &h, sizeof(h));
    // Both factors are widened to 64 bits since a row size near 4 G times up to 255 columns would
    // overflow U32.
    const U64 length = static_cast<U64>(h.actualSize) + static_cast<U64>(h.metaStrRowSize) * h.metaStrColumn;
    if (in.dataTransferLength == 0 || in.dataTransferLength > length)
        return status::kFwInvalidParameter;
    // Words 0 and 2 must be zero, so there is no offset here: a shorter transfer gets the
    // beginning of the log.
    std::vector<U8> bytes(in.dataTransferLength);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = debugQueueByte(num(q, "seed"), i);
    return answer(c, in, data, reads, bytes.data(), bytes.size());
}

// Mailbox word 1: 0 the terminal log, 1 the debug queue's header, 2 its log.
U32 ttyRead(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
            bool reads) {
    switch (in.mbox.w[1]) {
        case 0:
            return readTermLog(c, ctrl, in, data, reads);
        case KX_DEBUG_QUEUE_READ_HEADER:
        case KX_DEBUG_QUEUE_READ_LOG:
            return readDebugQueue(s, c, ctrl, in, data, reads);
        default:
            return status::kFwInvalidParameter;
    }
}

bool emptyMailbox(const QJ_DCMD_INPUT_T& in) {
    return in.mbox.w[0] == 0 && in.mbox.w[1] == 0 && in.mbox.w[2] == 0;
}

// The log forgets what it holds: the banner and every event logged so far.
U32 ttyClear(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!emptyMailbox(in))
        return status::kFwInvalidParameter;
    // The last event in the list supplies the number, which relies on events being kept in rising
    // seqNum order. With no events it stays 0.
    U64 last = 0;
    const Json& events = member(member(ctrl, "eventLog"), "events");
    if (events.is_array() && !events.empty())
        last = num(events.back(), "seqNum");
    Json& log = controllerDoc(s, ctrl)[kTermLog];
    // Indexing a missing member creates it as null, so it is made an object before anything is
    // stored in it. The event log itself is left alone, as are "history" and "endless".
    if (!log.is_object())
        log = Json::object();
    log["banner"] = "";
    log["clearedThrough"] = last;
    s.dirty = true;
    return status::kOk;
}

// A missing termLog, history or an unknown name all count as "off", index 0.
U32 historyState(const Json& ctrl) {
    const Json& log = member(ctrl, kTermLog);
    const std::string h = log.is_object() ? corbelixsim::text(log, "history", "off") : "off";
    for (U32 i = 0; i < 3; ++i) {
        if (h == kHistoryStates[i])
            return i;
    }
    return 0;
}

U32 ttyBbuGet(Session&, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data,
              bool reads) {
    if (!emptyMailbox(in))
        return status::kFwInvalidParameter;
    const U8 state = static_cast<U8>(historyState(ctrl));
    return answer(c, in, data, reads, &state, 1);
}

// One handler serves three opcodes: the mailbox carries nothing, so the opcode alone selects the
// state.
U32 ttyBbuSet(Session& s, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8*, bool) {
    if (!emptyMailbox(in))
        return status::kFwInvalidParameter;
    const U32 wanted = in.opCode == KX_DCMD_CTRL_TTY_BBU_SET_ON        ? KX_TTY_HIST_BBU_ON
                       : in.opCode == KX_DCMD_CTRL_TTY_BBU_SET_TEMP_ON ? KX_TTY_HIST_BBU_TEMP_OFF
                                                                       : KX_TTY_HIST_BBU_OFF;
    // As in ttyClear, a controller without a termLog gets one here, holding only the history
    // state.
    Json& log = controllerDoc(s, ctrl)[kTermLog];
    if (!log.is_object())
        log = Json::object();
    log["history"] = kHistoryStates[wanted];
    s.dirty = true;
    return status::kOk;
}

static DcmdRegistration ttyHandlers{
    {KX_DCMD_CTRL_TTY_READ, ttyRead},
    {KX_DCMD_CTRL_TTY_CLEAR, ttyClear},
    {KX_DCMD_CTRL_TTY_BBU_GET, ttyBbuGet},
    {KX_DCMD_CTRL_TTY_BBU_SET_OFF, ttyBbuSet},
    {KX_DCMD_CTRL_TTY_BBU_SET_ON, ttyBbuSet},
    {KX_DCMD_CTRL_TTY_BBU_SET_TEMP_ON, ttyBbuSet},
};

}  // namespace
}  // namespace corbelixsim
