/*
 * Turns pieces of command text into tokens, one lex function per kind of piece. A recognised piece
 * is normally recorded twice: as a token in gLexTokenListPtr and as a lasting text handed to the
 * grammar through value, with the token id as the result. The word functions look the piece up
 * under command_context and choose the next scanning condition, and flags they set tell later ':',
 * '=' and free-text pieces how to behave. initializeLex must run before a pass, since it supplies
 * both the input and the list.
 */
#include "cli/TknZer/Lexer.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <string>

#include "cli/TknZer/GrammarSupport.h"
#include "cli/TknZer/LexerActions.h"
#include "cli/TknZer/ReserveWords.h"
#include "cli/TknZer/TokenIds.h"

TokenList* gLexTokenListPtr = nullptr;
bool _gbIsMWCli = false;

int command_context = 0;
int special_handling_flag = 0;
int names_after_equal = 0;
int after_equal_string = 0;
int mirror_src_flag = 0;

char* parser_input_buffer = nullptr;
char* parser_input_buffer_curr_pos = nullptr;

namespace {

// Set when the token list of this pass could take no more tokens.
bool gInputCut = false;

const char kTooManyWords[] = "Too many words in the command: at most 65535 are accepted";

// The grammars keep token texts for good and never free them, so the texts
// live here until the process ends (a deque never moves its elements).
std::deque<std::string>& tokenTexts() {
    static std::deque<std::string> texts;
    return texts;
}

char* newText(const std::string& text) {
    tokenTexts().push_back(text);
    return tokenTexts().back().data();
}

// Without the blanks (spaces and tabs) at both ends: the rules take no
// other character as a blank, so a carriage return, a form feed or a
// vertical tab stays in the word it was typed in.
std::string trimmed(const char* text) {
    std::string s(text);
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    // For a tab, a blank, "ab" and a blank, first is 2 and the last kept position is 3, so two
    // characters are copied.
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The word to look up: in the older syntax an option may carry one '-'.
std::string lookupWord(const std::string& typed) {
    if (_gbIsMWCli)
        return typed;
    // One dash at most is dropped: "-h" is looked up as "h", but "--h" as "-h". The second trim
    // removes blanks that stood behind the dash.
    std::string s(typed);
    return trimmed(skip_command_option_prefix(&s[0]));
}

// Appends a token to the pass's list. A full list is reported (once: the
// input ends with it) and the token dropped.
bool append(void* scanner, int id, TokenValue* value) {
    Token* token = new Token(static_cast<unsigned short>(id), value);
    if (gLexTokenListPtr->add(token))
        return true;
    // The list did not take the token, so it is still owned here. gInputCut then stays set until
    // the next initializeLex, which lets lexInputCut tell a cut input from one that ended
    // normally.
    delete token;
    gInputCut = true;
    mwerror(scanner, kTooManyWords);
    return false;
}

// Two texts are passed because the list and the grammar may need different forms, as with bracket
// lists. The grammar's text is stored first, so value is set even when the list is full and
// TOKEN_LEX_ERROR is returned.
int appendText(void* scanner, int id, const std::string& listText, const std::string& valueText,
               char** value) {
    *value = newText(valueText);
    return append(scanner, id, new TokenValueStr(listText)) ? id : TOKEN_LEX_ERROR;
}

int appendText(void* scanner, int id, const std::string& text, char** value) {
    return appendText(scanner, id, text, text, value);
}

// Keywords whose value is free text, both as a first word that arms raw
// strings and as a value keyword later in the command.
bool isFreeTextKeyword(int id) {
    switch (id) {
        case TOKEN_OFFSET:
        case TOKEN_SET_LOG_FILE_NAME:
        case TOKEN_OLDSECURITYKEY:
        case TOKEN_PASSPHRASE:
        case TOKEN_SASADDRESS:
        case TOKEN_FIRMWARE:
        case TOKEN_FWPRODID:
        case TOKEN_SSID:
        case TOKEN_SASADD:
        case TOKEN_SASADDHI:
        case TOKEN_SASADDLOW:
        case TOKEN_TRACERNUMBER:
        case TOKEN_ASSEMBLYNUMBER:
        case TOKEN_VER:
        case TOKEN_SLAVEADDRESS:
        case TOKEN_CONNECTOR_NAME:
        case TOKEN_LEVEL:
        case TOKEN_FILEPATHONE:
        case TOKEN_FILEPATHTWO:
        case TOKEN_LOG_FILE:
        case TOKEN_SUBJECT:
        case TOKEN_FOLDER:
        case TOKEN_PROD_MASK:
        case TOKEN_IOP_MASK:
        case TOKEN_IR_MASK:
        case TOKEN_PL_MASK:
        case TOKEN_MASTER:
        case TOKEN_EVENTLOGQUALIFIER:
        case TOKEN_EVENTVALUE:
        case TOKEN_LOGINFO:
        case TOKEN_IOCSTATUS:
        case TOKEN_SENSEKEY:
        case TOKEN_ASC:
        case TOKEN_ASCQ:
            return true;
        default:
            return false;
    }
}

// First words after which free-text values are looked up as keywords once.
bool isFirstWordArmingRaw(int id) {
    switch (id) {
        case TOKEN_SET_LDPROPERTY:
        case TOKEN_ADPFRNCFG:
        case TOKEN_CHANGESECURITYKEY:
        case TOKEN_CREATESECURITYKEY:
        case TOKEN_SET_KEYID:
        case TOKEN_VERIFYSECURITYKEY:
        case TOKEN_CFGAMBERTIDEADD:
        case TOKEN_BOARDNAME:
            return true;
        default:
            // A free-text keyword typed as the first word arms the lookup too.
            return isFreeTextKeyword(id);
    }
}

// Keywords whose value, after ':' or '=', is free text.
bool isValueKeyword(int id) {
    return id == TOKEN_KEYID || id == TOKEN_SECURITYKEY || isFreeTextKeyword(id);
}

// Consumes the request left by a value keyword: the first ':' or '=' after it switches to free
// text, and a later one no longer does, because the flag is cleared here in either case.
void afterEqual(int* condition) {
    if (names_after_equal == 1) {
        after_equal_string = 1;
        *condition = LEX_RAW_STRING;
    }
    names_after_equal = 0;
}

}  // namespace

// Leaves _gbIsMWCli, the token list and the input position alone; those belong to the caller and
// to initializeLex.
void resetLexerState() {
    command_context = 0;
    special_handling_flag = 0;
    names_after_equal = 0;
    after_equal_string = 0;
    mirror_src_flag = 0;
}

void releaseTokenTexts() {
    std::deque<std::string>().swap(tokenTexts());
}

void initializeLex(char* text) {
    parser_input_buffer = text;
    parser_input_buffer_curr_pos = text;
    // The earlier list is not freed here, so whoever took it must keep its own pointer before the
    // next pass starts.
    gLexTokenListPtr = new TokenList(List<Token*>::DEFAULT_LIST_SIZE);
    gInputCut = false;
}

int parser_input(char* buffer, int maxsize) {
    if (maxsize <= 0 || parser_input_buffer_curr_pos == nullptr)
        return 0;
    // A long text is handed over in pieces. strnlen stops at the NUL, so once the text is used up
    // the position stays on it and further calls return 0.
    const std::size_t n = strnlen(parser_input_buffer_curr_pos, static_cast<std::size_t>(maxsize));
    std::memcpy(buffer, parser_input_buffer_curr_pos, n);
    parser_input_buffer_curr_pos += n;
    return static_cast<int>(n);
}

extern "C" int yywrap(void*) {
    return 1;
}

char* rtrim(char* text) {
    if (text == nullptr)
        return text;
    std::size_t n = std::strlen(text);
    // Strips all isspace characters, including carriage returns, which trimmed would keep as part
    // of the word.
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1])))
        --n;
    text[n] = '\0';
    return text;
}

