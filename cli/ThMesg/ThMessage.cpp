/*
 * Looks up numbered message templates in a generated table and formats them for the console or an
 * open file. Both print functions build a ThMessage for the id and use its text as a printf
 * format, so the arguments passed must match that text's placeholders.
 */
#include "cli/ThMesg/ThMessage.h"

#include <cstdarg>
#include <cstdio>

#include "cli/ThUtil/ThFormat.h"
#include "cli/ThUtil/ThPrint.h"
#include "libmods/PelUtil/StrUtil/XmlEncode.h"
#include "libmods/PelUtil/json/writer.h"

constexpr ThMessageEntry gMessages[] = {
#include "cli/ThMesg/gen/gMessages.inc"
};
const std::size_t gMessagesCount = sizeof gMessages / sizeof gMessages[0];

// Indexes run from 0 to 103, so adding a message means raising both the count here and the index
// below.
static_assert(sizeof gMessages / sizeof gMessages[0] == 104, "104 messages");
static_assert(gMessages[103].messageId == MSGID_LAST, "the end marker comes last");

// The reference points into this object, so it must not outlive it; the next call refills the same
// string.
std::string& ThMessage::getMessageString() {
    msgStr_.clear();
    for (std::size_t i = 0; i < gMessagesCount; ++i) {
        if (gMessages[i].messageId == MessageId_) {
            msgStr_ = gMessages[i].text;
            break;
        }
    }
    return msgStr_;
}

void PRINT_MESSAGE(U32 id, ...) {
    ThMessage message(id);
    const std::string& format = message.getMessageString();
    if (format.empty())
        return;
    va_list args;
    va_start(args, id);
    std::string text = vformatBounded(2047, format.c_str(), args);
    va_end(args);
    // A JSON run's payload (screen or file) is one document; console notes
    // would break it, so they go to standard error instead.
    if (json::WriterFactory::getWriterType() == json::WriterFactory::JSONWriter) {
        std::fputs(text.c_str(), stderr);
        return;
    }
    // Escaping comes after formatting, so markup characters in the arguments are escaped too.
    ThPrint::getInstance()->print(xmlEncode(text), id == MSGID_THM_EXIT_CODE);
}

int FPRINT_MESSAGE(FileHandle* file, U32 id, ...) {
    ThMessage message(id);
    const std::string& format = message.getMessageString();
    if (format.empty())
        return 0;
    va_list args;
    va_start(args, id);
    std::string text = vformatBounded(1023, format.c_str(), args);
    va_end(args);
    return FileIO::getInstance()->fprintf(file, "%s", text.c_str()) < 0 ? -1 : 0;
}
