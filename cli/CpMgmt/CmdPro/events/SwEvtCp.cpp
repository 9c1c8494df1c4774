// The event-log processor. Events are read in batches of at most 128 through
// one reused buffer and printed as each batch arrives. A file named by file=
// is appended to as a whole: the events go to a new file beside it that
// replaces it only once everything was written, so a failed run leaves the
// file as it was.
#include "cli/CpMgmt/CmdPro/events/SwEvtCp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cli/CpMgmt/CmdPro/events/EventText.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U32 kBatchEvents = 128;
constexpr U32 kBatchBytes = kxEvtListSize(kBatchEvents);
constexpr U8 kSinceReboot = 1;
constexpr U8 kSinceShutdown = 2;
constexpr U8 kIncludeDeleted = 3;
constexpr U8 kGetEvents = 4;
constexpr U32 kAllVdsValue = 499;  // the first vd= value when vd=all was given

U32 classLocale(U16 locale, S8 eventClass) {
    KX_EVT_CLASS_LOCALE word;
    word.w = 0;
    word.kxEventClassLocale.locale = locale;
    word.kxEventClassLocale.eventClass = eventClass;
    return word.w;
}

// A batch's event count, which the buffer it came in must hold; an answer
// claiming more records than its transfer carried is not taken.
bool batchCount(const char* buffer, U32 room, U32* count) {
    KX_EVT_LIST head;
    std::memcpy(&head, buffer, offsetof(KX_EVT_LIST, event));
    *count = head.count;
    return head.count <= room;
}

// One batch of at most 128 events from `start` into the buffer: 0 with *got
// set (0 when nothing matches from there on, the end of the log rather than
// a failure), a failed read's status, or -1 for an answer claiming more
// records than the buffer holds.
int readBatch(Adapter* adapter, U32 start, char* buffer, U32 word, U32* got) {
    std::memset(buffer, 0, kBatchBytes);
    *got = 0;
    const int status = adapter->getEventList(start, buffer, kBatchBytes, word);
    if (status == OXU_STAT_NOT_FOUND)
        return 0;
    if (status != 0)
        return status;
    return batchCount(buffer, kBatchEvents, got) ? 0 : -1;
}

KX_EVT_DETAIL recordAt(const char* buffer, U32 index) {
    KX_EVT_DETAIL evt;
    std::memcpy(&evt, buffer + kxEvtListSize(index), sizeof(evt));
    return evt;
}

std::unique_ptr<char[]> batchBuffer() {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBatchBytes]);
    if (buffer)
        std::memset(buffer.get(), 0, kBatchBytes);
    return buffer;
}

std::string seqText(U32 value) {
    char text[16];
    std::snprintf(text, sizeof(text), isOEMzr ? "%08u" : "0x%08x", value);
    return text;
}

}  // namespace

SwEvtCp::SwEvtCp(unsigned short) {}

SwEvtCp* SwEvtCp::create(unsigned short controllerType) {
    return createForRaidController<SwEvtCp>(controllerType);
}

ArrayList<unsigned short>* SwEvtCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_CTRL_EVNT_INFO);
    return ids;
}

long SwEvtCp::CalcdstInSec() {
    return evttext::dstShiftSeconds();
}

bool SwEvtCp::Filter::passes(int eventClass) const {
    if (!active)
        return true;
    return eventClass >= KX_EVT_CLASS_INFO && eventClass <= KX_EVT_CLASS_FATAL &&
           classes[eventClass];
}

SwEvtCp::Filter SwEvtCp::filterOf(KeyValueAdapter& attrs) {
    Filter f;
    if (attrs.count(TOKEN_FILTER) == 0)
        return f;
    f.classes[KX_EVT_CLASS_INFO] = attrs.count(TOKEN_PRINFO) != 0;
    f.classes[KX_EVT_CLASS_WARNING] = attrs.count(TOKEN_EVENT_WARNING) != 0;
    f.classes[KX_EVT_CLASS_CRITICAL] = attrs.count(TOKEN_EVENT_CRITICAL) != 0;
    f.classes[KX_EVT_CLASS_FATAL] = attrs.count(TOKEN_EVENT_FATAL) != 0;
    // A filter without any class word filters nothing.
    f.active = f.classes[0] || f.classes[1] || f.classes[2] || f.classes[3];
    return f;
}

