/* The older command syntax: only the single word V is accepted. */

%define api.pure full
%define api.value.type {char*}
%param {void* scanner}

%code {
#include "cli/TknZer/Lexer.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 200

// The older grammar reports nothing: a text it refuses goes to the object-path grammar.
static void yyerror(void*, const char*) {}
}

%token TOKEN_APPVERSION 1
%token TOKEN_UNKNOWN 291
%token YYerror 867
%token YYUNDEF 868

%%

clOption
    : clSubOption
    ;

clSubOption
    : %empty { return -1; }
    | TOKEN_UNKNOWN { return -1; }
    | TOKEN_APPVERSION
    ;
