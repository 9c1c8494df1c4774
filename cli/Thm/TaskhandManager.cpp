/*
 * Turns the program's arguments into one command text, runs it and wraps the output in an XML
 * envelope. prepareCommandText comes first, since it normalizes help options in argv and sets the
 * help flag that createCmdString reads while spacing out the object path. process then tokenizes
 * the text, applies paging and log options, makes one command per addressed controller and passes
 * the list to the controller dispatcher. Screen and file routing is kept in the display mask of
 * the process's ThPrint, while status blocks go through json::Writer.
 */
#include "cli/Thm/TaskhandManager.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CpCtMgmt/CpControllerMgmt.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThUtil/ThPrint.h"
#include "cli/ThUtil/ThRedact.h"
#include "cli/ThUtil/ThStatusHead.h"
#include "cli/TknZer/TokenIds.h"
#include "cli/TknZer/Tokenizer.h"
#include "libmods/CtrlMgmt/ControllerMgmt.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/Logger/ThLog.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/System/System.h"

bool _gmwcliHelp = false;
// Set by process for the all-controllers form; handleOuput then leaves out the "Controller"
// member.
bool token_C_All = false;

namespace {

bool isObjectLetter(char c) {
    // The cast keeps toupper defined for bytes above 127 where char is signed.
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

std::vector<std::string> argumentsOf(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}

// The arguments as one command text, each followed by a blank.
std::string joinArguments(const std::vector<std::string>& args) {
    if (args.empty())
        return "pleh ? ";
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) {
        // Only the first argument is translated: a leading "-v" becomes "version", while a later
        // "v" stays as typed.
        text += i == 0 && isOneOf(args[0].c_str(), {"-v", "v"}) ? "version" : args[i];
        text += ' ';
    }
    return text;
}

}  // namespace

TaskhandManager* TaskhandManager::getInstance() {
    static TaskhandManager instance;
    return &instance;
}

