// The terminal and dequeue logs. Both are read from the controller with the
// same TTY read; how much is read is bounded here, since a controller that
// keeps answering full chunks or announces a huge queue must not make the
// tool read forever or allocate without limit.
#include "cli/CpMgmt/CmdPro/diag/TermLogCp.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/shared/ReadFailure.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxTtyLog.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// Larger than any controller's console history: a log that is still not at
// its end by then is cut there and the run fails.
constexpr U64 kMaxTermLogBytes = 4ull << 20;
// Larger than any controller's debug queue with its meta strings.
constexpr U64 kMaxDequeueLogBytes = 64ull << 20;
// The chunk buffer keeps spare bytes after the record so its text always
// ends in a NUL.
constexpr size_t kChunkBuffer = KX_TTY_CHUNK_SIZE + 4;

// The list comes from new and leaves as a raw pointer; nothing here keeps it or frees it.
ArrayList<unsigned short>* idList(unsigned short id) {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(id);
    return ids;
}

// Works on its own copy, so the caller's text is unchanged. The cast to unsigned char is needed
// because toupper is undefined for negative values, which a plain char above 127 can be.
std::string upper(std::string text) {
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// A missing attribute yields the fallback, which must not be null because it is turned into a
// std::string.
std::string valueOf(KeyValueAdapter& attrs, int token, const char* fallback) {
    KeyValue* kv = attrs.get(token, 0);
    return kv ? kv->getValue() : fallback;
}

}  // namespace

// --- terminal log --------------------------------------------------------

TrmLgCP* TrmLgCP::create(U16 ctlType) {
    return createForRaidController<TrmLgCP>(ctlType);
}

ArrayList<unsigned short>* TrmLgCP::getSupportedTokenId() {
    return idList(TOKEN_CPID_CTRL_TRMLOG);
}

// Only retCode 0 takes the short form with msg as the result; any other code makes msg the error
// text and adds the code itself.
void TrmLgCP::formOpStat(U8 ctrl, int retCode, std::string method, std::string msg,
                         json::Object& row) {
    row["Ctrl"] = json::Number(static_cast<long>(ctrl));
    row["Method"] = json::String(method);
    if (retCode == 0) {
        row["Result"] = json::String(msg);
        return;
    }
    row["Result"] = json::String("Failed");
    row["ErrMsg"] = json::String(msg);
    row["ErrCd"] = json::Number(static_cast<long>(retCode));
}

namespace {

// A free function, so that the static printLogText can use it without a TrmLgCP object. The buffer
// must hold at least length bytes, since length is passed both as the transfer size and as the
// size of the buffer. Without a controller nothing is sent and -1 comes back, which callers treat
// like any failed read.
int readTermLogChunk(U16 length, U32 offset, char* buffer, CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    DcmdOxuDpParams request(KX_DCMD_CTRL_TTY_READ, offset, 0, 0, reinterpret_cast<U8*>(buffer),
                            length, 0, 0, length);
    return controller->execute(&request);
}

}  // namespace

int TrmLgCP::sendTTYLogCmd(U16 length, U32 offset, char* buffer, CpController* cpControllerPtr) {
    return readTermLogChunk(length, offset, buffer, cpControllerPtr);
}

// The heading and the closing line break are printed whether or not the read succeeds, so a failed
// log still leaves a complete block. The status passes through unchanged.
int TrmLgCP::printContents(CpController* cpControllerPtr, U8 ctrl) {
    PRINT_MESSAGE(MSGID_CP_MISC_TTY_HDR, ctrl);
    const int status = printLogText(cpControllerPtr);
    PRINT_MESSAGE(MSGID_COMMON_NEWLINE);
    return status;
}

