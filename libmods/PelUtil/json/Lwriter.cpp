#include "libmods/PelUtil/json/Lwriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace json {

namespace {

const char kLegacyMessage[] = "Legacy Message";
const size_t kHexDumpLine = 48;
const size_t kColumnGap = 1;

const Object* asObject(const UnknownElement& element) {
    UnknownElement::ConstCastVisitor_T<Object> cast;
    element.Accept(cast);
    return cast.m_pElement;
}

UnknownElement::const_toStringVisitor textOf(const UnknownElement& element) {
    UnknownElement::const_toStringVisitor text;
    element.Accept(text);
    return text;
}

// How much of a text the output shows: what comes before its first NUL, as
// the C-string primitives see it.
size_t shownLength(const char* text, size_t length) {
    const void* nul = length != 0 ? std::memchr(text, '\0', length) : nullptr;
    return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length;
}

// A number of a "name = value" line: hexadecimal under any flag.
size_t lineNumberText(const Number& number, char* text) {
    long value = number.Value();
    if (value < 0)
        value = 255;
    if (number.getFlags() == Number::TypeDefault)
        return static_cast<size_t>(std::to_chars(text, text + kNumberTextRoom, value).ptr - text);
    return numberCellText(Number(value, Number::HexDump), text);
}

// What a value shows, learnt with one visit: the characters of a text (the
// tree's own), of a converted number or of a literal, or that it is an
// object or array, which prints as a section of its own. `cell` asks for the
// table-cell form, else the "name = value" form.
class ShownText : public ConstVisitor {
  public:
    explicit ShownText(bool cell) : m_cell(cell) {}
    ShownText(const ShownText&) = delete;
    ShownText& operator=(const ShownText&) = delete;

    void Visit(const Array&) override { container = true; }
    void Visit(const Object&) override { container = true; }
    void Visit(const Number& number) override {
        set(m_digits, m_cell ? numberCellText(number, m_digits) : lineNumberText(number, m_digits));
        isNumber = true;
    }
    void Visit(const RealNumber& number) override {
        set(m_digits, numberCellText(number, m_digits));
        isNumber = true;
    }
    void Visit(const String& string) override {
        set(string.Value().data(), string.Value().size());
        hexDump = string.getFlags() == String::HexDump;
        m_text = true;
    }
    void Visit(const Boolean& boolean) override {
        if (boolean.Value())
            set("true", 4);
        else
            set("false", 5);
    }
    void Visit(const Null&) override {
        if (m_cell)
            set("<Null>", 6);
        else
            set("null", 4);
    }

    // Only a text value may hold a NUL.
    size_t shownPart() const { return m_text ? shownLength(text, length) : length; }

    bool container = false;
    bool isNumber = false;
    bool hexDump = false;  // a text that prints broken into lines
    const char* text = "";
    size_t length = 0;

  private:
    void set(const char* from, size_t count) {
        text = from;
        length = count;
    }

    bool m_cell;
    bool m_text = false;
    char m_digits[kNumberTextRoom];
};

// Title of an object or array found in a table cell.
std::string nestedTitle(const std::string& name, unsigned number) {
    return "<" + name + " " + std::to_string(number) + ">";
}

bool endsWithAmpersand(const std::string& name) {
    return !name.empty() && name.back() == '&';
}

}  // namespace

// ---- one line at a time

void LWriter::growLine(size_t length) {
    m_line.resize(std::max(m_line.size() * 2, m_lineLength + length + 256));
}

void LWriter::lineText(const char* text, size_t length) {
    if (length != 0)
        std::memcpy(lineRoom(length), text, length);
}

void LWriter::lineFill(char c, size_t count) {
    if (count != 0)
        std::memset(lineRoom(count), c, count);
}

// Numbers are padded on the left, everything else on the right, to the
// column's width from the text's whole length; a blank cell is as many
// spaces.
void LWriter::lineCell(const char* text, size_t length, size_t shown, unsigned width,
                       ElementType type, bool blank) {
    const size_t fill = width > length ? width - length : 0;
    const size_t printed = blank ? length : shown;
    const size_t total = fill + printed + kColumnGap;
    char* out = lineRoom(total);
    std::memset(out, ' ', total);
    if (!blank && shown != 0)
        std::memcpy(out + (type == TYPE_NUMBER ? fill : 0), text, shown);
}

void LWriter::lineEnd() {
    lineFill('\n', 1);
    cacheText(m_line.data(), m_lineLength);
    m_lineLength = 0;
}

