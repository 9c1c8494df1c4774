/* Firmware and factory commands: flashing controller firmware, reading back
   images and VPD, firmware regions, version comparison, and the controller's
   factory, manufacturing and identity data. */

MWclSubOption
    : FlashCtrlFw
    | FlashCompleteCtrlFw
    | GetImage
    | FwRegion
    | SetGetVPD
    | CtrlFac
    | FactoryConfigPage
    | FactoryHwDevicePage
    | setFactorySettings
    | getFactorySettings
    | compareFactorySettings
    | compareRawFactorySettings
    | compareITversion
    | SetMFG
    | ShowMFG
    | SetPNPID
    | SubOEMId
    | PersistentPageUpdate
    | NvramDelete
    | Transform
    | CtrlMemScrubOper
    | colInfo
    ;

/* /cx download [bios|efibios|cpld|fcode|psoc] file=... The verb and processor
   id are set before the options, so that fwtype=2 can still turn the command
   into the energy-pack flash. */
FlashCtrlFw
    : CtrlNum TOKEN_DOWNLOAD fwFlashStart fwFlashImage fwFlashForce
    ;

fwFlashStart
    : %empty
      {
          setVerb(TOKEN_DOWNLOAD);
          setProcessor(TOKEN_CPID_CTRL_FWFLASH);
      }
    ;

/* The noreset of a boot image carries the text of the file keyword; only its
   presence is read. */
fwFlashImage
    : pathNameFwType fwFlashChecks
    | TOKEN_BIOS pathNameFwType
      { addAttribute(TOKEN_BIOS, ""); }
    | TOKEN_BIOS pathNameFwType TOKEN_NORESET
      { addAttribute(TOKEN_BIOS, ""); addAttribute(TOKEN_NORESET, $2); }
    | TOKEN_EFIBIOS pathNameFwType
      { addAttribute(TOKEN_EFIBIOS, ""); }
    | TOKEN_EFIBIOS pathNameFwType TOKEN_NORESET
      { addAttribute(TOKEN_EFIBIOS, ""); addAttribute(TOKEN_NORESET, $2); }
    | TOKEN_CPLD pathNameFwType
      { addAttribute(TOKEN_CPLD, ""); }
    | TOKEN_CPLD pathNameFwType TOKEN_NORESET
      { addAttribute(TOKEN_CPLD, ""); addAttribute(TOKEN_NORESET, $2); }
    | TOKEN_FCODE pathNameFwType
      { addAttribute(TOKEN_FCODE, ""); }
    | TOKEN_FCODE pathNameFwType TOKEN_NORESET
      { addAttribute(TOKEN_FCODE, ""); addAttribute(TOKEN_NORESET, $2); }
    | TOKEN_PSOC pathNameFwType
      { addAttribute(TOKEN_PSOC, ""); }
    | fileName TOKEN_PACKAGE
      {
          addAttribute(TOKEN_PACKAGE, $2);
          setProcessor(TOKEN_CPID_CTRL_FWPAKFLASH);
      }
    ;

/* Only these combinations are accepted, each recorded in its own fixed order,
   which is not always the typed one. */
fwFlashChecks
    : %empty
    | TOKEN_NORESET
      { addAttribute(TOKEN_NORESET, ""); }
    | TOKEN_NOSIGCHK
      { addAttribute(TOKEN_NOSIGCHK, $1); }
    | TOKEN_NOVERCHK
      { addAttribute(TOKEN_NOVERCHK, $1); }
    | TOKEN_RESETNOW
      { addAttribute(TOKEN_RESETNOW, $1); }
    | TOKEN_MASTERBB
      { addAttribute(TOKEN_MASTERBB, $1); }
    | TOKEN_NOSIGCHK TOKEN_NOVERCHK
      { addAttribute(TOKEN_NOSIGCHK, $1); addAttribute(TOKEN_NOVERCHK, $2); }
    | TOKEN_NOVERCHK TOKEN_NOSIGCHK
      { addAttribute(TOKEN_NOSIGCHK, $2); addAttribute(TOKEN_NOVERCHK, $1); }
    | TOKEN_NOVERCHK TOKEN_NORESET
      { addAttribute(TOKEN_NOVERCHK, $1); addAttribute(TOKEN_NORESET, $2); }
    | TOKEN_NORESET TOKEN_NOVERCHK
      { addAttribute(TOKEN_NORESET, $1); addAttribute(TOKEN_NOVERCHK, $2); }
    | TOKEN_RESETNOW TOKEN_NOVERCHK
      { addAttribute(TOKEN_RESETNOW, $1); addAttribute(TOKEN_NOVERCHK, $2); }
    | TOKEN_RESETNOW TOKEN_NOSIGCHK
      { addAttribute(TOKEN_NOSIGCHK, $2); addAttribute(TOKEN_RESETNOW, $1); }
    | TOKEN_RESETNOW TOKEN_NOVERCHK TOKEN_NOSIGCHK
      {
          addAttribute(TOKEN_RESETNOW, $1);
          addAttribute(TOKEN_NOVERCHK, $2);
          addAttribute(TOKEN_NOSIGCHK, $3);
      }
    | TOKEN_RESETNOW TOKEN_NOSIGCHK TOKEN_NOVERCHK
      {
          addAttribute(TOKEN_NOSIGCHK, $2);
          addAttribute(TOKEN_RESETNOW, $1);
          addAttribute(TOKEN_NOVERCHK, $3);
      }
    ;