std::string SwEvtCp::filePathOf(KeyValueAdapter& attrs) {
    KeyValue* kv = attrs.get(TOKEN_FILEPATH, 0);
    return kv ? kv->getValue() : std::string();
}

Adapter* SwEvtCp::adapterOf(CpController* cpControllerPtr, bool sayWhy) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    if (!rm) {
        if (sayWhy)
            PRINT_MESSAGE(MSGID_CP_RL_RMFAIL, static_cast<int>(displayId_));
        return nullptr;
    }
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) {
        if (sayWhy)
            PRINT_MESSAGE(MSGID_CP_RL_GETADPFAIL, static_cast<int>(displayId_));
        return nullptr;
    }
    return adapter;
}

void SwEvtCp::formOpStat(unsigned char displayId, int code, std::string method, std::string text,
                         json::Object& row) {
    row.Clear();
    row["Ctrl"] = json::Number(static_cast<long>(displayId));
    row["Status"] = json::String(code == 0 ? "Success" : "Failed");
    row["Method"] = json::String(method);
    if (code == 0) {
        row["Value"] = json::String(text);
    } else {
        row["ErrMsg"] = json::String(text);
        row["ErrCd"] = json::Number(static_cast<long>(code));
    }
}

void SwEvtCp::addRow(int code, const std::string& method, const std::string& value,
                     const std::string& failText) {
    json::Object row;
    formOpStat(displayId_, code, method, code == 0 ? value : withReason(failText, fileFailure_),
               row);
    if (code == 0)
        okRows_.Insert(row);
    else
        failedRows_.Insert(row);
}

int SwEvtCp::outputSingle(int code, const std::string& method, const std::string& value,
                          const std::string& failText, bool emptyPropertiesOnFailure,
                          int failedStatus) {
    addRow(code, method, value, failText);
    if (code == 0) {
        objObj["Controller Properties"] = okRows_;
        handleOuput(0, "");
        return 0;
    }
    arrStat = failedRows_;
    if (emptyPropertiesOnFailure)
        objObj["Controller Properties"] = json::Array();
    handleOuput(1, fileFailure_);
    return failedStatus;
}

int SwEvtCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SwEvtCp::process");
    last24Hours = false;
    _lastSeqNum = 0xFFFFFFFF;
    _writeHeading = true;
    _sasAddrdValidated = false;
    _adpSASAddr = 0;
    okRows_.Clear();
    failedRows_.Clear();
    fileFailure_.clear();

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    ControllerId* id = controller ? controller->getControllerId() : nullptr;
    displayId_ = id ? id->getDisplayId() : 0;
    const U16 verb = parsedObjectPtr ? parsedObjectPtr->getTokenId() : 0;
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);

    if (attrs.count(TOKEN_EVENT_COUNTERS) != 0) {
        const int status = handleOuput(-1, "Un-supported Command");
        DEBUG_LOG(3, "Exiting SwEvtCp::process event counters unsupported");
        return status;
    }
    DEBUG_LOG(4, "SwEvtCp::process operation=%d", verb);

    if (verb == TOKEN_DELETE) {
        const int code = handleDeleteSuboption(cpControllerPtr, parsedObjectPtr);
        outputSingle(code, "DeleteEvents", "Events", "Delete Events failed", true, code);
        DEBUG_LOG(3, "Exiting SwEvtCp::process retCode=%d", code);
        return code;
    }

    int code = 0;
    if (verb == TOKEN_SHOW) {
        std::string type = "GETEVENTS";
        U8 suboption = kGetEvents;
        int latest = 0;
        for (int i = 0; i < attrs.count(); ++i) {
            KeyValue* kv = attrs.get(i);
            if (!kv)
                continue;
            switch (kv->getKey()) {
                case TOKEN_EVENTLOG_INFO: {
                    code = handleGetEventLogSuboption(cpControllerPtr, parsedObjectPtr);
                    outputSingle(code, "EventLogInfo", "Events", "GetEventLog failed", true, code);
                    DEBUG_LOG(3, "Exiting SwEvtCp::process retCode=%d", code);
                    return code;
                }
                case TOKEN_PDFAILEVENTS: {
                    last24Hours = attrs.count(TOKEN_LASTONEDAY) != 0;
                    if (KeyValue* seq = attrs.get(TOKEN_LASTSEQNUM, 0))
                        _lastSeqNum =
                            static_cast<U32>(std::strtoul(seq->getValue().c_str(), nullptr, 10));
                    code = handleGetPDFailEventLogSuboption(cpControllerPtr, parsedObjectPtr);
                    const char* failText = code == -2   ? "File read Error"
                                           : code == -3 ? "Error in the SeqNum input"
                                           : code == -4
                                               ? "SasAddress present in the file is different"
                                               : "GetEventLog failed";
                    const int status =
                        outputSingle(code, "PDEventLog", "Events", failText, false, 25);
                    DEBUG_LOG(3, "Exiting SwEvtCp::process retCode=%d", status);
                    return status;
                }
                case TOKEN_RAID_TYPE: {
                    type = kv->getValue();
                    for (char& c : type)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    if (type == "SINCEREBOOT")
                        suboption = kSinceReboot;
                    else if (type == "SINCESHUTDOWN")
                        suboption = kSinceShutdown;
                    else if (type == "INCLUDEDELETED")
                        suboption = kIncludeDeleted;
                    else if (type == "GETEVENTS")
                        suboption = kGetEvents;
                    break;
                }
                case TOKEN_LATEST:
                    latest = static_cast<int>(*kv);
                    break;
                default:
                    break;
            }
        }
        // The event blocks are text whatever the command asked for, and the
        // result block that follows them is text as well.
        json::WriterFactory::setWriterType(json::WriterFactory::LegacyWriter);
        if (type == "SINCEREBOOT" || type == "SINCESHUTDOWN" || type == "INCLUDEDELETED" ||
            type == "GETEVENTS") {
            objObj["Events"] = json::String(type);
            code = handleSuboption(suboption, cpControllerPtr, parsedObjectPtr);
            addRow(code, "handleSuboption", "Events", "handleSuboption failed");
        } else if (type == "LATEST") {
            objObj["Latest Event"] =
                json::RealNumber(static_cast<unsigned long long>(static_cast<long long>(latest)),
                                 json::RealNumber::NoDecimal);
            code = handleGetLatestSuboption(cpControllerPtr, parsedObjectPtr);
            addRow(code, "GetLatest", "Latest Event", "Latest failed");
        } else if (type == "CCINCON") {
            objObj["CCINCON"] = json::String("Event with Included VDs");
            code = handleGetCCInconSuboption(cpControllerPtr, parsedObjectPtr);
            addRow(code, "GetCCIncon", "CCINCON", "handleGetCCInconSuboption failed");
        }
    }

    if (!failedRows_.Empty()) {
        arrStat = failedRows_;
        handleOuput(1, fileFailure_);
    } else {
        objObj["Controller Properties"] = okRows_;
        handleOuput(0, "");
    }
    DEBUG_LOG(3, "Exiting SwEvtCp::process retCode=%d", code);
    return code;
}

int SwEvtCp::readLogInfo(Adapter* adapter, EVT_LOG_INFO& out) {
    EVT_LOG_INFO* record = nullptr;
    const int status = adapter->getEventLogInfo(&record);
    if (status != 0)
        return status;
    if (!record)
        return -1;
    out = *record;
    return 0;
}

