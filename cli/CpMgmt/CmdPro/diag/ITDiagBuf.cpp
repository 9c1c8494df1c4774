#include "cli/CpMgmt/CmdPro/diag/ITDiagBuf.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"

namespace {

// Query AppFlags.
constexpr U16 kAppOwned = 0x1;
constexpr U16 kValidData = 0x2;
constexpr U16 kFirmwareAccess = 0x4;
constexpr U16 kDynamicAllocation = 0x8;
// Extended query BufferReleasedCondition.
constexpr U16 kReleased = 0x1;
constexpr U16 kReleasedByUser = 0x2;
constexpr U16 kReleasedByTrigger = 0x4;
constexpr U16 kReleasedBySysfs = 0x8;

// Buffer size limits of a typed size: above these (inclusive lower bounds
// refused), and at most kLargest.
constexpr U64 kTraceAtMost = 0x1FFFF;
constexpr U64 kSnapshotAtMost = 0x1FFFFF;
constexpr U64 kLargest = 0x4003FF;

constexpr int kTrace = 0;
constexpr int kSnapshot = 1;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <class T>
int convHex(const std::string& text, size_t maxDigits, T* value) {
    size_t at = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        at = 2;
    if (text.size() - at > maxDigits)
        return ITDiagBuf::kTooLong;
    T result = 0;
    for (; at < text.size(); ++at) {
        const int digit = hexDigit(text[at]);
        if (digit < 0)
            return ITDiagBuf::kBadCharacter;
        result = static_cast<T>(result * 16u + static_cast<unsigned>(digit));
    }
    *value = result;
    return ITDiagBuf::kParsed;
}

// The leading decimal digits of a typed size. One past 64 bits is held at
// the largest value with the typed number's remainder by 4 (what its last
// two digits give), so that no huge size reads as a small one and each is
// refused for what it is.
U64 typedSize(const std::string& text) {
    U64 value = 0;
    bool held = false;
    unsigned lastTwo = 0;
    const U64 most = std::numeric_limits<U64>::max();
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        const unsigned digit = static_cast<unsigned>(c - '0');
        lastTwo = (lastTwo * 10 + digit) % 100;
        if (held || value > (most - digit) / 10)
            held = true;
        else
            value = value * 10 + digit;
    }
    return held ? (most & ~U64{3}) | (lastTwo % 4) : value;
}

std::string firstValue(const KeyValueAdapter& options, int token) {
    KeyValue* value = options.get(token, 0);
    return value ? value->getValue() : std::string();
}

std::string printed(const char* format, unsigned long value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

}  // namespace

ITDiagBuf* ITDiagBuf::create(unsigned short ctrlType) {
    return createItProcessor<ITDiagBuf>(ctrlType);
}

ArrayList<unsigned short>* ITDiagBuf::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITDiagBuf::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    const int kind = command.libKind;
    const unsigned int id = command.ctrlId;
    if (kind == kIr3ControllerKind) {
        handleOuput(-1, "Un-supported Command");
        itCommonExit(kFrameClass, -1);
        return -1;
    }

    int maxKB = 0, minKB = 0, decrementKB = 0;
    int status = getHTBInfo(kind, id, &maxKB, &minKB, &decrementKB);
    if (status != 0) {
        handleOuput(status, "unable to retrieve host trace buffer");
        itCommonExit(kFrameClass, status);
        return status;
    }
    diagBufSize = static_cast<U64>(maxKB < 0 ? 0 : maxKB) * 1024u;

    if (parseArguements(parsedObjectPtr) != 0) {
        itCommonExit(kFrameClass, -1);
        return -1;
    }

    std::string description;  // of a success
    std::string refusal;      // of a -1 not printed on the way
    if (command.has(TOKEN_DB_REGISTER)) {
        status = queryDiagBuff(id, kind, true);
        if (status == 0 && (diagFlags & kDynamicAllocation) == 0 && command.has(TOKEN_SIZE)) {
            handleOuput(-1, "Application cannot register buffer with different size at run time.");
            itCommonExit(kFrameClass, -1);
            return -1;
        }
        // A failed query leaves the size typed or the page-11 default.
        status = registerDiagBuff(id, kind);
        description = "Buffer successfully Registered.";
    } else if (command.has(TOKEN_DB_QUERY)) {
        status = queryDiagBuff(id, kind, false);
        description = "Buffer successfully queried.";
    } else if (command.has(TOKEN_DB_READ)) {
        status = queryDiagBuff(id, kind, false);
        if (status == 0)
            status = readDiagBuff(id, kind);
        description = "Buffer successfully read.";
    } else if (command.has(TOKEN_DB_RELEASE)) {
        status = queryDiagBuff(id, kind, false);
        if (status == 0)
            status = releaseDiagBuff(id, kind);
        description = "Buffer successfully released.";
    } else if (command.has(TOKEN_DB_UNREGISTER)) {
        status = queryDiagBuff(id, kind, false);
        if (status == 0)
            status = unregisterDiagBuff(id, kind);
        description = "Buffer successfully unregistered.";
    } else if (command.has(TOKEN_GET)) {
        status = getDiagTriggers(parsedObjectPtr, id, kind);
        description = objObj.Empty() ? "No valid values found for Get Trigger" : "Get Trigger";
    } else if (command.has(TOKEN_DELETE)) {
        status = clearDiagTriggers(parsedObjectPtr, id, kind);
        description = "Delete Trigger";
    } else if (command.has(TOKEN_SET)) {
        status = setDiagTriggers(parsedObjectPtr, id, kind);
        description = "Set Trigger";
    } else {
        status = -1;
        refusal = "Un-supported Command";
    }
    if (status == -1)
        description = refusal;
    else if (status != 0)
        description = getQJErrorString(status);
    // A refusal printed on the way keeps its own block; this prints nothing then.
    handleOuput(status, description);
    itCommonExit(kFrameClass, status);
    return status;
}

