#include "libmods/PelUtil/json/writer.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "libmods/PelUtil/FileIO/RunOutputFile.h"
#include "libmods/PelUtil/Keyboard/Keyboard.h"
#include "libmods/PelUtil/OutputFlags.h"
#include "libmods/PelUtil/StrUtil/XmlEncode.h"
#include "libmods/PelUtil/json/Lwriter.h"

int64_t g_lCtMgmtCtrlCnt = 0;
int64_t g_lCtMgmtCtrlCntIndex = 0;

namespace json {

namespace {

const U32 kCacheLimit = sizeof(Writer::string_buff) - 1;

// Whether this run's {"Controllers":[ has been printed and not yet closed.
bool jsonDocumentOpen = false;

bool jsonSelected() {
    return WriterFactory::getWriterType() == json::JSONWriter;
}

void writeStdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// A JSON result goes to standard output as it is written once it has grown
// past a chunk: a report of thousands of rows is never held whole a second
// time as text. Its separator goes first, as for a result written at once.
constexpr size_t kJsonChunk = 65536;
bool jsonResultStarted = false;

std::vector<Object>* heldResults = nullptr;

void startJsonResult() {
    if (jsonResultStarted)
        return;
    // The separator goes before every result but the first, so that early
    // status blocks printed before dispatch set the counters still join the
    // one document that endDocument closes.
    if (!jsonDocumentOpen) {
        std::fputs("{\n\"Controllers\":[\n", stdout);
        jsonDocumentOpen = true;
    } else {
        std::fputs(",\n", stdout);
    }
    jsonResultStarted = true;
}

template <typename T>
void writeResult(const T& value, bool emptyFirst) {
    Writer* writer = WriterFactory::getWriter();
    if (writer == nullptr)
        return;
    if (emptyFirst)
        Writer::outstr.clear();
    writer->Write_i(value);
    Writer::pageprint();
    Writer::outstr.clear();
}

bool skippedInJson(const std::string& name) {
    return isName(name, "Legacy Message") || isName(name, "Begin Table") ||
           isName(name, "End Table");
}

}  // namespace

// ---- output state

std::string Writer::outstr;
char Writer::string_buff[2048];
U32 Writer::string_buff_len = 0;
FileIO* Writer::FileObj = FileIO::getInstance();
FileHandle* Writer::fh = nullptr;
U32 Writer::lines_per_page = 0;
U32 Writer::lines_done = 0;
std::string Writer::fileName;
bool Writer::is_log_file_option_selected = false;

// ---- results

void Writer::holdResults(std::vector<Object>* held) {
    heldResults = held;
}

void Writer::Write(const Object& object) {
    if (heldResults) {
        heldResults->push_back(object);
        return;
    }
    writeResult(object, false);
}
void Writer::Write(const Array& array) {
    writeResult(array, true);
}
void Writer::Write(const String& string) {
    writeResult(string, true);
}
void Writer::Write(const Number& number) {
    writeResult(number, true);
}
void Writer::Write(const RealNumber& number) {
    writeResult(number, true);
}
void Writer::Write(const Boolean& boolean) {
    writeResult(boolean, true);
}
void Writer::Write(const Null& null) {
    writeResult(null, true);
}
void Writer::Write(const UnknownElement& element) {
    writeResult(element, true);
}

void Writer::pageprint() {
    if (!jsonSelected()) {
        flush_string_buff();
        return;
    }
    startJsonResult();
    writeStdout(outstr);
    jsonResultStarted = false;
    if (g_lCtMgmtCtrlCntIndex > 0)
        --g_lCtMgmtCtrlCntIndex;
}

void Writer::endDocument() {
    if (!jsonDocumentOpen)
        return;
    std::fputs("\n]\n}\n", stdout);
    jsonDocumentOpen = false;
}

// ---- primitives

int Writer::printf(const char* format, ...) {
    if (format == nullptr)
        return 0;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return 0;
    }
    if (static_cast<size_t>(length) < sizeof buffer) {
        cache_string(buffer);
    } else {
        std::string whole(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(&whole[0], whole.size(), format, again);
        cache_string(whole.c_str());
    }
    va_end(again);
    return length;
}

void Writer::putchar(char c) {
    if (c != '\0')
        cacheText(&c, 1);
}

void Writer::putchar(char c, int count) {
    if (count <= 0 || c == '\0')
        return;
    // Cell padding and rules of every table row: no text is made for them,
    // and a run that fits the cache goes straight into it.
    const U32 n = static_cast<U32>(count);
    if (lines_per_page == 0 && !jsonSelected() && n <= kCacheLimit - string_buff_len) {
        std::memset(string_buff + string_buff_len, c, n);
        string_buff_len += n;
        string_buff[string_buff_len] = '\0';
        return;
    }
    char run[65];
    const int most = static_cast<int>(sizeof run - 1);
    std::memset(run, c, static_cast<size_t>(count < most ? count : most));
    for (int left = count; left > 0; left -= most) {
        const int piece = left < most ? left : most;
        run[piece] = '\0';
        cache_string(run);
    }
}

int Writer::puts(const char* text) {
    if (text == nullptr)
        return 0;
    // Every cell of every table comes this way: its length is counted once.
    const size_t length = std::strlen(text);
    cacheText(text, length);
    return static_cast<int>(length);
}

void Writer::xml_encode(const char* input, char* output) {
    ::xml_encode(input, output);
}

// ---- cache

void Writer::cache_string(const char* text) {
    if (text == nullptr)
        return;
    cacheText(text, std::strlen(text));
}

void Writer::cacheText(const char* text, size_t length) {
    // JSON is collected whole per result and never paged: a prompt inside
    // the document would break it.
    if (jsonSelected()) {
        xmlEncodeAppend(outstr, text, length);
        return;
    }
    if (lines_per_page != 0) {
        for (size_t i = 0; i < length; ++i) {
            if (string_buff_len >= kCacheLimit)
                flush_string_buff();
            string_buff[string_buff_len++] = text[i];
            string_buff[string_buff_len] = '\0';
            if (text[i] == '\n')
                ++lines_done;
            if (string_buff_len >= kCacheLimit || lines_done >= lines_per_page) {
                flush_string_buff();
                if (lines_done >= lines_per_page) {
                    Keyboard::getInstance()->getch();
                    lines_done = 0;
                }
            }
        }
        return;
    }
    if (string_buff_len + length <= kCacheLimit) {
        std::memcpy(string_buff + string_buff_len, text, length);
        string_buff_len += static_cast<U32>(length);
        string_buff[string_buff_len] = '\0';
        return;
    }
    while (length > 0) {
        size_t piece = std::min<size_t>(length, kCacheLimit - string_buff_len);
        std::memcpy(string_buff + string_buff_len, text, piece);
        string_buff_len += static_cast<U32>(piece);
        string_buff[string_buff_len] = '\0';
        text += piece;
        length -= piece;
        flush_string_buff();
    }
}

void Writer::flush_string_buff() {
    if (string_buff_len == 0)
        return;
    if (is_log_file_option_selected) {
        FileObj = FileIO::getInstance();
        // The run's one output file, shared with the print service and kept
        // open to the end of the run.
        fh = runoutput::file(fileName);
        if (fh == nullptr)
            errorCase = true;  // reported by the command status
        if (fh != nullptr) {
            // A full disk only shows when the stream's buffer is pushed out.
            int written = FileObj->fprintf(fh, "%s", string_buff);
            int flushed = written < 0 ? 0 : FileObj->fflush(fh);
            if (written < 0 || flushed < 0 || FileObj->ferror(fh) != 0) {
                runoutput::noteWriteFailure();
                DriveFull = true;
            }
        }
    } else {
        // One text serves every flush of the run.
        static std::string encoded;
        encoded.clear();
        xmlEncodeAppend(encoded, string_buff, string_buff_len);
        writeStdout(encoded);
    }
    std::memset(string_buff, 0, sizeof string_buff);
    string_buff_len = 0;
}

// ---- JSON text

namespace {

// How each byte of a quoted text is written: as itself (no length) or by
// its escape, of at most kEscapeRoom bytes.
constexpr size_t kEscapeRoom = 8;
struct Escape {
    char text[kEscapeRoom];
    size_t length;
};

struct EscapeTable {
    Escape byte[256];