int SwEvtCp::handleGetEventLogSuboption(CpController* cpControllerPtr, ParsedObject*) {
    DEBUG_LOG(3, "Entering SwEvtCp::handleGetEventLogSuboption");
    Adapter* adapter = adapterOf(cpControllerPtr, false);
    if (!adapter)
        return -1;
    EVT_LOG_INFO info;
    const int status = readLogInfo(adapter, info);
    DEBUG_LOG(4, "SwEvtCp::handleGetEventLogSuboption getEventLogInfo returned with retCode=%d",
              status);
    if (status != 0)
        return -1;
    objObj["Newest Sequence Number"] = json::String(seqText(info.newestSeqNum));
    objObj["Oldest Sequence Number"] = json::String(seqText(info.oldestSeqNum));
    objObj["Clear Sequence Number"] = json::String(seqText(info.clearSeqNum));
    objObj["Shutdown Sequence Number"] = json::String(seqText(info.shutdownSeqNum));
    objObj["Reboot Sequence Number"] = json::String(seqText(info.bootSeqNum));
    return 0;
}

int SwEvtCp::handleDeleteSuboption(CpController* cpControllerPtr, ParsedObject*) {
    DEBUG_LOG(3, "Entering SwEvtCp::handleDeleteSuboption");
    Adapter* adapter = adapterOf(cpControllerPtr, false);
    if (!adapter)
        return -1;
    const int status = adapter->clearEventLog();
    DEBUG_LOG(4, "SwEvtCp::handleDeleteSuboption clearEventLog returned with retCode=%d", status);
    return status;
}

int SwEvtCp::handleSuboption(unsigned char suboption, CpController* cpControllerPtr,
                             ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SwEvtCp::handleSuboption suboption=%d", suboption);
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    const Filter filter = filterOf(attrs);
    const std::string path = filePathOf(attrs);

    Adapter* adapter = adapterOf(cpControllerPtr, false);
    if (!adapter)
        return -1;
    EVT_LOG_INFO info;
    int status = readLogInfo(adapter, info);
    if (status != 0)
        return status;

    U32 first = info.clearSeqNum;
    if (suboption == kSinceReboot)
        first = info.bootSeqNum;
    else if (suboption == kSinceShutdown)
        first = info.shutdownSeqNum;
    else if (suboption == kIncludeDeleted)
        first = 0;
    if (first < info.oldestSeqNum)
        first = info.oldestSeqNum;
    const U32 word = classLocale(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_PROGRESS);

    std::unique_ptr<char[]> buffer = batchBuffer();
    if (!buffer)
        return -1;
    U32 count = 0;
    status = adapter->getEventCnt(&count, first, word);
    DEBUG_LOG(4, "SwEvtCp::handleSuboption getEventCnt return with=%d evtCount=%d", status,
              static_cast<int>(count));
    if (status != 0 && status != OXU_STAT_NOT_FOUND)
        return -1;

    std::unique_ptr<AppendingFile> file;
    if (!path.empty()) {
        file = std::make_unique<AppendingFile>(path);
        if (!file->opened())
            return fileFailed(file->error());
        if (FPRINT_MESSAGE(file->handle(), MSGID_COMMON_NEWLINE) != 0 ||
            FPRINT_MESSAGE(file->handle(), MSGID_CP_EVT_COUNT, static_cast<int>(displayId_),
                           static_cast<unsigned long>(count)) != 0)
            return fileFailed(file->writeFailed());
    }

    status = 0;
    U32 next = first;
    U32 got = kBatchEvents;
    while (got == kBatchEvents && next <= info.newestSeqNum) {
        status = readBatch(adapter, next, buffer.get(), word, &got);
        if (status != 0)
            break;
        for (U32 i = 0; i < got; ++i) {
            KX_EVT_DETAIL evt = recordAt(buffer.get(), i);
            if (!filter.passes(evt.cl.kxEventClassLocale.eventClass))
                continue;
            if (printEvent(&evt, file ? file->handle() : nullptr) != 0)
                return file ? fileFailed(file->writeFailed()) : -1;
        }
        if (got == 0)
            break;
        // A batch that does not move past where it started would be read forever.
        const U32 lastSeq = recordAt(buffer.get(), got - 1).seqNum;
        if (lastSeq < next || lastSeq == 0xFFFFFFFF)
            break;
        next = lastSeq + 1;
    }
    if (file && status == 0 && !file->commit())
        status = fileFailed(file->error());
    DEBUG_LOG(3, "Exiting SwEvtCp::handleSuboption retCode=%d", status);
    return status;
}

