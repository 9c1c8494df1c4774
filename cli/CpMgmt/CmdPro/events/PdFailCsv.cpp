#include "cli/CpMgmt/CmdPro/events/PdFailCsv.h"

#include <utility>

namespace pdfailcsv {

std::string field(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

bool parse(const std::string& text, std::vector<Record>* out) {
    std::vector<Record> records;
    size_t at = 0;
    const size_t end = text.size();
    while (at < end) {
        Record rec;
        const size_t start = at;
        bool recordDone = false;
        while (!recordDone) {
            std::string value;
            if (at < end && text[at] == '"') {
                ++at;
                bool closed = false;
                while (at < end) {
                    if (text[at] == '"') {
                        if (at + 1 < end && text[at + 1] == '"') {
                            value += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        closed = true;
                        break;
                    }
                    value += text[at++];
                }
                if (!closed)
                    return false;
            } else {
                while (at < end && text[at] != ',' && text[at] != '\n' && text[at] != '\r') {
                    if (text[at] == '"')
                        return false;
                    value += text[at++];
                }
            }
            rec.fields.push_back(value);
            if (at >= end) {
                rec.text = text.substr(start, at - start);
                recordDone = true;
            } else if (text[at] == ',') {
                ++at;
            } else if (text[at] == '\n' ||
                       (text[at] == '\r' && at + 1 < end && text[at + 1] == '\n')) {
                rec.text = text.substr(start, at - start);
                at += text[at] == '\r' ? 2 : 1;
                recordDone = true;
            } else {
                return false;  // a lone carriage return, or text after a closing quote
            }
        }
        records.push_back(rec);
    }
    *out = std::move(records);
    return true;
}

namespace {

std::vector<Record> lineByLine(const std::string& text) {
    std::vector<Record> records;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        Record rec;
        rec.text = text.substr(at, nl - at);
        size_t from = 0;
        for (;;) {
            const size_t comma = rec.text.find(',', from);
            rec.fields.push_back(rec.text.substr(
                from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        records.push_back(rec);
        at = nl + 1;
    }
    return records;
}

}  // namespace

std::vector<Record> tailRecords(const std::string& text, bool fromStart) {
    std::vector<Record> records;
    if (fromStart)
        return parse(text, &records) ? records : lineByLine(text);
    // The text up to the first line end is the end of a record whose start
    // lies before it; a line end inside a quoted field is no record start,
    // and what follows it does not parse.
    for (size_t nl = text.find('\n'); nl != std::string::npos && nl + 1 < text.size();
         nl = text.find('\n', nl + 1)) {
        if (parse(text.substr(nl + 1), &records))
            return records;
    }
    const size_t first = text.find('\n');
    return first == std::string::npos ? std::vector<Record>() : lineByLine(text.substr(first + 1));
}

}  // namespace pdfailcsv
