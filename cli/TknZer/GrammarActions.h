// What the object-path grammar's actions share: the parsed command they fill,
// the drive-list state, and the few effects an action may have on the command.
#pragma once

#include <string>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValuePairList.h"

// Set by the tokenizer driver before a parse.
extern CmdObject* cmdObjectP;
// The attribute list of cmdObjectP, taken by the first reduction of a parse.
extern KeyValuePairList* g_yacc_attributeListPtr;
// Drives named in the current drive list, and the enclosure a bare slot takes.
extern int g_yacc_DGCount;
extern int g_yacc_enclosure;

// Appends one attribute. Attributes live until the process ends, shared by
// every per-controller copy of the command.
void addAttribute(int key, const std::string& value);
// Frees every attribute made so far; the command objects that point to them
// must be gone. For programs that parse many commands in one process (the
// fuzz targets); the tool keeps its attributes to the end.
void releaseAttributes();
void setVerb(int verb);
void setProcessor(int processorId);

// Number of attributes with this key so far, and the first of them read as a
// number (0 when there is none).
int attributeCount(int key);
long firstAttributeValue(int key);

// The leading decimal digits of a text (0 when it starts with none), as the
// page size of page=x is read.
unsigned int leadingNumber(const char* text);

// The two ends of a range text "a-b", lower first. False when the text is not
// exactly two digit groups joined by one "-" (such as "12-34-5"); the bounds
// are then those of its first two groups. Bounds saturate far above any
// number the scanner passes, so they never overflow.
bool rangeBounds(const char* text, long& low, long& high);
