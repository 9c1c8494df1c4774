/* Drive commands on a drive path (/cx/ex/sx, /cx/ex/sall, /cx/sx, /cx/sall),
   and the two controller-level drive commands: drive authentication and the
   drive power state. */

MWclSubOption
    : PdShow
    | PdClear
    | AddHSP
    | DeleteHSP
    | DriveOperation
    | SetDrvState
    | ReplaceMissingDrv
    | SpinDrv
    | drvInstSecureErase
    | ScDriveAuth
    | DrivePowerState
    ;

/* Drive reports. The id is a plain assignment: the report options that ask
   for operation progress or the NVRAM report override the one set here. */
PdShow
    : PdNum TOKEN_SHOW
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_SHOW_DRIVE_INFO);
      }
      pdShowOption
    ;

pdShowOption
    : %empty
    | TOKEN_ALL { addAttribute(TOKEN_ALL, ""); }
    | TOKEN_SECURITYKEY TOKEN_KEYID { addAttribute(TOKEN_KEYID, ""); }
    | TOKEN_POH { addAttribute(TOKEN_POH, ""); }
    | TOKEN_POH TOKEN_IGNORESELFTEST
      {
          addAttribute(TOKEN_POH, "");
          addAttribute(TOKEN_IGNORESELFTEST, "");
      }
    | TOKEN_JBOD
      {
          addAttribute(TOKEN_JBOD, "0");
          setProcessor(TOKEN_CPID_SHOW_DRIVE_INFO);
      }
    | TOKEN_JBOD TOKEN_ALL
      {
          addAttribute(TOKEN_JBOD, "1");
          setProcessor(TOKEN_CPID_SHOW_DRIVE_INFO);
      }
    | pdProgressItem { setProcessor(TOKEN_CPID_SHOW_DRV_OPER_STAT); }
    | TOKEN_SCNVRAM
      {
          addAttribute(TOKEN_SHOW, "");
          addAttribute(TOKEN_SCNVRAM, "");
          setProcessor(TOKEN_CPID_SC_NVRAM);
      }
    ;

/* Operations whose progress the drive reports. */
pdProgressItem
    : TOKEN_REBUILD { addAttribute(TOKEN_REBUILD, ""); }
    | TOKEN_INITIALIZATION { addAttribute(TOKEN_INITIALIZATION, ""); }
    | TOKEN_INIT { addAttribute(TOKEN_INITIALIZATION, ""); }
    | TOKEN_COPYBACK { addAttribute(TOKEN_COPYBACK, ""); }
    | TOKEN_ERASE { addAttribute(TOKEN_ERASE, ""); }
    | TOKEN_SANITIZE { addAttribute(TOKEN_SANITIZE, ""); }
    | TOKEN_PHY_ERROR_COUNTERS { addAttribute(TOKEN_PHY_ERROR_COUNTERS, ""); }
    | TOKEN_SMART { addAttribute(TOKEN_SMART, ""); }
    | TOKEN_PATROLREAD { addAttribute(TOKEN_PATROLREAD, ""); }
    | TOKEN_ERRORCOUNTERS { addAttribute(TOKEN_ERRORCOUNTERS, ""); }
    ;

PdClear
    : PdNum TOKEN_CLEAR TOKEN_SCNVRAM
      {
          addAttribute(TOKEN_CLEAR, "");
          addAttribute(TOKEN_SCNVRAM, "");
          setVerb(TOKEN_CLEAR);
          setProcessor(TOKEN_CPID_SC_NVRAM);
      }
    ;

/* Hot spares. A hot spare is the one drive command with an object type of
   its own. */
AddHSP
    : PdNum TOKEN_ADD TOKEN_HOTSPARE_DRIVE
      {
          setVerb(TOKEN_ADD);
          setProcessor(TOKEN_CPID_ADD_HSP_DRIVE);
          cmdObjectP->setObjType(6);
      }
      hspDiskGroups hspEnclAffinity
    ;

hspDiskGroups
    : %empty
    | TOKEN_DG TOKEN_EQUAL ArrNumList { addAttribute(TOKEN_DG, ""); }
    ;

hspEnclAffinity
    : %empty
    | TOKEN_ENCL_AFFINITY { addAttribute(TOKEN_ENCL_AFFINITY, ""); }
    ;

/* del and delete alike give the verb delete. */
DeleteHSP
    : PdNum OptDelete TOKEN_HOTSPARE_DRIVE
      {
          setVerb(TOKEN_DELETE);
          setProcessor(TOKEN_CPID_DELETE_HSP_DRIVE);
      }
    ;

