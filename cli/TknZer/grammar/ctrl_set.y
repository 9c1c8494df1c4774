/* /cx set <property>=<value> [<property>=<value> ...]: one or more
   controller properties changed in one command. */

MWclSubOption
    : CtrlSet
    ;

/* Verb and processor are set once the word after set is seen to start a
   property. refclk and perst do not start one: standing first they are the
   single HBA option, so here they may only follow another property. */
CtrlSet
    : CtrlNum TOKEN_SET
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
      }
      ctrlSetProperties
    ;

ctrlSetProperties
    : ctrlSetProperty
    | ctrlSetProperties ctrlSetLaterProperty
    ;

ctrlSetLaterProperty
    : ctrlSetProperty
    | TOKEN_REFCLOCK TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_REFCLOCK, $3); }
    | TOKEN_PERST TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_PERST, $3); }
    ;

/* A property's attributes are appended when it is complete; those of its
   inner parts come first unless the rule says otherwise. */
ctrlSetProperty
    : TOKEN_REBUILDRATE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_REBUILDRATE, $3); }
    | TOKEN_ALLOWBOOTWITHPINNEDCACHE TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_ALLOWBOOTWITHPINNEDCACHE, $3); }
    | TOKEN_ACTIVITYFORLOCATE TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_ACTIVITYFORLOCATE, $3); }
    | TOKEN_MAUTOENHANCEDIMPORT TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_MAUTOENHANCEDIMPORT, $3); }
    | TOKEN_SPINDOWNHSP TOKEN_EQUAL csSpinDownHspValue { addAttribute(TOKEN_SPINDOWNHSP, $3); }
    | TOKEN_OCR TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_OCR, $3); }
    | TOKEN_ENABLEFLUSHWRITEVERIFY TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_ENABLEFLUSHWRITEVERIFY, $3); }
    | TOKEN_SESMULTIPATHCFG TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_SESMULTIPATHCFG, $3); }
    | TOKEN_UNMAP TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_UNMAP, $3); }
    | TOKEN_LARGEIOSUPPORT TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_LARGEIOSUPPORT, $3); }
    | TOKEN_AUTOREBUILD TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_AUTOREBUILD, $3); }
    | TOKEN_LDRESTRICT TOKEN_EQUAL csLdLimitValue { addAttribute(TOKEN_LDRESTRICT, $3); }
    | TOKEN_CACHEBYPASS TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_CACHEBYPASS, $3); }
    | TOKEN_USEFDEONLYENCRYPT TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_USEFDEONLYENCRYPT, $3); }
    | TOKEN_PRCORRECTCONFGUREDAREAS TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_PRCORRECTCONFGUREDAREAS, $3); }
    | TOKEN_SMARTPOLLINTERVAL TOKEN_EQUAL csSignedNumber { addAttribute(TOKEN_SMARTPOLLINTERVAL, $3); }
    | TOKEN_MNCQ TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_MNCQ, $3); }
    | TOKEN_MAINTAINPDFAILHISTORY TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_MAINTAINPDFAILHISTORY, $3); }
    | TOKEN_RESTOREHOTSPAREONINSERTION TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_RESTOREHOTSPAREONINSERTION, $3); }
    | TOKEN_BATTERYWARNING TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_BATTERYWARNING, $3); }
    | TOKEN_ABORTCCONERROR TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_ABORTCCONERROR, $3); }
    | TOKEN_ECCBUCKETSIZE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_ECCBUCKETSIZE, $3); }
    | TOKEN_ECCBUCKETLEAKRATE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_ECCBUCKETLEAKRATE, $3); }
    | TOKEN_CACHEFLUSH_INTERVAL TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_CACHEFLUSH_INTERVAL, $3); }
    | TOKEN_PATROLREADRATE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_PATROLREADRATE, $3); }
    | TOKEN_BGIRATE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_BGIRATE, $3); }
    | TOKEN_SGPIOFORCE TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_SGPIOFORCE, $3); }
    | TOKEN_CCRATE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_CCRATE, $3); }
    | TOKEN_RECONRATE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_RECONRATE, $3); }
    | TOKEN_SPINUPDELAY TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_SPINUPDELAY, $3); }
    | TOKEN_SPINUPDRVCNT TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_SPINUPDRVCNT, $3); }
    | TOKEN_MCOERCIONMODE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_MCOERCIONMODE, $3); }
    | TOKEN_STOPONERROR TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_STOPONERROR, $3); }
    | TOKEN_HEADLESSCONTINUEONERROR TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_HEADLESSCONTINUEONERROR, $3); }
    | TOKEN_HEADLESSAFEMODE TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_HEADLESSAFEMODE, $3); }
    | TOKEN_CTRL_ALARM TOKEN_EQUAL csAlarmValue { addAttribute(TOKEN_CTRL_ALARM, $3); }
    | TOKEN_FIRMWAREDEVICEORDER TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_FIRMWAREDEVICEORDER, $3); }
    | TOKEN_FOREIGNAUTOIMPORT TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_FOREIGNAUTOIMPORT, $3); }
    | TOKEN_DIRECTPDMAPPING TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_DIRECTPDMAPPING, $3); }
    | TOKEN_SUPPORTSSDPATROLREAD TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_SUPPORTSSDPATROLREAD, $3); }
    | TOKEN_IMMEDIATE_IO TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_IMMEDIATE_IO, $3); }
    | TOKEN_SESMONITORING TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_SESMONITORING, $3); }
    | TOKEN_SMARTERROR TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_SMARTERROR, $3); }
    | TOKEN_DRIVEACTIVITY_LED TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_DRIVEACTIVITY_LED, $3); }
    | TOKEN_JBODWRITECACHE TOKEN_EQUAL csJbodWriteCacheValue { addAttribute(TOKEN_JBODWRITECACHE, $3); }
    | TOKEN_LARGEQDEPTH TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_LARGEQDEPTH, $3); }
    | TOKEN_JBODHOSTLEDMGMT TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_JBODHOSTLEDMGMT, $3); }
    | TOKEN_PARITYREAD_CACHEBYPASS TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_PARITYREAD_CACHEBYPASS, $3); }
    | TOKEN_ENABLE_INACTIVITY_PRINT TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_ENABLE_INACTIVITY_PRINT, $3); }
    | TOKEN_CAPTURE_SODPLLOGS TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_CAPTURE_SODPLLOGS, $3); }
    | TOKEN_NVMETHERMALPOLLINTERVAL TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_NVMETHERMALPOLLINTERVAL, $3); }
    | TOKEN_AUTOSELECTBOOTDRIVE TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_AUTOSELECTBOOTDRIVE, $3); }
    | TOKEN_PI TOKEN_STATE TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_PI, $4); }
    | TOKEN_MAINTENANCE TOKEN_MODE TOKEN_EQUAL csMaintenanceMode { addAttribute(TOKEN_MAINTENANCE, $4); }
    | TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS TOKEN_EQUAL TOKEN_OFF { addAttribute(TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS, $3); }
    | TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS TOKEN_EQUAL TOKEN_ON forceOption { addAttribute(TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS, $3); }
    /* Here force follows the switch it qualifies, and copyback is recorded
       as soon as its switch is read. */
    | TOKEN_JBOD TOKEN_EQUAL mwOnOffOptions
      { addAttribute(TOKEN_JBOD, $3); }
      forceOption
    | TOKEN_COPYBACK TOKEN_EQUAL mwOnOffOptions
      { addAttribute(TOKEN_COPYBACK, $3); }
      TOKEN_RAID_TYPE TOKEN_EQUAL csCopybackType
      { addAttribute(TOKEN_RAID_TYPE, $7); }
    | TOKEN_ENBL_GHSP TOKEN_STATE TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_ENBL_GHSP, $4); }
    | TOKEN_ENBL_GHSP TOKEN_STATE TOKEN_EQUAL mwOnOffOptions csEghsOptions { addAttribute(TOKEN_ENBL_GHSP, $4); }
    | TOKEN_ENBL_GHSP csEghsOptions
    | TOKEN_BIOS TOKEN_STATE TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_BIOS, $4); }
    | TOKEN_BIOS TOKEN_STATE TOKEN_EQUAL mwOnOffOptions csBiosOptions { addAttribute(TOKEN_BIOS, $4); }
    | TOKEN_BIOS csBiosOptions
    | TOKEN_PERFMODE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_PERFMODE, $3); }
    | TOKEN_PERFMODE TOKEN_EQUAL TOKEN_NUMBER csTuning { addAttribute(TOKEN_PERFMODE, $3); }
    | TOKEN_PERFMODE csTuning { addAttribute(TOKEN_PERFMODE, $1); }
    | TOKEN_AUTOPDCACHE TOKEN_EQUAL csAutoMode { addAttribute(TOKEN_AUTOPDCACHE, ""); }
    | TOKEN_AUTOCONFIG TOKEN_EQUAL csAutoMode { addAttribute(TOKEN_AUTOCONFIG, ""); }
    | TOKEN_AUTOCONFIG TOKEN_EQUAL csAutoMode TOKEN_USECURRENT
      {
          addAttribute(TOKEN_USECURRENT, "");
          addAttribute(TOKEN_AUTOCONFIG, "");
      }
    | TOKEN_AUTOCONFIG TOKEN_EQUAL csAutoMode epdConfigOptions { addAttribute(TOKEN_AUTOCONFIG, ""); }
    | TOKEN_AUTOCONFIG epdConfigOptions { addAttribute(TOKEN_AUTOCONFIG, ""); }
    | TOKEN_TIME TOKEN_EQUAL TOKEN_NUMBER TOKEN_NUMBER TOKEN_COLON TOKEN_NUMBER TOKEN_COLON TOKEN_NUMBER
      {
          addAttribute(TOKEN_TIME, $3);
          addAttribute(TOKEN_TIME, $4);
          addAttribute(TOKEN_TIME, $6);
          addAttribute(TOKEN_TIME, $8);
      }
    | TOKEN_TIME TOKEN_EQUAL TOKEN_SYSTEMTIME { addAttribute(TOKEN_TIME, $3); }
    | TOKEN_AUTOBACKPLANE TOKEN_MODE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_AUTOBACKPLANE, $4); }
    | TOKEN_AUTOBACKPLANE TOKEN_EXPOSE TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_EXPOSE, $4); }
    | TOKEN_AUTOBACKPLANE TOKEN_MODE TOKEN_EQUAL TOKEN_NUMBER TOKEN_EXPOSE TOKEN_EQUAL mwOnOffOptions
      {
          addAttribute(TOKEN_AUTOBACKPLANE, $4);
          addAttribute(TOKEN_EXPOSE, $7);
      }
    | TOKEN_PDFAILEVENT_OPT csPdFailOptions { addAttribute(TOKEN_PDFAILEVENT_OPT, ""); }
    | TOKEN_LINK_INFO TOKEN_CONNECTOR_NAME TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT TOKEN_LINK_CONFIG_ID TOKEN_EQUAL TOKEN_NUMBER
      {
          addConnectorNames($4);
          addAttribute(TOKEN_CONNECTOR_NAME, $4);
          addAttribute(TOKEN_LINK_CONFIG_ID, $7);
          addAttribute(TOKEN_LINK_INFO, "");
      }
    | TOKEN_LINK_INFO TOKEN_LINK_CONFIG_ID TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_LINK_CONFIG_ID, $4);
          addAttribute(TOKEN_LINK_INFO, "");
      }
    | TOKEN_DEBUG TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_NUMBER TOKEN_OPTION TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_OPTION, $7);
          addAttribute(TOKEN_DEBUG, "");
          addAttribute(TOKEN_RAID_TYPE, $4);
      }
    | TOKEN_DEBUG TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_NUMBER TOKEN_OPTION TOKEN_EQUAL TOKEN_NUMBER TOKEN_LEVEL TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      {
          addAttribute(TOKEN_OPTION, $7);
          addAttribute(TOKEN_LEVEL, $10);
          addAttribute(TOKEN_DEBUG, "");
          addAttribute(TOKEN_RAID_TYPE, $4);
      }
    | TOKEN_DEBUG TOKEN_RESET TOKEN_ALL
      {
          addAttribute(TOKEN_RESET, "");
          addAttribute(TOKEN_DEBUG, "");
      }
    | TOKEN_ENABLE_PDSPINDOWN_AT_SHUTDOWN csDriveClasses { addAttribute(TOKEN_ENABLE_PDSPINDOWN_AT_SHUTDOWN, ""); }
    | csGfOnType
    | csGfOnType csGfProperties
    /* The keyword itself stands for the setting, ahead of its properties. */
    | TOKEN_GF
      { addAttribute(TOKEN_GF, $1); }
      csGfProperties
    | TOKEN_GF TOKEN_EQUAL TOKEN_OFF TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_GF, $3);
          if (!gfTypeAccepted($6)) {
              mwerror(scanner, "Invalid value");
              YYERROR;
          }
          addAttribute(TOKEN_RAID_TYPE, $6);
      }
    ;

