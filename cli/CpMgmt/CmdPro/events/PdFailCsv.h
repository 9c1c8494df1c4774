// The text of the failed-drive event file: comma-separated rows whose text
// fields are quoted when they hold a comma, a double quote or a line end, so
// that every row keeps its columns whatever a drive's identity strings hold,
// and the reading back of such text, records rather than lines.
#pragma once

#include <string>
#include <vector>

namespace pdfailcsv {

// A field as a row holds it: in double quotes, its own double quotes
// doubled, when it holds a comma, a double quote, a carriage return or a line
// feed; else as it is.
std::string field(const std::string& value);

// One record: its text (without the line end that ends it) and its fields
// (unquoted).
struct Record {
    std::string text;
    std::vector<std::string> fields;
};

// The records of well-formed text (a line end ends a record outside quotes;
// "\r\n" counts as one); false when the text is not: a double quote inside
// an unquoted field, anything but a separator after a closing quote, or a
// quote still open at the end.
bool parse(const std::string& text, std::vector<Record>* out);

// The records of the end of a file. `fromStart`: the text begins at the
// start of the file. Otherwise it begins somewhere inside a record, and the
// records are taken from the first line start after which the rest is
// well-formed. Text that is not well-formed from anywhere is taken line by
// line, each line a record split at its commas.
std::vector<Record> tailRecords(const std::string& text, bool fromStart);

}  // namespace pdfailcsv