int SwEvtCp::handleGetLatestSuboption(CpController* cpControllerPtr,
                                      ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SwEvtCp::handleGetLatestSuboption");
    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    const Filter filter = filterOf(attrs);
    const std::string path = filePathOf(attrs);
    KeyValue* latestKv = attrs.get(TOKEN_LATEST, 0);
    const long requested = latestKv ? static_cast<int>(*latestKv) : 0;

    Adapter* adapter = adapterOf(cpControllerPtr, true);
    if (!adapter)
        return -1;
    EVT_LOG_INFO info;
    int status = readLogInfo(adapter, info);
    if (status != 0)
        return status;
    const U32 word = classLocale(KX_EVT_LOCALE_ALL, KX_EVT_CLASS_DEBUG);

    std::unique_ptr<AppendingFile> file;
    if (!path.empty()) {
        file = std::make_unique<AppendingFile>(path);
        if (!file->opened())
            return fileFailed(file->error());
    }
    std::unique_ptr<char[]> buffer = batchBuffer();
    if (!buffer) {
        PRINT_MESSAGE(MSGID_COMMON_MALLOCFAIL, "getting events");
        return -1;
    }
    U32 total = 0;
    status = adapter->getEventCnt(&total, info.oldestSeqNum, word);
    if (status != 0 && status != OXU_STAT_NOT_FOUND)
        return -1;

    // Windows of at most 128 events, walking back from the newest.
    U32 start = total > kBatchEvents ? info.newestSeqNum - (kBatchEvents - 1) : info.oldestSeqNum;
    bool limited = false;
    U32 limit = 0;
    U32 got = kBatchEvents;
    long printedCount = 0;
    status = 0;
    while (got == kBatchEvents && printedCount < requested &&
           printedCount < static_cast<long>(total)) {
        if (start < info.oldestSeqNum || start > info.newestSeqNum)
            break;
        status = readBatch(adapter, start, buffer.get(), word, &got);
        if (status != 0)
            break;
        if (limited && limit < got)
            got = limit;
        for (U32 i = got; i-- > 0 && printedCount < requested;) {
            KX_EVT_DETAIL evt = recordAt(buffer.get(), i);
            if (!filter.passes(evt.cl.kxEventClassLocale.eventClass))
                continue;
            if (printEvent(&evt, file ? file->handle() : nullptr) != 0)
                return file ? fileFailed(file->writeFailed()) : -1;
            ++printedCount;
        }
        if (start == info.oldestSeqNum || got == 0)
            break;
        const U32 firstSeq = recordAt(buffer.get(), 0).seqNum;
        if (firstSeq > info.oldestSeqNum && firstSeq - info.oldestSeqNum > kBatchEvents) {
            // Each window lies below the one before, or the walk ends.
            if (firstSeq - kBatchEvents >= start)
                break;
            start = firstSeq - kBatchEvents;
        } else {
            limited = true;
            limit = start - info.oldestSeqNum;
            start = info.oldestSeqNum;
        }
    }
    if (file && status == 0 && !file->commit())
        status = fileFailed(file->error());
    DEBUG_LOG(3, "Exiting SwEvtCp::handleGetLatestSuboption retCode=%d", status);
    return status;
}