void LWriter::printRule(const std::vector<Column>& columns) {
    for (const Column& column : columns)
        lineFill('-', column.width + kColumnGap);
    lineEnd();
}

// A name ending in "&" is a column without a heading.
void LWriter::printHeader(const std::vector<Column>& columns) {
    for (const Column& column : columns)
        lineCell(column.name->data(), column.name->size(),
                 shownLength(column.name->data(), column.name->size()), column.width, column.type,
                 endsWithAmpersand(*column.name));
    lineEnd();
}

void LWriter::clearColumns() {
    column_names.clear();
    column_width.clear();
    column_type.clear();
}

std::vector<LWriter::Column> LWriter::tableColumns() const {
    std::vector<Column> columns;
    columns.reserve(column_names.size());
    for (size_t i = 0; i < column_names.size(); ++i)
        columns.push_back(Column{&column_names[i], column_width[i], column_type[i], 0});
    return columns;
}

// ---- objects

void LWriter::Write_i(const Object& object) {
    if (object.Empty())
        return;
    bool PrintAsTable = false;
    std::vector<std::string> column_elements;
    for (Object::const_iterator it = object.Begin(); it != object.End(); ++it) {
        const std::string& name = it->name;
        const UnknownElement& value = it->element;
        if (isName(name, "Begin Table")) {
            PrintAsTable = true;
            clearColumns();
            column_elements.clear();
            continue;
        }
        if (isName(name, "End Table")) {
            PrintAsTable = false;
            const std::vector<Column> columns = tableColumns();
            printHeader(columns);
            printRule(columns);
            const size_t cells = std::min(columns.size(), column_elements.size());
            for (size_t i = 0; i < cells; ++i)
                lineCell(column_elements[i].data(), column_elements[i].size(),
                         shownLength(column_elements[i].data(), column_elements[i].size()),
                         columns[i].width, columns[i].type, false);
            lineEnd();
            continue;
        }
        if (isName(name, "Object Information"))
            continue;
        if (PrintAsTable) {
            UnknownElement::const_toStringVisitor cell = textOf(value);
            column_names.push_back(name);
            column_width.push_back(static_cast<unsigned>(std::max(name.size(), cell.str.size())));
            column_elements.push_back(cell.str);
            column_type.push_back(cell.type);
            continue;
        }
        if (isName(name, kLegacyMessage) || isName(name, "Command Status") ||
            isName(name, "Response Data")) {
            // structural: the value alone
            Write_i(value);
            putchar('\n');
            continue;
        }
        ShownText shown(false);
        value.Accept(shown);
        if (shown.container) {
            printf("\n%s%s", name.c_str(), " :\n");
            putchar('=', static_cast<int>(name.size()));
            putchar('\n');
            Write_i(value);
            putchar('\n');
            continue;
        }
        lineText(name.data(),
                 shownLength(name.data(), name.size() - (endsWithAmpersand(name) ? 1 : 0)));
        lineText(" = ", 3);
        if (shown.hexDump) {
            cacheText(m_line.data(), m_lineLength);
            m_lineLength = 0;
            Write_i(value);
            putchar('\n');
            continue;
        }
        // Most members are one such line: it goes out whole.
        lineText(shown.text, shown.shownPart());
        lineEnd();
    }
}

// ---- tables

// Rows usually hold their members in the columns' order, so the member after
// the last one taken is tried before the row is searched.
const UnknownElement* LWriter::cellOf(const Object& row, const std::string& column,
                                      Object::const_iterator& cursor) {
    while (cursor != row.End() && isName(cursor->name, kLegacyMessage))
        ++cursor;
    if (cursor != row.End() && cursor->name == column) {
        const UnknownElement* element = &cursor->element;
        ++cursor;
        return element;
    }
    Object::const_iterator found = row.Find(column);
    if (found == row.End())
        return nullptr;
    cursor = found;
    ++cursor;
    return &found->element;
}

// The row's first member when the first column is not named for it and no
// other column is: the rows of a status table may name their object under
// different words ("VD" for a volume not found, "Drive" for a volume's own
// result), and each row still shows what it is about.
const UnknownElement* LWriter::firstCellOf(const Object& row, const std::vector<Column>& columns,
                                           Object::const_iterator& cursor) {
    Object::const_iterator first = row.Begin();
    while (first != row.End() && isName(first->name, kLegacyMessage))
        ++first;
    if (first == row.End())
        return nullptr;
    for (const Column& column : columns)
        if (*column.name == first->name)
            return nullptr;
    cursor = first;
    ++cursor;
    return &first->element;
}