// Reads at offsets 0, D, 2D and so on, where D is KX_TTY_CHUNK_DATA, until a chunk reports fewer
// than D bytes. A log of two and a half chunks takes three reads. A log of exactly two chunks also
// takes three, because only a short third answer shows that it has ended.
int TrmLgCP::printLogText(CpController* cpControllerPtr) {
    std::vector<char> buffer(kChunkBuffer);
    U64 offset = 0;
    int status = 0;
    for (;;) {
        // Cleared before each read: the text is printed as a C string, so leftovers of the
        // previous chunk would otherwise show up behind a shorter one. The zeros in the spare
        // bytes also end the text of a completely full chunk.
        std::fill(buffer.begin(), buffer.end(), 0);
        // The cast loses nothing, because the loop ends before the offset can pass the 4 MiB
        // limit.
        status = readTermLogChunk(KX_TTY_CHUNK_SIZE, static_cast<U32>(offset), buffer.data(),
                                  cpControllerPtr);
        // Text from earlier chunks is already on the output and stays there; the error message
        // follows it and the failing status is returned.
        if (status != 0) {
            PRINT_MESSAGE(MSGID_CP_MISC_TTY_READERR);
            break;
        }
        // The record is copied out rather than read through a cast pointer, which avoids any
        // alignment or aliasing trouble with the char buffer.
        KX_TTY_DATA chunk;
        std::memcpy(&chunk, buffer.data(), sizeof(chunk));
        // Printed before the byte count is looked at, so the last, short chunk is shown too.
        // Output of a chunk stops at its first NUL, not at actualByteCount.
        PRINT_MESSAGE(MSGID_COMMON_ANYSTR, buffer.data() + offsetof(KX_TTY_DATA, data));
        if (chunk.actualByteCount < KX_TTY_CHUNK_DATA)
            break;
        // A full chunk (or one claiming more than a chunk holds) means more
        // follows; the offset moves by what the chunk can hold at most.
        offset += KX_TTY_CHUNK_DATA;
        // Reached only after a full chunk. The text up to the limit has been printed by now, and
        // status is forced to -1 although the last read itself succeeded.
        if (offset >= kMaxTermLogBytes) {
            DEBUG_LOG(4, "TrmLgCP::printLogText log not ended after %llu bytes",
                      static_cast<unsigned long long>(offset));
            PRINT_MESSAGE(MSGID_CP_MISC_TTY_READERR);
            status = -1;
            break;
        }
    }
    return status;
}

