// The default writer: a result tree as text for a person. Scalars become
// "name = value" lines, objects and arrays titled sections, arrays of objects
// tables with dash rules, and members between "Begin Table" and "End Table" a
// one-row table in place.
#pragma once

#include <string>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"

namespace json {

class LWriter : public VisitingWriter {
  public:
    LWriter() : PrintArray(0), m_lineLength(0) {}

    void Write_i(const Object& object) override;
    void Write_i(const Array& array) override;
    void Write_i(const String& string) override;
    void Write_i(const Number& number) override;
    void Write_i(const RealNumber& number) override;
    void Write_i(const Boolean& boolean) override;
    void Write_i(const Null& null) override;
    using VisitingWriter::Write_i;

    // One column of a table: its name (the first row's member), how wide it
    // prints, whether it is right-aligned, and how many rows had a cell in it
    // so far (which numbers the titles of nested tables).
    struct Column {
        const std::string* name;
        unsigned width;
        ElementType type;
        unsigned taken;
    };

  private:
    // The member of `row` that fills `column`, or null when the row has
    // none; `cursor` is where the next column's member is looked for first.
    static const UnknownElement* cellOf(const Object& row, const std::string& column,
                                        Object::const_iterator& cursor);
    static const UnknownElement* firstCellOf(const Object& row,
                                             const std::vector<Column>& columns,
                                             Object::const_iterator& cursor);

    // A table row is made whole in m_line and goes out with one write: its
    // cells, padding and gaps would otherwise be a write each.
    char* lineRoom(size_t length) {
        if (m_lineLength + length > m_line.size())
            growLine(length);
        char* at = m_line.data() + m_lineLength;
        m_lineLength += length;
        return at;
    }
    void growLine(size_t length);
    void lineText(const char* text, size_t length);
    void lineFill(char c, size_t count);
    // `shown` of the text's `length` bytes print (a NUL ends a text early).
    void lineCell(const char* text, size_t length, size_t shown, unsigned width, ElementType type,
                  bool blank);
    void lineEnd();
    void printRule(const std::vector<Column>& columns);
    void printHeader(const std::vector<Column>& columns);
    void clearColumns();
    // The "Begin Table" columns, pointing into column_names.
    std::vector<Column> tableColumns() const;

    U8 PrintArray;  // set while an array prints as a table
    std::vector<char> m_line;
    size_t m_lineLength;
    // The columns of the last "Begin Table": an "End Table" prints them,
    // and a table of rows starts and ends them afresh.
    std::vector<std::string> column_names;
    std::vector<unsigned> column_width;
    std::vector<ElementType> column_type;
};

}  // namespace json
