#include "libmods/PelUtil/json/writer.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "libmods/PelUtil/FileIO/WholeFile.h"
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

void Writer::Write(const Object& object) {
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
    char text[2] = {c, '\0'};
    cache_string(text);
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
        if (fh == nullptr) {
            // As the print service opens it: no link followed, new files 0600.
            fh = openLogFile(fileName, false, true);
            if (fh == nullptr)
                errorCase = true;  // reported by the command status; the next flush retries
        }
        if (fh != nullptr) {
            // A full disk only shows when the stream's buffer is pushed out.
            int written = FileObj->fprintf(fh, "%s", string_buff);
            int flushed = FileObj->fflush(fh);
            if (written < 0 || flushed < 0 || FileObj->ferror(fh) != 0)
                DriveFull = true;
        }
    } else {
        writeStdout(xmlEncode(string_buff, string_buff_len));
    }
    std::memset(string_buff, 0, sizeof string_buff);
    string_buff_len = 0;
}

// ---- JSON text

void JWriter::put(const char* text, size_t length) {
    if (jsonSelected()) {
        xmlEncodeAppend(outstr, text, length);
        flushChunk();
        return;
    }
    cache_string(std::string(text, length).c_str());
}

void JWriter::putPlain(const char* text, size_t length) {
    if (jsonSelected()) {
        outstr.append(text, length);
        flushChunk();
        return;
    }
    put(text, length);
}

void JWriter::flushChunk() {
    if (outstr.size() >= kJsonChunk) {
        startJsonResult();
        writeStdout(outstr);
        outstr.clear();
    }
}

void JWriter::writeTabs() {
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr int kTabs = sizeof tabs - 1;
    for (int left = m_nTabDepth; left > 0; left -= kTabs)
        putPlain(tabs, static_cast<size_t>(left < kTabs ? left : kTabs));
}

// The byte's JSON escape as XML-escaped standard output shows it, or null
// for a byte that stands for itself in both.
const char* JWriter::quotedEscape(unsigned char c) {
    switch (c) {
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        case '"':
            return "\\&quot;";
        case '\\':
            return "\\\\";
        case '&':
            return "&amp;";
        case '\'':
            return "&apos;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return nullptr;
    }
}

void JWriter::writeQuoted(const char* text, size_t length) {
    if (jsonSelected()) {
        // Escaped for JSON and XML in one pass straight into the result;
        // runs of bytes that stand for themselves go whole.
        static const struct Plain {
            bool byte[256];
            Plain() : byte() {
                for (int c = 0x20; c < 0x80; ++c)
                    byte[c] = quotedEscape(static_cast<unsigned char>(c)) == nullptr;
            }
            bool operator[](unsigned char c) const { return byte[c]; }
        } plain;
        static const char kQuote[] = "&quot;";
        constexpr size_t kQuoteLength = sizeof kQuote - 1;
        size_t plainRun = 0;
        while (plainRun < length && plain[static_cast<unsigned char>(text[plainRun])])
            ++plainRun;
        if (plainRun == length) {
            // Nearly every name and value of a report: the quoted text goes
            // in with one growth of the result instead of three.
            const size_t at = outstr.size();
            outstr.resize(at + kQuoteLength + length + kQuoteLength);
            char* out = &outstr[at];
            std::memcpy(out, kQuote, kQuoteLength);
            if (length > 0)
                std::memcpy(out + kQuoteLength, text, length);
            std::memcpy(out + kQuoteLength + length, kQuote, kQuoteLength);
            flushChunk();
            return;
        }
        outstr += kQuote;
        size_t i = 0;
        while (i < length) {
            size_t run = i;
            while (run < length && plain[static_cast<unsigned char>(text[run])])
                ++run;
            outstr.append(text + i, run - i);
            if (run == length)
                break;
            const unsigned char c = static_cast<unsigned char>(text[run]);
            if (const char* escape = quotedEscape(c)) {
                outstr += escape;
            } else if (c < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04X", c);
                outstr += code;
            } else {
                outstr += ' ';  // XML cannot carry it
            }
            i = run + 1;
        }
        outstr += kQuote;
        flushChunk();
        return;
    }
    // One buffer serves every value of the run.
    static std::string out;
    out.clear();
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04X", c);
                    out += code;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    put(out.data(), out.size());
}

bool JWriter::writeMemberHead(const char* name, size_t length, bool first) {
    // A report of thousands of rows has a head like this before every value:
    // when the name needs no escape it goes in with one growth of the result.
    static const char kQuote[] = "&quot;";
    constexpr size_t kQuoteLength = sizeof kQuote - 1;
    if (!jsonSelected() || m_nTabDepth < 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c >= 0x80 || quotedEscape(c) != nullptr)
            return false;
    }
    const size_t separator = first ? 0 : 2;
    const size_t tabs = static_cast<size_t>(m_nTabDepth);
    const size_t at = outstr.size();
    outstr.resize(at + separator + tabs + kQuoteLength + length + kQuoteLength + 3);
    char* out = &outstr[at];
    if (!first) {
        *out++ = ',';
        *out++ = '\n';
    }
    std::memset(out, '\t', tabs);
    out += tabs;
    std::memcpy(out, kQuote, kQuoteLength);
    out += kQuoteLength;
    if (length > 0)
        std::memcpy(out, name, length);
    out += length;
    std::memcpy(out, kQuote, kQuoteLength);
    out += kQuoteLength;
    std::memcpy(out, " : ", 3);
    flushChunk();
    return true;
}

void JWriter::Write_i(const Object& object) {
    if (object.Empty()) {
        putPlain("{}", 2);
        return;
    }
    putPlain("{\n", 2);
    ++m_nTabDepth;
    bool first = true;
    for (Object::const_iterator it = object.Begin(); it != object.End(); ++it) {
        const Object::Member& member = *it;
        if (skippedInJson(member.name))
            continue;
        size_t nameLength = member.name.size();
        if (nameLength > 0 && member.name[nameLength - 1] == '&')
            --nameLength;
        if (!writeMemberHead(member.name.data(), nameLength, first)) {
            if (!first)
                putPlain(",\n", 2);
            writeTabs();
            writeQuoted(member.name.data(), nameLength);
            putPlain(" : ", 3);
        }
        first = false;
        Write_i(member.element);
    }
    if (!first)
        putPlain("\n", 1);
    --m_nTabDepth;
    writeTabs();
    putPlain("}", 1);
}

void JWriter::Write_i(const Array& array) {
    if (array.Empty()) {
        putPlain("[]", 2);
        return;
    }
    putPlain("[\n", 2);
    ++m_nTabDepth;
    for (Array::const_iterator it = array.Begin(); it != array.End();) {
        writeTabs();
        Write_i(*it);
        ++it;
        if (it != array.End())
            putPlain(",", 1);
        putPlain("\n", 1);
    }
    --m_nTabDepth;
    writeTabs();
    putPlain("]", 1);
}

void JWriter::Write_i(const String& string) {
    writeQuoted(string.Value().data(), string.Value().size());
}

void JWriter::Write_i(const Number& number) {
    const long value = number.Value();
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value < 0 ? 255L : value).ptr;
    putPlain(text, static_cast<size_t>(end - text));
}

void JWriter::Write_i(const RealNumber& number) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, number.Value()).ptr;
    putPlain(text, static_cast<size_t>(end - text));
}

void JWriter::Write_i(const Boolean& boolean) {
    if (boolean.Value())
        putPlain("true", 4);
    else
        putPlain("false", 5);
}

void JWriter::Write_i(const Null&) {
    putPlain("null", 4);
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
