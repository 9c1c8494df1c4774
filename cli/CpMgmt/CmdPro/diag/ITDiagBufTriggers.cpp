// The diagnostic triggers of /cx db get, set and delete. The kinds are
// always handled in one order: master, event, MPI, SCSI sense. A set adds
// its new entries in front of those the driver holds (duplicates kept).
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "cli/CpMgmt/CmdPro/diag/ITDiagBuf.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

constexpr U32 kMaxEntries = QJ_DIAG_TRIGGER_MAX_ENTRIES;

struct TriggerKind {
    U8 type;
    int token;
    const char* label;
    const char* getFailureLabel;
    const char* key;
    const char* cleared;
    const char* maxCount;  // null: a single value
    U16 size;
};

const TriggerKind kMaster = {QJ_DIAGNOSTIC_TRIGGER_TYPE_MASTER,
                             TOKEN_MASTER,
                             "Master Trigger",
                             "Master Trigger",
                             "Master Trigger Information",
                             "Master Trigger successfully cleared.",
                             nullptr,
                             sizeof(QJ_MASTER_TRIGGER_DATA_EXT_T)};
const TriggerKind kEvent = {QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_EVENT,
                            TOKEN_EVENT,
                            "Event Trigger",
                            "Event Trigger",
                            "Event Trigger Information",
                            "Event Trigger successfully cleared.",
                            "Number of entries for Event trigger reached max count.",
                            sizeof(QJ_EVENT_TRIGGER_DATA_EXT_T)};
const TriggerKind kMpi = {QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_LOGINFO,
                          TOKEN_MPI,
                          "MPI Trigger",
                          "API Trigger",
                          "MPI Trigger Information",
                          "MPI Trigger successfully cleared.",
                          "Number of entries for MPI trigger reached max count.",
                          sizeof(QJ_MPI_TRIGGER_DATA_EXT_T)};
const TriggerKind kScsi = {QJ_DIAGNOSTIC_TRIGGER_TYPE_SCSI_SENSE,
                           TOKEN_SCSI,
                           "SCSI Trigger",
                           "SCSI Trigger",
                           "SCSI Trigger Information",
                           "SCSI Trigger successfully cleared.",
                           "Number of entries for SCSI trigger reached max count.",
                           sizeof(QJ_SCSI_SENSE_TRIGGER_DATA_EXT_T)};

static_assert(sizeof(QJ_MASTER_TRIGGER_DATA_EXT_T) == 4);
static_assert(sizeof(QJ_MPI_TRIGGER_DATA_EXT_T) >= sizeof(QJ_EVENT_TRIGGER_DATA_EXT_T) &&
              sizeof(QJ_MPI_TRIGGER_DATA_EXT_T) >= sizeof(QJ_SCSI_SENSE_TRIGGER_DATA_EXT_T));

QJ_EVENT_TRIGGER_ENTRY_T* entriesOf(QJ_EVENT_TRIGGER_DATA_EXT_T& r) {
    return r.EventTriggerEntry;
}
QJ_MPI_TRIGGER_ENTRY_T* entriesOf(QJ_MPI_TRIGGER_DATA_EXT_T& r) {
    return r.MPITriggerEntry;
}
QJ_SCSI_SENSE_TRIGGER_ENTRY_T* entriesOf(QJ_SCSI_SENSE_TRIGGER_DATA_EXT_T& r) {
    return r.SCSITriggerEntry;
}

void entryRow(ITDiagBuf& p, json::Object& row, const QJ_EVENT_TRIGGER_ENTRY_T& e) {
    p.formEventObject(row, e.EventValue, e.LogEntryQualifier);
}
void entryRow(ITDiagBuf& p, json::Object& row, const QJ_MPI_TRIGGER_ENTRY_T& e) {
    p.formMPIObject(row, e.IOCStatus, e.IOCLoginfo);
}
void entryRow(ITDiagBuf& p, json::Object& row, const QJ_SCSI_SENSE_TRIGGER_ENTRY_T& e) {
    p.formSCSIObject(row, e.SenseKey, e.ASC, e.ASCQ);
}