    // `xml`: the escapes as XML-escaped standard output shows them, for JSON
    // text that joins the result already escaped; else JSON's alone, for
    // text that passes the output cache and is XML-escaped there.
    explicit EscapeTable(bool xml) : byte() {
        for (int c = 0; c < 0x20; ++c) {
            const char code[] = {'\\', 'u', '0', '0', hexDigit(c >> 4), hexDigit(c & 0xF), '\0'};
            set(c, code);
        }
        set('\b', "\\b");
        set('\t', "\\t");
        set('\n', "\\n");
        set('\f', "\\f");
        set('\r', "\\r");
        set('\\', "\\\\");
        if (!xml) {
            set('"', "\\\"");
            return;
        }
        set('"', "\\&quot;");
        set('&', "&amp;");
        set('\'', "&apos;");
        set('<', "&lt;");
        set('>', "&gt;");
        // XML cannot carry them.
        for (int c = 0x80; c < 0x100; ++c)
            set(c, " ");
    }

  private:
    static char hexDigit(int value) {
        return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10);
    }
    void set(int c, const char* text) {
        size_t length = 0;
        for (; text[length] != '\0'; ++length)
            byte[c].text[length] = text[length];
        byte[c].length = length;
    }
};

// Made before main (nothing is written before), so that no lookup pays for
// a guard.
const EscapeTable kWithXml(true);
const EscapeTable kJsonAlone(false);

const EscapeTable& escapesFor(bool xml) {
    return xml ? kWithXml : kJsonAlone;
}

// The most a byte takes escaped, and the slices a long text is escaped in
// so that each fits the stage.
constexpr size_t kMostPerByte = 7;
constexpr size_t kQuotedSlice = 2048;

}  // namespace