csSignedNumber
    : TOKEN_NUMBER
    | TOKEN_NEGATIVE_NUMBER
    ;

csSpinDownHspValue
    : TOKEN_MWENABLE
    | TOKEN_DISABLE
    ;

csLdLimitValue
    : TOKEN_MAX
    | TOKEN_DEFAULT
    ;

csAlarmValue
    : mwOnOffOptions
    | TOKEN_SILENCE
    ;

csJbodWriteCacheValue
    : mwOnOffOptions
    | TOKEN_DEFAULT
    ;

csMaintenanceMode
    : TOKEN_NORMAL
    | TOKEN_NODEVICES
    ;

csCopybackType
    : TOKEN_ALL
    | TOKEN_SMART_SSD
    | TOKEN_SMART_HDD
    | TOKEN_CTRL
    ;

csEghsOptions
    : csEug
    | csSmarter
    | csEug csSmarter
    | csSmarter csEug
    ;

csEug
    : TOKEN_ENBL_UG TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_ENBL_UG, $3); }
    ;

csSmarter
    : TOKEN_ENBL_SMARTER TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_ENBL_SMARTER, $3); }
    ;

/* A pair may not begin with deviceexposure. */
csBiosOptions
    : csBiosMode
    | csBiosAbs
    | csBiosExposure
    | csBiosMode csBiosAbs
    | csBiosAbs csBiosMode
    | csBiosMode csBiosExposure
    | csBiosAbs csBiosExposure
    | csBiosMode csBiosAbs csBiosExposure
    | csBiosMode csBiosExposure csBiosAbs
    | csBiosAbs csBiosMode csBiosExposure
    | csBiosAbs csBiosExposure csBiosMode
    | csBiosExposure csBiosMode csBiosAbs
    | csBiosExposure csBiosAbs csBiosMode
    ;

