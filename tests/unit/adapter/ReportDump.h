// A stable text of a report object, one member per line and nested members
// indented, that tells texts ("..."), numbers and hexadecimal numbers (0x...)
// apart: what golden files and cases compare report sections by.
#pragma once

#include <string>
#include <vector>

namespace json {
class Object;
class UnknownElement;
}  // namespace json

namespace adaptertest {

std::string dump(const json::Object& obj);
// One value as the dump writes it ("text", 12, 0x1F3C, {...}).
std::string dumpValue(const json::UnknownElement& value);
// "status" then "|key=value" for each key asked, "-" for an absent one.
std::string picked(int status, const json::Object& obj, const std::vector<std::string>& keys);
// "status|key,key,...": the member names in their order.
std::string memberNames(int status, const json::Object& obj);

// The dump with the value of each clock member (a time of the host or the
// controller, which differ from run to run) replaced by its format checked:
// "<clock>" when it reads as a date and time, "<bad clock: ...>" when not.
std::string dumpWithoutClocks(const json::Object& obj);

}  // namespace adaptertest