void JWriter::unstage() {
    if (m_staged == 0)
        return;
    if (!jsonSelected()) {
        cacheText(m_stage, m_staged);
        m_staged = 0;
        return;
    }
    outstr.append(m_stage, m_staged);
    m_staged = 0;
    if (outstr.size() >= kJsonChunk) {
        startJsonResult();
        writeStdout(outstr);
        outstr.clear();
    }
}

void JWriter::writeTabs() {
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr int kTabs = sizeof tabs - 1;
    // A whole run is copied and only the depth kept: a copy of a known size
    // is cheaper than one of a size known only here.
    for (int left = m_nTabDepth; left > 0; left -= kTabs) {
        std::memcpy(stageRoom(kTabs), tabs, kTabs);
        if (left < kTabs)
            m_staged -= static_cast<size_t>(kTabs - left);
    }
}

namespace {

char* putQuote(char* out, bool xml) {
    if (!xml) {
        *out = '"';
        return out + 1;
    }
    std::memcpy(out, "&quot;", 6);
    return out + 6;
}

}  // namespace

void JWriter::writeQuoted(const char* text, size_t length) {
    const bool xml = jsonSelected();
    const Escape* const escapes = escapesFor(xml).byte;
    bool opening = true;
    do {
        const size_t slice = length < kQuotedSlice ? length : kQuotedSlice;
        const bool closing = slice == length;
        // Room for the quotes, the worst case and one whole escape more, so
        // that every escape is copied at its full size and only its length
        // counts; what is left is given back.
        const size_t room = 12 + slice * kMostPerByte + kEscapeRoom;
        char* const begin = stageRoom(room);
        char* out = begin;
        if (opening)
            out = putQuote(out, xml);
        for (const char* end = text + slice; text != end; ++text) {
            const Escape& escape = escapes[static_cast<unsigned char>(*text)];
            if (escape.length == 0) {
                *out++ = *text;
            } else {
                std::memcpy(out, escape.text, kEscapeRoom);
                out += escape.length;
            }
        }
        if (closing)
            out = putQuote(out, xml);
        m_staged -= room - static_cast<size_t>(out - begin);
        opening = false;
        length -= slice;
    } while (length > 0);
}