/* The mode is recorded as the token of its word, whichever synonym was
   typed. */
csBiosMode
    : TOKEN_MODE TOKEN_EQUAL TOKEN_STOPONERROR { addAttribute(TOKEN_BIOSMODE, tostr(TOKEN_STOPONERROR)); }
    | TOKEN_MODE TOKEN_EQUAL TOKEN_BYPASSERROR { addAttribute(TOKEN_BIOSMODE, tostr(TOKEN_BYPASSERROR)); }
    | TOKEN_MODE TOKEN_EQUAL TOKEN_HEADLESSCONTINUEONERROR { addAttribute(TOKEN_BIOSMODE, tostr(TOKEN_HEADLESSCONTINUEONERROR)); }
    | TOKEN_MODE TOKEN_EQUAL TOKEN_HEADLESSAFEMODE { addAttribute(TOKEN_BIOSMODE, tostr(TOKEN_HEADLESSAFEMODE)); }
    ;

csBiosAbs
    : TOKEN_ABS TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_ABS, $3); }
    ;

csBiosExposure
    : TOKEN_DEVICEEXPOSURE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_DEVICEEXPOSURE, $3); }
    ;

/* numiostoorder and maxpdlatencyms never go together. */
csTuning
    : csMaxFlushLines
    | csNumIosToOrder
    | csMaxPdLatency
    | csMaxFlushLines csNumIosToOrder
    | csNumIosToOrder csMaxFlushLines
    | csMaxPdLatency csMaxFlushLines
    | csMaxFlushLines csMaxPdLatency
    ;

