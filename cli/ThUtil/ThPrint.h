// The print service for text shown outside the result writers: numbered
// messages, error texts and the run manager's own lines, to the screen, to an
// output file, or to both.
#pragma once

#include <string>

#include "libmods/PelUtil/TvTypes.h"

// Display-mask bits: bit 0 the screen, bit 1 the output file.
enum ThPrintDisplayValue : U8 {
    DISPLAY_VALUE_NONE = 0,
    DISPLAY_VALUE_SCREEN = 1,
    DISPLAY_VALUE_FILE = 2,
    DISPLAY_VALUE_BOTH = 3,
};

class ThPrint {
  public:
    // The process's one printer, created on first use.
    static ThPrint* getInstance();

    // complete: the pending file text and this text go to the file now, so
    // that whoever appends to the same file next comes after them.
    virtual void print(const std::string& printString, bool complete) = 0;
    virtual U8 getDisplayValue();
    virtual void setDisplayValue(U8 value);
    virtual U8 getPageBreakLineCount();
    virtual void setPageBreakLineCount(U8 count);
    virtual std::string getFileName();
    virtual void setFileName(const std::string& name);
    virtual U16 getCurLine();
    virtual void setCurLine(U16 line);
    virtual ~ThPrint() {}

  protected:
    ThPrint() = default;

    U8 displayValue_ = DISPLAY_VALUE_BOTH;
    U8 pageBreakLineCount_ = 0;  // 0: no paging
    std::string printFileName_;
    U16 curLine_ = 0;  // lines shown since the last pause
};

// print(text, false) on the process's printer.
void TH_PRINT(const std::string& text);