// Show with type=contents streams the log and returns at once. Every other request becomes a
// single command to the controller, followed by one result row that goes to handleOuput.
int TrmLgCP::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering TrmLgCP::process");
    // Must come before getctrlId, which reads back the id stored here.
    setctrlId(cpControllerPtr);
    const U8 ctrl = getctrlId();
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (rm) {
        rmPtr_ = rm;
        rm->initialize();
    }
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    // Stands in when there is no command object or it has no attribute list; the lookups below
    // then find nothing and use their fallbacks.
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    // Upper-cased so that the comparisons below ignore case. A show without a type counts as
    // CONFIG, so it reports the setting and not the log.
    const std::string type = upper(valueOf(attrs, TOKEN_RAID_TYPE, "CONFIG"));
    const std::string setting = upper(valueOf(attrs, TOKEN_TERMLOG, "OFF"));
    const U16 verb = parsedObjectPtr ? parsedObjectPtr->getTokenId() : 0;
    DEBUG_LOG(4, "TrmLgCP::process verb=%u type=%s setting=%s", verb, type.c_str(),
              setting.c_str());

    // The text has already gone out piece by piece, so this path builds no result row and skips
    // handleOuput.
    if (verb == TOKEN_SHOW && type == "CONTENTS") {
        const int status = printContents(cpControllerPtr, ctrl);
        DEBUG_LOG(3, "Exiting TrmLgCP::process status=%d", status);
        return status;
    }

    // Any verb other than set and delete, including 0 for a missing parsed object, keeps this
    // query.
    U32 opcode = KX_DCMD_CTRL_TTY_BBU_GET;
    const char* method = "Show";
    if (verb == TOKEN_SET) {
        method = "Set";
        // Any value other than ON and OFFTHISBOOT, a missing one included, sends the OFF opcode.
        opcode = setting == "ON"            ? KX_DCMD_CTRL_TTY_BBU_SET_ON
                 : setting == "OFFTHISBOOT" ? KX_DCMD_CTRL_TTY_BBU_SET_TEMP_ON
                                            : KX_DCMD_CTRL_TTY_BBU_SET_OFF;
    } else if (verb == TOKEN_DELETE) {
        method = "Delete";
        opcode = KX_DCMD_CTRL_TTY_CLEAR;
    }
    U8 state = 0;
    // Stays -1 when there is no controller, which then yields a failure row like a rejected
    // command.
    int status = -1;
    if (controller) {
        // Only the query moves data, one byte into state. Set and clear pass no buffer and zero
        // lengths.
        const bool reads = opcode == KX_DCMD_CTRL_TTY_BBU_GET;
        DcmdOxuDpParams request(opcode, 0, 0, 0, reads ? &state : nullptr, reads ? 1 : 0, 0, 0,
                                reads ? 1 : 0);
        status = controller->execute(&request);
    }
    // Exactly one row is made, and it lands in one of these two arrays; the checks further down
    // use emptiness to tell which.
    json::Array failures;
    json::Array successes;
    const bool done = status == 0 || status == OXU_STAT_OK_REBOOT_REQUIRED;
    json::Object row;
    if (!done) {
        formOpStat(ctrl, status, method, getfwerrordescription(status), row);
        failures.Insert(row);
    } else if (verb == TOKEN_SET) {
        std::string text = setting == "ON"    ? "Battery, set to ON for TTY history"
                           : setting == "OFF" ? "Battery, set to OFF for TTY history"
                                              : "Battery, Set to temporarily off for this boot";
        if (status == OXU_STAT_OK_REBOOT_REQUIRED)
            text += ", Reboot required";
        formOpStat(ctrl, status, method, text, row);
        successes.Insert(row);
    } else if (verb == TOKEN_DELETE) {
        formOpStat(ctrl, status, method, "Termlog deleted", row);
        successes.Insert(row);
    } else {
        // A byte that matches none of the known states is reported as Unknown and does not fail
        // the command.
        const char* text = state == KX_TTY_HIST_BBU_OFF        ? "OFF"
                           : state == KX_TTY_HIST_BBU_ON       ? "ON"
                           : state == KX_TTY_HIST_BBU_TEMP_OFF ? "temporarily off for this boot"
                                                               : "Unknown";
        formOpStat(ctrl, status, "Show Config", text, row);
        successes.Insert(row);
    }
    if (!failures.Empty())
        arrStat = failures;
    if (!successes.Empty())
        objObj["Controller Properties"] = successes;
    // The output block gets a plain 0 or 1, while the function's return value keeps the
    // controller's own status for a failure.
    handleOuput(failures.Empty() ? 0 : 1, "");
    DEBUG_LOG(3, "Exiting TrmLgCP::process status=%d", status);
    // A setting that waits for a reboot is done: the run succeeded.
    return status == OXU_STAT_OK_REBOOT_REQUIRED ? 0 : status;
}

// --- dequeue log ---------------------------------------------------------

DeqLgCp* DeqLgCp::create(U16 ctlType) {
    return createForRaidController<DeqLgCp>(ctlType);
}

ArrayList<unsigned short>* DeqLgCp::getSupportedTokenId() {
    return idList(TOKEN_CPID_CTRL_DQLOG);
}

// Unlike the terminal log's read, the length is 32 bits wide, since the whole queue is fetched in
// one transfer. The buffer must hold length bytes; without a controller the result is -1.
int DeqLgCp::sendTTYLogCmd(U32 length, U32 offset, U32 mbox1, U8* buffer,
                           CpController* cpControllerPtr) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    if (!controller)
        return -1;
    DcmdOxuDpParams request(KX_DCMD_CTRL_TTY_READ, offset, mbox1, 0, buffer, length, 0, 0,
                            length);
    return controller->execute(&request);
}

