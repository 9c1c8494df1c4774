/*
 * Holds the display mask, paging state and output file name that OsThPrint consults on each print,
 * and hands out the one printer.
 */
#include "cli/ThUtil/ThPrint.h"

#include "cli/ThUtil/OsThPrint.h"

ThPrint* ThPrint::getInstance() {
    // As a static object it is destroyed at normal exit, where its destructor flushes pending file
    // text.
    static OsThPrint instance;
    return &instance;
}

U8 ThPrint::getDisplayValue() {
    return displayValue_;
}

void ThPrint::setDisplayValue(U8 value) {
    displayValue_ = value;
}

U8 ThPrint::getPageBreakLineCount() {
    return pageBreakLineCount_;
}

void ThPrint::setPageBreakLineCount(U8 count) {
    pageBreakLineCount_ = count;
}

std::string ThPrint::getFileName() {
    return printFileName_;
}

void ThPrint::setFileName(const std::string& name) {
    printFileName_ = name;
}

U16 ThPrint::getCurLine() {
    return curLine_;
}

void ThPrint::setCurLine(U16 line) {
    curLine_ = line;
}

void TH_PRINT(const std::string& text) {
    ThPrint::getInstance()->print(text, false);
}
