// The process's error number and the printing of error strings.
#pragma once

#include <string>

#include "cli/ThErrStr/TaskhandErrorStrings.h"
#include "libmods/PelUtil/TvTypes.h"

namespace json {
class Object;
}

class ThError {
  public:
    static ThError* getInstance();
    virtual ~ThError() {}

    void setErrorNumber(S16 errorNumber);
    // The stored number read as unsigned 16 bits and negated (0x0101 gives
    // -257).
    int getErrorNumber();
    const std::string& getErrorString(S16 errorNumber);
    void printErrorString(const std::string& text);

    // Sets "Status Code", "Status", "Description" (legacyMsg, or the status
    // text of the code when it is empty) and, when cmdInfo has members,
    // "Object Information" in result; members already there keep their place.
    // Always 0.
    int buildStatusJson(int statusCode, std::string legacyMsg, json::Object& cmdInfo,
                        json::Object& result);

  private:
    ThError() = default;

    static S16 errorNumber_;
};

#define SET_ERROR(n) ThError::getInstance()->setErrorNumber(n)
#define GET_ERROR() ThError::getInstance()->getErrorNumber()

// Stores n and prints its error string, formatted with the further arguments
// (at most 1023 characters); an error number without a text prints nothing.
void SET_PRINT_ERROR(int n, ...);