// Rows of entries [0, count) of a list record.
template <class Record>
json::Array entryRows(ITDiagBuf& p, Record& record, U32 count) {
    json::Array rows;
    for (U32 i = 0; i < count && i < kMaxEntries; ++i) {
        json::Object row;
        entryRow(p, row, entriesOf(record)[i]);
        rows.Insert(row);
    }
    return rows;
}

std::string valueOf(const KeyValueAdapter& options, int token, int n) {
    KeyValue* value = options.get(token, n);
    return value ? value->getValue() : std::string();
}

bool wanted(const KeyValueAdapter& options, const TriggerKind& kind) {
    return options.count(kind.token) != 0 || options.count(TOKEN_ALL) != 0;
}

}  // namespace

bool ITDiagBuf::parseTriggers(const KeyValueAdapter& options) {
    if (options.count(TOKEN_MASTER) != 0) {
        if (convStrU32(valueOf(options, TOKEN_MASTER, 0), &masterTrigEntry) != kParsed) {
            handleOuput(-1, "User specified Master trigger entry is invalid");
            return false;
        }
        if (masterTrigEntry > 0xF) {
            handleOuput(-1, "Invalid value provided for Master Trigger.");
            return false;
        }
    }

    // A set of more groups of a kind than its list holds is refused whole:
    // none would fit.
    auto tooMany = [&](int token, const TriggerKind& kind, U32* count) {
        const int given = options.count(token);
        if (given > static_cast<int>(kMaxEntries)) {
            handleOuput(-1, kind.maxCount);
            return true;
        }
        *count = static_cast<U32>(given);
        return false;
    };
    auto refuse = [&](const char* text) {
        handleOuput(-1, text);
        return false;
    };

    if (options.count(TOKEN_EVENT) != 0 && options.count(TOKEN_EVENTLOGQUALIFIER) != 0) {
        if (tooMany(TOKEN_EVENTLOGQUALIFIER, kEvent, &m_eventTrig.NumEntries))
            return false;
        for (U32 i = 0; i < m_eventTrig.NumEntries; ++i) {
            const int n = static_cast<int>(i);
            QJ_EVENT_TRIGGER_ENTRY_T& entry = m_eventTrig.EventTriggerEntry[i];
            if (convStrU16(valueOf(options, TOKEN_EVENTLOGQUALIFIER, n),
                           &entry.LogEntryQualifier) != kParsed)
                return refuse("User specified Event Log qualifier is invalid");
            if (convStrU16(valueOf(options, TOKEN_EVENTVALUE, n), &entry.EventValue) != kParsed)
                return refuse("User specified Event Value is invalid");
        }
    }
    if (options.count(TOKEN_MPI) != 0 && options.count(TOKEN_LOGINFO) != 0) {
        if (tooMany(TOKEN_LOGINFO, kMpi, &m_mpiTrig.NumEntries))
            return false;
        for (U32 i = 0; i < m_mpiTrig.NumEntries; ++i) {
            const int n = static_cast<int>(i);
            QJ_MPI_TRIGGER_ENTRY_T& entry = m_mpiTrig.MPITriggerEntry[i];
            if (convStrU32(valueOf(options, TOKEN_LOGINFO, n), &entry.IOCLoginfo) != kParsed)
                return refuse("User specified IOC LogInfo is invalid");
            if (convStrU16(valueOf(options, TOKEN_IOCSTATUS, n), &entry.IOCStatus) != kParsed)
                return refuse("User specified IOC Status is invalid");
        }
    }
    if (options.count(TOKEN_SCSI) != 0 && options.count(TOKEN_SENSEKEY) != 0) {
        if (tooMany(TOKEN_SENSEKEY, kScsi, &m_scsiTrig.NumEntries))
            return false;
        for (U32 i = 0; i < m_scsiTrig.NumEntries; ++i) {
            const int n = static_cast<int>(i);
            QJ_SCSI_SENSE_TRIGGER_ENTRY_T& entry = m_scsiTrig.SCSITriggerEntry[i];
            if (convStrU8(valueOf(options, TOKEN_SENSEKEY, n), &entry.SenseKey) != kParsed)
                return refuse("User specified SCSI Senseky is invalid");
            if (convStrU8(valueOf(options, TOKEN_ASC, n), &entry.ASC) != kParsed)
                return refuse("User specified ASC is invalid");
            if (convStrU8(valueOf(options, TOKEN_ASCQ, n), &entry.ASCQ) != kParsed)
                return refuse("User specified ASCQ is invalid");
        }
    }
    return true;
}