void LWriter::Write_i(const Array& array) {
    if (PrintArray || array.Empty())
        return;
    PrintArray = 1;
    putchar('\n');
    const Object* first = asObject(*array.Begin());
    if (first == nullptr) {
        PrintArray = 0;
        return;
    }
    clearColumns();

    // The columns come from the first row: its names, their widths and kinds.
    std::vector<Column> columns;
    for (Object::const_iterator it = first->Begin(); it != first->End(); ++it) {
        const std::string& name = it->name;
        if (isName(name, kLegacyMessage))
            continue;
        ElementType type = TYPE_NUMBER;
        if (!isName(name, "SIZE") && !isName(name, "Size") && !isName(name, "size"))
            type = textOf(it->element).type;
        columns.push_back(Column{&name, static_cast<unsigned>(name.size()), type, 0});
    }

    // Each row's cells are found once: they give the widths, then the text.
    // A cell is the row's member named as the column, wherever it stands in
    // the row.
    std::vector<const Object*> rows;
    std::vector<const UnknownElement*> cells;
    for (Array::const_iterator it = array.Begin(); it != array.End(); ++it) {
        const Object* row = asObject(*it);
        if (row == nullptr)
            continue;
        rows.push_back(row);
        Object::const_iterator cursor = row->Begin();
        for (size_t c = 0; c < columns.size(); ++c) {
            Column& column = columns[c];
            const UnknownElement* element = cellOf(*row, *column.name, cursor);
            if (element == nullptr && c == 0)
                element = firstCellOf(*row, columns, cursor);
            cells.push_back(element);
            if (element == nullptr)
                continue;
            ShownText shown(true);
            element->Accept(shown);
            // Measured, not made: "<name 999>" is the widest title a cell takes.
            const size_t width = shown.container ? column.name->size() + 6 : shown.length;
            if (width > column.width)
                column.width = static_cast<unsigned>(width);
        }
    }
    printRule(columns);
    printHeader(columns);
    printRule(columns);

    // Nested objects and arrays print after the table, under their titles;
    // the tree outlives the printing, so they are not copied.
    std::vector<std::pair<const UnknownElement*, std::string>> nested;
    const UnknownElement* const* cell = cells.data();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (Column& column : columns) {
            const UnknownElement* element = *cell++;
            if (element == nullptr) {
                // A row without the member leaves its cell blank, never a
                // neighbour's value.
                lineCell("", 0, 0, column.width, column.type, false);
                continue;
            }
            ShownText shown(true);
            element->Accept(shown);
            if (shown.container) {
                std::string title = nestedTitle(*column.name, column.taken);
                lineCell(title.data(), title.size(), shownLength(title.data(), title.size()),
                         column.width, column.type, false);
                nested.emplace_back(element, std::move(title));
            } else {
                lineCell(shown.text, shown.length, shown.shownPart(), column.width, column.type,
                         false);
            }
            ++column.taken;
        }
        lineEnd();
    }
    printRule(columns);
    PrintArray = 0;
    // The writer lives as long as the process: a printed table's layout is
    // not kept until the next table.
    clearColumns();

    for (const auto& item : nested) {
        printf("\n%s:\n", item.second.c_str());
        putchar('=', static_cast<int>(item.second.size()));
        putchar('\n');
        Write_i(*item.first);
    }
}

// ---- scalars

void LWriter::Write_i(const String& string) {
    const std::string& text = string.Value();
    if (string.getFlags() != String::HexDump) {
        cacheText(text.data(), shownLength(text.data(), text.size()));
        return;
    }
    std::string dump = "\n";
    for (size_t i = 0; i < text.size(); ++i) {
        dump += text[i];
        if ((i + 1) % kHexDumpLine == 0)
            dump += '\n';
    }
    puts(dump.c_str());
}

void LWriter::Write_i(const Number& number) {
    char text[kNumberTextRoom];
    cacheText(text, lineNumberText(number, text));
}

void LWriter::Write_i(const RealNumber& number) {
    char text[kNumberTextRoom];
    cacheText(text, numberCellText(number, text));
}

void LWriter::Write_i(const Boolean& boolean) {
    puts(boolean.Value() ? "true" : "false");
}

void LWriter::Write_i(const Null&) {
    puts("null");
}

}  // namespace json
