/* Event, log and diagnostics commands: controller events and event counters,
   the terminal and dequeue logs, the full controller report, snapdumps, HBA
   diagnostic buffers, drive performance statistics and failed NVMe devices. */

MWclSubOption
    : EvtShow
    | EvtDelete
    | TrmLgShow
    | DequeueLgShow
    | MwZebLgShow
    | CtrlDump
    | DiagBuffer
    | DpmStartStop
    | DpmShowDelete
    | NVMeErrorReporting
    ;

/* The event reports name their kind last, after every option. */
EvtShow
    : CtrlNum TOKEN_SHOW TOKEN_EVENTS evtShowStart evtSelection evtFilter evtFile
      { addAttribute(TOKEN_EVENTS, ""); }
    | CtrlNum TOKEN_SHOW TOKEN_EVENTLOG_INFO evtShowStart
      { addAttribute(TOKEN_EVENTLOG_INFO, ""); }
    | CtrlNum TOKEN_SHOW TOKEN_PDFAILEVENTS evtShowStart evtFile
      { addAttribute(TOKEN_PDFAILEVENTS, ""); }
    | CtrlNum TOKEN_SHOW TOKEN_PDFAILEVENTS evtShowStart TOKEN_LASTONEDAY evtFile
      {
          addAttribute(TOKEN_LASTONEDAY, "");
          addAttribute(TOKEN_PDFAILEVENTS, "");
      }
    | CtrlNum TOKEN_SHOW TOKEN_PDFAILEVENTS evtShowStart TOKEN_LASTSEQNUM TOKEN_EQUAL TOKEN_NUMBER evtFile
      {
          addAttribute(TOKEN_LASTSEQNUM, $7);
          addAttribute(TOKEN_PDFAILEVENTS, "");
      }
    | CtrlNum TOKEN_SHOW TOKEN_PDFAILEVENTS evtShowStart
      TOKEN_LASTONEDAY TOKEN_LASTSEQNUM TOKEN_EQUAL TOKEN_NUMBER evtFile
      {
          addAttribute(TOKEN_LASTSEQNUM, $8);
          addAttribute(TOKEN_LASTONEDAY, "");
          addAttribute(TOKEN_PDFAILEVENTS, "");
      }
    | CtrlNum TOKEN_SHOW TOKEN_EVENT_COUNTERS sasPciType
      {
          addAttribute(TOKEN_EVENT_COUNTERS, "");
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_EVNT_INFO);
      }
    ;

evtShowStart
    : %empty
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_EVNT_INFO);
      }
    ;

/* type=: at most one selection. */
evtSelection
    : %empty
    | TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_SINCEREBOOT
      { addAttribute(TOKEN_RAID_TYPE, $3); }
    | TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_SINCESHUTDOWN
      { addAttribute(TOKEN_RAID_TYPE, $3); }
    | TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_INCLUDEDELETED
      { addAttribute(TOKEN_RAID_TYPE, $3); }
    | TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_LATEST TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_LATEST, $5);
          addAttribute(TOKEN_RAID_TYPE, $3);
      }
    | TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_CCINCON TOKEN_VD TOKEN_EQUAL VDNumberList
      {
          addAttribute(TOKEN_VD, $4);
          addAttribute(TOKEN_RAID_TYPE, $3);
      }
    ;

/* filter=: each class as its own attribute, then the filter itself with the
   first class word. */
evtFilter
    : %empty
    | TOKEN_FILTER TOKEN_EQUAL evtClassList
      { addAttribute(TOKEN_FILTER, $3); }
    ;

evtClassList
    : evtClass
    | evtClassList TOKEN_COMMA evtClass
    ;

evtClass
    : TOKEN_PRINFO
      { addAttribute(TOKEN_PRINFO, ""); }
    | TOKEN_EVENT_WARNING
      { addAttribute(TOKEN_EVENT_WARNING, ""); }
    | TOKEN_EVENT_CRITICAL
      { addAttribute(TOKEN_EVENT_CRITICAL, ""); }
    | TOKEN_EVENT_FATAL
      { addAttribute(TOKEN_EVENT_FATAL, ""); }
    ;

evtFile
    : %empty
    | fileName
    ;

