/* Enclosure and energy-pack commands: enclosure reports, the enclosure clock
   and firmware download; energy-pack (/bbu, /hm) settings, learn cycle,
   manufacturing data, reports and retention test. */

MWclSubOption
    : EnclShow
    | EnclTimeStampSet
    | EnclFWDwnld
    | CtrlBBUSet
    | CtrlBBUMfg
    | CtrlBBUShow
    | CtrlMCBBUShow
    | RetentionTest
    ;

EnclShow
    : EnclNum TOKEN_SHOW enclShowStart enclShowReport
    ;

enclShowStart
    : %empty
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_SHOW_ENCL_INFO);
      }
    ;

enclShowReport
    : %empty
    | TOKEN_ALL
      { addAttribute(TOKEN_ALL, ""); }
    | TOKEN_STATUS
      { addAttribute(TOKEN_STATUS, ""); }
    | TOKEN_STATUS TOKEN_EXTENDED
      {
          addAttribute(TOKEN_STATUS, "");
          addAttribute(TOKEN_EXTENDED, "");
      }
    | TOKEN_PHY_ERROR_COUNTERS
      { addAttribute(TOKEN_PHY_ERROR_COUNTERS, ""); }
    ;

/* The time attribute carries the text of the path itself; only its presence
   matters. */
EnclTimeStampSet
    : EnclNum TOKEN_SET TOKEN_TIME TOKEN_EQUAL TOKEN_SYSTEMTIME
      {
          addAttribute(TOKEN_TIME, $1);
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_ENCL_INFO);
      }
    ;

/* The download names its enclosures directly: no /eall. */
EnclFWDwnld
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_ENCLOSURE EnclNumList TOKEN_DOWNLOAD enclDownloadOptions
      {
          setVerb(TOKEN_DOWNLOAD);
          setProcessor(TOKEN_CPID_PD_FW_DOWNLOAD);
      }
    ;

enclDownloadOptions
    : pathName enclForceActivate modeOption enclBufferId chunkOption
    | pathName modeOption enclBufferId chunkOption
    | pathName enclModeE enclBufferId chunkOption
    | modeOptionF enclBufferId
    ;

enclForceActivate
    : TOKEN_FORCEACTIVATE
      { addAttribute(TOKEN_FORCEACTIVATE, ""); }
    ;

/* mode=e: offline and the activation delay are recorded ahead of the mode. */
enclModeE
    : TOKEN_MODE TOKEN_EQUAL TOKEN_OBJ_ENCLOSURE offlineOption enclActivateDelay
      {
          addAttribute(TOKEN_MODE, "");
          addAttribute(TOKEN_MODE_E, "");
      }
    ;

enclActivateDelay
    : %empty
    | TOKEN_FORCEACTIVATE
      { addAttribute(TOKEN_FORCEACTIVATE, ""); }
    | TOKEN_FORCEACTIVATE delay
      { addAttribute(TOKEN_FORCEACTIVATE, ""); }
    ;

enclBufferId
    : %empty
    | TOKEN_BUFFERID TOKEN_EQUAL TOKEN_NUMBER
      { addAttribute(TOKEN_BUFFERID, $3); }
    ;

CtrlBBUSet
    : CtrlNumBbu TOKEN_SET bbuSetStart bbuSettings
    | CtrlNumBbu TOKEN_START bbuLearnStart TOKEN_LEARNJOB
      { addAttribute(TOKEN_LEARNJOB, ""); }
    ;

bbuSetStart
    : %empty
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_BBUSET);
      }
    ;

bbuLearnStart
    : %empty
      {
          setVerb(TOKEN_START);
          setProcessor(TOKEN_CPID_CTRL_BBUSET);
      }
    ;

bbuSettings
    : bbuSetting
    | bbuSettings bbuSetting
    ;

/* A learn start time is a day and, after a blank, the hour: two attributes
   under the same key. */
bbuSetting
    : TOKEN_BBULEARN_INT TOKEN_EQUAL TOKEN_NUMBER
      { addAttribute(TOKEN_BBULEARN_INT, $3); }
    | TOKEN_BBUMODE TOKEN_EQUAL TOKEN_NUMBER
      { addAttribute(TOKEN_BBUMODE, $3); }
    | TOKEN_BBUAUTOLEARNMODE TOKEN_EQUAL TOKEN_NUMBER
      { addAttribute(TOKEN_BBUAUTOLEARNMODE, $3); }
    | TOKEN_POWERMODE TOKEN_EQUAL TOKEN_SLEEP
      { addAttribute(TOKEN_POWERMODE, $3); }
    | TOKEN_WRITEACCESS TOKEN_EQUAL TOKEN_SEALED
      { addAttribute(TOKEN_WRITEACCESS, $3); }
    | TOKEN_BBULEARN_STARTTIME TOKEN_EQUAL TOKEN_OFF
      { addAttribute(TOKEN_BBULEARN_STARTTIME, $3); }
    | TOKEN_BBULEARN_STARTTIME TOKEN_EQUAL bbuLearnDay TOKEN_NUMBER
      {
          addAttribute(TOKEN_BBULEARN_STARTTIME, $3);
          addAttribute(TOKEN_BBULEARN_STARTTIME, $4);
      }
    ;

bbuLearnDay
    : TOKEN_SUN
    | TOKEN_MON
    | TOKEN_TUE
    | TOKEN_WED
    | TOKEN_THU
    | TOKEN_FRI
    | TOKEN_SAT
    ;

CtrlBBUMfg
    : CtrlNumBbu TOKEN_SET TOKEN_MFG fileName
      {
          addAttribute(TOKEN_MFG, "");
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_BBUMFG);
      }
    ;

/* Without a report word the default report is asked for. */
CtrlBBUShow
    : CtrlNumBbu TOKEN_SHOW bbuShowStart
      { addAttribute(TOKEN_BBU_SHOW, ""); }
    | CtrlNumBbu TOKEN_SHOW bbuShowStart bbuReports
    ;

bbuShowStart
    : %empty
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_BBUINFO);
      }
    ;

bbuReports
    : bbuReport
    | bbuReports bbuReport
    ;

bbuReport
    : TOKEN_ALL
      { addAttribute(TOKEN_ALL, ""); }
    | TOKEN_STATUS
      { addAttribute(TOKEN_STATUS, ""); }
    | TOKEN_LEARNJOB
      { addAttribute(TOKEN_LEARNJOB, ""); }
    | TOKEN_BBU_PROP
      { addAttribute(TOKEN_BBU_PROP, ""); }
    | TOKEN_MODES
      { addAttribute(TOKEN_MODES, ""); }
    | TOKEN_BBU_GASGAUGEGEEPDATA
      TOKEN_OFFSET TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      TOKEN_NUMBYTES TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_BBU_GASGAUGEGEEPDATA, "");
          addAttribute(TOKEN_OFFSET, $4);
          addAttribute(TOKEN_NUMBYTES, $7);
      }
    ;

CtrlMCBBUShow
    : CtrlNum TOKEN_SHOW TOKEN_ENERGYPACK
      {
          addAttribute(TOKEN_ENERGYPACK, "");
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_MCINFO);
      }
    ;

RetentionTest
    : CtrlNumBbu TOKEN_START TOKEN_RETENTIONTEST
      {
          addAttribute(TOKEN_RETENTIONTEST, "");
          setVerb(TOKEN_START);
          setProcessor(TOKEN_CPID_BBU_RETENTIONTEST);
      }
    ;
