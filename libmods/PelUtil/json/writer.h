// The one way results leave the process: the writers (JSON text, text tables,
// nothing), the factory that selects one, and the output path beneath them
// (a 2047-byte cache, paging, the output file, XML escaping of standard
// output, and the {"Controllers":[...]} document that joins a run's JSON
// results).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/WriterType.h"
#include "libmods/PelUtil/json/elements.h"

namespace json {

class JWriter;
class LWriter;
class UnknowWriter;

class Writer {
  public:
    // Print one result with the selected writer and finish it.
    static void Write(const Object& object);
    static void Write(const Array& array);
    static void Write(const String& string);
    static void Write(const Number& number);
    static void Write(const RealNumber& number);
    static void Write(const Boolean& boolean);
    static void Write(const Null& null);
    static void Write(const UnknownElement& element);

    // Closes the JSON document that the first JSON result of the run opened;
    // the run manager calls it once, before the envelope's closing text.
    static void endDocument();

    // While a list is given, each whole result is kept in it instead of
    // printed: a run that judges several controllers before it changes any
    // prints what the judging answered only when the judging ends the run.
    static void holdResults(std::vector<Object>* held);

    virtual void Write_i(const Object& object) = 0;
    virtual void Write_i(const Array& array) = 0;
    virtual void Write_i(const String& string) = 0;
    virtual void Write_i(const Number& number) = 0;
    virtual void Write_i(const RealNumber& number) = 0;
    virtual void Write_i(const Boolean& boolean) = 0;
    virtual void Write_i(const Null& null) = 0;
    virtual void Write_i(const UnknownElement& element) = 0;

    // Output primitives of the writers and the help printer; texts of any
    // length pass whole. Unlike the C library's puts, puts adds no line feed.
    static int printf(const char* format, ...) __attribute__((format(__printf__, 1, 2)));
    static void putchar(char c);
    static void putchar(char c, int count);
    static int puts(const char* text);

    static void cache_string(const char* text);
    // The same for a text of `length` bytes that holds no NUL.
    static void cacheText(const char* text, size_t length);
    static void flush_string_buff();
    static void pageprint();
    static void xml_encode(const char* input, char* output);

    static std::string outstr;  // the current JSON result, already XML-escaped
    static char string_buff[2048];
    static U32 string_buff_len;  // at most 2047
    static FileIO* FileObj;
    static FileHandle* fh;      // the run's output file as the latest flush found it
    static U32 lines_per_page;  // 0: no paging; never applies to JSON
    static U32 lines_done;
    static std::string fileName;
    static bool is_log_file_option_selected;

  protected:
    Writer() {}
    ~Writer() {}
};

// A writer reached as a visitor: every Visit hands the value to the
// Write_i of its type, and a generic value reaches that Write_i through
// Accept.
class VisitingWriter : public ConstVisitor, public Writer {
  public:
    void Visit(const Array& array) override { Write_i(array); }
    void Visit(const Object& object) override { Write_i(object); }
    void Visit(const Number& number) override { Write_i(number); }
    void Visit(const RealNumber& number) override { Write_i(number); }
    void Visit(const String& string) override { Write_i(string); }
    void Visit(const Boolean& boolean) override { Write_i(boolean); }
    void Visit(const Null& null) override { Write_i(null); }

    void Write_i(const UnknownElement& element) override { element.Accept(*this); }
    using Writer::Write_i;
};

class JWriter : public VisitingWriter {
  public:
    JWriter() : m_nTabDepth(0), m_staged(0), m_values(*this) {}

    void Write_i(const Object& object) override;
    void Write_i(const Array& array) override;
    void Write_i(const String& string) override;
    void Write_i(const Number& number) override;
    void Write_i(const RealNumber& number) override;
    void Write_i(const Boolean& boolean) override;
    void Write_i(const Null& null) override;
    using VisitingWriter::Write_i;

  private:
    // The values inside a result are reached through this visitor, so that
    // only a whole result passes Write_i and moves the staged text on.
    class Values : public ConstVisitor {
      public:
        explicit Values(JWriter& writer) : m_writer(writer) {}
        void Visit(const Array& array) override { m_writer.writeArray(array); }
        void Visit(const Object& object) override { m_writer.writeObject(object); }
        void Visit(const Number& number) override { m_writer.writeNumber(number); }
        void Visit(const RealNumber& number) override { m_writer.writeNumber(number); }
        void Visit(const String& string) override {
            m_writer.writeQuoted(string.Value().data(), string.Value().size());
        }
        void Visit(const Boolean& boolean) override { m_writer.writeBoolean(boolean); }
        void Visit(const Null&) override { m_writer.stageLiteral("null"); }

      private:
        JWriter& m_writer;
    };

    void writeObject(const Object& object);
    void writeArray(const Array& array);
    void writeNumber(const Number& number);
    void writeNumber(const RealNumber& number);
    void writeBoolean(const Boolean& boolean);
    void writeTabs();
    void writeQuoted(const char* text, size_t length);

    // The text of a result is staged here in pieces of a few bytes and
    // joins the result (or, when JSON is not selected, the output cache) a
    // stage at a time: a report of thousands of rows is mostly such pieces.
    static constexpr size_t kStage = 16384;
    char* stageRoom(size_t length) {
        if (m_staged + length > kStage)
            unstage();
        char* at = m_stage + m_staged;
        m_staged += length;
        return at;
    }
    void stage(const char* text, size_t length) { std::memcpy(stageRoom(length), text, length); }
    // Punctuation and literals: copies of a size known here are a few moves.
    template <size_t N>
    void stageLiteral(const char (&text)[N]) {
        std::memcpy(stageRoom(N - 1), text, N - 1);
    }
    // Moves the staged text on; a result that has grown past a chunk is sent.
    void unstage();

    int m_nTabDepth;
    size_t m_staged;
    Values m_values;
    char m_stage[kStage];
};

class UnknowWriter : public VisitingWriter {
  public:
    void Write_i(const Object&) override {}
    void Write_i(const Array&) override {}
    void Write_i(const String&) override {}
    void Write_i(const Number&) override {}
    void Write_i(const RealNumber&) override {}
    void Write_i(const Boolean&) override {}
    void Write_i(const Null&) override {}
    void Write_i(const UnknownElement&) override {}
};

class WriterFactory {
  public:
    typedef json::WriterType WriterType;
    static constexpr WriterType UnKnownWriter = json::UnKnownWriter;
    static constexpr WriterType JSONWriter = json::JSONWriter;
    static constexpr WriterType LegacyWriter = json::LegacyWriter;

    WriterFactory(Writer* jsonWriter, Writer* textWriter, Writer* noneWriter);

    static void setWriterType(WriterType writerType);
    static WriterType getWriterType();
    // The selected writer, or null when it was never created.
    static Writer* getWriter();

    static WriterType type;
    static JWriter* jwriter;
    static LWriter* lwriter;
    static UnknowWriter* uwriter;
};

}  // namespace json

// Set by command dispatch before the first result: the results of the run and
// those still to come. The JSON writer counts the second down per result.
extern int64_t g_lCtMgmtCtrlCnt;
extern int64_t g_lCtMgmtCtrlCntIndex;

// Creates the writers and the result accumulators; run once before main.
void gConstructor();

// The result accumulators shared by every command processor of the run.
extern json::Array* g__arrStat;    // entries of the "Detailed Status" block
extern json::Object* g__objObj;    // the "Response Data" object
extern json::Array* g__arrObjObj;  // a "Response Data" array
extern std::string* g__errorDesc;  // an error description
extern std::string* g__OprStr;     // the operation's name