// Checks support first, then reads the header to learn the log's size, then the log itself, and
// writes both to the file at the end. Each step depends on the one before, and any failure returns
// before the file is touched.
int DeqLgCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering DeqLgCp::process");
    setctrlId(cpControllerPtr);
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    Adapter* adapter = nullptr;
    // Remains 0 when the controller, manager or adapter cannot be reached, so those cases end with
    // the same message as a controller without the feature.
    U32 supported = 0;
    if (rm) {
        rmPtr_ = rm;
        rm->initialize();
        if (rm->getAdapter(&adapter) == 0 && adapter) {
            // A failed query is reported as a read error, to keep it apart from a controller that
            // answers that the log is not supported.
            const int read = adapter->isDeqLogSupported(&supported);
            if (read != 0)
                return handleOuput(read, readfailure::text("the controller's information", read));
        }
    }
    if (supported != 1)
        return handleOuput(-1, "This feature is not supported");

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    const std::string path = valueOf(attrs, TOKEN_FILEPATH, "");
    // Comes after the support check, so another verb gives an empty result only where the log is
    // supported.
    if (!parsedObjectPtr || parsedObjectPtr->getTokenId() != TOKEN_SHOW)
        return handleOuput(0, "");

    KX_DEBUG_QUEUE_CONFIG header;
    // Zeroed so that size fields the controller leaves unfilled count as 0 and not as stack
    // contents.
    std::memset(&header, 0, sizeof(header));
    int status = sendTTYLogCmd(sizeof(header), 0, KX_DEBUG_QUEUE_READ_HEADER,
                               reinterpret_cast<U8*>(&header), cpControllerPtr);
    if (status != 0) {
        handleOuput(1, "Error reading firmware term log data.\n");
        return status;
    }
    // Worked out in 64 bits: the product of two controller fields must not
    // wrap into a small, wrong length.
    const U64 length = static_cast<U64>(header.actualSize) +
                       static_cast<U64>(header.metaStrRowSize) * header.metaStrColumn;
    DEBUG_LOG(4, "DeqLgCp::process actualSize=%u rowSize=%u columns=%u length=%llu",
              header.actualSize, header.metaStrRowSize, header.metaStrColumn,
              static_cast<unsigned long long>(length));
    // With actualSize 1000000, row size 64 and 100 columns the length is 1006400. The limit bounds
    // the allocation below and also keeps the later cast to U32 exact.
    if (length > kMaxDequeueLogBytes)
        return handleOuput(-1, "The dequeue log size the controller reports is too large.");

    // The file image is the raw header followed directly by the log, so the second read is aimed
    // just past the header.
    std::vector<U8> file(sizeof(header) + length);
    std::memcpy(file.data(), &header, sizeof(header));
    // An empty queue has no log to read; the file then holds the header.
    if (length > 0) {
        status = sendTTYLogCmd(static_cast<U32>(length), 0, KX_DEBUG_QUEUE_READ_LOG,
                               file.data() + sizeof(header), cpControllerPtr);
        if (status != 0) {
            handleOuput(1, "Error reading firmware term log data.\n");
            return status;
        }
    }
    // Without a path both reads still take place, but nothing is written and the command returns
    // 0.
    if (!path.empty()) {
        // Written beside the target and renamed over it once complete: a
        // failed run leaves no partial file.
        ReplacingFile out(path);
        if (!out.opened()) {
            PRINT_MESSAGE(MSGID_CP_FILEOPEN_FAIL, path.c_str());
            return handleOuput(-1, out.error());
        }
        if (!out.commit(file.data(), file.size()))
            return handleOuput(-1, withReason("File write failed.", out.error()));
    }
    DEBUG_LOG(3, "Exiting DeqLgCp::process");
    return 0;
}
