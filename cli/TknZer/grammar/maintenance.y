/* Maintenance of a whole controller: patrol read, diagnostics, shutdown,
   restart, cache flush, flash erase, erasing flash regions and the connector
   multiplexer mode. */

MWclSubOption
    : CtrlStart
    | CtrlStop
    | CtrlSuspend
    | CtrlResume
    | StartDiag
    | StartDiagWithOption
    | ShutDown
    | Restart
    | FlushCache
    | FlashErase
    | CtrlErase
    | CtrlConnectorMode
    ;

/* Patrol read. */
CtrlStart
    : CtrlNum TOKEN_START TOKEN_PATROLREAD
      {
          setVerb(TOKEN_START);
          setProcessor(TOKEN_CPID_CTRL_START);
          addAttribute(TOKEN_PATROLREAD, "");
      }
    ;

CtrlStop
    : CtrlNum TOKEN_STOP TOKEN_PATROLREAD
      {
          setVerb(TOKEN_STOP);
          setProcessor(TOKEN_CPID_CTRL_STOP);
          addAttribute(TOKEN_PATROLREAD, "");
      }
    ;

CtrlSuspend
    : CtrlNum TOKEN_PAUSE TOKEN_PATROLREAD
      {
          setVerb(TOKEN_PAUSE);
          setProcessor(TOKEN_CPID_CTRL_SUSPEND);
          addAttribute(TOKEN_PATROLREAD, "");
      }
    ;

CtrlResume
    : CtrlNum TOKEN_RESUME TOKEN_PATROLREAD
      {
          setVerb(TOKEN_RESUME);
          setProcessor(TOKEN_CPID_CTRL_RESUME);
          addAttribute(TOKEN_PATROLREAD, "");
      }
    ;

/* Diagnostics; duration= before type=. */
StartDiag
    : CtrlNum TOKEN_START TOKEN_DIAG DiagDuration
      {
          setVerb(TOKEN_START);
          setProcessor(TOKEN_CPID_CTRL_START_DIAG);
          addAttribute(TOKEN_DIAG, "");
      }
    ;

StartDiagWithOption
    : CtrlNum TOKEN_START TOKEN_DIAG DiagDuration TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_NUMBER
      {
          setVerb(TOKEN_START);
          setProcessor(TOKEN_CPID_DIAG_OPTIONS);
          addAttribute(TOKEN_RAID_TYPE, $7);
          addAttribute(TOKEN_DIAG, "");
      }
    ;

/* One optional duration for both diagnostic forms, so the parser need not
   choose between them before it sees type=. */
DiagDuration
    : %empty
    | durationOpt
    ;

/* One-word operations. */
ShutDown
    : CtrlNum TOKEN_SHUTDOWN
      {
          setVerb(TOKEN_SHUTDOWN);
          setProcessor(TOKEN_CPID_CTRL_SHUTDOWN);
      }
    ;

Restart
    : CtrlNum TOKEN_RESTART
      {
          setVerb(TOKEN_RESTART);
          setProcessor(TOKEN_CPID_CTRL_RESTART);
      }
    ;

FlushCache
    : CtrlNum TOKEN_FLUSH
      {
          setVerb(TOKEN_FLUSH);
          setProcessor(TOKEN_CPID_FLUSH_CACHE);
      }
    ;

FlashErase
    : CtrlNum TOKEN_FLASHERASE
      {
          setVerb(TOKEN_FLASHERASE);
          setProcessor(TOKEN_CPID_CTRL_FLASHERASE);
      }
    ;

/* Flash regions. Erasing everything into a file is a different processor's
   command, and excludemfg stands in place of all. */
CtrlErase
    : CtrlNum TOKEN_ERASE EraseRegion
      {
          setVerb(TOKEN_ERASE);
          setProcessor(TOKEN_CPID_CTRL_ERASE);
      }
    | CtrlNum TOKEN_ERASE TOKEN_ALL
      {
          setVerb(TOKEN_ERASE);
          setProcessor(TOKEN_CPID_CTRL_ERASE);
          addAttribute(TOKEN_ALL, "");
      }
    | CtrlNum TOKEN_ERASE TOKEN_ALL TOKEN_EXCLUDEMFG
      {
          setVerb(TOKEN_ERASE);
          setProcessor(TOKEN_CPID_CTRL_ERASE);
          addAttribute(TOKEN_EXCLUDEMFG, "");
      }
    | CtrlNum TOKEN_ERASE TOKEN_ALL fileName
      {
          setVerb(TOKEN_ERASE);
          setProcessor(TOKEN_CPID_KX_CTRL_ERASE);
          addAttribute(TOKEN_ALL, "");
      }
    | CtrlNum TOKEN_ERASE TOKEN_ALL TOKEN_EXCLUDEMFG fileName
      {
          setVerb(TOKEN_ERASE);
          setProcessor(TOKEN_CPID_KX_CTRL_ERASE);
          addAttribute(TOKEN_EXCLUDEMFG, "");
      }
    ;

EraseRegion
    : TOKEN_NVSRAM { addAttribute(TOKEN_NVSRAM, ""); }
    | TOKEN_FWBACKUP { addAttribute(TOKEN_FWBACKUP, ""); }
    | TOKEN_PERCONFPAGE { addAttribute(TOKEN_PERCONFPAGE, ""); }
    | TOKEN_MPB { addAttribute(TOKEN_MPB, ""); }
    | TOKEN_BOOTSERVICES { addAttribute(TOKEN_BOOTSERVICES, ""); }
    | TOKEN_KXFW { addAttribute(TOKEN_KXFW, ""); }
    ;

/* Connector multiplexer mode: /cx/mx (numbers, ranges and lists) or
   /cx/mall. For all connectors the mode comes before the connector. */
CtrlConnectorMode
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_CONNECTORMODE MODENumberList TOKEN_SHOW
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_CONNECTORMODE);
      }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_MODE_ALL TOKEN_SHOW
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_CONNECTORMODE);
          addAttribute(TOKEN_OBJ_CONNECTORMODE, tostr(TOKEN_OBJ_ALL));
      }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_CONNECTORMODE MODENumberList TOKEN_SET ConnectorMode
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_CONNECTORMODE);
      }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_MODE_ALL TOKEN_SET ConnectorMode
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_CONNECTORMODE);
          addAttribute(TOKEN_OBJ_CONNECTORMODE, tostr(TOKEN_OBJ_ALL));
      }
    ;

/* The mode as the number of its token. No keyword yields internal or
   external, so only auto can be typed. */
ConnectorMode
    : TOKEN_MODE TOKEN_EQUAL TOKEN_MUXAUTO { addAttribute(TOKEN_MODE, tostr(TOKEN_MUXAUTO)); }
    | TOKEN_MODE TOKEN_EQUAL TOKEN_MUXINTERNAL { addAttribute(TOKEN_MODE, tostr(TOKEN_MUXINTERNAL)); }
    | TOKEN_MODE TOKEN_EQUAL TOKEN_MUXEXTERNAL { addAttribute(TOKEN_MODE, tostr(TOKEN_MUXEXTERNAL)); }
    ;