int ITDiagBuf::sendTriggerCmd(unsigned int ctrlId, int ctrlType, U8 trigType, U8 action, U16 size,
                              U8* data) {
    QJ_DIAGNOSTIC_SEND_TRIGGER_EXT_T record;
    std::memset(&record, 0, sizeof(record));
    record.TriggerType = trigType;
    record.TriggerAction = action;
    if (size != 0) {
        record.BufferSize = size;
        record.PtrBuffer = data;
    }
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_SEND_TRIGGER_EXT, ctrlId, &record, sizeof(record));
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(4, "ITDiagBuf::sendTriggerCmd type=%u action=%u size=%u status=0x%X", trigType,
              action, size, status);
    return status;
}

void ITDiagBuf::formOperObject(json::Object& row, const std::string& label,
                               const std::string& message, int status) {
    row["Operation"] = json::String(label);
    row["Message"] = json::String(message);
    if (status != 0)
        row["ErrorCode"] = json::Number(static_cast<long>(status), json::Number::HexDump);
}

void ITDiagBuf::formEventObject(json::Object& row, U16 eventValue, U16 qualifier) {
    row["Event Value"] = json::Number(static_cast<long>(eventValue), json::Number::HexDump);
    row["Event Qualifier"] = json::Number(static_cast<long>(qualifier), json::Number::HexDump);
}

void ITDiagBuf::formMPIObject(json::Object& row, U16 iocStatus, U32 logInfo) {
    row["IOC Status"] = json::Number(static_cast<long>(iocStatus), json::Number::HexDump);
    row["IOC LogInfo"] = json::Number(static_cast<long>(logInfo), json::Number::HexDump);
}

void ITDiagBuf::formSCSIObject(json::Object& row, U8 senseKey, U8 asc, U8 ascq) {
    row["SenseKey"] = json::Number(static_cast<long>(senseKey), json::Number::HexDump);
    row["ASC"] = json::Number(static_cast<long>(asc), json::Number::HexDump);
    row["ASCQ"] = json::Number(static_cast<long>(ascq), json::Number::HexDump);
}

namespace {

// What get, set and delete share: the failure row of a kind.
struct TriggerRun {
    ITDiagBuf& processor;
    json::Array& failures;
    int status = 0;

    void failed(const TriggerKind& kind, const char* label, int code) {
        json::Object row;
        processor.formOperObject(row, label, getQJErrorString(code), code);
        failures.Insert(row);
        status = code;
        DEBUG_LOG(INFO, "ITDiagBuf: %s failed with 0x%X", kind.label, code);
    }
};

template <class Record>
int getList(ITDiagBuf& p, TriggerRun& run, json::Object& response, const TriggerKind& kind,
            unsigned int ctrlId, int ctrlType) {
    Record record;
    std::memset(&record, 0, sizeof(record));
    const int status =
        p.sendTriggerCmd(ctrlId, ctrlType, kind.type, QJ_DIAGNOSTIC_TRIGGER_ACTION_GET, kind.size,
                         reinterpret_cast<U8*>(&record));
    if (status != 0) {
        run.failed(kind, kind.getFailureLabel, status);
        return status;
    }
    if (record.NumEntries != 0)
        response[kind.key] = entryRows(p, record, record.NumEntries);
    return 0;
}

}  // namespace

