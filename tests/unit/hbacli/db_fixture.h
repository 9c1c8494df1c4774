// /cx db against a scripted adapter driver: manufacturing page 11 (the host
// trace buffer sizes), the two diagnostic buffers and the four trigger
// kinds, each answer scripted, every request kept as it was sent.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/diag/ITDiagBuf.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjDiagRecords.h"

namespace dbtest {

// Answers the library commands of a diagnostic-buffer run from values a test sets beforehand, and
// keeps the requests for the test to inspect. A test fills a Driver, builds a Command and passes
// both to runOn, which installs the driver's callback, clears the shared result objects, runs the
// processor and returns a Result with the status, the printed text and the parsed JSON. Trigger,
// register, read and extended-query requests are recorded before their scripted status applies, so
// refused ones are kept as well. Records add up over the life of a Driver; nothing here empties
// them between runs.
struct Buffer {
    U32 queryStatus = 0;
    U16 appFlags = 0;
    U32 totalSize = 0;
    U32 uniqueId = 0;
    U32 extendedStatus = 0;
    U16 released = 0;
    U32 triggerType = 0;
    U32 triggerInfo[2] = {0, 0};
    U32 registerStatus = 0;
    U32 readStatus = 0;
};

// Built before any status is decided, so a refused or scripted-to-fail request has its entry too.
// data stays empty for a get or a clear, while withData still tells whether a buffer came along.
struct TriggerCall {
    U32 type, action, size;
    bool withData;
    std::vector<U8> data;  // what a set carried
};

// The installed callback captures this object's address, so a Driver has to stay alive and in
// place while the library can still be called.
class Driver {
  public:
    // Manufacturing page 11's HostTraceBufferMaxSizeKB, and a status for
    // the page read (the header is answered).
    U16 maxKB = 1024;
    U32 page11Status = 0;
    // Indexed by BufferType & 1, which keeps the index in range whatever type is sent: 0 and 1
    // pick their own entry, and 2 would land on entry 0.
    Buffer buffers[2];
    // The trigger lists the driver holds, and a status per (type, action).
    U32 master = 0;
    // The braces zero the record, so NumEntries starts at 0 and the list is empty until a test or
    // a set fills it.
    QJ_EVENT_TRIGGER_DATA_EXT_T events{};
    QJ_MPI_TRIGGER_DATA_EXT_T mpi{};
    QJ_SCSI_SENSE_TRIGGER_DATA_EXT_T scsi{};
    // An entry here takes the place of the normal handling: its status is returned at once and
    // neither the held list nor the caller's buffer is touched.
    std::map<std::pair<U32, U32>, U32> triggerStatus;

    // What was sent.
    std::vector<U8> commands;  // library commands of QJ_CTRL_CMD_TYPE, in order
    // Counts header and page requests alike; neither shows up in commands.
    size_t pageRequests = 0;
    std::vector<QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT_T> registers;
    std::vector<QJ_DIAGNOSTIC_BUFFER_READ_EXT_T> reads;
    // Both commands carry the same record type, so the command byte is what tells an unregister
    // from a release.
    std::vector<std::pair<U8, QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT_T>> releases;  // cmd 56 or 57
    std::vector<QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT_T> extendedQueries;
    std::vector<TriggerCall> triggers;

    // The byte at i of a buffer read.
    static U8 bufferByte(size_t i) { return static_cast<U8>(i * 7 + 3); }

