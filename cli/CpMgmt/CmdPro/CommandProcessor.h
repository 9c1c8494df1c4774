// What both factories hand out: one object that runs one parsed command on
// the controller of a wrapper.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

class CpController;
class ParsedObject;

class CommandProcessor {
  public:
    virtual int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) = 0;
    // One run always completes a command; nothing overrides this.
    virtual bool isDone() { return true; }
    virtual ~CommandProcessor() = default;
};