fwFlashForce
    : %empty
    | TOKEN_FORCE
      { addAttribute(TOKEN_FORCE, $1); }
    | TOKEN_FORCE_HCB
      { addAttribute(TOKEN_FORCE_HCB, $1); }
    | TOKEN_FORCECLOSE
      { addAttribute(TOKEN_FORCECLOSE, $1); }
    ;

/* Two-image flashes: their own processor id, set last, wins over fwtype. */
FlashCompleteCtrlFw
    : CtrlNum TOKEN_DOWNLOAD TOKEN_COMPLETEFLASH pathNameOneFwType pathNameTwoFwType
      { fwCompleteFlash(false); }
    | CtrlNum TOKEN_DOWNLOAD TOKEN_COMPLETEFLASH pathNameOneFwType pathNameTwoFwType TOKEN_FORCE_HCB
      { fwCompleteFlash(true); }
    | CtrlNum TOKEN_DOWNLOAD TOKEN_COMPLETEFLASH pathNameFwType
      { fwCompleteFlash(false); }
    | CtrlNum TOKEN_DOWNLOAD TOKEN_COMPLETEFLASH pathNameFwType TOKEN_FORCE_HCB
      { fwCompleteFlash(true); }
    | CtrlNum TOKEN_DOWNLOAD TOKEN_COMPONENT pathNameOneFwType pathNameTwoFwType
      {
          addAttribute(TOKEN_COMPONENT, "");
          setVerb(TOKEN_DOWNLOAD);
          setProcessor(TOKEN_CPID_COMPONENT_CTRL_FWFLASH);
      }
    ;

/* Reading an image back is the set verb for the HBA image processor. */
GetImage
    : CtrlNum TOKEN_GET TOKEN_BIOS fileName
      { fwGetImage(TOKEN_BIOS); }
    | CtrlNum TOKEN_GET TOKEN_FIRMWARE fileName
      { fwGetImage(TOKEN_FIRMWARE); }
    | CtrlNum TOKEN_GET TOKEN_FWBACKUP fileName
      { fwGetImage(TOKEN_FWBACKUP); }
    | CtrlNum TOKEN_GET TOKEN_NVDATA fileName
      { fwGetImage(TOKEN_NVDATA); }
    | CtrlNum TOKEN_GET TOKEN_FLASH fileName
      { fwGetImage(TOKEN_FLASH); }
    | CtrlNum TOKEN_GET TOKEN_MPB fileName
      { fwGetImage(TOKEN_MPB); }
    | CtrlNum TOKEN_GET TOKEN_FLASH pathNameOneFwType pathNameTwoFwType
      {
          addAttribute(TOKEN_FLASH, "");
          setVerb(TOKEN_GET);
          setProcessor(TOKEN_CPID_GET_NON_OP_IMAGE);
      }
    ;

SetGetVPD
    : CtrlNum TOKEN_SET TOKEN_VPD fileName
      { fwVpd(TOKEN_SET, TOKEN_CPID_SET_VPD, nullptr); }
    | CtrlNum TOKEN_SET TOKEN_VPD TOKEN_REGION TOKEN_EQUAL TOKEN_NUMBER fileName
      { fwVpd(TOKEN_SET, TOKEN_CPID_SET_VPD, $6); }
    | CtrlNum TOKEN_GET TOKEN_VPD fileName
      { fwVpd(TOKEN_GET, TOKEN_CPID_GET_VPD, nullptr); }
    | CtrlNum TOKEN_GET TOKEN_VPD TOKEN_REGION TOKEN_EQUAL TOKEN_NUMBER fileName
      { fwVpd(TOKEN_GET, TOKEN_CPID_GET_VPD, $6); }
    | CtrlNum TOKEN_SHOW TOKEN_VPD
      { fwVpd(TOKEN_GET, TOKEN_CPID_SHOW_IT_VPD, nullptr); }
    ;

FwRegion
    : CtrlNum TOKEN_SHOW TOKEN_FWBOOTREGION
      { fwShowSet(TOKEN_SHOW, TOKEN_CPID_FWREGION, TOKEN_FWBOOTREGION, ""); }
    | CtrlNum TOKEN_SET TOKEN_FWBOOTREGION TOKEN_EQUAL fwBootRegionName
      { fwShowSet(TOKEN_SET, TOKEN_CPID_FWREGION, TOKEN_FWBOOTREGION, $5); }
    ;

