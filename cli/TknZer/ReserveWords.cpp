#include "cli/TknZer/ReserveWords.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/TokenIds.h"

namespace {

// A row as the table file writes it.
struct KeywordRowText {
    const char* context;
    const char* keyword;
    const char* token;
    const char* newContext;
};

struct TokenRowText {
    const char* id;
    const char* name;
};

constexpr KeywordRowText kMwcliText[] = {
#include "cli/TknZer/gen/kw_mwcli.inc"
};

constexpr KeywordRowText kCliText[] = {
#include "cli/TknZer/gen/kw_cli.inc"
};

constexpr TokenRowText kTokenNames[] = {
#include "cli/TknZer/gen/tokens.inc"
};

// "0", "2", "0xFFFF" as the tables write them.
constexpr unsigned numberOf(const char* s) {
    unsigned v = 0;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        for (s += 2; *s; ++s) {
            const char c = *s;
            v = v * 16 + static_cast<unsigned>(c >= '0' && c <= '9'   ? c - '0'
                                               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                      : c - 'A' + 10);
        }
    } else {
        for (; *s; ++s)
            v = v * 10 + static_cast<unsigned>(*s - '0');
    }
    return v;
}

constexpr bool sameText(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr std::uint32_t hashOf(const char* s) {
    std::uint32_t h = 2166136261u;
    for (; *s; ++s)
        h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    return h;
}

// Token names by hash, open addressing: compilers bound the steps of a
// constant evaluation, and a plain search of every name for every row
// exceeds them.
constexpr std::size_t kNameSlots = 2048;
static_assert(std::size(kTokenNames) < kNameSlots / 2, "room for every token name");

constexpr std::array<int, kNameSlots> nameSlots() {
    std::array<int, kNameSlots> slots{};
    for (int& slot : slots)
        slot = -1;
    for (std::size_t i = 0; i < std::size(kTokenNames); ++i) {
        std::size_t h = hashOf(kTokenNames[i].name) & (kNameSlots - 1);
        while (slots[h] != -1)
            h = (h + 1) & (kNameSlots - 1);
        slots[h] = static_cast<int>(i);
    }
    return slots;
}

constexpr auto kNameSlotsOfTokens = nameSlots();

// Not constexpr: a token name the numbering does not know, or a number that
// does not fit, stops the build when the tables are built.
unsigned badTableCell() {
    return 0;
}

constexpr unsigned tokenIdOf(const char* name) {
    std::size_t h = hashOf(name) & (kNameSlots - 1);
    for (; kNameSlotsOfTokens[h] != -1; h = (h + 1) & (kNameSlots - 1)) {
        const TokenRowText& token = kTokenNames[kNameSlotsOfTokens[h]];
        if (sameText(token.name, name))
            return numberOf(token.id);
    }
    return badTableCell();
}

constexpr U16 u16Of(unsigned v) {
    return v <= 0xFFFF ? static_cast<U16>(v) : static_cast<U16>(badTableCell());
}

template <std::size_t N>
constexpr std::array<reserve_word_list_tag, N> resolve(const KeywordRowText (&rows)[N]) {
    std::array<reserve_word_list_tag, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out[i].command_context = u16Of(numberOf(rows[i].context));
        out[i].reserve_word = rows[i].keyword;
        out[i].id = u16Of(tokenIdOf(rows[i].token));
        out[i].new_command_context = u16Of(numberOf(rows[i].newContext));
    }
    return out;
}

constexpr auto kMwcli = resolve(kMwcliText);
constexpr auto kCli = resolve(kCliText);

static_assert(kMwcli.size() == 682, "682 object-path keywords");
static_assert(kCli.size() == 251, "251 older-syntax keywords");

// ASCII only: the keywords are, and a locale must not change what matches.
bool sameWordIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

}  // namespace

const reserve_word_list_tag* const reserve_word_list_mwcli = kMwcli.data();
const std::size_t reserve_word_list_mwcli_count = kMwcli.size();
const reserve_word_list_tag* const reserve_word_list_cli = kCli.data();
const std::size_t reserve_word_list_cli_count = kCli.size();

void validate_reserve_word(int command_context, const char* reserve_word, int* ptoken_id,
                           char* ptoken_id_text, int* pnew_command_context) {
    const reserve_word_list_tag* table =
        _gbIsMWCli ? reserve_word_list_mwcli : reserve_word_list_cli;
    const std::size_t count =
        _gbIsMWCli ? reserve_word_list_mwcli_count : reserve_word_list_cli_count;
    if (ptoken_id)
        *ptoken_id = TOKEN_UNKNOWN;
    if (ptoken_id_text)
        ptoken_id_text[0] = '\0';
    if (!reserve_word)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const reserve_word_list_tag& row = table[i];
        if (row.command_context != command_context &&
            row.command_context != RESERVE_WORD_ANY_CONTEXT)
            continue;
        if (!sameWordIgnoringCase(row.reserve_word, reserve_word))
            continue;
        if (ptoken_id)
            *ptoken_id = row.id;
        if (pnew_command_context)
            *pnew_command_context = row.new_command_context;
        return;
    }
}
