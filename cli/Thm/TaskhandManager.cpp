#include "cli/Thm/TaskhandManager.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "libmods/Logger/DebugFileLogger.h"

bool _gmwcliHelp = false;
bool token_C_All = false;

namespace {

bool isObjectLetter(char c) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'P':
        case 'S':
        case 'V':
            return true;
        default:
            return false;
    }
}

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool isOneOf(const char* arg, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (strcasecmp(arg, w) == 0)
            return true;
    }
    return false;
}

}  // namespace

TaskhandManager* TaskhandManager::getInstance() {
    static TaskhandManager instance;
    return &instance;
}

int TaskhandManager::createCmdString(char* inputStr, std::string& outputStr) {
    const std::string input = inputStr ? inputStr : "";
    if (input.find(" -f ") != std::string::npos) {
        outputStr = input;
        return 0;
    }
    const bool help = _gmwcliHelp;
    bool blankSeen = false, slashSeen = false, equalSeen = false;
    std::string out;
    out.reserve(input.size() * 2 + 2);
    for (size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        const bool inPath = !blankSeen && slashSeen;
        if (c == ' ') {
            blankSeen = true;
            out += c;
        } else if (c == '/' || c == '\\') {
            out += c;
            if (!equalSeen)
                out += ' ';
            slashSeen = true;
        } else if (isObjectLetter(c) && inPath) {
            out += c;
            if (i + 1 < input.size() && isDigit(input[i + 1]) && !help)
                out += ' ';
        } else if (isDigit(c) && help && inPath) {
            if (i == 0 || !isDigit(input[i - 1]))
                out += 'x';
        } else {
            if (c == '=')
                equalSeen = true;
            out += c;
        }
    }
    outputStr = out;
    return 0;
}

int prepareCommandText(int argc, char** argv, std::string& commandText, bool& nolog) {
    nolog = false;
    for (int i = 0; i < argc; ++i) {
        if (isOneOf(argv[i], {"-HELP", "-h", "-?"})) {
            std::memset(argv[i], 0, std::strlen(argv[i]));
            argv[i][0] = 'h';
        } else if (strcasecmp(argv[i], "nolog") == 0) {
            nolog = true;
            _logLevel = 0;
        }
    }
    TaskhandManager* manager = TaskhandManager::getInstance();
    if (argc < 2) {
        std::string help = "pleh ? ";
        return manager->createCmdString(help.data(), commandText);
    }
    std::string text = isOneOf(argv[1], {"-v", "v"}) ? "version" : argv[1];
    text += ' ';
    bool helpAsked = false, legacyAsked = false;
    for (int i = 2; i < argc; ++i) {
        text += argv[i];
        text += ' ';
        if (isOneOf(argv[i], {"HELP", "H", "?"}))
            helpAsked = true;
        if (strcasecmp(argv[i], "LEGACY") == 0)
            legacyAsked = true;
    }
    if (helpAsked && !legacyAsked)
        _gmwcliHelp = true;
    return manager->createCmdString(text.data(), commandText);
}