fwBootRegionName
    : TOKEN_PRIMARY
    | TOKEN_SECONDARY
    ;

SubOEMId
    : CtrlNum TOKEN_SHOW TOKEN_SUBOEMID
      { fwShowSet(TOKEN_SHOW, TOKEN_CPID_SUBOEMID, TOKEN_SUBOEMID, ""); }
    | CtrlNum TOKEN_SET TOKEN_SUBOEMID TOKEN_EQUAL TOKEN_NUMBER
      { fwShowSet(TOKEN_SET, TOKEN_CPID_SUBOEMID, TOKEN_SUBOEMID, $5); }
    ;

colInfo
    : CtrlNum TOKEN_SHOW TOKEN_COLINFO
      {
          addAttribute(TOKEN_SHOW, "");
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_COLINFO);
      }
    | CtrlNum OptDelete TOKEN_COLINFO
      {
          addAttribute(TOKEN_DELETE, "");
          setVerb(TOKEN_DELETE);
          setProcessor(TOKEN_CPID_COLINFO);
      }
    ;

compareITversion
    : CtrlNum TOKEN_COMPARE fwCompareItem TOKEN_VER TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      {
          addAttribute(TOKEN_VER, $6);
          setVerb(TOKEN_COMPARE);
          setProcessor(TOKEN_CPID_CTRL_TEST);
      }
    ;

fwCompareItem
    : TOKEN_FIRMWARE
      { addAttribute(TOKEN_FIRMWARE, ""); }
    | TOKEN_FWPRODID
      { addAttribute(TOKEN_FWPRODID, ""); }
    | TOKEN_SSID
      { addAttribute(TOKEN_SSID, ""); }
    | TOKEN_BIOS
      { addAttribute(TOKEN_BIOS, ""); }
    ;

setFactorySettings
    : CtrlNum TOKEN_SET TOKEN_FACTORY_SETTINGS fileName
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_SET_FACTORY_SETTINGS);
      }
    ;

getFactorySettings
    : CtrlNum TOKEN_GET TOKEN_FACTORY_SETTINGS fileName
      {
          setVerb(TOKEN_GET);
          setProcessor(TOKEN_CPID_CTRL_GET_FACTORY_SETTINGS);
      }
    ;

compareFactorySettings
    : CtrlNum TOKEN_COMPARE TOKEN_FACTORY_SETTINGS fileName
      {
          setVerb(TOKEN_COMPARE);
          setProcessor(TOKEN_CPID_CTRL_COMPARE_FACTORY_SETTINGS);
      }
    ;

compareRawFactorySettings
    : CtrlNum TOKEN_COMPARE TOKEN_FACTORY_SETTINGS TOKEN_RAW fileName
      {
          addAttribute(TOKEN_RAW, $4);
          setVerb(TOKEN_COMPARE);
          setProcessor(TOKEN_CPID_CTRL_COMPARE_FACTORY_SETTINGS);
      }
    ;

/* set factory ...: the factory attribute leads whatever follows. The compare
   form is carried by the set-factory processor. */
CtrlFac
    : CtrlNum TOKEN_SET TOKEN_FACTORY fwFactoryStart TOKEN_DEFAULTS
      {
          addAttribute(TOKEN_DEFAULTS, "");
          setProcessor(TOKEN_CPID_SET_FACTORY_DEFAULTS);
      }
    | CtrlNum TOKEN_SET TOKEN_FACTORY fwFactoryStart fwFactoryData fileName
      { setProcessor(TOKEN_CPID_SET_FACTORY_SETTINGS); }
    | CtrlNum TOKEN_SET TOKEN_FACTORY fwFactoryStart TOKEN_REPURPOSE
      {
          addAttribute(TOKEN_REPURPOSE, "");
          setProcessor(TOKEN_CPID_FACTORY_REPURPOSE);
      }
    | CtrlNum TOKEN_COMPARE TOKEN_FACTORY fileName
      {
          addAttribute(TOKEN_COMPARE, "");
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_FACTORY_SETTINGS);
      }
    ;

fwFactoryStart
    : %empty
      {
          setVerb(TOKEN_SET);
          addAttribute(TOKEN_FACTORY, "");
      }
    ;

fwFactoryData
    : %empty
    | TOKEN_SETPCIDATA
      { addAttribute(TOKEN_SETPCIDATA, ""); }
    | TOKEN_SETMFGDATA
      { addAttribute(TOKEN_SETMFGDATA, ""); }
    | TOKEN_SETMFCDATA
      { addAttribute(TOKEN_SETMFCDATA, ""); }
    | TOKEN_SASADDRESS
      { addAttribute(TOKEN_SASADDRESS, ""); }
    ;

