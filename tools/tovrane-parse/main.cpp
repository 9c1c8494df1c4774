// tovrane-parse ARGS...: shows how tovrane would parse its arguments. Runs the
// same argument handling and tokenizer, then prints the parsed command as one
// JSON line:
//   {"verb":N,"cpid":N,"objType":N,"writer":N,"pageSize":N,"dummy":bool,"attrs":[[key,"value"],...]}
// Grammar messages go to standard error.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Thm/TaskhandManager.h"
#include "cli/TknZer/Tokenizer.h"

namespace {

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    std::string text;
    bool nolog = false;
    if (prepareCommandText(argc, argv, text, nolog) != 0)
        return 1;

    // The grammar prints its messages on standard output; here they belong on
    // standard error, so the JSON line stays alone on standard output.
    std::fflush(stdout);
    int savedOut = dup(1);
    dup2(2, 1);
    CmdObject command;
    Tokenizer tokenizer;
    TokenList* tokens = tokenizer.tokenize(text, &command);
    std::fflush(stdout);
    dup2(savedOut, 1);
    close(savedOut);

    std::string line = "{\"verb\":" + std::to_string(command.getTokenId()) +
                       ",\"cpid\":" + std::to_string(command.getCmdProcessorID()) +
                       ",\"objType\":" + std::to_string(command.getObjType()) +
                       ",\"writer\":" + std::to_string(command.getPrinterType()) +
                       ",\"pageSize\":" + std::to_string(command.getprinterpagesize()) +
                       ",\"dummy\":" + (tokenizer.isDummyParse() ? "true" : "false") +
                       ",\"attrs\":[";
    KeyValuePairList* attrs = command.getAttributeList();
    bool first = true;
    for (auto it = attrs->begin(); it != attrs->end(); ++it) {
        KeyValue* kv = *it;
        line += first ? "[" : ",[";
        first = false;
        line += std::to_string(kv->getKey()) + "," + jsonText(kv->getValue()) + "]";
    }
    line += "]}\n";
    std::fputs(line.c_str(), stdout);
    return tokens ? 0 : 1;
}