/* Drive operations: verb and id once the operation is complete. */
DriveOperation
    : PdNum TOKEN_START pdStartOperation
      {
          setVerb(TOKEN_START);
          setProcessor(TOKEN_CPID_START_DRV_OPERATION);
      }
    | PdNum TOKEN_STOP pdStopOperation
      {
          setVerb(TOKEN_STOP);
          setProcessor(TOKEN_CPID_STOP_DRV_OPERATION);
      }
    | PdNum TOKEN_PAUSE pdPauseResumeOperation
      {
          setVerb(TOKEN_PAUSE);
          setProcessor(TOKEN_CPID_PAUSE_DRV_OPERATION);
      }
    | PdNum TOKEN_RESUME pdPauseResumeOperation
      {
          setVerb(TOKEN_RESUME);
          setProcessor(TOKEN_CPID_RESUME_DRV_OPERATION);
      }
    | PdNum TOKEN_RESET pdResetOperation
      {
          setVerb(TOKEN_RESET);
          setProcessor(TOKEN_CPID_CTRL_RESET_PHY_ERROR);
      }
    ;

/* What start and stop share. */
pdStartStopOperation
    : TOKEN_REBUILD { addAttribute(TOKEN_REBUILD, ""); }
    | TOKEN_INITIALIZATION { addAttribute(TOKEN_INITIALIZATION, ""); }
    | TOKEN_INIT { addAttribute(TOKEN_INITIALIZATION, ""); }
    | TOKEN_LOCATE { addAttribute(TOKEN_LOCATE, ""); }
    ;

pdStartOperation
    : pdStartStopOperation
    | TOKEN_COPYBACK TOKEN_TARGET TOKEN_EQUAL TOKEN_NUMBER TOKEN_COLON TOKEN_NUMBER
      {
          addAttribute(TOKEN_COPYBACK, "");
          addAttribute(TOKEN_ENCDEVID, $4);
          addAttribute(TOKEN_PD, $6);
      }
    | TOKEN_COPYBACK TOKEN_TARGET TOKEN_EQUAL TOKEN_COLON TOKEN_NUMBER
      {
          /* A target slot without an enclosure. */
          addAttribute(TOKEN_COPYBACK, "");
          addAttribute(TOKEN_ENCDEVID, "65535");
          addAttribute(TOKEN_PD, $5);
      }
    | TOKEN_ERASE drvErasePatternOption { addAttribute(TOKEN_ERASE, ""); }
    | TOKEN_SANITIZE TOKEN_OVERWRITE sanitizeAuse sanitizeInvert sanitizeOverwriteCount
      sanitizePatterns
      {
          addAttribute(TOKEN_SANITIZE, "");
          addAttribute(TOKEN_OVERWRITE, "");
      }
    | TOKEN_SANITIZE TOKEN_CRYPTOERASE sanitizeAuse
      {
          addAttribute(TOKEN_SANITIZE, "");
          addAttribute(TOKEN_CRYPTOERASE, "");
      }
    | TOKEN_SANITIZE TOKEN_BLOCKERASE sanitizeAuse
      {
          addAttribute(TOKEN_SANITIZE, "");
          addAttribute(TOKEN_BLOCKERASE, "");
      }
    ;

sanitizeAuse
    : %empty
    | TOKEN_AUSE { addAttribute(TOKEN_AUSE, $1); }
    ;

sanitizeInvert
    : %empty
    | TOKEN_INVERT { addAttribute(TOKEN_INVERT, $1); }
    ;

sanitizeOverwriteCount
    : %empty
    | TOKEN_OVERWRITECOUNT TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_OVERWRITECOUNT, $3); }
    ;

/* The four overwrite patterns go together, in this order, or not at all. */
sanitizePatterns
    : %empty
    | TOKEN_ERASEPATTERN_A TOKEN_EQUAL TOKEN_NUMBER TOKEN_ERASEPATTERN_B TOKEN_EQUAL TOKEN_NUMBER
      TOKEN_ERASEPATTERN_C TOKEN_EQUAL TOKEN_NUMBER TOKEN_ERASEPATTERN_D TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_ERASEPATTERN_A, $3);
          addAttribute(TOKEN_ERASEPATTERN_B, $6);
          addAttribute(TOKEN_ERASEPATTERN_C, $9);
          addAttribute(TOKEN_ERASEPATTERN_D, $12);
      }
    ;

pdStopOperation
    : pdStartStopOperation
    | TOKEN_COPYBACK { addAttribute(TOKEN_COPYBACK, ""); }
    | TOKEN_ERASE { addAttribute(TOKEN_ERASE, ""); }
    ;

pdPauseResumeOperation
    : TOKEN_REBUILD { addAttribute(TOKEN_REBUILD, ""); }
    | TOKEN_COPYBACK { addAttribute(TOKEN_COPYBACK, ""); }
    ;

pdResetOperation
    : TOKEN_PHY_ERROR_COUNTERS { addAttribute(TOKEN_PHY_ERROR_COUNTERS, ""); }
    | TOKEN_ERRORCOUNTERS TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_ERRORCOUNTERS, "");
          addAttribute(TOKEN_RAID_TYPE, $4);
      }
    ;