char* ltrim(char* text) {
    if (text == nullptr)
        return text;
    const char* p = text;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // The ranges overlap, hence memmove; the extra byte carries the NUL along.
    if (p != text)
        std::memmove(text, p, std::strlen(p) + 1);
    return text;
}

char* skip_command_option_prefix(char* text) {
    return text != nullptr && text[0] == '-' ? text + 1 : text;
}

void handle_unknown_token(char*) {}

bool lexInputCut() {
    return gInputCut;
}

// Looks the word up in the current context, and only a recognised word that the list accepts moves
// command_context on. The list gets the word without its dash in the older syntax, the same form
// that was looked up.
int lexFirstWord(void* scanner, const char* text, char** value, int* condition) {
    std::string typed = trimmed(text);
    std::string word = lookupWord(typed);
    int id = TOKEN_UNKNOWN;
    int newContext = RESERVE_WORD_NO_CHANGE;
    validate_reserve_word(command_context, word.c_str(), &id, nullptr, &newContext);
    if (id == TOKEN_UNKNOWN) {
        // The next word is a first word again.
        handle_unknown_token(&typed[0]);
        *value = newText(typed);
        // Neither the list, the context nor the condition has changed, and the grammar gets the
        // word as typed, dash included.
        return TOKEN_UNKNOWN;
    }
    if (appendText(scanner, id, word, value) == TOKEN_LEX_ERROR)
        return TOKEN_LEX_ERROR;
    command_context = newContext;
    if (isFirstWordArmingRaw(id)) {
        // Scanning continues with words; the flag waits for a later value keyword, which then
        // switches to free text at once.
        special_handling_flag = 1;
        *condition = LEX_WORDS;
    } else if (id == TOKEN_LEGACY) {
        // Here the very next piece is free text, and the flag makes lexRawString try it as a
        // keyword first. The two commands below switch without setting the flag.
        special_handling_flag = 1;
        *condition = LEX_RAW_STRING;
    } else if (id == TOKEN_ADPSETSASA || id == TOKEN_ADPSETSUBOEMID) {
        *condition = LEX_RAW_STRING;
    } else {
        *condition = LEX_WORDS;
    }
    return id;
}

