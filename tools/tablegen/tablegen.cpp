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
// without backticks), e.g. --format '%token {1} {0}' for a grammar. {N:PREFIX}
// gives the blank-separated words of cell N, each after PREFIX, joined by ", "
// (nothing for an empty cell); {{ and }} stand for the braces themselves.
// --min N keeps only the rows whose first cell, read as a number, is at least N.
//
// With --blocks the input is not a table but texts too long for one cell: a
// line "@@ KEY ..." starts a text, which is every line up to the next such line,
// each ended by a newline, without the empty lines at its end; lines before the
// first "@@" are comments. Each text becomes a row { KEY, "text" }, in C notation.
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

// The words of a cell, each after `prefix`, joined by ", ".
std::string wordList(const std::string& cell, const std::string& prefix) {
    std::istringstream words(bare(cell));
    std::string word, out;
    while (words >> word)
        out += (out.empty() ? "" : ", ") + prefix + word;
    return out;
}

// One text as a C string literal; only printable ASCII, tabs and newlines.
bool cLiteral(const std::string& text, std::string& out) {
    out = "\"";
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c >= 0x20 && c < 0x7f) {
            out += c;
        } else {
            return false;
        }
    }
    out += "\"";
    return true;
}

int writeBlocks(std::ifstream& in, const std::string& inPath, std::ostringstream& body) {
    std::string line, key, text;
    std::size_t lineNo = 0, keyLine = 0;
    auto finish = [&]() {
        if (key.empty())
            return true;
        while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
            text.pop_back();
        std::string literal;
        if (!cLiteral(text, literal)) {
            std::cerr << inPath << ":" << keyLine << ": a character that is not printable ASCII\n";
            return false;
        }
        body << "{ " << key << ", " << literal << " },\n";
        return true;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 3, "@@ ") == 0) {
            if (!finish())
                return 1;
            std::istringstream words(line.substr(3));
            key.clear();
            words >> key;
            if (key.empty()) {
                std::cerr << inPath << ":" << lineNo << ": a text without a key\n";
                return 1;
            }
            keyLine = lineNo;
            text.clear();
        } else if (!key.empty()) {
            text += line + "\n";
        }
    }
    return finish() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool header = true;
    long enumName = -1, enumValue = -1;
    std::string format;
    long minValue = -1;
    bool blocks = false;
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
        } else if (arg == "--blocks") {
            blocks = true;
        } else if (arg == "--min" && i + 1 < argc) {
            minValue = std::stol(argv[++i]);
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) {
        std::cerr << "usage: tablegen [--no-header] [--enum NAMECOL VALUECOL | --format TEXT] "
                     "[--min N] in.tsv out\n"
                     "       tablegen --blocks in.txt out\n";
        return 2;
    }
    std::ifstream in(paths[0], std::ios::binary);
    if (!in) {
        std::cerr << "tablegen: cannot read " << paths[0] << "\n";
        return 1;
    }
    std::ostringstream body;
    if (blocks) {
        if (writeBlocks(in, paths[0], body) != 0)
            return 1;
    }
    std::string line;
    std::size_t columns = 0;
    std::size_t lineNo = 0;
    while (!blocks && std::getline(in, line)) {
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
                if ((format[k] == '{' || format[k] == '}') && k + 1 < format.size() &&
                    format[k + 1] == format[k]) {
                    row += format[k++];
                } else if (format[k] == '{' && close != std::string::npos) {
                    std::string field = format.substr(k + 1, close - k - 1);
                    std::string::size_type colon = field.find(':');
                    std::size_t col = std::stoul(field.substr(0, colon));
                    if (col >= cells.size()) {
                        std::cerr << paths[0] << ":" << lineNo << ": no column " << col << "\n";
                        return 1;
                    }
                    if (colon == std::string::npos)
                        row += bare(cells[col]);
                    else
                        row += wordList(cells[col], field.substr(colon + 1));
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