int SwEvtCp::handleGetCCInconSuboption(CpController* cpControllerPtr,
                                       ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SwEvtCp::handleGetCCInconSuboption");
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    RaidManager* rm = controller ? RaidManager::getInstance(controller) : nullptr;
    Adapter* adapter = adapterOf(cpControllerPtr, true);
    if (!rm || !adapter)
        return -1;
    EVT_LOG_INFO info;
    int status = readLogInfo(adapter, info);
    if (status != 0)
        return status;
    const U32 first = info.bootSeqNum;
    U8 vdCount = 0;
    if (rm->getVdCount(&vdCount) != 0) {
        PRINT_MESSAGE(MSGID_CP_COMMON_OPERATION_FAIL, static_cast<int>(displayId_), "VD count");
        return -1;
    }

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    const std::string path = filePathOf(attrs);
    KeyValue* firstVd = attrs.get(TOKEN_OBJ_VD, 0);
    const bool all = firstVd && static_cast<U32>(*firstVd) == kAllVdsValue;
    const int selected = all ? vdCount : attrs.count(TOKEN_OBJ_VD);
    const U32 word = classLocale(KX_EVT_LOCALE_LD, KX_EVT_CLASS_INFO);

    U32 count = 0;
    status = adapter->getEventCnt(&count, first, word);
    if (status != 0 && status != OXU_STAT_NOT_FOUND)
        return status;
    if (count == 0) {
        PRINT_MESSAGE(MSGID_CP_EVT_NOEVT_CLASS, static_cast<int>(displayId_), "VD");
        return 0;
    }

    // Every counted event in one list. It grows with what arrives, so a count
    // the log does not hold costs nothing up front; nothing is taken beyond it.
    std::unique_ptr<char[]> buffer = batchBuffer();
    if (!buffer) {
        PRINT_MESSAGE(MSGID_COMMON_MALLOCFAIL, "getting events");
        return -1;
    }
    std::vector<KX_EVT_DETAIL> gathered;
    U32 remaining = count;
    U32 next = first;
    while (remaining > 0) {
        const U32 asked = remaining < kBatchEvents ? remaining : kBatchEvents;
        std::memset(buffer.get(), 0, kBatchBytes);
        status = adapter->getEventList(next, buffer.get(), kxEvtListSize(asked), word);
        if (status != 0)
            return status;
        U32 got = 0;
        // The transfer held `asked` records: a count above it is not believed.
        if (!batchCount(buffer.get(), asked, &got) || got == 0)
            return -1;
        if (gathered.size() + got > count)
            return -1;
        for (U32 i = 0; i < got; ++i)
            gathered.push_back(recordAt(buffer.get(), i));
        remaining -= asked;
        next = gathered.back().seqNum + 1;
    }

    VdList* vdList = nullptr;
    if (rm->getVdList(&vdList) != 0 || !vdList)
        return -1;
    rm->sortVdList(vdList);

    // An empty or unusable path leaves the output on the console.
    std::unique_ptr<AppendingFile> file;
    if (!path.empty()) {
        file = std::make_unique<AppendingFile>(path);
        if (!file->opened())
            file.reset();
    }
    FileHandle* out = file ? file->handle() : nullptr;
    if (out) {
        if (FPRINT_MESSAGE(out, MSGID_COMMON_ADPNUM, static_cast<int>(displayId_)) != 0)
            return fileFailed(file->writeFailed());
    } else {
        PRINT_MESSAGE(MSGID_COMMON_ADPNUM, static_cast<int>(displayId_));
    }

    bool anyPrinted = false;
    for (int i = 0; i < selected; ++i) {
        U8 number = 0;
        if (all) {
            if (i >= vdList->getCount())
                break;
            number = vdnumbers::displayNumberOf(vdList->get(static_cast<U16>(i)));
        } else {
            KeyValue* given = attrs.get(TOKEN_OBJ_VD, i);
            number = given ? static_cast<U8>(*given) : 0;
            if (!rm->isTargetIdValid(number, false))
                continue;
        }
        VirtualDisk* vd = nullptr;
        for (U16 k = 0; k < vdList->getCount(); ++k) {
            if (vdnumbers::displayNumberOf(vdList->get(k)) == number) {
                vd = vdList->get(k);
                break;
            }
        }
        auto* vdId = vd ? dynamic_cast<VdId*>(vd->getId()) : nullptr;
        if (!vdId)
            continue;
        const U16 targetId = vdId->getTargetId();
        for (KX_EVT_DETAIL& evt : gathered) {
            const bool found = evt.code == KX_EVT_LD_CC_INCONSISTENCY_FOUND &&
                               evt.argType == KX_EVT_ARGS_LD_STRIP &&
                               evt.args.ldStrip.ld.targetId == targetId;
            const bool disabled = evt.code == KX_EVT_LD_CC_INCONSISTENCY_LOGGING_DISABLED &&
                                  evt.argType == KX_EVT_ARGS_LD && evt.args.ld.targetId == targetId;
            if (!found && !disabled)
                continue;
            if (printEvent(&evt, out) != 0)
                return out ? fileFailed(file->writeFailed()) : -1;
            anyPrinted = true;
        }
    }
    if (!anyPrinted) {
        if (out) {
            if (FPRINT_MESSAGE(out, MSGID_CP_NO_CC_ERRORS) != 0)
                return fileFailed(file->writeFailed());
        } else {
            PRINT_MESSAGE(MSGID_CP_NO_CC_ERRORS);
        }
    }
    if (file && !file->commit())
        return fileFailed(file->error());
    DEBUG_LOG(3, "Exiting SwEvtCp::handleGetCCInconSuboption");
    return 0;
}

