// The two keyword tables of the scanner: the object-path table and the table
// of the older syntax. Rows are searched in order; the first row whose
// context fits and whose keyword matches (ignoring case) wins.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

// command_context of a row that matches in every context.
constexpr U16 RESERVE_WORD_ANY_CONTEXT = 0xFFFF;
// new_command_context of a row whose value is scanned as free text.
constexpr U16 RESERVE_WORD_RAW_CONTEXT = 2;
// new_command_context of a row that changes nothing.
constexpr U16 RESERVE_WORD_NO_CHANGE = 0xFFFF;

struct reserve_word_list_tag {
    U16 command_context;  // 0: first word only; RESERVE_WORD_ANY_CONTEXT: anywhere
    const char* reserve_word;
    U16 id;  // a yytokentype value
    U16 new_command_context;
};

// 682 rows.
extern const reserve_word_list_tag* const reserve_word_list_mwcli;
extern const std::size_t reserve_word_list_mwcli_count;
// 251 rows.
extern const reserve_word_list_tag* const reserve_word_list_cli;
extern const std::size_t reserve_word_list_cli_count;
