// The stand-ins' JSON documents as text, for their state files.
#pragma once

#include <cstddef>
#include <functional>

#include "sim/common/SimJson.h"

namespace simcommon {

// Takes each block of the text in turn.
using JsonSink = std::function<void(const char* data, size_t size)>;

// `doc` in the JSON library's own two-space form followed by a newline,
// exactly as `doc.dump(2) + "\n"`, handed to `sink` a block at a time. A
// text that is not UTF-8 throws the library's error, as its printer does.
void printJson(const Json& doc, const JsonSink& sink);

}  // namespace simcommon