csMaxFlushLines
    : TOKEN_MAXFLUSHLINES TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_MAXFLUSHLINES, $3); }
    ;

csNumIosToOrder
    : TOKEN_NUMIOSTOORDER TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_NUMIOSTOORDER, $3); }
    ;

csMaxPdLatency
    : TOKEN_MAXPDLATENCYMS TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_MAXPDLATENCYMS, $3); }
    ;

/* The RAID level itself is not recorded; only level 0 is accepted. */
csAutoMode
    : csAutoModeLevel Immediate
    | TOKEN_OFF { addAttribute(TOKEN_OFF, ""); }
    | TOKEN_NONE { addAttribute(TOKEN_NONE, ""); }
    | TOKEN_JBOD { addAttribute(TOKEN_TAG_JBOD, ""); }
    ;

csAutoModeLevel
    : TOKEN_NUMBER
      {
          if (!autoModeLevelAccepted($1)) {
              mwerror(scanner, "Invalid type");
              YYERROR;
          }
      }
    | TOKEN_RAID TOKEN_NUMBER
      {
          addAttribute(TOKEN_NONSSCR, "");
          if (!autoModeLevelAccepted($2)) {
              mwerror(scanner, "Invalid type");
              YYERROR;
          }
      }
    | TOKEN_WBR TOKEN_NUMBER
      {
          addAttribute(TOKEN_WBR, "");
          if (!autoModeLevelAccepted($2)) {
              mwerror(scanner, "Invalid type");
              YYERROR;
          }
      }
    ;

