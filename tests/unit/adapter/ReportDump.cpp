/*
 * Turns json report objects into indented text by walking them with a visitor. dump and dumpValue
 * run a new Dumper over their argument, and picked renders the values it finds through dumpValue.
 * dumpWithoutClocks edits dump's finished text line by line, so its pattern must follow the layout
 * Dumper writes: indent, name, " = ", value.
 */
#include "tests/unit/adapter/ReportDump.h"

#include <regex>

#include "libmods/PelUtil/json/elements.h"

namespace adaptertest {

namespace {

// Nested elements come back through Accept to this same visitor, so text and depth_ carry on
// across levels; an instance serves one dump, since text is not cleared.
class Dumper : public json::ConstVisitor {
  public:
    std::string text;

    void Visit(const json::Object& object) override {
        text += "{\n";
        ++depth_;
        for (auto it = object.Begin(); it != object.End(); ++it) {
            indent();
            text += (*it).name + " = ";
            (*it).element.Accept(*this);
            text += "\n";
        }
        // Lowered before the indent, so the closing brace lines up with the line that opened the
        // object.
        --depth_;
        indent();
        text += "}";
    }
    void Visit(const json::Array& array) override {
        text += "[\n";
        ++depth_;
        for (auto it = array.Begin(); it != array.End(); ++it) {
            indent();
            (*it).Accept(*this);
            text += "\n";
        }
        --depth_;
        indent();
        text += "]";
    }
    void Visit(const json::Number& number) override {
        char buf[32];
        // The flag decides the notation: 7996 is written 0x1F3C with HexDump set, and 7996 without
        // it.
        if (number.getFlags() == json::Number::HexDump)
            std::snprintf(buf, sizeof(buf), "0x%lX", static_cast<unsigned long>(number.Value()));
        else
            std::snprintf(buf, sizeof(buf), "%ld", number.Value());
        text += buf;
    }
    void Visit(const json::RealNumber& number) override { text += std::to_string(number.Value()); }
    void Visit(const json::String& string) override { text += "\"" + string.Value() + "\""; }
    void Visit(const json::Boolean& boolean) override {
        text += boolean.Value() ? "true" : "false";
    }
    void Visit(const json::Null&) override { text += "null"; }

  private:
    void indent() { text.append(static_cast<size_t>(depth_) * 2, ' '); }
    int depth_ = 0;
};

}  // namespace

std::string dump(const json::Object& obj) {
    Dumper d;
    d.Visit(obj);
    return d.text + "\n";
}

std::string dumpValue(const json::UnknownElement& value) {
    Dumper d;
    value.Accept(d);
    return d.text;
}

std::string picked(int status, const json::Object& obj, const std::vector<std::string>& keys) {
    std::string out = std::to_string(status);
    for (const std::string& key : keys) {
        const auto it = obj.Find(key);
        // The bare - cannot be mistaken for a text value, which dumpValue puts in quotes.
        out += "|" + key + "=" + (it == obj.End() ? std::string("-") : dumpValue((*it).element));
    }
    return out;
}

std::string memberNames(int status, const json::Object& obj) {
    std::string out = std::to_string(status) + "|";
    for (auto it = obj.Begin(); it != obj.End(); ++it)
        out += (it == obj.Begin() ? "" : ",") + (*it).name;
    return out;
}

std::string dumpWithoutClocks(const json::Object& obj) {
    // Group 1 keeps indent, name and " = " for the output; group 3 is the value without its
    // quotes.
    static const std::regex clockLine(
        "^( *(System Time|Controller Time|Current Controller Date/Time|Current System "
        "Date/time) = )\"([^\"]*)\"$");
    static const std::regex clockValue("\\d\\d/\\d\\d/\\d{4},? \\d\\d:\\d\\d:\\d\\d");
    const std::string text = dump(obj);
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        // dump ends its text with a line break, so the search finds one for the last line too.
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        std::smatch m;
        // A value like 01/02/2024, 03:04:05 becomes <clock>, with or without the comma; N/A
        // becomes <bad clock: N/A>.
        if (std::regex_match(line, m, clockLine))
            out += m[1].str() + (std::regex_match(m[3].str(), clockValue)
                                     ? "<clock>"
                                     : "<bad clock: " + m[3].str() + ">");
        else
            out += line;
        out += "\n";
        start = end + 1;
    }
    return out;
}

}  // namespace adaptertest
