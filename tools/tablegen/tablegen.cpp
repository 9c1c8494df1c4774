// Turns a tab-separated table into rows of C string literals:
//   { "cell", "cell", ... },
// A cell written as a quoted text ("...") is already in C notation and is kept
// byte for byte; a name in backticks loses its backticks; anything else is
// quoted. Every row must have as many cells as the first one.
//
// With --enum NAME VALUE (column numbers from 0) it writes enumerators instead:
//   NAME = VALUE,
// taking the name without its backticks and the value as it stands.
// With --format TEXT each row becomes TEXT with {N} replaced by cell N (names
// without backticks), e.g. --format '%token {1} {0}' for a grammar. --min N
// keeps only the rows whose first cell, read as a number, is at least N.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::string::size_type start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        cells.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return cells;
}

bool isQuotedText(const std::string& cell) {
    if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"')
        return false;
    // A quote inside the text must be escaped, or the literal would end early.
    for (std::string::size_type i = 1; i + 1 < cell.size(); ++i) {
        if (cell[i] == '\\') {
            ++i;
        } else if (cell[i] == '"') {
            return false;
        }
    }
    // The closing quote must not itself be escaped.
    std::string::size_type backslashes = 0;
    for (auto i = cell.size() - 1; i > 1 && cell[i - 1] == '\\'; --i)
        ++backslashes;
    return backslashes % 2 == 0;
}

std::string quote(const std::string& raw) {
    std::string out = "\"";
    for (char c : raw) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A name without its backticks; any other cell as it stands.
std::string bare(const std::string& cell) {
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
        return cell.substr(1, cell.size() - 2);
    return cell;
}

std::string literal(const std::string& cell) {
    if (isQuotedText(cell))
        return cell;
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`' &&
        cell.find('`', 1) == cell.size() - 1)
        return quote(cell.substr(1, cell.size() - 2));
    return quote(cell);
}

}  // namespace

int main(int argc, char** argv) {
    bool header = true;
    long enumName = -1, enumValue = -1;
    std::string format;
    long minValue = -1;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--no-header") {
            header = false;
        } else if (arg == "--enum" && i + 2 < argc) {
            enumName = std::stol(argv[++i]);
            enumValue = std::stol(argv[++i]);
        } else if (arg == "--format" && i + 1 < argc) {
            format = argv[++i];
        } else if (arg == "--min" && i + 1 < argc) {
            minValue = std::stol(argv[++i]);
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) {
        std::cerr << "usage: tablegen [--no-header] [--enum NAMECOL VALUECOL | --format TEXT] "
                     "[--min N] in.tsv out\n";
        return 2;
    }
    std::ifstream in(paths[0], std::ios::binary);
    if (!in) {
        std::cerr << "tablegen: cannot read " << paths[0] << "\n";
        return 1;
    }
    std::ostringstream body;
    std::string line;
    std::size_t columns = 0;
    std::size_t lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        auto cells = splitTabs(line);
        if (columns == 0)
            columns = cells.size();
        if (cells.size() != columns) {
            std::cerr << paths[0] << ":" << lineNo << ": " << cells.size() << " cells, expected "
                      << columns << "\n";
            return 1;
        }
        if (header) {
            header = false;
            body << "// columns:";
            for (auto& c : cells)
                body << " [" << c << "]";
            body << "\n";
            continue;
        }
        if (minValue >= 0 && std::strtol(cells[0].c_str(), nullptr, 0) < minValue)
            continue;
        if (!format.empty()) {
            std::string row;
            for (std::size_t k = 0; k < format.size(); ++k) {
                std::size_t close = format.find('}', k);
                if (format[k] == '{' && close != std::string::npos) {
                    std::size_t col = std::stoul(format.substr(k + 1, close - k - 1));
                    if (col >= cells.size()) {
                        std::cerr << paths[0] << ":" << lineNo << ": no column " << col << "\n";
                        return 1;
                    }
                    row += bare(cells[col]);
                    k = close;
                } else {
                    row += format[k];
                }
            }
            body << row << "\n";
            continue;
        }
        if (enumName >= 0) {
            if (static_cast<std::size_t>(std::max(enumName, enumValue)) >= cells.size()) {
                std::cerr << paths[0] << ":" << lineNo << ": no such column\n";
                return 1;
            }
            body << bare(cells[enumName]) << " = " << cells[enumValue] << ",\n";
            continue;
        }
        body << "{";
        for (std::size_t i = 0; i < cells.size(); ++i)
            body << (i ? ", " : " ") << literal(cells[i]);
        body << " },\n";
    }
    std::ofstream out(paths[1], std::ios::binary | std::ios::trunc);
    out << "// Generated from " << paths[0] << "; do not edit.\n" << body.str();
    if (!out) {
        std::cerr << "tablegen: cannot write " << paths[1] << "\n";
        return 1;
    }
    return 0;
}
