// Numbered console messages: module << 16 | area << 8 | number.
#pragma once

#include <cstddef>
#include <string>

#include "libmods/PelUtil/FileIO/FileIO.h"
#include "libmods/PelUtil/TvTypes.h"

enum _MessageId : U32 {
#include "cli/ThMesg/gen/gMessages_enum.inc"
    // Declared for the parser, but it has no text.
    MSGID_PARSER_INVALIDOPTION = 0x20001,
};

// Reads the id as the table writes it ("0x3180C").
constexpr U32 thMessageIdOf(const char* s) {
    U32 v = 0;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s += 2;
    for (;; ++s) {
        const char c = *s;
        if (c >= '0' && c <= '9') {
            v = v * 16 + static_cast<U32>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            v = v * 16 + static_cast<U32>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            v = v * 16 + static_cast<U32>(c - 'A' + 10);
        } else {
            return v;
        }
    }
}

struct ThMessageEntry {
    constexpr ThMessageEntry(const char* id, const char* nameText, const char* messageText)
        : messageId(thMessageIdOf(id)), name(nameText), text(messageText) {}

    U32 messageId;
    const char* name;
    const char* text;
};

// Searched in order; the last entry is the end marker MSGID_LAST.
extern const ThMessageEntry gMessages[];
extern const std::size_t gMessagesCount;

class ThMessage {
  public:
    explicit ThMessage(U32 messageId) : MessageId_(messageId) {}

    U32 getMessageId() const { return MessageId_; }
    // The text of the message, or the empty text when the table has none.
    std::string& getMessageString();

  private:
    U32 MessageId_;
    std::string msgStr_;
};

// Formats message id with the arguments (at most 2047 characters), escapes it
// for the XML envelope and prints it; the exit-code message also completes
// the output file. An id without a text prints nothing.
void PRINT_MESSAGE(U32 id, ...);

// Writes message id, formatted (at most 1023 characters) and unescaped, to an
// open file. -1 when the write fails, else 0 (also when there is no text).
int FPRINT_MESSAGE(FileHandle* file, U32 id, ...);