FactoryConfigPage
    : CtrlNum TOKEN_GET TOKEN_CONFIG_PAGE fwConfigPageSelect fileName
      {
          setVerb(TOKEN_GET);
          setProcessor(TOKEN_CPID_FACTORY_CONFIG_PAGE);
      }
    | CtrlNum TOKEN_SET TOKEN_CONFIG_PAGE fwConfigPageSelect fileName
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_FACTORY_CONFIG_PAGE);
      }
    ;

fwConfigPageSelect
    : fwConfigPagePersistent fwConfigPageWhere
    ;

fwConfigPagePersistent
    : %empty
    | TOKEN_PERSISTENT
      { addAttribute(TOKEN_PERSISTENT, ""); }
    ;

fwConfigPageWhere
    : fwConfigPageType TOKEN_PAGENUM TOKEN_EQUAL TOKEN_NUMBER TOKEN_PAGEADDRESS TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_PAGETYPE, $1);
          addAttribute(TOKEN_PAGENUM, $4);
          addAttribute(TOKEN_PAGEADDRESS, $7);
      }
    ;

/* The scanner takes the text after the word pagetype raw, so pagetype=x
   usually arrives as one free text "=x". */
fwConfigPageType
    : TOKEN_PAGETYPE TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      { $$ = $3; }
    | TOKEN_PAGETYPE TOKEN_ALPHANUM_CONSTANT
      {
          $$ = fwValueAfterEqual($2);
          if ($$ == nullptr) {
              mwerror(scanner, "syntax error, unexpected TOKEN_ALPHANUM_CONSTANT, expecting TOKEN_EQUAL");
              YYERROR;
          }
      }
    ;

/* The device type is recorded last, after the file. */
FactoryHwDevicePage
    : CtrlNum TOKEN_GET TOKEN_HW_DEVICE fwHwDeviceType fwHwDeviceFiles
      { fwHwDevice(TOKEN_GET, $4); }
    | CtrlNum TOKEN_SET TOKEN_HW_DEVICE fwHwDeviceType fwHwDeviceFiles
      { fwHwDevice(TOKEN_SET, $4); }
    ;

fwHwDeviceType
    : TOKEN_DEVICETYPE TOKEN_EQUAL TOKEN_NUMBER
      { $$ = $3; }
    ;

fwHwDeviceFiles
    : fwHwDeviceBus fwHwDeviceRange fileName
    | pathNameOneFwType pathNameTwoFwType
    ;

fwHwDeviceBus
    : %empty
    | TOKEN_BUS TOKEN_EQUAL TOKEN_NUMBER TOKEN_SLAVEADDRESS TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      {
          addAttribute(TOKEN_BUS, $3);
          addAttribute(TOKEN_SLAVEADDRESS, $6);
      }
    ;

fwHwDeviceRange
    : %empty
    | TOKEN_OFFSET TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      { addAttribute(TOKEN_OFFSET, $3); }
    | TOKEN_OFFSET TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT TOKEN_SIZE TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_OFFSET, $3);
          addAttribute(TOKEN_SIZE, $6);
      }
    ;

SetMFG
    : CtrlNum TOKEN_SET TOKEN_MFG fileName
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_MFGSETTINGS);
      }
    ;

ShowMFG
    : CtrlNum TOKEN_SHOW TOKEN_MFG
      { fwShowSet(TOKEN_SHOW, TOKEN_CPID_SHOW_MFG, TOKEN_MFG, ""); }
    ;

SetPNPID
    : CtrlNum TOKEN_SET TOKEN_PNPID fileName
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_PNPID_SETTINGS);
      }
    ;

PersistentPageUpdate
    : CtrlNum TOKEN_SET TOKEN_PERSISTENTPAGE fileName
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_PERSISTENTPAGE);
      }
    ;

NvramDelete
    : CtrlNum OptDelete TOKEN_NVRAM
      {
          setVerb(TOKEN_DELETE);
          setProcessor(TOKEN_CPID_NVRAM);
      }
    ;

Transform
    : CtrlNum TOKEN_TRANSFORM TOKEN_IKX
      {
          setVerb(TOKEN_TRANSFORM);
          setProcessor(TOKEN_CPID_CTRL_TRANSFORM);
      }
    ;

CtrlMemScrubOper
    : CtrlNum TOKEN_SET TOKEN_MEMSCRUBPATTERN TOKEN_EQUAL TOKEN_NUMBER forceOption
      {
          addAttribute(TOKEN_MEMSCRUBPATTERN, $5);
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_MEM_SCRUB);
      }
    | CtrlNum TOKEN_SHOW TOKEN_MEMSCRUBPATTERNS
      {
          addAttribute(TOKEN_MEMSCRUBPATTERNS, "");
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_MEM_SCRUB);
      }
    ;
