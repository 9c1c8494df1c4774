// JSON helpers of the stand-ins: numbers written as JSON
// integers or as "0x..." / decimal strings, checked readers that name the
// offending member, and readers of documents already checked.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "libmods/PelUtil/TvTypes.h"

namespace simcommon {

// Members keep the order they were written in, in the state file and the transcript.
using Json = nlohmann::ordered_json;

// A scenario, state or fault document the simulator cannot run from.
class ScenarioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An unsigned JSON integer, or a string holding a decimal or 0x-prefixed hex number.
bool parseUnsigned(const Json& value, U64& out);

// Checked readers: absent members pass; present ones of the wrong kind or size throw
// ScenarioError naming `where`.key. Text limits are field sizes in bytes.
void checkUnsigned(const Json& obj, const char* key, U64 max, const std::string& where);
void checkText(const Json& obj, const char* key, size_t maxBytes, const std::string& where);
void checkBool(const Json& obj, const char* key, const std::string& where);
void checkObject(const Json& obj, const char* key, const std::string& where);
void checkArray(const Json& obj, const char* key, size_t maxEntries, const std::string& where);
// Throws for any member not named in `known`, so that a misspelt key is not
// silently ignored. Members whose name starts with '_' are comments.
void checkKnownKeys(const Json& obj, std::initializer_list<const char*> known,
                    const std::string& where);

// Readers of checked documents: the default when the member is absent.
U64 num(const Json& obj, const char* key, U64 dflt = 0);
std::string text(const Json& obj, const char* key, const std::string& dflt = "");
bool flag(const Json& obj, const char* key, bool dflt = false);
// The member, or a null value when absent (never throws).
const Json& member(const Json& obj, const char* key);

// Copies `value` into a fixed text field without a terminator when it fills it.
void putText(char* field, size_t fieldSize, const std::string& value);
void putText(U8* field, size_t fieldSize, const std::string& value);

std::string hex(const U8* bytes, size_t n);
// The bytes of a hex text (either case); false for an odd length or a digit
// that is not hex.
bool unhex(const std::string& text, std::vector<U8>& out);
std::string hex32(U32 value);

}  // namespace simcommon
