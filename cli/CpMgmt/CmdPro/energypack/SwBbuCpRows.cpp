// The rows and error objects every energy-pack report builds, and the date
// text of firmware times.
#include <cstdio>

#include "cli/CpMgmt/CmdPro/energypack/SwBbuCp.h"
#include "cli/CpMgmt/CmdPro/energypack/SwBbuCpTexts.h"

void SwBbuCp::formOpStat(int code, std::string property, std::string value, std::string message) {
    if (code == 0) {
        objResp.Clear();
        objResp["Property"] = json::String(property);
        objResp["Value"] = json::String(value);
        return;
    }
    objErr.Clear();
    objErr["Ctrl"] = json::Number(ctrlID);
    objErr["Status"] = json::String("Failed");
    objErr["Property"] = json::String(property);
    objErr["ErrMsg"] = json::String(message.empty() ? "-" : message);
    objErr["ErrCd"] = json::Number(code);
}

void SwBbuCp::formNumOpStat(int code, std::string property, int value, std::string message) {
    formOpStat(code, property, "", message);
    if (code == 0)
        objResp["Value"] = json::Number(value);
}

void SwBbuCp::convertSecondstoDate(unsigned int seconds, unsigned char* text) {
    // The longest text, "9999/12/31  23:59:59", takes 21 bytes with its end.
    std::snprintf(reinterpret_cast<char*>(text), 21, "%s", bbutext::secondsToDate(seconds).c_str());
}
