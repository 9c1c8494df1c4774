// Numbered status texts and the object words that fill them, chosen by the
// controller's OEM id.
#pragma once

#include <cstddef>

#include "libmods/PelUtil/TvTypes.h"

enum CLI_STAT {
#include "cli/ThMesg/gen/CliStringMsg_enum.inc"
    // Named for callers, without a text.
    CLI_PD_GET_FAILED = 125,
    CLI_ENCL_GET_FAILED = 126,
    CLI_LD_GET_FAILED = 127,
};

// Reads a decimal id as the table writes it.
constexpr S32 cliStatIdOf(const char* s) {
    S32 v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        v = v * 10 + (*s - '0');
    return v;
}

struct CliStringEntry {
    constexpr CliStringEntry(const char* idText, const char* nameText, const char* messageText)
        : id(cliStatIdOf(idText)), name(nameText), text(messageText) {}

    S32 id;
    const char* name;
    const char* text;  // at most 199 characters
};

// Entry n has the id n.
extern const CliStringEntry CliStringMsg[];
extern const std::size_t CliStringMsgCount;

// One object word: its member and placeholder, the word for OEM id 3, the
// word for every other OEM id.
struct ResourceObjectWord {
    const char* memberAndPlaceholder;
    const char* oemWord;
    const char* standardWord;
};

extern const ResourceObjectWord gObjectWords[];
extern const std::size_t gObjectWordsCount;

class Resource {
  public:
    static Resource* getInstance();

    // OEM id 3 selects the OEM wording, any other id the standard wording.
    void setOemString(int oem);
    // Status text clistat with its placeholders filled in; it lives in this
    // object until the next call. An id without a text gives the empty text.
    char* getCliMessage(int clistat);

    // The object words, also read directly by callers for their own texts.
    // The standard wording until setOemString is called.
    const char* STR_VD_OBJ;
    const char* STR_VD_DET_OBJ;
    const char* STR_RECON_OBJ;
    const char* STR_DG_OBJ;
    const char* STR_DGS_OBJ;
    const char* STR_CTRL_OBJ;
    const char* STR_EPD_OBJ;
    const char* STR_JBOD_OBJ;
    const char* STR_PD_OBJ;
    const char* STR_OBJ_SPARE;
    const char* STR_OBJ_PI;
    const char* STR_OBJ_BBU;
    const char* STR_OBJ_MIGRATE;
    const char* STR_OBJ_SPARE2;

  private:
    Resource();

    char msgbuf[200];
};

// Set by command dispatch before a command runs.
extern Resource* gResStr;
