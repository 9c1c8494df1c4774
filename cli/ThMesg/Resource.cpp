#include "cli/ThMesg/Resource.h"

#include <cstring>
#include <string>
#include <string_view>

constexpr CliStringEntry CliStringMsg[] = {
#include "cli/ThMesg/gen/CliStringMsg.inc"
};
const std::size_t CliStringMsgCount = sizeof CliStringMsg / sizeof CliStringMsg[0];

constexpr ResourceObjectWord gObjectWords[] = {
#include "cli/ThMesg/gen/ObjectWords.inc"
};
const std::size_t gObjectWordsCount = sizeof gObjectWords / sizeof gObjectWords[0];

Resource* gResStr = nullptr;

namespace {

// The member name of a word row: the text between the backticks.
constexpr std::string_view memberOf(const char* key) {
    std::string_view k(key);
    std::size_t open = k.find('`');
    std::size_t close = k.find('`', open + 1);
    return k.substr(open + 1, close - open - 1);
}

// The placeholder of a word row: the text between the double quotes.
constexpr std::string_view placeholderOf(const char* key) {
    std::string_view k(key);
    std::size_t open = k.find('"');
    std::size_t close = k.rfind('"');
    return k.substr(open + 1, close - open - 1);
}

struct WordMember {
    const char* name;
    const char* Resource::*member;
};

// In the order of the word table.
constexpr WordMember kWordMembers[] = {
    {"STR_VD_OBJ", &Resource::STR_VD_OBJ},           {"STR_VD_DET_OBJ", &Resource::STR_VD_DET_OBJ},
    {"STR_RECON_OBJ", &Resource::STR_RECON_OBJ},     {"STR_DG_OBJ", &Resource::STR_DG_OBJ},
    {"STR_DGS_OBJ", &Resource::STR_DGS_OBJ},         {"STR_CTRL_OBJ", &Resource::STR_CTRL_OBJ},
    {"STR_EPD_OBJ", &Resource::STR_EPD_OBJ},         {"STR_JBOD_OBJ", &Resource::STR_JBOD_OBJ},
    {"STR_PD_OBJ", &Resource::STR_PD_OBJ},           {"STR_OBJ_SPARE", &Resource::STR_OBJ_SPARE},
    {"STR_OBJ_PI", &Resource::STR_OBJ_PI},           {"STR_OBJ_BBU", &Resource::STR_OBJ_BBU},
    {"STR_OBJ_MIGRATE", &Resource::STR_OBJ_MIGRATE}, {"STR_OBJ_SPARE2", &Resource::STR_OBJ_SPARE2},
};
constexpr std::size_t kWordCount = sizeof kWordMembers / sizeof kWordMembers[0];

constexpr bool wordTableMatchesMembers() {
    if (sizeof gObjectWords / sizeof gObjectWords[0] != kWordCount)
        return false;
    for (std::size_t i = 0; i < kWordCount; ++i) {
        const ResourceObjectWord& row = gObjectWords[i];
        if (memberOf(row.memberAndPlaceholder) != kWordMembers[i].name ||
            placeholderOf(row.memberAndPlaceholder).size() !=
                std::string_view(kWordMembers[i].name).size() + 2)
            return false;
    }
    return true;
}
static_assert(wordTableMatchesMembers(), "object words and Resource members disagree");

constexpr bool cliTextsFit() {
    if (sizeof CliStringMsg / sizeof CliStringMsg[0] != 125)
        return false;
    for (std::size_t i = 0; i < 125; ++i) {
        if (CliStringMsg[i].id != static_cast<S32>(i) ||
            std::string_view(CliStringMsg[i].text).size() > 199)
            return false;
    }
    return true;
}
static_assert(cliTextsFit(), "125 status texts, entry n with id n, at most 199 characters");
static_assert(CliStringMsg[CLI_CTRL_DRV_FAIL_EVT_OPT_NO_SUPP].id == 124, "enumeration and table");

}  // namespace

Resource* Resource::getInstance() {
    static Resource instance;
    return &instance;
}

Resource::Resource() {
    msgbuf[0] = '\0';
    setOemString(0);
}

void Resource::setOemString(int oem) {
    for (std::size_t i = 0; i < kWordCount; ++i)
        this->*kWordMembers[i].member =
            oem == 3 ? gObjectWords[i].oemWord : gObjectWords[i].standardWord;
}

char* Resource::getCliMessage(int clistat) {
    std::memset(msgbuf, 0, sizeof msgbuf);
    if (clistat < 0 || static_cast<std::size_t>(clistat) >= CliStringMsgCount)
        return msgbuf;
    std::string text = CliStringMsg[clistat].text;
    for (std::size_t i = 0; i < kWordCount; ++i) {
        const std::string_view placeholder = placeholderOf(gObjectWords[i].memberAndPlaceholder);
        const char* word = this->*kWordMembers[i].member;
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + std::strlen(word)))
            text.replace(at, placeholder.size(), word);
    }
    // Not every word is shorter than its placeholder ("Data Protection"), so
    // the filled text is bounded by the buffer rather than trusted to shrink.
    text.copy(msgbuf, sizeof msgbuf - 1);
    return msgbuf;
}
