/* The whole command: one command family, an optional kxonly, then the output
   options; or page alone, which asks for the help on help. */

clOption
    : CliYaccInit standAlonePageOp
    | CliYaccInit MWclOption printeropwithnolog
    ;

/* Reduced first, before any token is read. */
CliYaccInit
    : %empty
      {
          g_yacc_attributeListPtr = cmdObjectP->getAttributeList();
          cmdObjectP->setMWCLI(1);
      }
    ;

MWclOption
    : MWclSubOption
    | MWclSubOption kxOnly
    ;

kxOnly
    : TOKEN_KXONLY { addAttribute(TOKEN_KXONLY, ""); }
    ;

standAlonePageOp
    : TOKEN_PAGE
      {
          setVerb(TOKEN_HELP_MWCLI);
          setProcessor(TOKEN_CPID_HELP);
          addAttribute(TOKEN_HELP_HELP, tostr(TOKEN_HELP_HELP));
      }
    ;

/* Only output options. The command families add their own alternatives. */
MWclSubOption
    : %empty
    ;

printeropwithnolog
    : %empty
    | printerop
    | nologoption
    | printerop nologoption
    | nologoption printerop
    ;

nologoption
    : TOKEN_NOLOG { addAttribute(TOKEN_NOLOG, ""); }
    ;

printerop
    : TOKEN_SET_LOG_FILE_NAME { addAttribute(TOKEN_LOG_FILE, "Velsas.log"); }
    | TOKEN_SET_LOG_FILE_NAME TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_LOG_FILE, $3); }
    | TOKEN_JSON { cmdObjectP->setPrinterType(json::JSONWriter); }
    | TOKEN_PAGE { cmdObjectP->setprinterpagesize(20); }
    | TOKEN_PAGE TOKEN_EQUAL valueOpt { cmdObjectP->setprinterpagesize(leadingNumber($3)); }
    ;

valueOpt
    : TOKEN_ALPHANUM_CONSTANT
    | TOKEN_NUMBER
    ;