bool ITDiagBuf::parseSize(const KeyValueAdapter& options) {
    if (options.count(TOKEN_SIZE) == 0)
        return true;
    diagBufSize = typedSize(firstValue(options, TOKEN_SIZE));
    const char* refusal = nullptr;
    if (diagBufSize % 4 != 0)
        refusal = "Size provided by user is not proper";
    else if (diagType == kTrace && diagBufSize <= kTraceAtMost)
        refusal = "Invalid size specified for Trace Buffer. Size should be greater than 128KB";
    else if (diagType == kSnapshot && diagBufSize <= kSnapshotAtMost)
        refusal = "Invalid size specified for Snapshot Buffer. Size should be greater than 2MB";
    else if (diagBufSize > kLargest)
        refusal = "User specified buffer size unsupported. Size should be less than 4MB";
    if (!refusal)
        return true;
    handleOuput(-1, refusal);
    return false;
}

int ITDiagBuf::parseArguements(ParsedObject* parsedObjectPtr) {
    const KeyValueAdapter options(attributesOf(parsedObjectPtr));
    diagType = options.count(TOKEN_TRACE) != 0 ? kTrace : kSnapshot;
    if (!parseSize(options))
        return -1;

    struct Mask {
        int token;
        U32* first;
        U32* second;  // null: one value
        const char* refusal;
    };
    const Mask masks[] = {
        {TOKEN_PROD_MASK, &prodMask, nullptr, "User specified Prod Mask is invalid"},
        {TOKEN_PL_MASK, &plMask0, &plMask1, "User specified PL Mask is invalid"},
        {TOKEN_IOP_MASK, &iopMask0, &iopMask1, "User specified IOP Mask is invalid"},
        {TOKEN_IR_MASK, &irMask0, &irMask1, "User specified IR Mask is invalid"},
    };
    for (const Mask& mask : masks) {
        if (options.count(mask.token) == 0)
            continue;
        const std::string text = firstValue(options, mask.token);
        const int parsed = mask.second ? convStr2U32s(text, mask.first, mask.second)
                                       : convStrU32(text, mask.first);
        if (parsed != kParsed) {
            handleOuput(-1, mask.refusal);
            return -1;
        }
    }

    if (options.count(TOKEN_FILEPATH) != 0) {
        fileName = firstValue(options, TOKEN_FILEPATH);
        if (fileName.empty()) {
            handleOuput(-1, "File Name is not valid");
            return -1;
        }
    }
    if (options.count(TOKEN_SET) != 0 && !parseTriggers(options))
        return -1;
    return 0;
}

int ITDiagBuf::convStrU8(const std::string& text, U8* value) {
    return convHex(text, 2, value);
}

int ITDiagBuf::convStrU16(const std::string& text, U16* value) {
    return convHex(text, 4, value);
}

int ITDiagBuf::convStrU32(const std::string& text, U32* value) {
    return convHex(text, 8, value);
}

