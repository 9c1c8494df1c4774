#include "cli/ThErrStr/ThError.h"

#include <cstdarg>
#include <memory>

#include "cli/ThUtil/ThFormat.h"
#include "cli/ThUtil/ThPrint.h"
#include "libmods/PelUtil/json/elements.h"

S16 ThError::errorNumber_ = 0;

ThError* ThError::getInstance() {
    static ThError instance;
    return &instance;
}

void ThError::setErrorNumber(S16 errorNumber) {
    errorNumber_ = errorNumber;
}

int ThError::getErrorNumber() {
    return -static_cast<int>(static_cast<U16>(errorNumber_));
}

const std::string& ThError::getErrorString(S16 errorNumber) {
    return TaskhandErrorStrings::getErrorString(errorNumber);
}

void ThError::printErrorString(const std::string& text) {
    ThPrint::getInstance()->print(text, false);
}

int ThError::buildStatusJson(int statusCode, std::string legacyMsg, json::Object& cmdInfo,
                             json::Object& result) {
    result["Status Code"] = json::Number(statusCode);
    result["Status"] = json::String(statusCode == 0 ? "Success" : "Failure");
    if (legacyMsg.empty()) {
        std::unique_ptr<std::string> text(TaskhandErrorStrings::getStatusMsgString(statusCode));
        result["Description"] = json::String(*text);
    } else {
        result["Description"] = json::String(legacyMsg);
    }
    if (!cmdInfo.Empty())
        result["Object Information"] = cmdInfo;
    return 0;
}

void SET_PRINT_ERROR(int n, ...) {
    ThError* error = ThError::getInstance();
    error->setErrorNumber(static_cast<S16>(n));
    const std::string& format = error->getErrorString(static_cast<S16>(n));
    if (format.empty())
        return;
    va_list args;
    va_start(args, n);
    std::string text = vformatBounded(1023, format.c_str(), args);
    va_end(args);
    error->printErrorString(text);
}