int ITDiagBuf::getDiagTriggers(ParsedObject* parsedObjectPtr, unsigned int ctrlId, int ctrlType) {
    DEBUG_LOG(INFO, "Entering ITDiagBuf::getDiagTriggers");
    const KeyValueAdapter options(attributesOf(parsedObjectPtr));
    TriggerRun run{*this, arrStat};
    if (wanted(options, kMaster)) {
        QJ_MASTER_TRIGGER_DATA_EXT_T master;
        std::memset(&master, 0, sizeof(master));
        const int status =
            sendTriggerCmd(ctrlId, ctrlType, kMaster.type, QJ_DIAGNOSTIC_TRIGGER_ACTION_GET,
                           kMaster.size, reinterpret_cast<U8*>(&master));
        if (status != 0) {
            run.failed(kMaster, kMaster.getFailureLabel, status);
        } else {
            char text[32];
            std::snprintf(text, sizeof(text), "0x%X ", master.Data);
            json::Object row;
            formOperObject(row, "Master Trigger Value", text, 0);
            json::Array rows;
            rows.Insert(row);
            objObj[kMaster.key] = rows;
        }
    }
    if (wanted(options, kEvent))
        getList<QJ_EVENT_TRIGGER_DATA_EXT_T>(*this, run, objObj, kEvent, ctrlId, ctrlType);
    if (wanted(options, kMpi))
        getList<QJ_MPI_TRIGGER_DATA_EXT_T>(*this, run, objObj, kMpi, ctrlId, ctrlType);
    if (wanted(options, kScsi))
        getList<QJ_SCSI_SENSE_TRIGGER_DATA_EXT_T>(*this, run, objObj, kScsi, ctrlId, ctrlType);
    DEBUG_LOG(INFO, "Exiting ITDiagBuf::getDiagTriggers status=0x%X", run.status);
    return run.status;
}

namespace {

// A trigger list read and merged, ready to be sent.
struct TriggerWrite {
    const TriggerKind* kind;
    U8* data;
    std::function<void(json::Object&)> rows;  // the entries added, once written
};

constexpr int kCountRefused = -1;

// Sends each kind's step in order and stops at the first that fails: a
// trigger set or cleared cannot be taken back, so after a failure a row per
// kind says which was done, which failed and which was not tried. 0 or the
// failure's status.
int sendInOrder(ITDiagBuf& p, json::Array& rows, const std::vector<const TriggerKind*>& kinds,
                const std::function<int(size_t)>& send,
                const std::function<std::string(size_t)>& doneText, const char* notTried) {
    size_t failedAt = kinds.size();
    int status = 0;
    for (size_t i = 0; i < kinds.size() && status == 0; ++i) {
        status = send(i);
        if (status != 0)
            failedAt = i;
    }
    if (status == 0)
        return 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const TriggerKind& kind = *kinds[i];
        json::Object row;
        if (i < failedAt) {
            p.formOperObject(row, kind.label, doneText(i), 0);
        } else if (i == failedAt) {
            p.formOperObject(row, kind.label, getQJErrorString(status), status);
            DEBUG_LOG(INFO, "ITDiagBuf: %s failed with 0x%X", kind.label, status);
        } else {
            p.formOperObject(row, kind.label, notTried, 0);
        }
        rows.Insert(row);
    }
    return status;
}

// Reads the driver's current entries of a kind and puts them behind the new
// ones. 0 when the merged list is ready, the failure (its row added) when the
// read or its count is bad, kCountRefused when the entries would not fit.
template <class Record>
int mergeList(ITDiagBuf& p, TriggerRun& run, const TriggerKind& kind, Record& fresh,
              unsigned int ctrlId, int ctrlType, std::vector<TriggerWrite>* writes) {
    Record current;
    std::memset(&current, 0, sizeof(current));
    const int status = p.sendTriggerCmd(ctrlId, ctrlType, kind.type,
                                        QJ_DIAGNOSTIC_TRIGGER_ACTION_GET, kind.size,
                                        reinterpret_cast<U8*>(&current));
    if (status != 0) {
        run.failed(kind, kind.label, status);
        return status;
    }
    // A driver's count beyond what its list holds cannot be merged.
    if (current.NumEntries > kMaxEntries) {
        run.failed(kind, kind.label, ITDiagBuf::kBadEntryCount);
        return ITDiagBuf::kBadEntryCount;
    }
    const U32 added = fresh.NumEntries;
    const U32 total = current.NumEntries + added;  // both at most 20: no wrap
    if (total > kMaxEntries)
        return kCountRefused;
    for (U32 j = 0; j < current.NumEntries; ++j)
        entriesOf(fresh)[added + j] = entriesOf(current)[j];
    fresh.NumEntries = total;
    writes->push_back({&kind, reinterpret_cast<U8*>(&fresh), [&p, &kind, &fresh, added](
                                                                 json::Object& response) {
                           response[kind.key] = entryRows(p, fresh, added);
                       }});
    return 0;
}

}  // namespace