    void install() {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) { return answer(p); });
    }

    // Counts set requests that arrived, including those answered with an error. The comparison
    // adds 1 or 0.
    size_t sets() const {
        size_t n = 0;
        for (const TriggerCall& t : triggers)
            n += t.action == QJ_DIAGNOSTIC_TRIGGER_ACTION_SET;
        return n;
    }

  private:
    // The EXPECT checks record a mismatch and go on, so a request of the wrong size fails the test
    // but is still answered.
    U32 answer(QJ_LIB_CMD_PARAM_T* p) {
        if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_DCMD_PASSTHRU)
            return page11(p);
        EXPECT_EQ(p->cmdType, QJ_CTRL_CMD_TYPE);
        commands.push_back(p->cmd);
        switch (p->cmd) {
            case QJ_DIAGNOSTIC_BUFFER_QUERY_EXT: {
                EXPECT_EQ(p->dataSize, 112u);
                auto* q = static_cast<QJ_DIAGNOSTIC_BUFFER_QUERY_EXT_T*>(p->pData);
                const Buffer& b = buffers[q->BufferType & 1];
                // A nonzero status returns before the answer fields are written, leaving the
                // request as the caller filled it.
                if (b.queryStatus != 0)
                    return b.queryStatus;
                q->AppFlags = b.appFlags;
                q->TotalBufferSize = b.totalSize;
                q->UniqueId = b.uniqueId;
                return 0;
            }
            case QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT: {
                EXPECT_EQ(p->dataSize, 24u);
                auto* e = static_cast<QJ_DIAGNOSTIC_BUFFER_EXTENDED_QUERY_EXT_T*>(p->pData);
                // Copied ahead of the answer fields below, so the entry shows what the caller sent
                // and not what the driver filled in.
                extendedQueries.push_back(*e);
                const Buffer& b = buffers[e->BufferType & 1];
                if (b.extendedStatus != 0)
                    return b.extendedStatus;
                e->BufferReleasedCondition = b.released;
                e->TriggerType = b.triggerType;
                e->TriggerInfo[0] = b.triggerInfo[0];
                e->TriggerInfo[1] = b.triggerInfo[1];
                return 0;
            }
            case QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT: {
                EXPECT_EQ(p->dataSize, 108u);
                auto* r = static_cast<QJ_DIAGNOSTIC_BUFFER_REGISTER_EXT_T*>(p->pData);
                registers.push_back(*r);
                return buffers[r->BufferType & 1].registerStatus;
            }
            case QJ_DIAGNOSTIC_BUFFER_READ_EXT: {
                EXPECT_EQ(p->dataSize, 20u);
                auto* r = static_cast<QJ_DIAGNOSTIC_BUFFER_READ_EXT_T*>(p->pData);
                reads.push_back(*r);
                const U32 status = buffers[r->BufferType & 1].readStatus;
                // The bytes follow from the offset alone: 3 at 0, 10 at 1, 255 at 36, then 6 at 37
                // after wrapping. The pattern repeats only after 256 bytes, so shifted or swapped
                // chunks show up in a comparison.
                if (status == 0)
                    for (U32 i = 0; i < r->BufferSize; ++i)
                        r->PtrDataBuffer[i] = bufferByte(i);
                return status;
            }
            // Neither command changes the scripted Buffer, so a later query still reports the same
            // flags and size.
            case QJ_DIAGNOSTIC_BUFFER_UNREGISTER_EXT:
            case QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT:
                EXPECT_EQ(p->dataSize, 8u);
                releases.emplace_back(p->cmd,
                                      *static_cast<QJ_DIAGNOSTIC_BUFFER_RELEASE_EXT_T*>(p->pData));
                return 0;
            case QJ_SEND_TRIGGER_EXT:
                EXPECT_EQ(p->dataSize, 20u);
                return trigger(*static_cast<QJ_DIAGNOSTIC_SEND_TRIGGER_EXT_T*>(p->pData));
            default:
                ADD_FAILURE() << "unexpected library command " << int(p->cmd);
                return QJ_STATUS_INVALID_CMD;
        }
    }

    // Gives the storage behind a trigger type and its exact byte count. An unknown type yields
    // null and 0, which trigger() turns into a test failure.
    U8* triggerRecord(U32 type, U32& size) {
        switch (type) {
            case QJ_DIAGNOSTIC_TRIGGER_TYPE_MASTER:
                size = 4;
                return reinterpret_cast<U8*>(&master);
            case QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_EVENT:
                size = sizeof(events);
                return reinterpret_cast<U8*>(&events);
            case QJ_DIAGNOSTIC_TRIGGER_TYPE_MPI_LOGINFO:
                size = sizeof(mpi);
                return reinterpret_cast<U8*>(&mpi);
            case QJ_DIAGNOSTIC_TRIGGER_TYPE_SCSI_SENSE:
                size = sizeof(scsi);
                return reinterpret_cast<U8*>(&scsi);
            default:
                size = 0;
                return nullptr;
        }
    }

    U32 trigger(const QJ_DIAGNOSTIC_SEND_TRIGGER_EXT_T& t) {
        U32 size = 0;
        U8* held = triggerRecord(t.TriggerType, size);
        TriggerCall call{t.TriggerType, t.TriggerAction, t.BufferSize, t.PtrBuffer != nullptr, {}};
        // Uses the size the caller sent, ahead of the size check, so the recorded bytes are the
        // caller's even when the length is wrong.
        if (t.PtrBuffer && t.TriggerAction == QJ_DIAGNOSTIC_TRIGGER_ACTION_SET)
            call.data.assign(t.PtrBuffer, t.PtrBuffer + t.BufferSize);
        triggers.push_back(call);
        EXPECT_TRUE(held) << "trigger type " << t.TriggerType;
        EXPECT_EQ(t.BufferSize, size) << "trigger type " << t.TriggerType;
        // Looked up before the checks and the copy below, so a scripted failure of a set or clear
        // leaves the held list as it was.
        auto scripted = triggerStatus.find({t.TriggerType, t.TriggerAction});
        if (scripted != triggerStatus.end())
            return scripted->second;
        // A clear needs a buffer of the full record size as well, although its bytes are not read.
        if (!held || t.BufferSize != size || !t.PtrBuffer)
            return 0x816C;
        switch (t.TriggerAction) {
            case QJ_DIAGNOSTIC_TRIGGER_ACTION_GET:
                std::memcpy(t.PtrBuffer, held, size);
                return 0;
            case QJ_DIAGNOSTIC_TRIGGER_ACTION_SET:
                // Replaces the whole record. Merging with entries already held is therefore up to
                // the processor, which has to read the list first.
                std::memcpy(held, t.PtrBuffer, size);
                return 0;
            case QJ_DIAGNOSTIC_TRIGGER_ACTION_CLEAR:
                std::memset(held, 0, size);
                return 0;
            default:
                return 0x8169;
        }
    }

    // Page 11 through the configuration-page pass-through: a header of 23
    // words, then the page from NVRAM.
    U32 page11(QJ_LIB_CMD_PARAM_T* p) {
        ++pageRequests;
        KX_SAS_CONFIG_PAGE* req = fakehba::pageRequest(p);
        EXPECT_EQ(req->pageType & KX_MPI2_CONFIG_PAGETYPE_MASK,
                  KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING);
        EXPECT_EQ(req->pageNumber, 11);
        // 92 bytes are the 23 words that byte 1 of the header announces, at four bytes a word.
        U8 page[92] = {};
        page[1] = 23;
        page[2] = 11;
        page[3] = KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
        // Low byte first: the default 1024 is 0x0400, stored as 0x00 at 80 and 0x04 at 81.
        page[80] = static_cast<U8>(maxKB);
        page[81] = static_cast<U8>(maxKB >> 8);
        const U32 room = fakehba::transferLength(p) - KX_SAS_CONFIG_PAGE_HEAD;
        if (req->action == KX_MPI2_CONFIG_ACTION_PAGE_HEADER) {
            std::memcpy(req->pageBuffer, page, std::min<U32>(4, room));
            return 0;
        }
        if (page11Status != 0)
            return page11Status;
        std::memcpy(req->pageBuffer, page, std::min<U32>(sizeof(page), room));
        return 0;
    }
};