/* Drive states. del jbod is a state change too: the drive leaves JBOD. */
SetDrvState
    : PdNum TOKEN_SET
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_DRV_STATE);
      }
      pdDriveState
    | PdNum OptDelete TOKEN_JBOD forceOption
      {
          addAttribute(TOKEN_DELETE, "");
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_DRV_STATE);
      }
    ;

pdDriveState
    : TOKEN_OFFLINE { addAttribute(TOKEN_OFFLINE, ""); }
    | TOKEN_ONLINE { addAttribute(TOKEN_ONLINE, ""); }
    | TOKEN_MISSING { addAttribute(TOKEN_MISSING, ""); }
    | TOKEN_GOOD { addAttribute(TOKEN_GOOD, ""); }
    | TOKEN_GOOD TOKEN_FORCE
      {
          addAttribute(TOKEN_GOOD, "");
          addAttribute(TOKEN_FORCE, "");
      }
    | TOKEN_JBOD forceOption { addAttribute(TOKEN_JBOD, ""); }
    | TOKEN_BOOTDRIVE TOKEN_EQUAL TOKEN_ON
      {
          addAttribute(TOKEN_ON, "");
          addAttribute(TOKEN_BOOTDRIVE, "");
      }
    | TOKEN_BOOTDRIVE TOKEN_EQUAL TOKEN_OFF
      {
          addAttribute(TOKEN_OFF, "");
          addAttribute(TOKEN_BOOTDRIVE, "");
      }
    | TOKEN_SECURITY TOKEN_EQUAL TOKEN_ON
      {
          addAttribute(TOKEN_SECURITY, std::to_string(TOKEN_ON));
      }
    | TOKEN_TASKMGMT TOKEN_STOP
      {
          addAttribute(TOKEN_STOP, "");
          addAttribute(TOKEN_TASKMGMT, "");
      }
    | TOKEN_TASKMGMT TOKEN_RESET
      {
          addAttribute(TOKEN_RESET, "");
          addAttribute(TOKEN_TASKMGMT, "");
      }
    | TOKEN_TASKMGMT TOKEN_LUNRESET
      {
          addAttribute(TOKEN_LUNRESET, "");
          addAttribute(TOKEN_TASKMGMT, "");
      }
    ;

/* A missing drive of an array is replaced by this one. */
ReplaceMissingDrv
    : PdNum TOKEN_INSERT TOKEN_DG TOKEN_EQUAL TOKEN_NUMBER TOKEN_ARRAY TOKEN_EQUAL TOKEN_NUMBER
      TOKEN_ROWNUM TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_DG, $5);
          addAttribute(TOKEN_ARRAY, $8);
          addAttribute(TOKEN_ROWNUM, $11);
          setVerb(TOKEN_INSERT);
          setProcessor(TOKEN_CPID_REPLACE_MISSING_DRV);
      }
    ;

/* Spinning a drive up or down is served by the start-operation processor. */
SpinDrv
    : PdNum TOKEN_SPINUP
      {
          addAttribute(TOKEN_SPINUP, "");
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_START_DRV_OPERATION);
      }
    | PdNum TOKEN_SPINDOWN
      {
          addAttribute(TOKEN_SPINDOWN, "");
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_START_DRV_OPERATION);
      }
    ;

drvInstSecureErase
    : PdNum TOKEN_SECUREERASE forceOption
      {
          addAttribute(TOKEN_SECUREERASE, "");
          setVerb(TOKEN_START);
          setProcessor(TOKEN_CPID_START_DRV_OPERATION);
      }
    ;

ScDriveAuth
    : CtrlNum TOKEN_SET TOKEN_CHALLENGEVAL
      {
          addAttribute(TOKEN_SET, "");
          addAttribute(TOKEN_CHALLENGEVAL, "");
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SC_DRIVE_AUTH);
      }
    | CtrlNum TOKEN_VERIFY TOKEN_CHALLENGEVAL
      {
          addAttribute(TOKEN_VERIFY, "");
          addAttribute(TOKEN_CHALLENGEVAL, "");
          setVerb(TOKEN_VERIFY);
          setProcessor(TOKEN_CPID_SC_DRIVE_AUTH);
      }
    ;

/* Exactly one drive list; its drive count travels with it. */
DrivePowerState
    : CtrlNum TOKEN_SET TOKEN_DRIVEPOWERSTATE TOKEN_EQUAL drvPowerStateValue
      TOKEN_DRIVES TOKEN_EQUAL
      {
          g_yacc_DGCount = 0;
          g_yacc_enclosure = 65535;
      }
      PDNumberList
      {
          addAttribute(TOKEN_DG, std::to_string(g_yacc_DGCount));
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_DRIVE_POWERSTATE);
      }
    ;

drvPowerStateValue
    : TOKEN_ON { addAttribute(TOKEN_ON, ""); }
    | TOKEN_OFF { addAttribute(TOKEN_OFF, ""); }
    | TOKEN_POWERCYCLE { addAttribute(TOKEN_POWERCYCLE, ""); }
    ;