// Puts blanks between the parts of the object path so that the tokenizer sees them separately:
// "/c0/v1 show" becomes "/ c 0/ v 1 show". With the help flag set, numbers give way to a
// placeholder and the same input becomes "/ cx/ vx show". A null input is treated as empty.
int TaskhandManager::createCmdString(char* inputStr, std::string& outputStr) {
    const std::string input = inputStr ? inputStr : "";
    // A text with a separate -f argument is passed on unchanged, path included.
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
        // The path runs from the first slash to the first blank of the input; blanks added to the
        // output do not end it. Letters and digits in later words, such as the "c0" in "/c0 show
        // c0", are therefore left alone.
        const bool inPath = !blankSeen && slashSeen;
        if (c == ' ') {
            blankSeen = true;
            out += c;
        } else if (c == '/' || c == '\\') {
            out += c;
            // After the first "=" slashes belong to a value, so "file=/tmp/a" keeps its path in
            // one piece.
            if (!equalSeen)
                out += ' ';
            slashSeen = true;
        } else if (isObjectLetter(c) && inPath) {
            out += c;
            if (i + 1 < input.size() && isDigit(input[i + 1]) && !help)
                out += ' ';
        } else if (isDigit(c) && help && inPath) {
            // Only the first digit of a run writes the placeholder, so "/c12" becomes "/ cx" and
            // not "/ cxx".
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

void DISABLE_SCREEN_OUTPUT() {
    ThPrint* print = ThPrint::getInstance();
    // Clears bit 0 and keeps the file bit: a mask of 3 becomes 2.
    print->setDisplayValue(static_cast<U8>(print->getDisplayValue() & 0xFE));
}

void DISABLE_FILE_OUTPUT() {
    ThPrint* print = ThPrint::getInstance();
    // Clears bit 1 and keeps the screen bit: a mask of 3 becomes 1.
    print->setDisplayValue(static_cast<U8>(print->getDisplayValue() & 0xFD));
}

void ENABLE_FILE_OUTPUT() {
    ThPrint* print = ThPrint::getInstance();
    print->setDisplayValue(static_cast<U8>(print->getDisplayValue() | 0x02));
}

TaskhandCleaner::~TaskhandCleaner() {
    ControllerMgmt::getInstance(255);
    ControllerMgmt::deregisterVdIdList();
}

// Applies the options that act on the printer and the loggers rather than on a controller. An
// option that takes a value advances the index past it, so the value is not examined as an option
// itself. A bad value gives -1, but the remaining tokens are still handled.
int TaskhandManager::handleTokens(TokenList* tokenListPtr) {
    if (!tokenListPtr)
        return 0;
    int result = 0;
    const U16 count = tokenListPtr->getCount();
    ThPrint* print = ThPrint::getInstance();
    // Stores the number only when the token is a number with an integer value; otherwise the
    // caller's variable stays untouched.
    auto numberOf = [&](U16 at, U8& value) {
        Token* token = tokenListPtr->get(at);
        auto* number = dynamic_cast<TokenValueInt*>(token->getTokenValue());
        if (token->getTokenId() != TOKEN_NUMBER || !number)
            return false;
        value = static_cast<U8>(number->getValue());
        return true;
    };
    for (U16 i = 0; i < count; ++i) {
        const U16 id = tokenListPtr->get(i)->getTokenId();
        const bool last = i + 1 >= count;
        if (id == TOKEN_PAGE) {
            // Three forms are accepted: a bare page option at the end means 24 lines, "page 30"
            // and "page=30" both mean 30. When no number follows the equals sign, the line count
            // stays as it was.
            if (last) {
                print->setPageBreakLineCount(24);
                continue;
            }
            U8 lines = 0;
            const U16 next = tokenListPtr->get(++i)->getTokenId();
            if (numberOf(i, lines)) {
                print->setPageBreakLineCount(lines);
            } else if (next == TOKEN_EQUAL) {
                if (i + 1 < count && numberOf(++i, lines))
                    print->setPageBreakLineCount(lines);
            } else {
                result = -1;
            }
        } else if (id == TOKEN_SET_LOG_FILE_NAME) {
            if (last) {
                DISABLE_SCREEN_OUTPUT();
                continue;
            }
            Token* value = tokenListPtr->get(++i);
            auto* text = dynamic_cast<TokenValueStr*>(value->getTokenValue());
            if (value->getTokenId() == TOKEN_ALPHANUM_CONSTANT && text) {
                print->setFileName(text->getValue());
                DISABLE_SCREEN_OUTPUT();
            } else {
                result = -1;
            }
        } else if (id == TOKEN_NOLOG) {
            THAPPLOG_SET_OPTION(NO_LOG);
            THLOG_SET_OPTION(NO_LOG);
            DISABLE_FILE_OUTPUT();
        }
    }
    return result;
}

// Writes one "Command Status" block. The result is 0 even when retCode reports a failure, so a
// caller must keep the failure itself, as process does with runError. A display id of 255 means
// that no controller is named.
int TaskhandManager::handleOuput(int retCode, std::string opStat, U8 adpDisplayId) {
    json::Object status;
    addStatusHead(status);
    if (!token_C_All && adpDisplayId != 255)
        status["Controller"] = json::Number(adpDisplayId);
    status["Status"] = json::String(retCode != 0 ? "Failure" : "Success");
    status["Description"] = json::String(opStat.empty() ? "None" : opStat);
    json::Object block;
    block["Command Status"] = status;
    json::Writer::Write(block);
    return 0;
}

int prepareCommandText(int argc, char** argv, std::string& commandText, bool& nolog) {
    nolog = false;
    for (int i = 0; i < argc; ++i) {
        if (isOneOf(argv[i], {"-HELP", "-h", "-?"})) {
            // The option is overwritten in place, so argv must be writable; "-HELP" shrinks to
            // "h", which the next loop recognizes as a help word.
            std::memset(argv[i], 0, std::strlen(argv[i]));
            argv[i][0] = 'h';
        } else if (strcasecmp(argv[i], "nolog") == 0) {
            nolog = true;
            _logLevel = 0;
        }
    }
    bool helpAsked = false, legacyAsked = false;
    // The search starts at the second argument after the program name, so help given as the first
    // word does not set the flag. "legacy" anywhere in that range suppresses it, and real numbers
    // then stay in the path.
    for (int i = 2; i < argc; ++i) {
        if (isOneOf(argv[i], {"HELP", "H", "?"}))
            helpAsked = true;
        if (strcasecmp(argv[i], "LEGACY") == 0)
            legacyAsked = true;
    }
    // Must be set before createCmdString runs below, which reads it.
    if (helpAsked && !legacyAsked)
        _gmwcliHelp = true;
    std::string text = joinArguments(argumentsOf(argc, argv));
    return TaskhandManager::getInstance()->createCmdString(text.data(), commandText);
}

// Builds the text for the log by the same joining and spacing as the executed command. Call it
// after prepareCommandText, so that the rewritten help options and the help flag are the same for
// both texts.
std::string loggedCommandText(int argc, char** argv) {
    // Hidden argument by argument, as the shell split them: a secret holding
    // a blank is one argument, and the whole of it goes.
    std::string text = joinArguments(redactArguments(argumentsOf(argc, argv)));
    std::string logged;
    TaskhandManager::getInstance()->createCmdString(text.data(), logged);
    return logged;
}

namespace {

constexpr U32 kAllControllers = 499;  // the /call form's controller value
constexpr U32 kLastControllerNumber = 250;
// Lies above the last controller number, so it cannot be mistaken for a real controller, and it
// still fits in a U8.
constexpr U8 kAllDisplayId = 252;

void writeEnvelopeOpening() {
    std::fputs("<?xml version=\"1.0\"?><output xmlns:kolcli=\"tovrane\">\n", stdout);
    std::fputs("<list type=\"string\">\n", stdout);
    std::fputs("<string>\n", stdout);
}

// Each return path of process after the opening must come through here once, or the XML elements
// stay open.
void writeEnvelopeClosing() {
    // The JSON payload is one document whatever happened in between.
    json::Writer::endDocument();
    std::fputs("</string></list>", stdout);
    std::fputs("</output>", stdout);
    std::fflush(stdout);
}

}  // namespace

// Runs one command text and returns the dispatcher's status, or -1 for a failed parse, a missing
// dispatcher or a rejected controller. Passing null for cmdObjPtr makes it create the command
// object; an object passed in is taken over and deleted here unless it goes into the command list
// itself.
int TaskhandManager::process(const std::string& cliOption, CmdObject* cmdObjPtr) {
    DISABLE_FILE_OUTPUT();
    writeEnvelopeOpening();

    auto* tokenizer = new Tokenizer();
    if (!cmdObjPtr)
        cmdObjPtr = new CmdObject();
    TokenList* tokens = tokenizer->tokenize(cliOption, cmdObjPtr);
    if (!tokens) {
        delete tokenizer;
        delete cmdObjPtr;
        // Standard output stays one well-formed document.
        writeEnvelopeClosing();
        return -1;
    }
    handleTokens(tokens);
    // Read now because the tokenizer is deleted on the next line, while the answer is needed
    // further down.
    const bool dummyParse = tokenizer->isDummyParse();
    delete tokenizer;

    // The writer must be configured before the controller loop, which may already write a status
    // block through handleOuput.
    json::WriterFactory::setWriterType(cmdObjPtr->getPrinterType());
    json::Writer::lines_done = 0;
    json::Writer::lines_per_page = cmdObjPtr->getprinterpagesize();

    auto* commands = new ArrayList<ParsedObject*>(4);
    KeyValueAdapter keyValues(*cmdObjPtr->getAttributeList());
    int runError = 0;

    // This comes after handleTokens, so a log file named here turns file output back on even if a
    // nolog token had turned it off. The mask ends as file only.
    if (keyValues.count(TOKEN_LOG_FILE) > 0) {
        ENABLE_FILE_OUTPUT();
        const std::string name = keyValues.get(TOKEN_LOG_FILE, 0)->getValue();
        json::Writer::fileName = name;
        ThPrint::getInstance()->setFileName(name);
        json::Writer::is_log_file_option_selected = true;
        DISABLE_SCREEN_OUTPUT();
    }

    const int controllerCount = keyValues.count(TOKEN_OBJ_CONTROLLER);
    // True when the list holds the parsed command itself rather than copies, in which case it must
    // not be deleted here.
    bool ownCommandListed = false;
    if (controllerCount > 0 && !dummyParse) {
        // Only the first controller value is checked for the all-controllers form.
        const bool all =
            keyValues.get(TOKEN_OBJ_CONTROLLER, 0)->getIntValue() == kAllControllers;
        for (int i = 0; i < controllerCount; ++i) {
            U32 number = kAllDisplayId;
            if (all)
                token_C_All = true;
            else
                number = keyValues.get(TOKEN_OBJ_CONTROLLER, i)->getIntValue();
            // The all-controllers id of 252 exceeds the limit of 250 and passes only through the
            // flag. A rejected number gets its own failure block and the loop goes on, so in a
            // request for controllers 0 and 251 the command for 0 still runs.
            if (number <= kLastControllerNumber || token_C_All) {
                commands->add(new CmdObject(cmdObjPtr, static_cast<U8>(number)));
            } else {
                char text[64];
                std::snprintf(text, sizeof(text), "Controller %d not found ",
                              static_cast<U8>(number));
                handleOuput(-1, text, static_cast<U8>(number));
                runError = -1;
            }
        }
    } else {
        commands->add(cmdObjPtr);
        ownCommandListed = true;
    }

    // Sets the process-wide flag for the first matching verb before dispatch starts, then stops
    // looking.
    for (U16 i = 0; i < commands->getCount(); ++i) {
        const U16 verb = commands->get(i)->getTokenId();
        if (verb == TOKEN_DOWNLOAD) {
            isFWDownload = true;
            break;
        }
        if (verb == TOKEN_ERASE) {
            isEraseCommand = true;
            break;
        }
        if (verb == TOKEN_GET || verb == TOKEN_SET) {
            isGetCommand = true;
            break;
        }
    }
    for (U16 i = 0; i < commands->getCount(); ++i) {
        auto* command = static_cast<CmdObject*>(commands->get(i));
        KeyValueAdapter attributes(*command->getAttributeList());
        const int total = attributes.count();
        // Starts past as many attributes as there are controller keys, which relies on those keys
        // standing first: with two of them among five attributes, indexes 2 to 4 are examined.
        for (int at = attributes.count(TOKEN_OBJ_CONTROLLER); at < total; ++at) {
            KeyValue* kv = attributes.get(at);
            if (kv && kv->getKey() == TOKEN_KXONLY)
                isKXOnly = true;
        }
    }

    CpControllerMgmt* dispatch = CpControllerMgmt::getInstance();
    if (!dispatch) {
        if (!ownCommandListed)
            delete cmdObjPtr;
        writeEnvelopeClosing();
        return -1;
    }
    int status = dispatch->process(commands);
    // The copies went with the list; the parsed command itself stays ours.
    if (!ownCommandListed)
        delete cmdObjPtr;
    // A dispatcher failure keeps its own code; a rejected controller number only replaces a
    // success.
    if (status == 0 && runError != 0)
        status = runError;
    writeEnvelopeClosing();
    return status;
}