// Handles the words after the first. Unlike lexFirstWord it never changes command_context, so
// these words are all looked up in the context the first word chose; a new context from the table
// serves only as a scanning condition here.
int lexWord(void* scanner, const char* text, char** value, int* condition) {
    std::string typed = trimmed(text);
    std::string word = lookupWord(typed);
    int id = TOKEN_UNKNOWN;
    int newContext = RESERVE_WORD_NO_CHANGE;
    validate_reserve_word(command_context, word.c_str(), &id, nullptr, &newContext);
    if (id == TOKEN_UNKNOWN) {
        handle_unknown_token(&typed[0]);
        *value = newText(typed);
        return TOKEN_UNKNOWN;
    }
    if (appendText(scanner, id, word, value) == TOKEN_LEX_ERROR)
        return TOKEN_LEX_ERROR;
    if (id == TOKEN_LEGACY) {
        special_handling_flag = 1;
        *condition = LEX_RAW_STRING;
    } else if (id == TOKEN_MIRROR) {
        mirror_src_flag = 1;
    } else if (isValueKeyword(id)) {
        // When armed, or in the older syntax, free text starts right behind the keyword. Otherwise
        // the object-path pass stays with words until ':' or '=' arrives, and names_after_equal
        // makes afterEqual switch then.
        if (special_handling_flag == 1 || !_gbIsMWCli)
            *condition = LEX_RAW_STRING;
        names_after_equal = 1;
    } else if (id == TOKEN_SOURCE_PATH) {
        if (special_handling_flag == 1)
            *condition = LEX_RAW_STRING;
        // After mirror the request is not made, so the '=' behind src leaves the scanner reading
        // words and numbers.
        if (mirror_src_flag == 0)
            names_after_equal = 1;
    } else if (id == TOKEN_NAME || id == TOKEN_FILEPATH) {
        if (special_handling_flag == 1)
            *condition = LEX_RAW_STRING;
        names_after_equal = 1;
    } else if (newContext != RESERVE_WORD_NO_CHANGE && newContext <= LEX_RAW_STRING) {
        // The tables hold no other new context that names a condition.
        *condition = newContext;
    }
    return id;
}

int lexJunk(void* scanner, const char* text, char** value) {
    // The older-syntax pass records nothing. In the object-path pass the list shows the piece as a
    // negative number, while the grammar is told TOKEN_UNKNOWN.
    if (!_gbIsMWCli)
        return LEX_NO_TOKEN;
    std::string t = trimmed(text);
    *value = newText(t);
    if (!append(scanner, TOKEN_NEGATIVE_NUMBER, new TokenValueStr(t)))
        return TOKEN_LEX_ERROR;
    return TOKEN_UNKNOWN;
}

int lexRange(void* scanner, const char* text, char** value) {
    return appendText(scanner, TOKEN_RANGE_OF_NUMBERS, trimmed(text), value);
}

int lexNegativeNumber(void* scanner, const char* text, char** value) {
    return appendText(scanner, TOKEN_NEGATIVE_NUMBER, trimmed(text), value);
}

int lexDecimalNumber(void* scanner, const char* text, char** value) {
    return appendText(scanner, TOKEN_DEC_NUMBER, trimmed(text), value);
}

// The text must be digits with optional blanks around them. The grammar keeps the digits as typed
// and the list gets the int: "007" is stored as "007" and 7.
int lexNumber(void* scanner, const char* text, char** value) {
    std::string digits = trimmed(text);
    // Any number of digits may come; stop counting once past the limit.
    long long n = 0;
    for (char c : digits) {
        n = n * 10 + (c - '0');
        // Tested after every digit, so n is at most 2147483646 before the next multiplication and
        // cannot overflow. 2147483647 is already refused, and then neither value nor the list is
        // touched.
        if (n > 2147483646)
            return TOKEN_UNKNOWN;
    }
    *value = newText(digits);
    if (!append(scanner, TOKEN_NUMBER, new TokenValueInt(static_cast<int>(n))))
        return TOKEN_LEX_ERROR;
    return TOKEN_NUMBER;
}