void JWriter::writeObject(const Object& object) {
    if (object.Empty()) {
        stageLiteral("{}");
        return;
    }
    stageLiteral("{\n");
    ++m_nTabDepth;
    bool first = true;
    for (Object::const_iterator it = object.Begin(); it != object.End(); ++it) {
        const Object::Member& member = *it;
        if (skippedInJson(member.name))
            continue;
        size_t nameLength = member.name.size();
        if (nameLength > 0 && member.name[nameLength - 1] == '&')
            --nameLength;
        if (!first)
            stageLiteral(",\n");
        writeTabs();
        writeQuoted(member.name.data(), nameLength);
        stageLiteral(" : ");
        first = false;
        member.element.Accept(m_values);
    }
    if (!first)
        stageLiteral("\n");
    --m_nTabDepth;
    writeTabs();
    stageLiteral("}");
}

void JWriter::writeArray(const Array& array) {
    if (array.Empty()) {
        stageLiteral("[]");
        return;
    }
    stageLiteral("[\n");
    ++m_nTabDepth;
    for (Array::const_iterator it = array.Begin(); it != array.End();) {
        writeTabs();
        (*it).Accept(m_values);
        ++it;
        if (it != array.End())
            stageLiteral(",");
        stageLiteral("\n");
    }
    --m_nTabDepth;
    writeTabs();
    stageLiteral("]");
}

// Digits go straight into the stage; what they leave of their room is
// given back.
constexpr size_t kDigitsRoom = 24;

void JWriter::writeNumber(const Number& number) {
    const long value = number.Value();
    char* const text = stageRoom(kDigitsRoom);
    const char* end = std::to_chars(text, text + kDigitsRoom, value < 0 ? 255L : value).ptr;
    m_staged -= kDigitsRoom - static_cast<size_t>(end - text);
}

void JWriter::writeNumber(const RealNumber& number) {
    char* const text = stageRoom(kDigitsRoom);
    const char* end = std::to_chars(text, text + kDigitsRoom, number.Value()).ptr;
    m_staged -= kDigitsRoom - static_cast<size_t>(end - text);
}

void JWriter::writeBoolean(const Boolean& boolean) {
    if (boolean.Value())
        stageLiteral("true");
    else
        stageLiteral("false");
}

void JWriter::Write_i(const Object& object) {
    writeObject(object);
    unstage();
}

void JWriter::Write_i(const Array& array) {
    writeArray(array);
    unstage();
}

void JWriter::Write_i(const String& string) {
    writeQuoted(string.Value().data(), string.Value().size());
    unstage();
}

void JWriter::Write_i(const Number& number) {
    writeNumber(number);
    unstage();
}

void JWriter::Write_i(const RealNumber& number) {
    writeNumber(number);
    unstage();
}

void JWriter::Write_i(const Boolean& boolean) {
    writeBoolean(boolean);
    unstage();
}

void JWriter::Write_i(const Null&) {
    stageLiteral("null");
    unstage();
}

// ---- factory

WriterFactory::WriterType WriterFactory::type = json::LegacyWriter;
JWriter* WriterFactory::jwriter = nullptr;
LWriter* WriterFactory::lwriter = nullptr;
UnknowWriter* WriterFactory::uwriter = nullptr;

WriterFactory::WriterFactory(Writer* jsonWriter, Writer* textWriter, Writer* noneWriter) {
    jwriter = dynamic_cast<JWriter*>(jsonWriter);
    lwriter = dynamic_cast<LWriter*>(textWriter);
    uwriter = dynamic_cast<UnknowWriter*>(noneWriter);
}

void WriterFactory::setWriterType(WriterType writerType) {
    type = writerType;
}

WriterFactory::WriterType WriterFactory::getWriterType() {
    return type;
}

Writer* WriterFactory::getWriter() {
    switch (type) {
        case json::JSONWriter:
            return jwriter;
        case json::LegacyWriter:
            return lwriter;
        default:
            return uwriter;
    }
}

}  // namespace json
