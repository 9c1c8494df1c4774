// The output writers a parsed command can select.
#pragma once

namespace json {

enum WriterType {
    UnKnownWriter = 0,  // prints nothing
    JSONWriter = 1,     // the J keyword
    LegacyWriter = 2,   // text tables, the default
};

}  // namespace json
