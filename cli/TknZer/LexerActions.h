// What the generated scanner's rules call: one action per rule. Each takes
// the matched text, stores the token's text in *value and returns the token
// id, or LEX_NO_TOKEN when the rule hands nothing to the grammar. Actions that
// may change the scanning condition read and write *condition.
#pragma once

#include <cstddef>

// Scanning conditions, numbered as the scanner declares them.
enum LexCondition { LEX_INITIAL = 0, LEX_WORDS = 1, LEX_RAW_STRING = 2 };

// Scanning goes on without a token for the grammar.
constexpr int LEX_NO_TOKEN = -1;

// True once the token list of this pass was found full: the input then ends.
bool lexInputCut();

int lexFirstWord(void* scanner, const char* text, char** value, int* condition);
int lexWord(void* scanner, const char* text, char** value, int* condition);
int lexJunk(void* scanner, const char* text, char** value);
int lexRange(void* scanner, const char* text, char** value);
int lexNegativeNumber(void* scanner, const char* text, char** value);
int lexDecimalNumber(void* scanner, const char* text, char** value);
int lexNumber(void* scanner, const char* text, char** value);
int lexQuestionMark(void* scanner, const char* text, char** value);
// ':' and '=' in WORDS, '=' in RAW_STRING.
int lexColon(void* scanner, const char* text, char** value, int* condition);
int lexEqual(void* scanner, const char* text, char** value, int* condition);
int lexChannelTargetList(void* scanner, const char* text, char** value);
int lexEncDevIdList(void* scanner, const char* text, char** value);
int lexQuotedString(void* scanner, const char* text, char** value);
int lexComma(void* scanner, const char* text, char** value);
int lexSlash(void* scanner, const char* text, char** value);
int lexRawString(void* scanner, const char* text, char** value, int* condition);
// A character no other rule takes (a control character, a byte outside
// ASCII, '|', a lone '-'): TOKEN_UNKNOWN, which no grammar rule shifts, so
// the command fails as a syntax error instead of being obeyed without it.
// Nothing is appended and nothing printed.
int lexUnknownCharacter(const char* text, char** value);