int ITDiagBuf::convStr2U32s(const std::string& text, U32* first, U32* second) {
    if (text.size() > 17)
        return kTooLong;
    *first = 0;
    U32* into = first;
    // Each half is a 32-bit mask: a ninth digit would push its first ones
    // out, so a half of more than eight is too long rather than cut down.
    size_t digits = 0;
    for (char c : text) {
        if (c == ':') {
            into = second;
            digits = 0;
            continue;
        }
        const int digit = hexDigit(c);
        if (digit < 0)
            return kBadCharacter;
        if (++digits > 8)
            return kTooLong;
        *into = *into * 16u + static_cast<U32>(digit);
    }
    return kParsed;
}

void ITDiagBuf::formObject(const std::string& prop, const std::string& value) {
    json::Object row;
    row["Prop"] = json::String(prop);
    row["Value"] = json::String(value);
    arrSuccess.Insert(row);
}

void ITDiagBuf::showQueryLines() {
    objObj["Diag Buffer"] = arrSuccess;
}

int ITDiagBuf::queryDiagBuff(unsigned int ctrlId, int ctrlType, bool queryOnly) {
    DEBUG_LOG(INFO, "Entering ITDiagBuf::queryDiagBuff queryOnly=%d", queryOnly ? 1 : 0);
    QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T query;
    std::memset(&query, 0, sizeof(query));
    query.BufferType = static_cast<U8>(diagType);
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_DIAGNOSTIC_BUFFER_QUERY_EXT,
                                            ctrlId, &query, sizeof(query));
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(4, "ITDiagBuf::queryDiagBuff status=0x%X flags=0x%X id=0x%X size=%u", status,
              query.AppFlags, query.UniqueId, query.TotalBufferSize);
    if (status == kQueryUnavailable)
        return 0;
    if (status != 0)
        return status;
    diagFlags = query.AppFlags;
    uniqID = query.UniqueId;
    // Only a registered buffer has a size; a type never registered answers
    // id 0 and size 0, and the typed or default size then stands.
    if (query.UniqueId != 0)
        diagBufSize = query.TotalBufferSize;
    if (queryOnly)
        return 0;
    if ((query.AppFlags & kValidData) == 0) {
        handleOuput(-1, "No buffer registered.");
        return -1;
    }

    const unsigned long kb = query.TotalBufferSize / 1024u;
    if (query.BufferType == kTrace)
        formObject("DB Query", printed("A %lu KB trace buffer is currently registered", kb));
    else if (query.BufferType == kSnapshot)
        formObject("DB Query", printed("A %lu KB snap shot buffer is currently registered \n", kb));
    if (query.AppFlags & kAppOwned)
        formObject("DB Query", "Buffer owned by an application.");
    if (query.AppFlags & kValidData)
        formObject("DB Query", "Buffer contains valid data.");
    if (query.AppFlags & kDynamicAllocation) {
        formObject("DB Query", "Driver supports Dynamic Buffer Allocation.");
        formObject("DB Query", "Application can register buffer with different size at run time.");
    } else {
        formObject("DB Query", "Driver does not support Dynamic Buffer Allocation.");
        formObject("DB Query",
                   "Application cannot register buffer with different size at run time.");
    }
    if (query.AppFlags & kFirmwareAccess) {
        formObject("DB Query", "Buffer being accessed by firmware.");
        showQueryLines();
        return 0;
    }
    formObject("DB Query", "Buffer released by firmware.");
    return releasedLines(ctrlId, ctrlType);
}

