// The host section of the full controller report: date, operating system,
// memory, driver and processor. Each piece leaves its lines out when its
// source is missing.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/diag/SwZebLogCp.h"
#include "cli/CpMgmt/CmdPro/diag/SwZebLogCpText.h"
#include "cli/CpMgmt/CmdPro/events/EventText.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/FileIO/NamedFile.h"
#include "libmods/System/ProgramOutput.h"

#ifndef TOVRANE_HOST_HARDWARE_COMMAND
#define TOVRANE_HOST_HARDWARE_COMMAND "/bin/hvcmd"
#endif

using namespace zeblog;

namespace {

const char kDriverName[] = "quintora_sas";
const char kDriverVersionFile[] = "/sys/bus/pci/drivers/quintora_sas/version";
// Far more than any host's hardware report.
constexpr size_t kMaxReportBytes = 1u << 20;
// The report is read in lines of at most this many characters, a longer
// line in several pieces.
constexpr size_t kReportLineChars = 1023;

// The pieces of the report that hold the key, back to back: the value sits
// at a fixed offset from the start of the first one.
std::string piecesWith(const std::string& report, const char* key) {
    std::string matches;
    size_t at = 0;
    while (at < report.size()) {
        const size_t end = report.find('\n', at);
        size_t length = (end == std::string::npos ? report.size() : end + 1) - at;
        if (length > kReportLineChars)
            length = kReportLineChars;
        const std::string piece = report.substr(at, length);
        if (piece.find(key) != std::string::npos)
            matches += piece;
        at += length;
    }
    return matches;
}

}  // namespace

void SwZebLogCp::GetPresentTime() {
    const time_t now = time(nullptr);
    tm local{};
    if (!localtime_r(&now, &local))
        return;
    const char* suffix = local.tm_hour > 11 ? "PM" : "AM";
    if (local.tm_hour > 12)
        local.tm_hour -= 12;
    else if (local.tm_hour == 0)
        local.tm_hour = 12;
    const std::string stamp = evttext::asctimeText(local);
    put(format("%-20s%.19s %s\n", "Date/Time:", stamp.c_str(), suffix));
}

void SwZebLogCp::GetOSVersion(int flag) {
    FILE* file = namedfile::fopenForReading("/proc/version");
    if (!file)
        return;
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return;
    }
    char text[256] = {};
    const size_t got = std::fread(text, 1, 100, file);
    std::fclose(file);
    if (void* paren = std::memchr(text, '(', got))
        *static_cast<char*>(paren) = '\0';
    put(format("%-20s%s\n", flag ? "Operating System:" : "Operating Version:", text));
}

void SwZebLogCp::GetDrvInfo() {
    FILE* file = namedfile::fopenForReading(kDriverVersionFile);
    if (!file)
        return;
    char version[256] = {};
    const bool read = std::fgets(version, 255, file) != nullptr;
    std::fclose(file);
    if (!read)
        return;
    const size_t length = std::strlen(version);
    if (length > 0)
        version[length - 1] = '\0';
    put("Driver Name:        ");
    put(kDriverName);
    lineBreak();
    put("Driver Version:     ");
    put(version);
}

void SwZebLogCp::printHostHardwareValue(const char* key, size_t offset, bool wholeLine,
                                        char endChar, const char* label, bool memoryLine) {
    std::string report;
    if (!runProgramOutput(TOVRANE_HOST_HARDWARE_COMMAND, {"hostsvc/hosthardware"}, report,
                          kMaxReportBytes)) {
        DEBUG_LOG(4, "SwZebLogCp host-hardware report %s not run", TOVRANE_HOST_HARDWARE_COMMAND);
        return;
    }
    const std::string matches = piecesWith(report, key);
    std::string value;
    if (matches.size() > offset) {
        if (wholeLine) {
            // One line of at most 254 characters, its line end included.
            const size_t end = matches.find('\n', offset);
            const size_t length = end == std::string::npos ? std::string::npos : end + 1 - offset;
            value = matches.substr(offset, length).substr(0, 254);
        } else {
            value = matches.substr(offset, 15);
        }
        const size_t cut = value.find(endChar);
        if (cut != std::string::npos)
            value.resize(cut);
        // The value is printed as text; a NUL in the report ends it there.
        value.resize(std::strlen(value.c_str()));
    }
    if (memoryLine)
        put(format("%-20s%s KB\n", label, value.c_str()));
    else
        put(format("%-20s%s", label, value.c_str()));
}

void SwZebLogCp::GetMemInfo() {
    printHostHardwareValue("memorySize", 16, false, ',', "Physical Memory:", true);
}

void SwZebLogCp::GetProcessorInfo() {
    printHostHardwareValue("description", 24, true, '"', "Processor:", false);
}
