// The failed-drive (degraded media) event file of show pdfailevents: the
// controller's degraded-media events on the console, or appended to a CSV
// file that grows into a running record of one controller's drive-media
// failures. A run appends to the file as a whole or not at all: the new rows
// go to a copy beside it that replaces it once everything was written.
#include "cli/CpMgmt/CmdPro/events/SwEvtCp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/events/EventText.h"
#include "cli/CpMgmt/CmdPro/events/PdFailCsv.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/ThMessage.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/FileIO/WholeFile.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/FwTime.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtDetail.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"

namespace {

constexpr U32 kNoSeqNum = 0xFFFFFFFF;
constexpr U32 kBatchEvents = 128;
constexpr U32 kBatchBytes = kxEvtListSize(kBatchEvents);
constexpr int kLineRoom = 500;      // a line read holds at most 499 characters
constexpr int kHeaderLines = 6;     // the address and header lie within these
constexpr long kScanFrom = 1000;    // the last row is looked for in this many final bytes
constexpr long kShortFile = 1024;   // a file up to this size is read whole
constexpr size_t kRowLength = 100;  // a row is longer than this
constexpr size_t kShortLine = 2;    // lines up to this long are passed over
constexpr int kRegions = 16;

std::string messageText(U32 id) {
    ThMessage message(id);
    return message.getMessageString();
}

// A message's text without its line ends, as a trimmed line of the file
// reads.
std::string lineOf(U32 id) {
    std::string text = messageText(id);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

std::string trimmed(const std::string& line) {
    size_t first = 0;
    while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first])))
        ++first;
    size_t last = line.size();
    while (last > first && std::isspace(static_cast<unsigned char>(line[last - 1])))
        --last;
    return line.substr(first, last - first);
}

bool startsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

std::string addressText(U64 address) {
    char text[24];
    std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(address));
    return text;
}

