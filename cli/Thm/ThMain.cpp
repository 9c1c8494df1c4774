// Program entry. Until the command language and dispatch are in place the tool
// opens its debug log and frames an empty run for the host's management
// command line.
#include <strings.h>

#include <cstdio>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/writer.h"

namespace {

// Creates the output writers and the shared result objects before main.
class GlobalConstruction {
  public:
    GlobalConstruction() { gConstructor(); }
};

GlobalConstruction _cnstrct;

}  // namespace

int main(int argc, char** argv) {
    bool nolog = false;
    for (int i = 0; i < argc; ++i) {
        if (strcasecmp(argv[i], "nolog") == 0) {
            nolog = true;
            _logLevel = 0;
        }
    }
    DebugFileLogger* debugLog = DebugFileLogger::getInstance(nolog);

    std::fputs("<?xml version=\"1.0\"?><output xmlns:kolcli=\"tovrane\">\n", stdout);
    std::fputs("<list type=\"string\">\n", stdout);
    std::fputs("<string>\n", stdout);
    json::Writer::endDocument();
    std::fputs("</string></list>", stdout);
    std::fputs("</output>", stdout);

    if (debugLog)
        DebugFileLogger::destroyInstance();
    return 0;
}
