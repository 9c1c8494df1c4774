/* Existing virtual drives (/cx/vx, /cx/vall): reports, properties, background
   operations, expansion, preserved cache, bad-block tables and rebuild error
   counters. Where the verb and processor are set right after the verb word,
   the /vall attribute is appended by that action; elsewhere by the action that
   completes the form. */

MWclSubOption
    : VdShow
    | VdSet
    | VdOpStart
    | VdOpStop
    | VdOpSuspend
    | VdOpResume
    | VDExpansion
    | PreservedCache
    | BBMT
    | resetRebuildErrorcounters
    ;

VdShow
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList TOKEN_SHOW
      { vdVerb(false, TOKEN_SHOW, TOKEN_CPID_SHOW_VD_INFO); }
      VdShowOption
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL TOKEN_SHOW
      { vdVerb(true, TOKEN_SHOW, TOKEN_CPID_SHOW_VD_INFO); }
      VdShowOption
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList TOKEN_SHOW TOKEN_EXPANSION
      { vdShowExpansion(false); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL TOKEN_SHOW TOKEN_EXPANSION
      { vdShowExpansion(true); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList TOKEN_SHOW TOKEN_BBMT
      { vdBbmt(false, TOKEN_SHOW); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL TOKEN_SHOW TOKEN_BBMT
      { vdBbmt(true, TOKEN_SHOW); }
    ;

/* At most one report word. */
VdShowOption
    : %empty
    | TOKEN_ALL { addAttribute(TOKEN_ALL, ""); }
    | TOKEN_INIT { addAttribute(TOKEN_INIT, ""); }
    | TOKEN_CC { addAttribute(TOKEN_CC, ""); }
    | TOKEN_BGI { addAttribute(TOKEN_BGI, ""); }
    | TOKEN_AUTOBGI { addAttribute(TOKEN_AUTOBGI, ""); }
    | TOKEN_UNMAP { addAttribute(TOKEN_UNMAP, ""); }
    | TOKEN_MIGRATE { addAttribute(TOKEN_MIGRATE, ""); }
    | TOKEN_ERASE { addAttribute(TOKEN_ERASE, ""); }
    | TOKEN_VFMAP
      {
          setProcessor(TOKEN_CPID_LD_VFMAP);
          addAttribute(TOKEN_VFMAP, "");
      }
    ;

VdSet
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList TOKEN_SET
      { vdVerb(false, TOKEN_SET, TOKEN_CPID_SET_VD_PROPERTY); }
      VdSetProperties
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL TOKEN_SET
      { vdVerb(true, TOKEN_SET, TOKEN_CPID_SET_VD_PROPERTY); }
      VdSetProperties
    ;

/* One or more, in typed order; a vfmap or consistent property switches the
   processor, and the last of them decides. */
VdSetProperties
    : VdSetProperty
    | VdSetProperties VdSetProperty
    ;

VdSetProperty
    : TOKEN_WRITE_CACHE TOKEN_EQUAL VdWritePolicy { addAttribute(TOKEN_WRITE_CACHE, $3); }
    | TOKEN_RC TOKEN_EQUAL VdReadPolicy { addAttribute(TOKEN_RC, $3); }
    | TOKEN_IOPOLICY TOKEN_EQUAL VdIoPolicy { addAttribute(TOKEN_IOPOLICY, $3); }
    | TOKEN_ACCPOLICY TOKEN_EQUAL VdAccessPolicy { addAttribute(TOKEN_ACCPOLICY, $3); }
    | TOKEN_PDCACHE TOKEN_EQUAL onoffs { addAttribute(TOKEN_PDCACHE, $3); }
    | TOKEN_NAME TOKEN_EQUAL CSAlphaNum
    | TOKEN_AUTOBGI TOKEN_EQUAL VdOnOff { addAttribute(TOKEN_AUTOBGI, $3); }
    | TOKEN_SSDCACHING TOKEN_EQUAL VdOnOff { addAttribute(TOKEN_SSDCACHING, $3); }
    | SecurityEnblOption
    | TOKEN_HIDE TOKEN_EQUAL VdOnOff { addAttribute(TOKEN_HIDE, $3); }
    | UNmapVdOptions
    | BootDrvOption
    | TOKEN_EMULATION_TYPE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_EMULATION_TYPE, $3); }
    | TOKEN_HOSTACCESS TOKEN_EQUAL TOKEN_SHARED
      { addAttribute(TOKEN_HOSTACCESS, tostr(TOKEN_SHARED)); }
    | TOKEN_HOSTACCESS TOKEN_EQUAL TOKEN_NONSHARED
      { addAttribute(TOKEN_HOSTACCESS, tostr(TOKEN_NONSHARED)); }
    | TOKEN_PI TOKEN_EQUAL TOKEN_OFF { addAttribute(TOKEN_PI, tostr(TOKEN_OFF)); }
    | cbsize cbmode
    | TOKEN_VFMAP TOKEN_VF TOKEN_EQUAL TOKEN_NUMBER TOKEN_ACCESS TOKEN_EQUAL VdVfAccess
      {
          addAttribute(TOKEN_ACCESS, $7);
          addAttribute(TOKEN_VF, $4);
          setProcessor(TOKEN_CPID_LD_VFMAP);
      }
    | TOKEN_VFMAP TOKEN_PF TOKEN_ACCESS TOKEN_EQUAL VdVfAccess
      {
          addAttribute(TOKEN_ACCESS, $5);
          addAttribute(TOKEN_PF, $2);
          setProcessor(TOKEN_CPID_LD_VFMAP);
      }
    | VdConsistentOn forceOption { setProcessor(TOKEN_CPID_SET_CONSIST_VD_PROPERTY); }
    ;

VdConsistentOn
    : TOKEN_CONSISTENT TOKEN_EQUAL TOKEN_ON { addAttribute(TOKEN_CONSISTENT, tostr(TOKEN_ON)); }
    ;

/* Property values are the decimal text of the chosen word's token id; the
   containing rule copies the text before the next conversion. */
VdOnOff
    : TOKEN_ON { $$ = tostr(TOKEN_ON); }
    | TOKEN_OFF { $$ = tostr(TOKEN_OFF); }
    ;

VdWritePolicy
    : TOKEN_WT { $$ = tostr(TOKEN_WT); }
    | TOKEN_WB { $$ = tostr(TOKEN_WB); }
    | TOKEN_FWB { $$ = tostr(TOKEN_FWB); }
    | TOKEN_AWB { $$ = tostr(TOKEN_AWB); }
    ;

VdReadPolicy
    : TOKEN_RA { $$ = tostr(TOKEN_RA); }
    | TOKEN_RAN { $$ = tostr(TOKEN_RAN); }
    ;

VdIoPolicy
    : TOKEN_CIO { $$ = tostr(TOKEN_CIO); }
    | TOKEN_DIO { $$ = tostr(TOKEN_DIO); }
    ;

VdAccessPolicy
    : TOKEN_ACCESS_RW { $$ = tostr(TOKEN_ACCESS_RW); }
    | TOKEN_ACCESS_RO { $$ = tostr(TOKEN_ACCESS_RO); }
    | TOKEN_ACCESS_BLK { $$ = tostr(TOKEN_ACCESS_BLK); }
    | TOKEN_RMV_BLKD { $$ = tostr(TOKEN_RMV_BLKD); }
    ;

VdVfAccess
    : TOKEN_ACCESS_RW { $$ = tostr(TOKEN_ACCESS_RW); }
    | TOKEN_ACCESS_RO { $$ = tostr(TOKEN_ACCESS_RO); }
    | TOKEN_ACCESS_BLK { $$ = tostr(TOKEN_ACCESS_BLK); }
    | TOKEN_HIDE { $$ = tostr(TOKEN_HIDE); }
    ;

VdOpStart
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList TOKEN_START
      { vdVerb(false, TOKEN_START, TOKEN_CPID_START_VD_OPERATION); }
      VdStartOperation
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL TOKEN_START
      { vdVerb(true, TOKEN_START, TOKEN_CPID_START_VD_OPERATION); }
      VdStartOperation
    ;

VdStartOperation
    : VdStartInit VdStartFull forceOption
    | VdStartCc forceOption
    | TOKEN_MIGRATE RaidLevel VdMigrateDrives forceOption { addAttribute(TOKEN_MIGRATE, ""); }
    | VdStartErase forceOption
    ;

VdStartInit
    : TOKEN_INIT { addAttribute(TOKEN_INIT, ""); }
    ;

VdStartFull
    : %empty
    | TOKEN_FULL { addAttribute(TOKEN_FULL, ""); }
    ;

VdStartCc
    : TOKEN_CC { addAttribute(TOKEN_CC, ""); }
    ;

/* The drive groups are read before the option word is recorded. */
VdMigrateDrives
    : %empty
    | TOKEN_OPTION TOKEN_EQUAL TOKEN_ADD DriveGroups
      {
          addAttribute(TOKEN_OPTION, $3);
          addAttribute(TOKEN_ADD, "");
      }
    | TOKEN_OPTION TOKEN_EQUAL TOKEN_REMOVE DriveGroups
      {
          addAttribute(TOKEN_OPTION, $3);
          addAttribute(TOKEN_REMOVE, "");
      }
    ;

VdStartErase
    : TOKEN_ERASE drvErasePatternOption { addAttribute(TOKEN_ERASE, ""); }
    ;

VdOpStop
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList TOKEN_STOP
      { vdVerb(false, TOKEN_STOP, TOKEN_CPID_STOP_VD_OPERATION); }
      VdStopOperation
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL TOKEN_STOP
      { vdVerb(true, TOKEN_STOP, TOKEN_CPID_STOP_VD_OPERATION); }
      VdStopOperation
    ;

VdStopOperation
    : TOKEN_INIT { addAttribute(TOKEN_INIT, ""); }
    | VdPausableOperation
    | TOKEN_ERASE { addAttribute(TOKEN_ERASE, ""); }
    ;

VdOpSuspend
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList TOKEN_PAUSE
      { vdVerb(false, TOKEN_PAUSE, TOKEN_CPID_SUSPEND_VD_OPERATION); }
      VdPausableOperation
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL TOKEN_PAUSE
      { vdVerb(true, TOKEN_PAUSE, TOKEN_CPID_SUSPEND_VD_OPERATION); }
      VdPausableOperation
    ;

VdOpResume
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList TOKEN_RESUME
      { vdVerb(false, TOKEN_RESUME, TOKEN_CPID_RESUME_VD_OPERATION); }
      VdPausableOperation
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL TOKEN_RESUME
      { vdVerb(true, TOKEN_RESUME, TOKEN_CPID_RESUME_VD_OPERATION); }
      VdPausableOperation
    ;

/* Only consistency checks and background initialisations can be paused. */
VdPausableOperation
    : TOKEN_CC { addAttribute(TOKEN_CC, ""); }
    | TOKEN_BGI { addAttribute(TOKEN_BGI, ""); }
    ;

VDExpansion
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList VdExpandSize VdExpandArray
      { vdExpand(false, $6 != nullptr, $5); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL VdExpandSize VdExpandArray
      { vdExpand(true, $5 != nullptr, $4); }
    ;

/* The converted size, still in the conversion's own buffer. */
VdExpandSize
    : TOKEN_EXPAND TOKEN_SIZE TOKEN_EQUAL SizeNUnit { $$ = $4; }
    ;

/* Null when the array is not to be expanded. */
VdExpandArray
    : %empty { $$ = nullptr; }
    | TOKEN_EXPANDARRAY
    ;

PreservedCache
    : CtrlNum TOKEN_SHOW TOKEN_PRESERVED_CACHE
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_PRESERVED_CACHE);
          addAttribute(TOKEN_PRESERVED_CACHE, "");
      }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList OptDelete TOKEN_PRESERVED_CACHE forceOption
      { vdDeletePreservedCache(false); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL OptDelete TOKEN_PRESERVED_CACHE forceOption
      { vdDeletePreservedCache(true); }
    ;

BBMT
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList OptDelete TOKEN_BBMT
      { vdBbmt(false, TOKEN_DELETE); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL OptDelete TOKEN_BBMT
      { vdBbmt(true, TOKEN_DELETE); }
    ;

resetRebuildErrorcounters
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList TOKEN_RESET TOKEN_REBUILDERRORCOUNTERS
      { vdResetRebuildErrorCounters(false); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL TOKEN_RESET TOKEN_REBUILDERRORCOUNTERS
      { vdResetRebuildErrorCounters(true); }
    ;