// A fixed text field of the event, up to its first NUL.
template <size_t N>
std::string fieldText(const char (&field)[N], size_t most) {
    const size_t limit = most < N ? most : N;
    size_t n = 0;
    while (n < limit && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

// The event time: asctime's text of the local time (without its newline),
// corrected for daylight saving as the event block is; a since-power-on
// stamp as its seconds.
std::string eventTimeText(U32 timeStamp) {
    char text[32];
    if (timeStamp >= 0xFF000000u) {
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(timeStamp & 0xFFFFFF));
        return text;
    }
    tm local{};
    if (!fwTimeToLocal(timeStamp, &local)) {
        const time_t t = y2kTime() + static_cast<time_t>(timeStamp);
        gmtime_r(&t, &local);
    }
    std::string line = evttext::asctimeText(local);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

std::string rowOf(const KX_EVT_DETAIL& evt) {
    const auto& m = evt.args.pdDegradedMedia;
    const int capacity = static_cast<int>(m.pdInfo.capacity);
    const char* unit = m.pdInfo.unitsTB ? "TB" : "GB";
    const float step = static_cast<float>(capacity) / 16.0f;
    char piece[64];
    std::snprintf(piece, sizeof(piece), "0x%08x,", evt.seqNum);
    std::string row = piece;
    row += pdfailcsv::field(eventTimeText(evt.timeStamp)) + ",";
    row += pdfailcsv::field(fieldText(m.pdInfo.vendor, 4)) + ",";
    row += pdfailcsv::field(fieldText(m.pdInfo.model, 16)) + ",";
    row += pdfailcsv::field(fieldText(m.pdInfo.serialNumber, 10));
    std::snprintf(piece, sizeof(piece), ",%d,%d,%d", capacity, static_cast<int>(m.pdInfo.unitsTB),
                  static_cast<int>(m.badMediaErrCount));
    row += piece;
    // The row uses the region counts whatever the error-rate bit says.
    for (int i = 0; i < kRegions; ++i) {
        char region[30];
        std::snprintf(region, sizeof(region), "%.2f %s",
                      static_cast<double>(static_cast<float>(i) * step), unit);
        std::snprintf(piece, sizeof(piece), ",%s,%d", region, static_cast<int>(m.locality[i]));
        row += piece;
    }
    std::snprintf(piece, sizeof(piece), ",%d,%d,%d\n", static_cast<int>(m.pd.deviceId),
                  static_cast<int>(m.pd.enclIndex), static_cast<int>(m.pd.slotNumber));
    row += piece;
    return row;
}

U32 pdInfoWord() {
    KX_EVT_CLASS_LOCALE word;
    word.w = 0;
    word.kxEventClassLocale.locale = KX_EVT_LOCALE_PD;
    word.kxEventClassLocale.eventClass = KX_EVT_CLASS_INFO;
    return word.w;
}

// Every event the count promised, from `first` on, through one batch buffer
// of 128 records; 0, -1 for an answer that does not add up, or the failing
// status. A batch is believed only up to the records it had room for, and
// nothing beyond the count is taken.
int gatherEvents(Adapter* adapter, U32 first, U32 word, U32 count,
                 std::vector<KX_EVT_DETAIL>* out) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBatchBytes]);
    if (!buffer) {
        PRINT_MESSAGE(MSGID_COMMON_MALLOCFAIL, "getting events");
        return -1;
    }
    U32 remaining = count;
    U32 next = first;
    while (remaining > 0) {
        const U32 asked = remaining < kBatchEvents ? remaining : kBatchEvents;
        std::memset(buffer.get(), 0, kBatchBytes);
        const int status = adapter->getEventList(next, buffer.get(), kxEvtListSize(asked), word);
        if (status != 0)
            return status;
        KX_EVT_LIST head;
        std::memcpy(&head, buffer.get(), offsetof(KX_EVT_LIST, event));
        const U32 got = head.count;
        if (got == 0 || got > asked || out->size() + got > count)
            return -1;
        for (U32 i = 0; i < got; ++i) {
            KX_EVT_DETAIL evt;
            std::memcpy(&evt, buffer.get() + kxEvtListSize(i), sizeof(evt));
            out->push_back(evt);
        }
        remaining -= asked;
        next = out->back().seqNum + 1;
    }
    return 0;
}

}  // namespace

void SwEvtCp::rtrim(char* text) {
    if (!text)
        return;
    for (size_t n = std::strlen(text);
         n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1])); --n)
        text[n - 1] = '\0';
}

void SwEvtCp::ltrim(char* text) {
    if (!text)
        return;
    size_t lead = 0;
    while (text[lead] != '\0' && std::isspace(static_cast<unsigned char>(text[lead])))
        ++lead;
    if (lead > 0)
        std::memmove(text, text + lead, std::strlen(text + lead) + 1);
}

void SwEvtCp::trim(char* text) {
    rtrim(text);
    ltrim(text);
}

bool SwEvtCp::isEventInLast24Hours(KX_EVT_DETAIL* evt) {
    const time_t now = std::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    const time_t back = mktime(&local);
    // No daylight-saving correction: the window is a plain 24 hours of
    // firmware seconds, and since-power-on stamps lie above any of them.
    const U32 since =
        static_cast<U32>(static_cast<long long>(back) - static_cast<long long>(y2kTime()) - 86400);
    return evt && evt->timeStamp >= since;
}

