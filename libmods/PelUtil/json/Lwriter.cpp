#include "libmods/PelUtil/json/Lwriter.h"

#include <algorithm>
#include <cstdio>

namespace json {

namespace {

const char kLegacyMessage[] = "Legacy Message";
const size_t kHexDumpLine = 48;

const Object* asObject(const UnknownElement& element) {
    UnknownElement::ConstCastVisitor_T<Object> cast;
    element.Accept(cast);
    return cast.m_pElement;
}

bool isContainer(const UnknownElement& element) {
    UnknownElement::ConstCastVisitor_T<Array> cast;
    element.Accept(cast);
    return cast.m_pElement != nullptr || asObject(element) != nullptr;
}

UnknownElement::const_toStringVisitor textOf(const UnknownElement& element) {
    UnknownElement::const_toStringVisitor text;
    element.Accept(text);
    return text;
}

const String* asString(const UnknownElement& element) {
    UnknownElement::ConstCastVisitor_T<String> cast;
    element.Accept(cast);
    return cast.m_pElement;
}

// The cell text of a scalar into `cell`; a text value is assigned straight
// from the tree, so the cell's room is reused row after row.
void cellText(const UnknownElement& element, std::string& cell) {
    if (const String* text = asString(element))
        cell = text->Value();
    else
        cell = textOf(element).str;
}

size_t cellWidth(const UnknownElement& element) {
    if (const String* text = asString(element))
        return text->Value().size();
    return textOf(element).str.size();
}

// Title of an object or array found in a table cell.
std::string nestedTitle(const std::string& name, unsigned number) {
    return "<" + name + " " + std::to_string(number) + ">";
}

bool endsWithAmpersand(const std::string& name) {
    return !name.empty() && name.back() == '&';
}

void pad(int count) {
    Writer::putchar(' ', count);
}

}  // namespace

void LWriter::printCells(const UTILS::List<std::string>& cells, bool header) {
    UTILS::List<unsigned int>::const_iterator width = column_width.begin();
    UTILS::List<json::_ElementType>::const_iterator type = column_type.begin();
    for (UTILS::List<std::string>::const_iterator cell = cells.begin();
         cell != cells.end() && width != column_width.end(); ++cell, ++width, ++type) {
        // A name ending in "&" is a column without a heading.
        const bool blank = header && endsWithAmpersand(*cell);
        int fill = static_cast<int>(*width) - static_cast<int>(cell->size());
        if (*type == TYPE_NUMBER) {
            pad(fill);
            if (blank)
                pad(static_cast<int>(cell->size()));
            else
                puts(cell->c_str());
        } else {
            if (blank)
                pad(static_cast<int>(cell->size()));
            else
                puts(cell->c_str());
            pad(fill);
        }
        pad(ColumnGap);
    }
    putchar('\n');
}

void LWriter::printRule() {
    for (UTILS::List<unsigned int>::const_iterator width = column_width.begin();
         width != column_width.end(); ++width) {
        putchar('-', static_cast<int>(*width) + ColumnGap);
    }
    putchar('\n');
}

void LWriter::Write_i(const Object& object) {
    if (object.Empty())
        return;
    bool PrintAsTable = false;
    UTILS::List<std::string> column_elements;
    for (Object::const_iterator it = object.Begin(); it != object.End(); ++it) {
        const std::string& name = it->name;
        const UnknownElement& value = it->element;
        if (isName(name, "Begin Table")) {
            PrintAsTable = true;
            column_names.clear();
            column_width.clear();
            column_type.clear();
            column_elements.clear();
            continue;
        }
        if (isName(name, "End Table")) {
            PrintAsTable = false;
            printCells(column_names, true);
            printRule();
            printCells(column_elements, false);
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
        } else if (isContainer(value)) {
            printf("\n%s%s", name.c_str(), " :\n");
            putchar('=', static_cast<int>(name.size()));
            putchar('\n');
        } else {
            if (endsWithAmpersand(name))
                puts(name.substr(0, name.size() - 1).c_str());
            else
                puts(name.c_str());
            puts(" = ");
        }
        Write_i(value);
        putchar('\n');
    }
}

void LWriter::getcolumn_name(const Object& row, UTILS::List<std::string>& names,
                             UTILS::List<unsigned int>& width,
                             UTILS::List<json::_ElementType>& type) {
    for (Object::const_iterator it = row.Begin(); it != row.End(); ++it) {
        const std::string& name = it->name;
        if (isName(name, kLegacyMessage))
            continue;
        names.push_back(name);
        width.push_back(static_cast<unsigned>(name.size()));
        column_index.push_back(0);
        if (isName(name, "SIZE") || isName(name, "Size") || isName(name, "size")) {
            type.push_back(TYPE_NUMBER);
        } else {
            type.push_back(textOf(it->element).type);
        }
    }
}

// The member of `row` that fills the column named `column`, or null when the
// row has none. Rows usually hold their members in the columns' order, so the
// member after the last one taken is tried before the row is searched.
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
const UnknownElement* LWriter::firstCellOf(const Object& row,
                                           Object::const_iterator& cursor) const {
    Object::const_iterator first = row.Begin();
    while (first != row.End() && isName(first->name, kLegacyMessage))
        ++first;
    if (first == row.End())
        return nullptr;
    for (UTILS::List<std::string>::const_iterator name = column_names.begin();
         name != column_names.end(); ++name)
        if (*name == first->name)
            return nullptr;
    cursor = first;
    ++cursor;
    return &first->element;
}

void LWriter::getcolumn_width(const Object& row, UTILS::List<unsigned int>& width) {
    UTILS::List<unsigned int>::iterator column = width.begin();
    Object::const_iterator cursor = row.Begin();
    for (UTILS::List<std::string>::const_iterator name = column_names.begin();
         name != column_names.end() && column != width.end(); ++name, ++column) {
        const UnknownElement* element = cellOf(row, *name, cursor);
        if (element == nullptr && name == column_names.begin())
            element = firstCellOf(row, cursor);
        if (element == nullptr)
            continue;
        // Measured, not made: "<name 999>" is the widest title a cell takes.
        const size_t cell = isContainer(*element) ? name->size() + 6 : cellWidth(*element);
        if (cell > *column)
            *column = static_cast<unsigned>(cell);
    }
}

void LWriter::getcolumn_elements(const Object& row, UTILS::List<std::string>& cells,
                                 UTILS::List<json::UnknownElement>& nested_items,
                                 UTILS::List<std::string>& nested_item_names) {
    UTILS::List<std::string>::iterator cell = cells.begin();
    UTILS::List<unsigned int>::iterator taken = column_index.begin();
    Object::const_iterator cursor = row.Begin();
    for (UTILS::List<std::string>::const_iterator name = column_names.begin();
         name != column_names.end() && cell != cells.end(); ++name, ++cell, ++taken) {
        const UnknownElement* element = cellOf(row, *name, cursor);
        if (element == nullptr && name == column_names.begin())
            element = firstCellOf(row, cursor);
        if (element == nullptr) {
            // A row without the member leaves its cell blank, never a
            // neighbour's value.
            cell->clear();
            continue;
        }
        if (isContainer(*element)) {
            std::string title = nestedTitle(*name, *taken);
            nested_items.push_back(*element);
            nested_item_names.push_back(title);
            *cell = title;
        } else {
            cellText(*element, *cell);
        }
        ++*taken;
    }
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
    column_type.clear();
    column_names.clear();
    column_width.clear();
    column_index.clear();
    getcolumn_name(*first, column_names, column_width, column_type);
    for (Array::const_iterator it = array.Begin(); it != array.End(); ++it) {
        if (const Object* row = asObject(*it))
            getcolumn_width(*row, column_width);
    }
    printRule();
    printCells(column_names, true);
    printRule();

    UTILS::List<json::UnknownElement> nested_items;
    UTILS::List<std::string> nested_item_names;
    UTILS::List<std::string> cells(column_names);
    for (Array::const_iterator it = array.Begin(); it != array.End(); ++it) {
        const Object* row = asObject(*it);
        if (row == nullptr)
            continue;
        getcolumn_elements(*row, cells, nested_items, nested_item_names);
        printCells(cells, false);
    }
    printRule();
    PrintArray = 0;
    // The writer lives as long as the process: a printed table's layout is
    // not kept until the next table.
    column_type.clear();
    column_names.clear();
    column_width.clear();
    column_index.clear();

    UTILS::List<std::string>::const_iterator title = nested_item_names.begin();
    for (UTILS::List<json::UnknownElement>::const_iterator item = nested_items.begin();
         item != nested_items.end(); ++item, ++title) {
        printf("\n%s:\n", title->c_str());
        putchar('=', static_cast<int>(title->size()));
        putchar('\n');
        Write_i(*item);
    }
}

void LWriter::Write_i(const String& string) {
    const std::string& text = string.Value();
    if (string.getFlags() != String::HexDump) {
        puts(text.c_str());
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
    long value = number.Value();
    if (value < 0)
        value = 255;
    if (number.getFlags() != Number::TypeDefault) {
        printf("0x%X", static_cast<unsigned>(value & 0xFFFFFFFFL));
    } else {
        printf("%ld", value);
    }
}

void LWriter::Write_i(const RealNumber& number) {
    if (number.getFlags() == RealNumber::NoDecimal) {
        printf("%llu", number.Value());
    } else {
        printf("%.2lf", static_cast<double>(number.Value()));
    }
}

void LWriter::Write_i(const Boolean& boolean) {
    puts(boolean.Value() ? "true" : "false");
}

void LWriter::Write_i(const Null&) {
    puts("null");
}

}  // namespace json