int ITDiagBuf::releasedLines(unsigned int ctrlId, int ctrlType) {
    QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT_T extended;
    std::memset(&extended, 0, sizeof(extended));
    extended.BufferType = static_cast<U8>(diagType);
    extended.UniqueId = uniqID;
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT, ctrlId, &extended,
                     sizeof(extended));
    const int status = sendItLibCommand(ctrlType, param);
    if (status == kQueryUnavailable) {
        showQueryLines();
        return 0;
    }
    if (status != 0) {
        DEBUG_LOG(INFO, "Unable to issue extended query ioctl - Error Code %x.", status);
        showQueryLines();
        return status;
    }
    const U16 released = extended.BufferReleasedCondition;
    if (released & kReleased) {
        if (released & kReleasedByUser)
            formObject("DB Query", "Buffer released by user");
        if (released & kReleasedByTrigger) {
            formObject("DB Query", "Buffer released because of trigger condition set by user");
            const char* name = nullptr;
            int lines = 0;
            switch (extended.TriggerType) {
                case QJ_DIAGNOSTIC_TRIGGER_TYPE_MASTER:
                    name = "Trigger Master Entry Details";
                    lines = 2;
                    break;
                case QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_EVENT:
                    name = "Trigger Event Entry Details";
                    lines = 1;
                    break;
                case QJ_DIAGNOSTIC_TRIGGER_TYPE_SCSI_SENSE:
                    name = "Trigger SCSI Sense Entry Details";
                    lines = 1;
                    break;
                case QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_LOGINFO:
                    name = "Trigger MPI Entry Details";
                    lines = 2;
                    break;
                default:
                    break;
            }
            for (int i = 0; i < lines; ++i) {
                char text[96];
                std::snprintf(text, sizeof(text), "%s : %x ", name, extended.TriggerInfo[i]);
                formObject("DB Query", text);
            }
        } else {
            formObject("DB Query", "Buffer not released because of any trigger condition");
        }
        if (released & kReleasedBySysfs)
            formObject("DB Query", "Buffer released by user using Linux SysFs Interface");
    }
    showQueryLines();
    return 0;
}

int ITDiagBuf::registerDiagBuff(unsigned int ctrlId, int ctrlType) {
    DEBUG_LOG(INFO, "Entering ITDiagBuf::registerDiagBuff size=%llu",
              static_cast<unsigned long long>(diagBufSize));
    QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT_T record;
    std::memset(&record, 0, sizeof(record));
    record.BufferType = static_cast<U8>(diagType);
    // Every size that reaches here fits: a typed one is at most 4 MiB, the
    // others come from 32-bit fields.
    record.BufferSize = static_cast<U32>(diagBufSize);
    record.DiagnosticFlags = diagType == kSnapshot ? 1 : 0;
    // Of a mask typed A:B the word after the colon goes first.
    record.ProductSpecific[0] = prodMask;
    record.ProductSpecific[1] = iopMask1;
    record.ProductSpecific[2] = iopMask0;
    record.ProductSpecific[3] = plMask1;
    record.ProductSpecific[4] = plMask0;
    record.ProductSpecific[5] = irMask1;
    record.ProductSpecific[6] = irMask0;
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT,
                                            ctrlId, &record, sizeof(record));
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(INFO, "Exiting ITDiagBuf::registerDiagBuff status=0x%X", status);
    return status;
}

int ITDiagBuf::readDiagBuff(unsigned int ctrlId, int ctrlType) {
    DEBUG_LOG(INFO, "Entering ITDiagBuf::readDiagBuff size=%llu",
              static_cast<unsigned long long>(diagBufSize));
    const size_t size = static_cast<size_t>(diagBufSize);
    std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[size == 0 ? 1 : size]());
    if (!buffer) {
        handleOuput(-1, "Memory allocation failed");
        return -1;
    }
    QJ_DIAGNOSTIC_BUFFER_READ_EXT_T record;
    std::memset(&record, 0, sizeof(record));
    record.BufferType = static_cast<U8>(diagType);
    record.UniqueId = uniqID;
    record.BufferSize = static_cast<U32>(diagBufSize);
    record.PtrDataBuffer = buffer.get();
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_DIAGNOSTIC_BUFFER_READ_EXT, ctrlId,
                                            &record, sizeof(record));
    const int status = sendItLibCommand(ctrlType, param);
    if (status != 0)
        return status;

    // Made beside its name and renamed over it only once every byte is
    // written, so a failed write never leaves a partial dump behind.
    ReplacingFile file(fileName);
    if (!file.opened() || !file.commit(buffer.get(), size)) {
        handleOuput(-1, file.error());
        return -1;
    }
    return 0;
}

int ITDiagBuf::releaseDiagBuff(unsigned int ctrlId, int ctrlType) {
    QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT_T record;
    std::memset(&record, 0, sizeof(record));
    record.BufferType = static_cast<U8>(diagType);
    record.UniqueId = uniqID;
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT,
                                            ctrlId, &record, sizeof(record));
    return sendItLibCommand(ctrlType, param);
}

int ITDiagBuf::unregisterDiagBuff(unsigned int ctrlId, int ctrlType) {
    QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT_T record;
    std::memset(&record, 0, sizeof(record));
    record.BufferType = static_cast<U8>(diagType);
    record.UniqueId = uniqID;
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT,
                                            ctrlId, &record, sizeof(record));
    return sendItLibCommand(ctrlType, param);
}