int SwEvtCp::readLastSeqNumFromFile(FileHandle* file) {
    DEBUG_LOG(3, "Entering SwEvtCp::readLastSeqNumFromFile");
    const std::string address = addressText(_adpSASAddr);
    const std::string header =
        lineOf(isOEMzr ? MSGID_CP_EVT_DT_PD_MEDIA_HEADING_TIX : MSGID_CP_EVT_DT_PD_MEDIA_HEADING);
    const std::string noErrors = lineOf(MSGID_CP_NO_MEDIA_ERRORS);
    fileSaysNoErrors_ = false;
    if (!file)
        return 0;  // no file yet: both lines come with the first row
    FileIO* io = FileIO::getInstance();
    if (io->fseek(file, 0, SEEK_END) != 0)
        return -2;
    const long size = io->ftell(file);
    if (size < 0)
        return -2;
    if (size == 0)
        return 0;

    if (io->fseek(file, 0, SEEK_SET) != 0)
        return -2;
    char line[kLineRoom];
    int lines = 0;
    bool headerFound = false;
    bool onlyNoErrors = true;  // nothing but the no-errors message so far
    while (io->fgets(line, sizeof(line), file)) {
        trim(line);
        const std::string text = line;
        // The no-errors message of a run that found nothing is no line of
        // the address and header block: a file holding only it is still new.
        if (text == noErrors)
            continue;
        if (++lines > kHeaderLines)
            return -2;
        if (text.size() <= kShortLine)
            continue;
        onlyNoErrors = false;
        if (!_sasAddrdValidated) {
            if (startsWith(text, address))
                _sasAddrdValidated = true;
        } else if (startsWith(text, header)) {
            _writeHeading = false;
            headerFound = true;
            break;
        }
    }
    if (!_sasAddrdValidated) {
        if (onlyNoErrors && io->ferror(file) == 0) {
            DEBUG_LOG(4,
                      "SwEvtCp::readLastSeqNumFromFile the file says only that nothing was found");
            fileSaysNoErrors_ = true;
            return 0;
        }
        return -4;
    }
    if (!headerFound)
        return -1;

    const bool fromStart = size <= kShortFile;
    if (io->fseek(file, fromStart ? 0 : size - kScanFrom, SEEK_SET) != 0)
        return -2;
    if (_lastSeqNum != kNoSeqNum)
        return 0;  // the user named where to start

    std::string tail;
    char chunk[1024];
    for (size_t got; (got = io->fread(chunk, 1, sizeof(chunk), file)) > 0;) {
        tail.append(chunk, got);
        if (got < sizeof(chunk))
            break;
    }
    U32 lastRow = 0;
    for (const pdfailcsv::Record& rec : pdfailcsv::tailRecords(tail, fromStart)) {
        const std::string text = trimmed(rec.text);
        // Lines that hold no row leave the last row as it was.
        if (text.size() <= kShortLine || text == address || text == header || text == noErrors)
            continue;
        if (text.size() > kRowLength && !rec.fields.empty())
            lastRow = static_cast<U32>(std::strtoul(trimmed(rec.fields[0]).c_str(), nullptr, 16));
        _lastSeqNum = lastRow;
    }
    if (_lastSeqNum != kNoSeqNum) {
        _lastSeqNumFromFile = _lastSeqNum;
        lastRowFromFile_ = true;
    }
    DEBUG_LOG(3, "Exiting SwEvtCp::readLastSeqNumFromFile lastSeqNum=0x%08x", _lastSeqNum);
    return 0;
}

int SwEvtCp::printEventDetailToCSVFile(KX_EVT_DETAIL* evt, FileHandle* file) {
    DEBUG_LOG(3, "Entering SwEvtCp::printEventDetailToCSVFile");
    if (!evt || !file)
        return -1;
    if (_writeHeading) {
        _writeHeading = false;
        if (FPRINT_MESSAGE(file, MSGID_COMMON_ANYSTR, (addressText(_adpSASAddr) + "\n").c_str()) !=
                0 ||
            FPRINT_MESSAGE(file, isOEMzr ? MSGID_CP_EVT_DT_PD_MEDIA_HEADING_TIX
                                         : MSGID_CP_EVT_DT_PD_MEDIA_HEADING) != 0)
            return -1;
    }
    if (lastRowFromFile_ && evt->seqNum == _lastSeqNumFromFile)
        return 0;  // the file's last row already holds it
    return FPRINT_MESSAGE(file, MSGID_COMMON_ANYSTR, rowOf(*evt).c_str()) == 0 ? 0 : -1;
}

