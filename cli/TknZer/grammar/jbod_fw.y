/* JBOD drives as objects of their own (/cx add jbod, /cx/jbodx, /cx/jbodall)
   and drive firmware download. The JBOD commands share the virtual-drive
   processors; TOKEN_OBJ_JBOD = 1 is what tells them apart. */

MWclSubOption
    : AddJBOD
    | JbodShow
    | JbodSet
    | JbodOpStart
    | JbodOpStop
    | DelJBOD
    | drvFWDwnld
    ;

AddJBOD
    : CtrlNum TOKEN_ADD TOKEN_JBOD
      {
          addAttribute(TOKEN_OBJ_JBOD, "1");
          setVerb(TOKEN_ADD);
          setProcessor(TOKEN_CPID_ADD_VD);
          addAttribute(TOKEN_OBJ_EPD, $3);
          g_yacc_DGCount = 0;
      }
      DriveGroups2
    ;

/* The JBOD paths. The value of jbodObject is null for a list of JBOD
   numbers and the typed word for jbodall. */
jbodList
    : CtrlNum TOKEN_SLASH TOKEN_JBOD EpdNumberList { $$ = nullptr; }
    ;

jbodAll
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_JBOD_ALL { $$ = $3; }
    ;

jbodObject
    : jbodList
    | jbodAll
    ;

/* One show form: show alone and show all or unmap are the JBOD report; init
   and erase move the command to the progress report of the virtual-drive
   processor. */
JbodShow
    : jbodObject TOKEN_SHOW { jbodCommand($1, TOKEN_SHOW, TOKEN_CPID_SHOW_EPD_INFO); }
      jbodShowOption
    ;

jbodShowOption
    : %empty
    | TOKEN_ALL { addAttribute(TOKEN_ALL, ""); }
    | TOKEN_UNMAP { addAttribute(TOKEN_UNMAP, ""); }
    | TOKEN_INIT
      {
          addAttribute(TOKEN_INIT, "");
          setProcessor(TOKEN_CPID_SHOW_VD_INFO);
      }
    | TOKEN_ERASE
      {
          addAttribute(TOKEN_ERASE, "");
          setProcessor(TOKEN_CPID_SHOW_VD_INFO);
      }
    ;

JbodSet
    : jbodObject TOKEN_SET { jbodCommand($1, TOKEN_SET, TOKEN_CPID_SET_VD_PROPERTY); }
      jbodProperties
    ;

jbodProperties
    : jbodProperty
    | jbodProperties jbodProperty
    ;

jbodProperty
    : BootDrvOption
    | UNmapVdOptions
    ;

JbodOpStart
    : jbodObject TOKEN_START { jbodCommand($1, TOKEN_START, TOKEN_CPID_START_VD_OPERATION); }
      jbodStartOperation
    ;

jbodStartOperation
    : TOKEN_INIT { addAttribute(TOKEN_INIT, ""); } jbodFullOption forceOption
    | TOKEN_ERASE drvErasePatternOption { addAttribute(TOKEN_ERASE, ""); } forceOption
    ;

jbodFullOption
    : %empty
    | TOKEN_FULL { addAttribute(TOKEN_FULL, ""); }
    ;

JbodOpStop
    : jbodObject TOKEN_STOP { jbodCommand($1, TOKEN_STOP, TOKEN_CPID_STOP_VD_OPERATION); }
      jbodStopOperation
    ;

jbodStopOperation
    : TOKEN_INIT { addAttribute(TOKEN_INIT, ""); }
    | TOKEN_ERASE { addAttribute(TOKEN_ERASE, ""); }
    ;

/* del and delete alike give the verb del. The list form marks the object as
   JBOD once the force option is read, the all form right after the word. */
DelJBOD
    : jbodList OptDelete jbodDeleteForce { jbodCommand(nullptr, TOKEN_DEL, TOKEN_CPID_DEL_VD); }
    | jbodAll OptDelete { jbodCommand($1, TOKEN_DEL, TOKEN_CPID_DEL_VD); } jbodDeleteForce
    ;

jbodDeleteForce
    : %empty
    | OptionForce
    ;

/* Drive firmware download: verb and id once the form is complete. */
drvFWDwnld
    : PdNum TOKEN_DOWNLOAD drvFwDownloadForm
      {
          setVerb(TOKEN_DOWNLOAD);
          setProcessor(TOKEN_CPID_PD_FW_DOWNLOAD);
      }
    ;

/* In mode=e and mode=f the letters are the keywords e and f, not numbers;
   a delay with mode=e belongs to activatenow. */
drvFwDownloadForm
    : pathName TOKEN_SATA_BRIDGE { addAttribute(TOKEN_SATA_BRIDGE, ""); } modeOption drvFwParallel
      chunkOption
    | pathName modeOption drvFwParallel chunkOption
    | TOKEN_STATUS { addAttribute(TOKEN_STATUS, ""); }
    | pathName TOKEN_MODE TOKEN_EQUAL TOKEN_OBJ_ENCLOSURE offlineOption drvFwActivateNow
      {
          addAttribute(TOKEN_MODE, "");
          addAttribute(TOKEN_MODE_E, "");
      }
      chunkOption
    | modeOptionF
    ;

drvFwParallel
    : %empty
    | TOKEN_PARALLEL forceOption { addAttribute(TOKEN_PARALLEL, ""); }
    ;

drvFwActivateNow
    : %empty
    | TOKEN_ACTIVATENOW { addAttribute(TOKEN_ACTIVATENOW, ""); }
    | TOKEN_ACTIVATENOW delay { addAttribute(TOKEN_ACTIVATENOW, ""); }
    ;
