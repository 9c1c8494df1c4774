%%

/* Symbols are named as declared; the end of the text and an undeclared id
   keep the names users of this tool have always seen. */
static const char* symbolName(yysymbol_kind_t kind) {
    if (kind == YYSYMBOL_YYEOF)
        return "$end";
    if (kind == YYSYMBOL_YYUNDEF)
        return "$undefined";
    return yysymbol_name(kind);
}

/* "syntax error, unexpected X, expecting A or B": at most four expected
   tokens are named, in declaration order; with more, none are. */
static int yyreport_syntax_error(const yypcontext_t* ctx, void* scanner) {
    if (yypact_value_is_default(yypact[+*ctx->yyssp])) {
        mwerror(scanner, "syntax error");
        return 0;
    }
    std::string message = "syntax error, unexpected ";
    message += symbolName(yypcontext_token(ctx));
    int expected = yypcontext_expected_tokens(ctx, nullptr, 0);
    if (expected >= 1 && expected <= 4) {
        yysymbol_kind_t names[4];
        yypcontext_expected_tokens(ctx, names, 4);
        for (int i = 0; i < expected; ++i) {
            message += i == 0 ? ", expecting " : " or ";
            message += symbolName(names[i]);
        }
    }
    mwerror(scanner, message.c_str());
    return 0;
}