EvtDelete
    : CtrlNum OptDelete TOKEN_EVENTS
      {
          addAttribute(TOKEN_EVENTS, "");
          setVerb(TOKEN_DELETE);
          setProcessor(TOKEN_CPID_CTRL_EVNT_INFO);
      }
    | CtrlNum OptDelete TOKEN_EVENT_COUNTERS sasPciType
      {
          addAttribute(TOKEN_EVENT_COUNTERS, "");
          setVerb(TOKEN_DELETE);
          setProcessor(TOKEN_CPID_CTRL_EVNT_INFO);
      }
    ;

/* Without type= the terminal log shows its contents. */
TrmLgShow
    : CtrlNum OptDelete TOKEN_TERMLOG
      {
          setVerb(TOKEN_DELETE);
          setProcessor(TOKEN_CPID_CTRL_TRMLOG);
      }
    | CtrlNum TOKEN_SET TOKEN_TERMLOG TOKEN_EQUAL evtTermlogSetting
      {
          addAttribute(TOKEN_TERMLOG, $5);
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_TRMLOG);
      }
    | CtrlNum TOKEN_SHOW TOKEN_TERMLOG
      {
          addAttribute(TOKEN_RAID_TYPE, "contents");
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_TRMLOG);
      }
    | CtrlNum TOKEN_SHOW TOKEN_TERMLOG TOKEN_RAID_TYPE TOKEN_EQUAL evtTermlogPart
      {
          addAttribute(TOKEN_RAID_TYPE, $6);
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_TRMLOG);
      }
    ;

evtTermlogSetting
    : mwOnOffOptions
    | TOKEN_OFFTHISBOOT
    ;

evtTermlogPart
    : TOKEN_CONTENTS
    | TOKEN_CONFIG
    ;

DequeueLgShow
    : CtrlNum TOKEN_SHOW TOKEN_DEQUEUELOG fileName
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_DQLOG);
      }
    ;

MwZebLgShow
    : CtrlNum TOKEN_SHOW TOKEN_MW_ZEBLOG
      {
          addAttribute(TOKEN_MW_ZEBLOG, "");
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_MW_ZEBLOG);
      }
    ;

/* Snapdumps. state= stands alone; the other settings may be combined. */
CtrlDump
    : CtrlNum TOKEN_SHOW TOKEN_SNAPDUMP
      { evtSnapdump(TOKEN_SHOW); }
    | CtrlNum TOKEN_SET TOKEN_SNAPDUMP TOKEN_STATE TOKEN_EQUAL mwOnOffOptions
      {
          addAttribute(TOKEN_STATE, $6);
          evtSnapdump(TOKEN_SET);
      }
    | CtrlNum TOKEN_SET TOKEN_SNAPDUMP evtSnapSettings
      { evtSnapdump(TOKEN_SET); }
    | CtrlNum TOKEN_GET TOKEN_SNAPDUMP TOKEN_ID TOKEN_EQUAL TOKEN_NUMBER fileName evtNoRttDump
      {
          addAttribute(TOKEN_ID, $6);
          evtSnapdump(TOKEN_GET);
      }
    | CtrlNum TOKEN_GET TOKEN_SNAPDUMP TOKEN_ID TOKEN_EQUAL TOKEN_ALL evtNoRttDump
      {
          addAttribute(TOKEN_ALL, "");
          evtSnapdump(TOKEN_GET);
      }
    | CtrlNum TOKEN_GET TOKEN_SNAPDUMP evtNoRttDump
      { evtSnapdump(TOKEN_GET); }
    | CtrlNum OptDelete TOKEN_SNAPDUMP forceOption
      { evtSnapdump(TOKEN_DELETE); }
    ;

evtSnapSettings
    : evtSnapSetting
    | evtSnapSettings evtSnapSetting
    ;

evtSnapSetting
    : TOKEN_SAVECOUNT TOKEN_EQUAL TOKEN_NUMBER
      { addAttribute(TOKEN_SAVECOUNT, $3); }
    | TOKEN_DELAYOCR TOKEN_EQUAL TOKEN_NUMBER
      { addAttribute(TOKEN_DELAYOCR, $3); }
    | TOKEN_PREBOOTTRACE TOKEN_EQUAL mwOnOffOptions
      { addAttribute(TOKEN_PREBOOTTRACE, $3); }
    ;

evtNoRttDump
    : %empty
    | TOKEN_NORTTDUMP
      { addAttribute(TOKEN_NORTTDUMP, $1); }
    ;

