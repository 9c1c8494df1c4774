
/* Commands on the system as a whole, without an object path: the overview of
   all controllers, the run-time trace dump, the UEFI driver logs and the OTC
   record; each with its help request. */
MWclSubOption
    : SystemShow
    | SystemGet
    | GetOtc
    ;

SystemShow
    : TOKEN_SHOW { sysCommand(TOKEN_SHOW, TOKEN_CPID_SYSTEM_SHOW); }
    | TOKEN_SHOW fileName { sysCommand(TOKEN_SHOW, TOKEN_CPID_SYSTEM_SHOW); }
    | TOKEN_SHOW TOKEN_ALL
      {
          sysCommand(TOKEN_SHOW, TOKEN_CPID_SYSTEM_SHOW);
          addAttribute(TOKEN_ALL, "");
      }
    | TOKEN_SHOW TOKEN_CTRL_CNT
      {
          sysCommand(TOKEN_SHOW, TOKEN_CPID_SYSTEM_SHOW);
          addAttribute(TOKEN_CTRL_CNT, "");
      }
    | TOKEN_SHOW TOKEN_FILEPATH hlpOpt { sysHelp(TOKEN_FILEPATH, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX); }
    | TOKEN_SHOW TOKEN_FILEPATH TOKEN_TAG_DETAILED hlpOpt
      { sysHelp(TOKEN_TAG_SHOW, TOKEN_FILEPATH, TOKEN_TAG_DETAILED); }
    | TOKEN_SHOW TOKEN_ALL hlpOpt { sysHelp(TOKEN_ALL, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX); }
    | TOKEN_SHOW TOKEN_ALL TOKEN_TAG_DETAILED hlpOpt { sysHelp(TOKEN_ALL, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED); }
    | TOKEN_SHOW TOKEN_CTRL_CNT hlpOpt { sysHelp(TOKEN_CTRL_CNT, TOKEN_TAG_SHOW, TOKEN_TAG_CMDSYTX); }
    | TOKEN_SHOW TOKEN_CTRL_CNT TOKEN_TAG_DETAILED hlpOpt
      { sysHelp(TOKEN_CTRL_CNT, TOKEN_TAG_SHOW, TOKEN_TAG_DETAILED); }
    ;

SystemGet
    : TOKEN_GET TOKEN_RTTDUMP
      {
          sysCommand(TOKEN_GET, TOKEN_CPID_SYSTEM_GET);
          addAttribute(TOKEN_RTTDUMP, "");
      }
    | TOKEN_GET TOKEN_UEFIDRIVERLOGS
      {
          sysCommand(TOKEN_GET, TOKEN_CPID_SYSTEM_GET_DRVLOGS);
          addAttribute(TOKEN_UEFIDRIVERLOGS, "");
      }
    | TOKEN_GET TOKEN_RTTDUMP hlpOpt { sysHelp(TOKEN_TAG_GET, TOKEN_RTTDUMP, TOKEN_TAG_CMDSYTX); }
    | TOKEN_GET TOKEN_RTTDUMP TOKEN_TAG_DETAILED hlpOpt
      { sysHelp(TOKEN_TAG_GET, TOKEN_TAG_DETAILED, TOKEN_RTTDUMP); }
    | TOKEN_GET TOKEN_UEFIDRIVERLOGS hlpOpt { sysHelp(TOKEN_TAG_GET, TOKEN_UEFIDRIVERLOGS, TOKEN_TAG_CMDSYTX); }
    | TOKEN_GET TOKEN_UEFIDRIVERLOGS TOKEN_TAG_DETAILED hlpOpt
      { sysHelp(TOKEN_TAG_GET, TOKEN_TAG_DETAILED, TOKEN_UEFIDRIVERLOGS); }
    ;

GetOtc
    : TOKEN_GET TOKEN_OTC
      {
          sysCommand(TOKEN_GET, TOKEN_CPID_SYSTEM_GET);
          addAttribute(TOKEN_OTC, "");
      }
    | TOKEN_GET TOKEN_OTC TOKEN_FOLDER TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      {
          sysCommand(TOKEN_GET, TOKEN_CPID_SYSTEM_GET);
          addAttribute(TOKEN_FOLDER, $5);
          addAttribute(TOKEN_OTC, "");
      }
    | TOKEN_GET TOKEN_OTC hlpOpt { sysHelp(TOKEN_TAG_GET, TOKEN_OTC, TOKEN_TAG_CMDSYTX); }
    | TOKEN_GET TOKEN_OTC TOKEN_TAG_DETAILED hlpOpt { sysHelp(TOKEN_TAG_GET, TOKEN_TAG_DETAILED, TOKEN_OTC); }
    ;
