#include "cli/ThUtil/OsThPrint.h"

#include <cstdio>

#include "libmods/PelUtil/FileIO/RunOutputFile.h"
#include "libmods/PelUtil/OutputFlags.h"
#include "libmods/PelUtil/StrUtil/XmlEncode.h"

namespace {

void writeStdout(const char* data, std::size_t size) {
    if (size)
        std::fwrite(data, 1, size, stdout);
}

}  // namespace

OsThPrint::OsThPrint() : FileObj(FileIO::getInstance()) {
    msgBuffer.reserve(kBufferSize);
}

OsThPrint::~OsThPrint() {
    if (!msgBuffer.empty()) {
        filePtr = openOutputFile();
        if (filePtr) {
            if (!writeBlock(msgBuffer, std::string()))
                DriveFull = true;
            msgBuffer.clear();
        }
    }
    filePtr = nullptr;
}

void OsThPrint::print(const std::string& printString, bool complete) {
    if (getDisplayValue() & DISPLAY_VALUE_SCREEN)
        printScreen(printString);
    if (getDisplayValue() & DISPLAY_VALUE_FILE)
        printFile(printString, complete);
}

void OsThPrint::printScreen(const std::string& text) {
    const U8 pageLines = getPageBreakLineCount();
    if (pageLines == 0) {
        writeStdout(text.data(), text.size());
        return;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t newline = text.find('\n', pos);
        std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
        if (newline != std::string::npos)
            setCurLine(static_cast<U16>(getCurLine() + 1));
        // A failed output file stops paged screen output as well.
        if (DriveFull)
            return;
        writeStdout(text.data() + pos, end - pos);
        if (getCurLine() == pageLines) {
            const std::string prompt = xmlEncode("Press <ENTER> to continue....\n");
            writeStdout(prompt.data(), prompt.size());
            std::fflush(stdout);
            // A closed or exhausted input answers at once with EOF.
            (void)std::getchar();
            setCurLine(0);
        }
        pos = end;
    }
}

void OsThPrint::printFile(const std::string& text, bool complete) {
    filePtr = openOutputFile();

    const bool fits = msgBuffer.size() + text.size() <= kBufferSize - 1;
    if (fits && !complete) {
        msgBuffer += text;
        return;
    }
    if (!filePtr) {
        // Kept, so that it is written once the file can be opened.
        errorCase = true;
        msgBuffer += text;
        return;
    }

    bool written;
    if (complete || text.size() > kBufferSize - 1) {
        written = writeBlock(msgBuffer, text);
        msgBuffer.clear();
    } else {
        written = writeBlock(msgBuffer, std::string());
        msgBuffer = text;
    }
    if (!written) {
        DriveFull = true;
        // Whatever reached the stream is not offered again.
        msgBuffer.clear();
    }
}

FileHandle* OsThPrint::openOutputFile() {
    // The run's one output file, shared with the result writers: opened once
    // (no link followed, a new file is the owner's alone; a device or FIFO
    // the user named takes the text where it stands) and kept to the end.
    return runoutput::file(getFileName());
}

bool OsThPrint::writeBlock(const std::string& first, const std::string& second) {
    bool ok = true;
    for (const std::string* part : {&first, &second}) {
        if (ok && !part->empty() &&
            FileObj->fwrite(part->data(), 1, static_cast<unsigned>(part->size()), filePtr) !=
                part->size())
            ok = false;
    }
    if (ok && (FileObj->fflush(filePtr) != 0 || FileObj->ferror(filePtr) != 0))
        ok = false;
    if (!ok)
        runoutput::noteWriteFailure();
    // The file stays open for the run; the next block asks for it again.
    filePtr = nullptr;
    return ok;
}