/* HBA diagnostic buffers: the operation is recorded after its options. */
DiagBuffer
    : CtrlNum TOKEN_DB TOKEN_DB_REGISTER evtDbType
      evtDbSize evtDbProdMask evtDbIopMask evtDbPlMask evtDbIrMask
      { evtDiagBuffer(TOKEN_DB_REGISTER); }
    | CtrlNum TOKEN_DB TOKEN_DB_QUERY evtDbType
      { evtDiagBuffer(TOKEN_DB_QUERY); }
    | CtrlNum TOKEN_DB TOKEN_DB_RELEASE evtDbType
      { evtDiagBuffer(TOKEN_DB_RELEASE); }
    | CtrlNum TOKEN_DB TOKEN_DB_READ evtDbType fileName
      { evtDiagBuffer(TOKEN_DB_READ); }
    | CtrlNum TOKEN_DB TOKEN_DB_UNREGISTER evtDbType
      { evtDiagBuffer(TOKEN_DB_UNREGISTER); }
    | CtrlNum TOKEN_DB TOKEN_SET evtDbTriggers
      { evtDiagBuffer(TOKEN_SET); }
    | CtrlNum TOKEN_DB TOKEN_GET TOKEN_RAID_TYPE TOKEN_EQUAL evtDbKinds
      { evtDiagBuffer(TOKEN_GET); }
    | CtrlNum TOKEN_DB TOKEN_GET TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_ALL
      {
          evtDiagBuffer(TOKEN_GET);
          addAttribute(TOKEN_ALL, "");
      }
    | CtrlNum TOKEN_DB TOKEN_DELETE TOKEN_RAID_TYPE TOKEN_EQUAL evtDbKinds
      { evtDiagBuffer(TOKEN_DELETE); }
    | CtrlNum TOKEN_DB TOKEN_DELETE TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_ALL
      {
          evtDiagBuffer(TOKEN_DELETE);
          addAttribute(TOKEN_ALL, "");
      }
    ;

evtDbType
    : TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_TRACE
      { addAttribute(TOKEN_TRACE, ""); }
    | TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_SNAPSHOT
      { addAttribute(TOKEN_SNAPSHOT, ""); }
    ;

/* The register options may each be left out, but keep this order. */
evtDbSize
    : %empty
    | TOKEN_SIZE TOKEN_EQUAL TOKEN_NUMBER
      { addAttribute(TOKEN_SIZE, $3); }
    ;

evtDbProdMask
    : %empty
    | TOKEN_PROD_MASK TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      { addAttribute(TOKEN_PROD_MASK, $3); }
    ;

evtDbIopMask
    : %empty
    | TOKEN_IOP_MASK TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      { addAttribute(TOKEN_IOP_MASK, $3); }
    ;

evtDbPlMask
    : %empty
    | TOKEN_PL_MASK TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      { addAttribute(TOKEN_PL_MASK, $3); }
    ;

evtDbIrMask
    : %empty
    | TOKEN_IR_MASK TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      { addAttribute(TOKEN_IR_MASK, $3); }
    ;

/* Trigger groups in this order, each optional, at least one: one master,
   then event, mpi and scsi groups, each kind repeatable. */
evtDbTriggers
    : evtDbMasterTrigger evtDbEventTriggersOpt evtDbMpiTriggersOpt evtDbScsiTriggersOpt
    | evtDbEventTriggers evtDbMpiTriggersOpt evtDbScsiTriggersOpt
    | evtDbMpiTriggers evtDbScsiTriggersOpt
    | evtDbScsiTriggers
    ;

evtDbMasterTrigger
    : TOKEN_MASTER TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      { addAttribute(TOKEN_MASTER, $3); }
    ;

evtDbEventTriggersOpt
    : %empty
    | evtDbEventTriggers
    ;

evtDbEventTriggers
    : evtDbEventTrigger
    | evtDbEventTriggers evtDbEventTrigger
    ;

evtDbEventTrigger
    : TOKEN_EVENT
      TOKEN_EVENTLOGQUALIFIER TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      TOKEN_EVENTVALUE TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      {
          addAttribute(TOKEN_EVENT, "");
          addAttribute(TOKEN_EVENTLOGQUALIFIER, $4);
          addAttribute(TOKEN_EVENTVALUE, $7);
      }
    ;

evtDbMpiTriggersOpt
    : %empty
    | evtDbMpiTriggers
    ;

evtDbMpiTriggers
    : evtDbMpiTrigger
    | evtDbMpiTriggers evtDbMpiTrigger
    ;

evtDbMpiTrigger
    : TOKEN_MPI
      TOKEN_LOGINFO TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      TOKEN_IOCSTATUS TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      {
          addAttribute(TOKEN_MPI, "");
          addAttribute(TOKEN_LOGINFO, $4);
          addAttribute(TOKEN_IOCSTATUS, $7);
      }
    ;

