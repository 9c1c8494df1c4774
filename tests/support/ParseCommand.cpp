#include "tests/support/ParseCommand.h"

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/ThUtil/ThPrint.h"
#include "cli/Thm/TaskhandManager.h"
#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/Lexer.h"
#include "cli/TknZer/Tokenizer.h"
#include "tests/support/CaptureFd.h"
#include "tests/support/FreshCommand.h"

namespace testsupport {

Parsed parseCommand(const std::vector<std::string>& args) {
    std::vector<std::string> storage = {"tovrane"};
    storage.insert(storage.end(), args.begin(), args.end());

    Parsed p;
    p.text = freshCommandText(storage);
    CmdObject command;
    Tokenizer tokenizer;
    FdCapture out(1);
    TokenList* tokens = tokenizer.tokenize(p.text, &command);
    p.messages = out.finish();
    p.ok = tokens != nullptr;
    p.dummy = tokenizer.isDummyParse();
    p.verb = command.getTokenId();
    p.cpid = command.getCmdProcessorID();
    p.objType = command.getObjType();
    p.writer = command.getPrinterType();
    p.pageSize = command.getprinterpagesize();
    KeyValuePairList* list = command.getAttributeList();
    for (auto it = list->begin(); it != list->end(); ++it)
        p.attrs.emplace_back((*it)->getKey(), (*it)->getValue());
    return p;
}

}  // namespace testsupport