int SwEvtCp::handleGetPDFailEventLogSuboption(CpController* cpControllerPtr,
                                              ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering SwEvtCp::handleGetPDFailEventLogSuboption");
    Adapter* adapter = adapterOf(cpControllerPtr, false);
    if (!adapter)
        return -1;
    U64 address = 0;
    _adpSASAddr = adapter->getAdpSASAddress(&address) == 0 ? address : 0;
    lastRowFromFile_ = false;
    fileSaysNoErrors_ = false;

    auto* cmd = dynamic_cast<CmdObject*>(parsedObjectPtr);
    KeyValuePairList none;
    KeyValueAdapter attrs(cmd && cmd->getAttributeList() ? *cmd->getAttributeList() : none);
    const std::string path = filePathOf(attrs);
    FileIO* io = FileIO::getInstance();
    std::unique_ptr<AppendingFile> file;
    long keptSize = 0;
    if (!path.empty()) {
        file = std::make_unique<AppendingFile>(path);
        if (!file->opened()) {
            fileFailed(file->error());
            return -2;
        }
        keptSize = io->ftell(file->handle());
        // The file as it stood is read on its own handle, the very regular
        // file that was copied (never what a link points at); what is
        // appended goes to the copy. A device, FIFO or link keeps no earlier
        // rows to read.
        const int checked = readLastSeqNumFromFile(file->previous());
        DEBUG_LOG(4, "SwEvtCp::handleGetPDFailEventLogSuboption file check %d", checked);
        if (checked != 0)
            return checked;
    }

    EVT_LOG_INFO info;
    int status = readLogInfo(adapter, info);
    if (status != 0)
        return status;
    U32 first = info.oldestSeqNum;
    if (_lastSeqNum != kNoSeqNum) {
        if (_lastSeqNum > info.newestSeqNum)
            return -3;
        first = _lastSeqNum;
    }
    const U32 word = pdInfoWord();
    U32 count = 0;
    status = adapter->getEventCnt(&count, first, word);
    DEBUG_LOG(4, "SwEvtCp::handleGetPDFailEventLogSuboption first=0x%08x count=%u status=%d", first,
              count, status);
    if (status != 0 && status != OXU_STAT_NOT_FOUND)
        return status;
    if (count == 0) {
        PRINT_MESSAGE(MSGID_CP_EVT_NOEVT_CLASS, static_cast<int>(displayId_), "PD");
        return 0;
    }

    std::vector<KX_EVT_DETAIL> gathered;
    status = gatherEvents(adapter, first, word, count, &gathered);
    if (status != 0)
        return status;

    bool listed = false;
    for (KX_EVT_DETAIL& evt : gathered) {
        if (evt.code != KX_EVT_PD_DEGRADED_MEDIA)
            continue;
        if (last24Hours && !isEventInLast24Hours(&evt))
            continue;
        if (file) {
            if (printEventDetailToCSVFile(&evt, file->handle()) != 0)
                return fileFailed(file->writeFailed());  // the file stays as it was
        } else {
            printEventDetail(&evt);
        }
        listed = true;
    }
    // A file that already says nothing was found is not told again.
    if (!listed && file && !fileSaysNoErrors_ &&
        FPRINT_MESSAGE(file->handle(), MSGID_CP_NO_MEDIA_ERRORS) != 0)
        return fileFailed(file->writeFailed());
    // A file that gained nothing is left as it was; a device or FIFO has no
    // size to compare, and its writes are only judged as they are flushed.
    if (file && (file->inPlace() || io->ftell(file->handle()) != keptSize) && !file->commit())
        return fileFailed(file->error());
    DEBUG_LOG(3, "Exiting SwEvtCp::handleGetPDFailEventLogSuboption");
    return 0;
}