int SwEvtCp::fileFailed(const std::string& reason) {
    DEBUG_LOG(4, "SwEvtCp file failure: %s", reason.c_str());
    fileFailure_ = reason;
    return -1;
}

int SwEvtCp::printEvent(KX_EVT_DETAIL* evt, FileHandle* file) {
    return file ? printEventDetailToFile(evt, file) : printEventDetail(evt);
}

int SwEvtCp::printEventDetail(KX_EVT_DETAIL* evt) {
    DEBUG_LOG(3, "Entering SwEvtCp::printEventDetail seqNum=0x%08x", evt ? evt->seqNum : 0);
    if (evt)
        evttext::eventBlock(*evt, evttext::Form::Console, isOEMzr, evttext::consoleSink());
    return 0;
}

int SwEvtCp::printEventDetailToFile(KX_EVT_DETAIL* evt, FileHandle* file) {
    DEBUG_LOG(3, "Entering SwEvtCp::printEventDetailToFile with evt Seqnum=0x%08x",
              evt ? evt->seqNum : 0);
    if (!evt || !file)
        return -1;
    return evttext::eventBlock(*evt, evttext::Form::File, isOEMzr, evttext::fileSink(file)) ? 0
                                                                                            : -1;
}

int SwEvtCp::printPdDetails(KX_EVT_ARG_PD* pd, FileHandle* file) {
    DEBUG_LOG(3, "Entering SwEvtCp::printPdDetails");
    if (!pd)
        return file ? -1 : 0;
    if (!file) {
        evttext::pdLines(*pd, isOEMzr, evttext::consoleSink());
        return 0;
    }
    return evttext::pdLines(*pd, isOEMzr, evttext::fileSink(file)) ? 0 : -1;
}

int SwEvtCp::printLdDetails(KX_EVT_ARG_LD* ld, FileHandle* file) {
    DEBUG_LOG(3, "Entering SwEvtCp::printLdDetails");
    if (!ld)
        return file ? -1 : 0;
    if (!file) {
        evttext::ldLines(*ld, evttext::consoleSink());
        return 0;
    }
    return evttext::ldLines(*ld, evttext::fileSink(file)) ? 0 : -1;
}
