// The one numbering of the command language: token ids returned by the
// scanner and read by the grammars, verbs and attribute keys of a parsed
// command, and the TOKEN_CPID_ command-processor ids (which share the values
// 1-119 with the older syntax's tokens). The numbers are part of the
// interface: processors compare attribute texts such as "499" with them.
#pragma once

enum yytokentype {
#include "cli/TknZer/gen/cpids_enum.inc"
#include "cli/TknZer/gen/tokens_enum.inc"
};

// What the scanner returns for a lexical error that it has already reported
// (the grammars' error token): the parse then fails without a second message.
constexpr int TOKEN_LEX_ERROR = 867;
