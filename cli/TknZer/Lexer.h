// The scanner of the command language: turns the normalised command text
// into the grammar's tokens and keeps every token it recognises in
// gLexTokenListPtr.
//
// One text is scanned at most twice per process: the older-syntax pass
// (_gbIsMWCli false) and then the object-path pass. Only the input position,
// the token list and the scanning condition start afresh with each pass; the
// keyword context and the flags below carry over from one pass to the next.
//
// This header is included by the generated parsers, which declare their own
// token enumeration; it must not include the token numbering.
#pragma once

#include <cstddef>

#include "cli/TknZer/Token.h"

// The tokens appended by the current pass; created by initializeLex. The
// previous list, if any, stays with whoever took it.
extern TokenList* gLexTokenListPtr;
// False for the older-syntax pass, true for the object-path pass; selects the
// keyword table. Set by the tokenizer driver.
extern bool _gbIsMWCli;

// Process-wide scanner state, never reset by the scanner itself.
// Keyword context of table lookups: 0 until a first word is known.
extern int command_context;
// Free-text values are looked up as keywords once.
extern int special_handling_flag;
// The next ':' or '=' switches to free-text scanning.
extern int names_after_equal;
// The current free text follows a ':' or '='.
extern int after_equal_string;
// The keyword mirror was seen: src= then takes a number.
extern int mirror_src_flag;

// Back to the state of a fresh process (context 0, every flag clear), for
// tests and fuzzing, which scan many texts in one process; the tool itself
// never calls it.
void resetLexerState();
// Frees the texts of every token scanned so far, which the grammars' values
// point to; for the same programs, once a parse and its command are done.
void releaseTokenTexts();

// The text being scanned and the next unread character.
extern char* parser_input_buffer;
extern char* parser_input_buffer_curr_pos;

// Points the input at text (kept, not copied: it must outlive the pass) and
// creates a new empty token list.
void initializeLex(char* text);

// The scanner's input: copies up to maxsize unread characters into buffer
// and returns how many (0 at the end of the text).
int parser_input(char* buffer, int maxsize);

// No further input after the end of the text: always 1.
extern "C" int yywrap(void* yyscanner);

// The next token id, 0 at the end of the text. *yylval_param receives a newly
// allocated copy of the token's text (malloc'ed, never freed by the grammars),
// except for a number that is too large, which stores nothing.
int yylex(char** yylval_param, void* yyscanner);
int yylex_init(void** scanner);
int yylex_destroy(void* scanner);
// The text of the scanner's current token.
char* yyget_text(void* yyscanner);

// Keyword lookup in the table that _gbIsMWCli selects: the first row whose
// context is command_context (or any) and whose keyword equals reserve_word,
// ignoring case. *ptoken_id gets its id, or TOKEN_UNKNOWN; *pnew_command_context
// its new context (untouched without a match). ptoken_id_text, when given,
// needs room for one character: it receives the empty text. Null pointers are
// skipped.
void validate_reserve_word(int command_context, const char* reserve_word, int* ptoken_id,
                           char* ptoken_id_text, int* pnew_command_context);

// In place: trailing, respectively leading, white space removed; the argument
// is returned.
char* rtrim(char* text);
char* ltrim(char* text);
// The text after one leading '-', or the text itself.
char* skip_command_option_prefix(char* text);
// Unknown words need nothing more than the token the grammar gets.
void handle_unknown_token(char* text);