csPdFailOptions
    : csPdFailOption
    | csPdFailOptions csPdFailOption
    ;

csPdFailOption
    : TOKEN_DETECTION_TYPE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_DETECTION_TYPE, $3); }
    | TOKEN_CORRECTIVE_ACTION TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_CORRECTIVE_ACTION, $3); }
    | TOKEN_ERROR_THRESOLD TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_ERROR_THRESOLD, $3); }
    ;

csDriveClasses
    : csDriveClass
    | csDriveClasses csDriveClass
    ;

csDriveClass
    : TOKEN_PD_SAS_HDD TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_PD_SAS_HDD, $3); }
    | TOKEN_PD_SATA_HDD TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_PD_SATA_HDD, $3); }
    | TOKEN_PD_SAS_SSD TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_PD_SAS_SSD, $3); }
    | TOKEN_PD_SATA_SSD TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_PD_SATA_SSD, $3); }
    | TOKEN_PD_NVME_SSD TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_PD_NVME_SSD, $3); }
    ;

/* gf=on is recorded as soon as it is read, before the type is checked. */
csGfOnType
    : TOKEN_GF TOKEN_EQUAL TOKEN_ON
      { addAttribute(TOKEN_GF, $3); }
      TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_NUMBER
      {
          if (!gfTypeAccepted($7)) {
              mwerror(scanner, "Invalid value");
              YYERROR;
          }
          addAttribute(TOKEN_RAID_TYPE, $7);
      }
    ;

csGfProperties
    : csGfProperty
    | csGfProperties csGfProperty
    ;

csGfProperty
    : TOKEN_SPINDOWNTIME TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_SPINDOWNTIME, $3); }
    | TOKEN_SPINUPENCDRVCNT TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_SPINUPENCDRVCNT, $3); }
    | TOKEN_SPINUPENCDELAY TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_SPINUPENCDELAY, $3); }
    ;