int ITDiagBuf::setDiagTriggers(ParsedObject* parsedObjectPtr, unsigned int ctrlId, int ctrlType) {
    DEBUG_LOG(INFO, "Entering ITDiagBuf::setDiagTriggers");
    const KeyValueAdapter options(attributesOf(parsedObjectPtr));
    TriggerRun run{*this, arrStat};
    // Every list is read and judged before the first trigger is set, so a
    // failed read or a list that would overflow leaves the driver as it was.
    std::vector<TriggerWrite> writes;
    U32 word = masterTrigEntry;
    if (options.count(kMaster.token) != 0)
        writes.push_back({&kMaster, reinterpret_cast<U8*>(&word), [this](json::Object& response) {
                              char text[32];
                              std::snprintf(text, sizeof(text), "0x%X", masterTrigEntry);
                              json::Object row;
                              formOperObject(row, kMaster.label, text, 0);
                              json::Array rows;
                              rows.Insert(row);
                              response[kMaster.key] = rows;
                          }});
    int judged = 0;
    const TriggerKind* refused = nullptr;
    auto merge = [&](const TriggerKind& kind, auto& record) {
        if (judged != 0 || options.count(kind.token) == 0)
            return;
        judged = mergeList(*this, run, kind, record, ctrlId, ctrlType, &writes);
        if (judged == kCountRefused)
            refused = &kind;
    };
    merge(kEvent, m_eventTrig);
    merge(kMpi, m_mpiTrig);
    merge(kScsi, m_scsiTrig);
    if (refused) {
        handleOuput(-1, refused->maxCount);
        DEBUG_LOG(INFO, "Exiting ITDiagBuf::setDiagTriggers status=-1");
        return -1;
    }
    if (judged != 0) {
        DEBUG_LOG(INFO, "Exiting ITDiagBuf::setDiagTriggers status=0x%X", judged);
        return judged;
    }
    std::vector<const TriggerKind*> kinds;
    for (const TriggerWrite& w : writes)
        kinds.push_back(w.kind);
    run.status = sendInOrder(
        *this, arrStat, kinds,
        [&](size_t i) {
            const TriggerWrite& w = writes[i];
            const int status =
                sendTriggerCmd(ctrlId, ctrlType, w.kind->type, QJ_DIAGNOSTIC_TRIGGER_ACTION_SET,
                               w.kind->size, w.data);
            if (status == 0)
                w.rows(objObj);
            return status;
        },
        [](size_t) { return std::string("Set"); }, "Not set: an earlier trigger failed");
    DEBUG_LOG(INFO, "Exiting ITDiagBuf::setDiagTriggers status=0x%X", run.status);
    return run.status;
}

int ITDiagBuf::clearDiagTriggers(ParsedObject* parsedObjectPtr, unsigned int ctrlId, int ctrlType) {
    DEBUG_LOG(INFO, "Entering ITDiagBuf::clearDiagTriggers");
    const KeyValueAdapter options(attributesOf(parsedObjectPtr));
    TriggerRun run{*this, arrStat};
    std::vector<const TriggerKind*> kinds;
    for (const TriggerKind* kind : {&kMaster, &kEvent, &kMpi, &kScsi})
        if (wanted(options, *kind))
            kinds.push_back(kind);
    run.status = sendInOrder(
        *this, arrStat, kinds,
        [&](size_t i) {
            const TriggerKind& kind = *kinds[i];
            // The largest record of the kinds: a clear carries the kind's own, zeroed.
            U8 record[sizeof(QJ_MPI_TRIGGER_DATA_EXT_T)];
            std::memset(record, 0, sizeof(record));
            return sendTriggerCmd(ctrlId, ctrlType, kind.type, QJ_DIAGNOSTIC_TRIGGER_ACTION_CLEAR,
                                  kind.size, record);
        },
        [&](size_t i) { return std::string(kinds[i]->cleared); },
        "Not cleared: an earlier trigger failed");
    if (run.status == 0) {
        for (const TriggerKind* kind : kinds) {
            json::Object row;
            formOperObject(row, kind->label, kind->cleared, 0);
            arrSuccess.Insert(row);
        }
    }
    if (!arrSuccess.Empty())
        objObj["Trigger information"] = arrSuccess;
    DEBUG_LOG(INFO, "Exiting ITDiagBuf::clearDiagTriggers status=0x%X", run.status);
    return run.status;
}