evtDbScsiTriggersOpt
    : %empty
    | evtDbScsiTriggers
    ;

evtDbScsiTriggers
    : evtDbScsiTrigger
    | evtDbScsiTriggers evtDbScsiTrigger
    ;

evtDbScsiTrigger
    : TOKEN_SCSI
      TOKEN_SENSEKEY TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      TOKEN_ASC TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      TOKEN_ASCQ TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      {
          addAttribute(TOKEN_SCSI, "");
          addAttribute(TOKEN_SENSEKEY, $4);
          addAttribute(TOKEN_ASC, $7);
          addAttribute(TOKEN_ASCQ, $10);
      }
    ;

/* Trigger kinds of db get and db delete: each at most once, in this order. */
evtDbKinds
    : evtDbKindMaster
    | evtDbKindMaster TOKEN_COMMA evtDbKindsAfterMaster
    | evtDbKindsAfterMaster
    ;

evtDbKindsAfterMaster
    : evtDbKindEvent
    | evtDbKindEvent TOKEN_COMMA evtDbKindsAfterEvent
    | evtDbKindsAfterEvent
    ;

evtDbKindsAfterEvent
    : evtDbKindMpi
    | evtDbKindMpi TOKEN_COMMA evtDbKindScsi
    | evtDbKindScsi
    ;

evtDbKindMaster
    : TOKEN_MASTER
      { addAttribute(TOKEN_MASTER, ""); }
    ;

evtDbKindEvent
    : TOKEN_EVENT
      { addAttribute(TOKEN_EVENT, ""); }
    ;

evtDbKindMpi
    : TOKEN_MPI
      { addAttribute(TOKEN_MPI, ""); }
    ;

evtDbKindScsi
    : TOKEN_SCSI
      { addAttribute(TOKEN_SCSI, ""); }
    ;

/* Drive performance statistics; the type is stored as its token id. */
DpmStartStop
    : CtrlNum TOKEN_START TOKEN_DPM
      {
          setVerb(TOKEN_START);
          setProcessor(TOKEN_CPID_DPM);
      }
    | CtrlNum TOKEN_STOP TOKEN_DPM
      {
          setVerb(TOKEN_STOP);
          setProcessor(TOKEN_CPID_DPM);
      }
    ;

DpmShowDelete
    : PdNum TOKEN_SHOW TOKEN_DPMSTAT TOKEN_RAID_TYPE TOKEN_EQUAL evtDpmType
      { evtDpmStat(TOKEN_SHOW, $6); }
    | CtrlNum OptDelete TOKEN_DPMSTAT TOKEN_RAID_TYPE TOKEN_EQUAL evtDpmType
      { evtDpmStat(TOKEN_DELETE, $6); }
    | CtrlNum OptDelete TOKEN_DPMSTAT TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_ALL
      { evtDpmStat(TOKEN_DELETE, optTokenText(TOKEN_ALL)); }
    ;

evtDpmType
    : TOKEN_DPM_HIST
      { $$ = optTokenText(TOKEN_DPM_HIST); }
    | TOKEN_DPM_LCT
      { $$ = optTokenText(TOKEN_DPM_LCT); }
    | TOKEN_DPM_EXT
      { $$ = optTokenText(TOKEN_DPM_EXT); }
    | TOKEN_RA
      { $$ = optTokenText(TOKEN_RA); }
    ;

/* Failed NVMe devices. The repair processor reads its operation from the
   attributes, so stop repair keeps the show verb. */
NVMeErrorReporting
    : CtrlNum TOKEN_SHOW TOKEN_FAILEDNVMEDEVICES
      {
          addAttribute(TOKEN_FAILEDNVMEDEVICES, "");
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_NVME_ERROR_HANDLER);
      }
    | PdNum TOKEN_SHOW TOKEN_REPAIR
      { evtRepair(TOKEN_SHOW, TOKEN_SHOW, false); }
    | PdNum TOKEN_START TOKEN_REPAIR
      { evtRepair(TOKEN_START, TOKEN_START, false); }
    | PdNum TOKEN_START TOKEN_REPAIR TOKEN_FORCE
      { evtRepair(TOKEN_START, TOKEN_START, true); }
    | PdNum TOKEN_STOP TOKEN_REPAIR
      { evtRepair(TOKEN_SHOW, TOKEN_STOP, false); }
    ;
