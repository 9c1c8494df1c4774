// Escaping of every text that reaches standard output inside the XML envelope.
#pragma once

#include <string>

// The five special characters become entities; tab, line feed and carriage
// return stay; every other byte that XML 1.0 does not allow in a document
// (the rest of 0x00-0x1F, vertical tab and form feed included) and every byte
// from 0x80 up becomes one blank, so the output is always one well-formed
// document whatever a controller or a user handed us.
std::string xmlEncode(const char* text, size_t length);
std::string xmlEncode(const std::string& text);
// The same, appended to `out`.
void xmlEncodeAppend(std::string& out, const char* text, size_t length);

// The same into a caller's area, which must hold six bytes per input byte plus
// the terminating NUL.
void xml_encode(const char* input, char* output);
