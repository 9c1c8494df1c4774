
/* The controller as a whole: /cx show (the summary, or the properties named
   after show) and /cx show all (the full report). */
MWclSubOption
    : CtrlShow
    | CtrlShowAll
    ;

/* Verb and processor are set once the word after show is known to be an item
   or the end of the command; that one word tells this apart from the other
   show commands of a controller. */
CtrlShow
    : CtrlNum TOKEN_SHOW
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_INFO);
      }
      CtrlShowItems
    ;

CtrlShowAll
    : CtrlNum TOKEN_SHOW TOKEN_ALL
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_SWALL);
      }
    | CtrlNum TOKEN_SHOW TOKEN_ALL TOKEN_NO_FOREIGN
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_SWALL);
          addAttribute(TOKEN_NO_FOREIGN, $4);
      }
    ;

/* Any number of items, in any order, repeats included. */
CtrlShowItems
    : %empty
    | CtrlShowItems CtrlShowItem
    ;

CtrlShowItem
    : TOKEN_GF { addAttribute(TOKEN_GF, $1); }
    | TOKEN_ENABLEFLUSHWRITEVERIFY { addAttribute(TOKEN_ENABLEFLUSHWRITEVERIFY, ""); }
    | TOKEN_OCR { addAttribute(TOKEN_OCR, ""); }
    | TOKEN_SESMULTIPATHCFG { addAttribute(TOKEN_SESMULTIPATHCFG, ""); }
    | TOKEN_ALLOWBOOTWITHPINNEDCACHE { addAttribute(TOKEN_ALLOWBOOTWITHPINNEDCACHE, ""); }
    | TOKEN_ACTIVITYFORLOCATE { addAttribute(TOKEN_ACTIVITYFORLOCATE, ""); }
    | TOKEN_FOREIGNAUTOIMPORT { addAttribute(TOKEN_FOREIGNAUTOIMPORT, ""); }
    | TOKEN_SPINDOWNHSP { addAttribute(TOKEN_SPINDOWNHSP, ""); }
    | TOKEN_PERFMODE { addAttribute(TOKEN_PERFMODE, ""); }
    | TOKEN_PERFMODEVALUES { addAttribute(TOKEN_PERFMODEVALUES, ""); }
    | TOKEN_PCI { addAttribute(TOKEN_PCI, ""); }
    | TOKEN_AUTOBACKPLANE { addAttribute(TOKEN_AUTOBACKPLANE, ""); }
    | TOKEN_COPYBACK { addAttribute(TOKEN_COPYBACK, ""); }
    | TOKEN_SASADD { addAttribute(TOKEN_SASADD, ""); }
    | TOKEN_SASADDHI { addAttribute(TOKEN_SASADDHI, ""); }
    | TOKEN_TRACERNUMBER { addAttribute(TOKEN_TRACERNUMBER, ""); }
    | TOKEN_BOARDNAME { addAttribute(TOKEN_BOARDNAME, ""); }
    | TOKEN_ASSEMBLYNUMBER { addAttribute(TOKEN_ASSEMBLYNUMBER, ""); }
    | TOKEN_JBOD { addAttribute(TOKEN_JBOD, ""); }
    | TOKEN_UNMAP { addAttribute(TOKEN_UNMAP, ""); }
    | TOKEN_LARGEIOSUPPORT { addAttribute(TOKEN_LARGEIOSUPPORT, ""); }
    | TOKEN_AUTOREBUILD { addAttribute(TOKEN_AUTOREBUILD, ""); }
    | TOKEN_AUTOPDCACHE { addAttribute(TOKEN_AUTOPDCACHE, ""); }
    | TOKEN_AUTOCONFIG { addAttribute(TOKEN_AUTOCONFIG, ""); }
    | TOKEN_CACHEBYPASS { addAttribute(TOKEN_CACHEBYPASS, ""); }
    | TOKEN_USEFDEONLYENCRYPT { addAttribute(TOKEN_USEFDEONLYENCRYPT, ""); }
    | TOKEN_PRCORRECTCONFGUREDAREAS { addAttribute(TOKEN_PRCORRECTCONFGUREDAREAS, ""); }
    | TOKEN_ENBL_GHSP { addAttribute(TOKEN_ENBL_GHSP, ""); }
    | TOKEN_SMARTPOLLINTERVAL { addAttribute(TOKEN_SMARTPOLLINTERVAL, ""); }
    | TOKEN_MNCQ { addAttribute(TOKEN_MNCQ, ""); }
    | TOKEN_MAINTAINPDFAILHISTORY { addAttribute(TOKEN_MAINTAINPDFAILHISTORY, ""); }
    | TOKEN_RESTOREHOTSPAREONINSERTION { addAttribute(TOKEN_RESTOREHOTSPAREONINSERTION, ""); }
    | TOKEN_BATTERYWARNING { addAttribute(TOKEN_BATTERYWARNING, ""); }
    | TOKEN_ABORTCCONERROR { addAttribute(TOKEN_ABORTCCONERROR, ""); }
    | TOKEN_ECCBUCKETSIZE { addAttribute(TOKEN_ECCBUCKETSIZE, ""); }
    | TOKEN_ECCBUCKETLEAKRATE { addAttribute(TOKEN_ECCBUCKETLEAKRATE, ""); }
    | TOKEN_CACHEFLUSH_INTERVAL { addAttribute(TOKEN_CACHEFLUSH_INTERVAL, ""); }
    | TOKEN_PATROLREADRATE { addAttribute(TOKEN_PATROLREADRATE, ""); }
    | TOKEN_BGIRATE { addAttribute(TOKEN_BGIRATE, ""); }
    | TOKEN_DPM { addAttribute(TOKEN_DPM, ""); }
    | TOKEN_SGPIOFORCE { addAttribute(TOKEN_SGPIOFORCE, ""); }
    | TOKEN_CCRATE { addAttribute(TOKEN_CCRATE, ""); }
    | TOKEN_CC { addAttribute(TOKEN_CC, ""); }
    | TOKEN_PATROLREAD { addAttribute(TOKEN_PATROLREAD, ""); }
    | TOKEN_RECONRATE { addAttribute(TOKEN_RECONRATE, ""); }
    | TOKEN_SPINUPDRVCNT { addAttribute(TOKEN_SPINUPDRVCNT, ""); }
    | TOKEN_SPINUPDELAY { addAttribute(TOKEN_SPINUPDELAY, ""); }
    | TOKEN_MCOERCIONMODE { addAttribute(TOKEN_MCOERCIONMODE, ""); }
    | TOKEN_REBUILDRATE { addAttribute(TOKEN_REBUILDRATE, ""); }
    | TOKEN_BIOS { addAttribute(TOKEN_BIOS, ""); }
    | TOKEN_BOOTDRIVE { addAttribute(TOKEN_BOOTDRIVE, ""); }
    | TOKEN_TIME { addAttribute(TOKEN_TIME, ""); }
    | TOKEN_CTRL_ALARM { addAttribute(TOKEN_CTRL_ALARM, ""); }
    | TOKEN_FIRMWAREDEVICEORDER { addAttribute(TOKEN_FIRMWAREDEVICEORDER, ""); }
    | TOKEN_DIRECTPDMAPPING { addAttribute(TOKEN_DIRECTPDMAPPING, ""); }
    | TOKEN_SBR { addAttribute(TOKEN_SBR, ""); }
    | TOKEN_SECURITYKEY TOKEN_KEYID { addAttribute(TOKEN_KEYID, ""); }
    | TOKEN_BADBLOCKS { addAttribute(TOKEN_BADBLOCKS, ""); }
    | TOKEN_WBSUPPORT { addAttribute(TOKEN_WBSUPPORT, ""); }
    | TOKEN_PI { addAttribute(TOKEN_PI, ""); }
    | TOKEN_POWER_MONITORING { addAttribute(TOKEN_POWER_MONITORING, ""); }
    | TOKEN_SESMONITORING { addAttribute(TOKEN_SESMONITORING, ""); }
    | TOKEN_SMARTERROR { addAttribute(TOKEN_SMARTERROR, ""); }
    | TOKEN_LDRESTRICT { addAttribute(TOKEN_LDRESTRICT, ""); }
    | TOKEN_MAINTENANCE { addAttribute(TOKEN_MAINTENANCE, ""); }
    | TOKEN_PERSONALITY { addAttribute(TOKEN_PERSONALITY, ""); }
    | TOKEN_CTRL_IOV { addAttribute(TOKEN_CTRL_IOV, ""); }
    | TOKEN_IMMEDIATE_IO { addAttribute(TOKEN_IMMEDIATE_IO, ""); }
    | TOKEN_DRIVEACTIVITY_LED { addAttribute(TOKEN_DRIVEACTIVITY_LED, ""); }
    | TOKEN_JBODWRITECACHE { addAttribute(TOKEN_JBODWRITECACHE, ""); }
    | TOKEN_PDFAILEVENT_OPT { addAttribute(TOKEN_PDFAILEVENT_OPT, ""); }
    | TOKEN_LARGEQDEPTH { addAttribute(TOKEN_LARGEQDEPTH, ""); }
    | TOKEN_LINK_INFO { addAttribute(TOKEN_LINK_INFO, ""); }
    | TOKEN_HTB { addAttribute(TOKEN_HTB, ""); }
    | TOKEN_JBODHOSTLEDMGMT { addAttribute(TOKEN_JBODHOSTLEDMGMT, ""); }
    | TOKEN_PARITYREAD_CACHEBYPASS { addAttribute(TOKEN_PARITYREAD_CACHEBYPASS, ""); }
    | TOKEN_ENABLE_INACTIVITY_PRINT { addAttribute(TOKEN_ENABLE_INACTIVITY_PRINT, ""); }
    | TOKEN_TEMPERATURE { addAttribute(TOKEN_TEMPERATURE, ""); }
    | TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS { addAttribute(TOKEN_OVERRIDE_SLOWARRAYTHRESHOLDS, ""); }
    | TOKEN_REFCLOCK { addAttribute(TOKEN_REFCLOCK, ""); }
    | TOKEN_PERST { addAttribute(TOKEN_PERST, ""); }
    | TOKEN_CAPTURE_SODPLLOGS { addAttribute(TOKEN_CAPTURE_SODPLLOGS, ""); }
    | TOKEN_ENABLE_PDSPINDOWN_AT_SHUTDOWN { addAttribute(TOKEN_ENABLE_PDSPINDOWN_AT_SHUTDOWN, ""); }
    | TOKEN_NVMETHERMALPOLLINTERVAL { addAttribute(TOKEN_NVMETHERMALPOLLINTERVAL, ""); }
    | TOKEN_AUTOSELECTBOOTDRIVE { addAttribute(TOKEN_AUTOSELECTBOOTDRIVE, ""); }
    ;
