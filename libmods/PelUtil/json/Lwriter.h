// The default writer: a result tree as text for a person. Scalars become
// "name = value" lines, objects and arrays titled sections, arrays of objects
// tables with dash rules, and members between "Begin Table" and "End Table" a
// one-row table in place.
#pragma once

#include <string>

#include "libmods/PelUtil/List/list.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"

namespace json {

class LWriter : public VisitingWriter {
  public:
    LWriter() : PrintArray(0) {}

    void Write_i(const Object& object) override;
    void Write_i(const Array& array) override;
    void Write_i(const String& string) override;
    void Write_i(const Number& number) override;
    void Write_i(const RealNumber& number) override;
    void Write_i(const Boolean& boolean) override;
    void Write_i(const Null& null) override;
    using VisitingWriter::Write_i;

    // Columns of a table from its first row: names, name widths and kinds.
    void getcolumn_name(const Object& row, UTILS::List<std::string>& names,
                        UTILS::List<unsigned int>& width, UTILS::List<json::_ElementType>& type);
    // Widens the columns to the cells of one row. A cell is the row's
    // member named as the column, wherever it stands in the row.
    void getcolumn_width(const Object& row, UTILS::List<unsigned int>& width);
    // The cell texts of one row into `cells`, one per column, blank where
    // the row has no member of the column's name; nested objects and arrays
    // are queued with their titles for printing after the table.
    void getcolumn_elements(const Object& row, UTILS::List<std::string>& cells,
                            UTILS::List<json::UnknownElement>& nested_items,
                            UTILS::List<std::string>& nested_item_names);

  private:
    static const UnknownElement* cellOf(const Object& row, const std::string& column,
                                        Object::const_iterator& cursor);
    const UnknownElement* firstCellOf(const Object& row, Object::const_iterator& cursor) const;
    void printCells(const UTILS::List<std::string>& cells, bool header);
    void printRule();

    U8 PrintArray;  // set while an array prints as a table
    UTILS::List<unsigned int> column_width;
    UTILS::List<std::string> column_names;
    UTILS::List<unsigned int> column_index;  // rows taken per column; numbers nested titles
    UTILS::List<json::_ElementType> column_type;
    static const int ColumnGap = 1;
};

}  // namespace json