// A db command as the grammar hands it over: (token, value) attributes in order.
struct Command {
    CmdObject cmd;
    // Owns the attributes, as the command's list is handed raw pointers. Holding them through
    // unique_ptr keeps each address unchanged when the vector grows.
    std::vector<std::unique_ptr<KeyValue>> values;

    Command& add(U16 token, const std::string& value = "") {
        values.push_back(std::make_unique<KeyValue>(token, value));
        cmd.getAttributeList()->add(values.back().get());
        return *this;
    }
    Command() = default;
    // A buffer command: its type, then its options, then the operation (as
    // the grammar hands them over).
    Command(U16 operation, bool trace,
            const std::vector<std::pair<U16, std::string>>& options = {}) {
        add(trace ? TOKEN_TRACE : TOKEN_SNAPSHOT);
        for (const auto& o : options)
            add(o.first, o.second);
        add(operation);
    }
};

struct Result {
    int status = 0;
    // Not an object when nothing in the output could be parsed, which is why the accessors below
    // test is_object first.
    nlohmann::ordered_json block;  // the controller's result block
    std::string printed;

    std::string description() const {
        return block.is_object() ? block["Command Status"].value("Description", "") : "";
    }
    bool failed() const {
        return block.is_object() && block["Command Status"].value("Status", "") == "Failure";
    }
    // The "Value" of each "Diag Buffer" row.
    std::vector<std::string> queryLines() const {
        // A row without a "Value" adds an empty string, so the number of lines matches the number
        // of rows.
        std::vector<std::string> lines;
        if (block.is_object() && block.contains("Response Data") &&
            block["Response Data"].contains("Diag Buffer"))
            for (const auto& row : block["Response Data"]["Diag Buffer"])
                lines.push_back(row.value("Value", ""));
        return lines;
    }
};

inline std::string unescaped(std::string text) {
    // &amp; comes last so that nothing is decoded twice: "&amp;lt;" ends as "&lt;" and not as "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& e : entities)
        for (size_t at = text.find(e.first); at != std::string::npos;
             at = text.find(e.first, at + 1))
            text.replace(at, std::strlen(e.first), e.second);
    return text;
}

// Empties the run's shared result objects, as the root processor does.
struct SharedResults : MWCliRootCp {
    // runOn calls this on a temporary, which works because the members belong to the class and not
    // to one object. Without it, rows of an earlier run could appear in the next result.
    void clear() {
        arrStat.Clear();
        arrObjObj.Clear();
        objObj.Clear();
        errorDesc.clear();
        OprStr.clear();
        SplFlag = false;
    }
};

inline Result runOn(Driver& driver, Command& command, U8 kind = ControllerId::LIB_KIND_IT) {
    driver.install();
    SharedResults().clear();
    Result r;
    r.printed = unescaped(hbaclitest::runProcessor<ITDiagBuf>(kind, command.cmd, &r.status));
    // Text ahead of the first brace is skipped. With exceptions turned off, malformed JSON gives a
    // discarded value, and the test sees an empty description instead of a throw.
    const size_t at = r.printed.find('{');
    if (at != std::string::npos)
        r.block = nlohmann::ordered_json::parse(r.printed.substr(at), nullptr, false);
    // Narrows the block to the first controller. The assignment takes its argument by value, so
    // the element is copied out before its parent is replaced.
    if (r.block.is_object() && r.block.contains("Controllers"))
        r.block = r.block["Controllers"][0];
    return r;
}

}  // namespace dbtest
