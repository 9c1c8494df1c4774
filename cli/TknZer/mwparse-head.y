/* The object-path grammar. This head holds the parser settings and the
   syntax-error report; the token declarations are generated from the token
   table, and the rules of every command family follow in their own files. */

%define api.pure full
%define api.prefix {mw}
%define api.value.type {char*}
%define parse.error custom
%param {void* scanner}
%start clOption

%code {
#include <cstdlib>
#include <cstring>
#include <string>

// The parser's own token enumeration carries the token names and numbers
// here; TokenIds.h, which has the same, must not be included beside it.
// The parser calls the shared scanner itself, not a prefixed copy.
#undef yylex
#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/GrammarSupport.h"
#include "cli/TknZer/Lexer.h"

// A family's own helpers, when it has any, live in grammar/<family>.h.
#if __has_include("cli/TknZer/grammar/frame.h")
#include "cli/TknZer/grammar/frame.h"
#endif
#if __has_include("cli/TknZer/grammar/objects.h")
#include "cli/TknZer/grammar/objects.h"
#endif
#if __has_include("cli/TknZer/grammar/options.h")
#include "cli/TknZer/grammar/options.h"
#endif
#if __has_include("cli/TknZer/grammar/help.h")
#include "cli/TknZer/grammar/help.h"
#endif
#if __has_include("cli/TknZer/grammar/ctrl_set.h")
#include "cli/TknZer/grammar/ctrl_set.h"
#endif
#if __has_include("cli/TknZer/grammar/hba_set.h")
#include "cli/TknZer/grammar/hba_set.h"
#endif
#if __has_include("cli/TknZer/grammar/ctrl_show.h")
#include "cli/TknZer/grammar/ctrl_show.h"
#endif
#if __has_include("cli/TknZer/grammar/security.h")
#include "cli/TknZer/grammar/security.h"
#endif
#if __has_include("cli/TknZer/grammar/config.h")
#include "cli/TknZer/grammar/config.h"
#endif
#if __has_include("cli/TknZer/grammar/vd_add.h")
#include "cli/TknZer/grammar/vd_add.h"
#endif
#if __has_include("cli/TknZer/grammar/vd.h")
#include "cli/TknZer/grammar/vd.h"
#endif
#if __has_include("cli/TknZer/grammar/dg_foreign.h")
#include "cli/TknZer/grammar/dg_foreign.h"
#endif
#if __has_include("cli/TknZer/grammar/drive.h")
#include "cli/TknZer/grammar/drive.h"
#endif
#if __has_include("cli/TknZer/grammar/jbod_fw.h")
#include "cli/TknZer/grammar/jbod_fw.h"
#endif
#if __has_include("cli/TknZer/grammar/firmware.h")
#include "cli/TknZer/grammar/firmware.h"
#endif
#if __has_include("cli/TknZer/grammar/maintenance.h")
#include "cli/TknZer/grammar/maintenance.h"
#endif
#if __has_include("cli/TknZer/grammar/events.h")
#include "cli/TknZer/grammar/events.h"
#endif
#if __has_include("cli/TknZer/grammar/encl_bbu.h")
#include "cli/TknZer/grammar/encl_bbu.h"
#endif
#if __has_include("cli/TknZer/grammar/phy.h")
#include "cli/TknZer/grammar/phy.h"
#endif
#if __has_include("cli/TknZer/grammar/system.h")
#include "cli/TknZer/grammar/system.h"
#endif

// The parser stack is fixed: a command that needs more is refused.
#define YYINITDEPTH 2000
#define YYMAXDEPTH 2000
}

/* The scanner's lexical-error code, and the undefined token. */
%token YYerror 867
%token YYUNDEF 868