int lexQuestionMark(void* scanner, const char* text, char** value) {
    return appendText(scanner, TOKEN_Q_MARK, trimmed(text), value);
}

int lexColon(void* scanner, const char* text, char** value, int* condition) {
    if (appendText(scanner, TOKEN_COLON, trimmed(text), value) == TOKEN_LEX_ERROR)
        return TOKEN_LEX_ERROR;
    afterEqual(condition);
    return TOKEN_COLON;
}

int lexEqual(void* scanner, const char* text, char** value, int* condition) {
    if (appendText(scanner, TOKEN_EQUAL, trimmed(text), value) == TOKEN_LEX_ERROR)
        return TOKEN_LEX_ERROR;
    afterEqual(condition);
    return TOKEN_EQUAL;
}

namespace {

// The list's token keeps what stands between the brackets; the grammar's
// value keeps the opening bracket in front of it.
int bracketList(void* scanner, int id, const char* text, char** value) {
    // The text must hold both brackets; anything outside them is dropped. "[ 1,2 ]" puts "1,2" in
    // the list and "[1,2" in the grammar's value.
    std::string s(text);
    const std::size_t open = s.find('[');
    const std::size_t close = s.rfind(']');
    std::string inner = trimmed(s.substr(open + 1, close - open - 1).c_str());
    return appendText(scanner, id, inner, "[" + inner, value);
}

}  // namespace

int lexChannelTargetList(void* scanner, const char* text, char** value) {
    return bracketList(scanner, TOKEN_CHANNEL_TARGET_LIST, text, value);
}

int lexEncDevIdList(void* scanner, const char* text, char** value) {
    return bracketList(scanner, TOKEN_ENCDEVID_LIST, text, value);
}

int lexQuotedString(void* scanner, const char* text, char** value) {
    std::string s(text);
    // The text must start with its opening quote, so the search begins behind it. For "ab" in
    // quotes, close is 3 and two characters are kept; blanks inside the quotes survive because
    // nothing is trimmed.
    const std::size_t close = s.find('"', 1);
    return appendText(scanner, TOKEN_ALPHANUM_CONSTANT, s.substr(1, close - 1), value);
}

int lexComma(void* scanner, const char* text, char** value) {
    // Only the object-path pass has commas as tokens; in the older syntax they leave no trace in
    // the list. lexSlash follows the same rule.
    if (!_gbIsMWCli)
        return LEX_NO_TOKEN;
    return appendText(scanner, TOKEN_COMMA, trimmed(text), value);
}

int lexSlash(void* scanner, const char* text, char** value) {
    if (!_gbIsMWCli)
        return LEX_NO_TOKEN;
    return appendText(scanner, TOKEN_SLASH, trimmed(text), value);
}

int lexRawString(void* scanner, const char* text, char** value, int* condition) {
    std::string t = trimmed(text);
    // Without the flag the piece is a plain value, even when it spells a keyword.
    if (special_handling_flag == 0) {
        *condition = LEX_WORDS;
        return appendText(scanner, TOKEN_ALPHANUM_CONSTANT, t, value);
    }
    // Cleared before the lookup, so only this one piece gets the keyword test. Passing null for
    // the new context leaves command_context as it is.
    special_handling_flag = 0;
    int id = TOKEN_UNKNOWN;
    validate_reserve_word(command_context, lookupWord(t).c_str(), &id, nullptr, nullptr);
    int result = TOKEN_ALPHANUM_CONSTANT;
    *condition = LEX_WORDS;
    switch (id) {
        case TOKEN_PAGE:
        case TOKEN_JSON:
        case TOKEN_NOLOG:
        case TOKEN_PAGEBRK:
        case TOKEN_SILENT:
            // Behind ':' or '=' these words are values, so "json" typed there stays text; without
            // the sign it is the option.
            result = after_equal_string == 1 ? TOKEN_ALPHANUM_CONSTANT : id;
            break;
        case TOKEN_KEYID:
        case TOKEN_HELP:
        case TOKEN_HELP_SHT:
        case TOKEN_Q_MARK:
            // These count as keywords even behind ':' or '='.
            result = id;
            break;
        case TOKEN_APP_LOG_FILE_NAME:
            // The piece after this keyword is free text again, and with special_handling_flag now
            // 0 it is taken as a plain value without a lookup.
            result = id;
            *condition = LEX_RAW_STRING;
            break;
        default:
            break;
    }
    after_equal_string = 0;
    // The text is stored as typed: in the older syntax a dash skipped for the lookup is still in
    // it.
    return appendText(scanner, result, t, value);
}

// Passes the character to the grammar only; no token is added to the list.
int lexUnknownCharacter(const char* text, char** value) {
    *value = newText(text);
    return TOKEN_UNKNOWN;
}
