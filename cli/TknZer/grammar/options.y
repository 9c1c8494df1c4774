
/* Option values shared by the command families: sizes, switches, force and
   delete, files and firmware types, times, erase patterns, RAID levels and
   the controller personality settings. */

/* A size in 512-byte blocks (megabytes without a unit), or remaining. A
   size whose block count 64 bits cannot hold is refused. */
SizeNUnit
    : TOKEN_REMAINING
    | TOKEN_NUMBER TOKEN_SZ_KB { MW_CHECK(optSize($1, TOKEN_SZ_KB, &$$)); }
    | TOKEN_NUMBER TOKEN_SZ_MB { MW_CHECK(optSize($1, TOKEN_SZ_MB, &$$)); }
    | TOKEN_NUMBER TOKEN_SZ_GB { MW_CHECK(optSize($1, TOKEN_SZ_GB, &$$)); }
    | TOKEN_NUMBER TOKEN_SZ_TB { MW_CHECK(optSize($1, TOKEN_SZ_TB, &$$)); }
    | TOKEN_NUMBER { MW_CHECK(optSize($1, TOKEN_SZ_MB, &$$)); }
    | TOKEN_DEC_NUMBER TOKEN_SZ_KB { MW_CHECK(optSize($1, TOKEN_SZ_KB, &$$)); }
    | TOKEN_DEC_NUMBER TOKEN_SZ_MB { MW_CHECK(optSize($1, TOKEN_SZ_MB, &$$)); }
    | TOKEN_DEC_NUMBER TOKEN_SZ_GB { MW_CHECK(optSize($1, TOKEN_SZ_GB, &$$)); }
    | TOKEN_DEC_NUMBER TOKEN_SZ_TB { MW_CHECK(optSize($1, TOKEN_SZ_TB, &$$)); }
    | TOKEN_DEC_NUMBER { MW_CHECK(optSize($1, TOKEN_SZ_MB, &$$)); }
    ;

CSAlphaNum
    : TOKEN_ALPHANUM_CONSTANT { optNames($1); }
    ;

/* Switches: the word as typed, or the token id as text. */
onoff
    : TOKEN_ON
    | TOKEN_OFF
    ;

mwOnOffOptions
    : TOKEN_ON
    | TOKEN_OFF
    ;

mwOffLowOptions
    : TOKEN_LOW
    | TOKEN_OFF
    ;

onoffs
    : TOKEN_ON { $$ = optTokenText(TOKEN_ON); }
    | TOKEN_OFF { $$ = optTokenText(TOKEN_OFF); }
    | TOKEN_DEFAULT { $$ = optTokenText(TOKEN_DEFAULT); }
    ;

SecurityEnblOption
    : TOKEN_SECURITY TOKEN_EQUAL TOKEN_ON { addAttribute(TOKEN_SECURITY, optTokenText(TOKEN_ON)); }
    | TOKEN_SECURITY TOKEN_EQUAL TOKEN_OFF { addAttribute(TOKEN_SECURITY, optTokenText(TOKEN_OFF)); }
    ;

UNmapVdOptions
    : TOKEN_UNMAP TOKEN_EQUAL TOKEN_ON { addAttribute(TOKEN_UNMAP, optTokenText(TOKEN_ON)); }
    | TOKEN_UNMAP TOKEN_EQUAL TOKEN_OFF { addAttribute(TOKEN_UNMAP, optTokenText(TOKEN_OFF)); }
    ;

BootDrvOption
    : TOKEN_BOOTDRIVE TOKEN_EQUAL TOKEN_ON { addAttribute(TOKEN_BOOTDRIVE, optTokenText(TOKEN_ON)); }
    | TOKEN_BOOTDRIVE TOKEN_EQUAL TOKEN_OFF { addAttribute(TOKEN_BOOTDRIVE, optTokenText(TOKEN_OFF)); }
    ;

Immediate
    : %empty
    | TOKEN_IMMEDIATE { addAttribute(TOKEN_IMMEDIATE, ""); }
    ;

offlineOption
    : %empty
    | TOKEN_OFFLINE { addAttribute(TOKEN_OFFLINE, ""); }
    ;

/* Force, delete, help. */
OptionForce
    : TOKEN_FORCE { addAttribute(TOKEN_FORCE, $1); }
    ;

forceOption
    : %empty
    | TOKEN_FORCE { addAttribute(TOKEN_FORCE, ""); }
    ;

OptDelete
    : TOKEN_DEL
    | TOKEN_DELETE
    ;

hlpOpt
    : TOKEN_HELP
    | TOKEN_HELP_SHT
    | TOKEN_Q_MARK
    ;

/* Files, images and firmware types. */
fileName
    : TOKEN_FILEPATH TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_FILEPATH, $3); $$ = $1; }
    ;

fileNameOne
    : TOKEN_FILEPATHONE TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_FILEPATHONE, $3); }
    ;

fileNameTwo
    : TOKEN_FILEPATHTWO TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_FILEPATHTWO, $3); }
    ;

pathName
    : TOKEN_SOURCE_PATH TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_SOURCE_PATH, $3); }
    ;

localeoption
    : TOKEN_DUAL { addAttribute(TOKEN_DUAL, $1); }
    | TOKEN_ACTIVE { addAttribute(TOKEN_ACTIVE, $1); }
    | TOKEN_BACKUP { addAttribute(TOKEN_BACKUP, $1); }
    ;

locale
    : TOKEN_LOCALE TOKEN_EQUAL localeoption { addAttribute(TOKEN_LOCALE, $3); }
    ;

fwtype
    : %empty { addAttribute(TOKEN_FWTYPE, "0"); }
    | TOKEN_FWTYPE TOKEN_EQUAL TOKEN_NUMBER { optFwType($3); }
    ;

pathNameFwType
    : fileName fwtype
    | fileName locale fwtype
    ;

pathNameOneFwType
    : fileNameOne fwtype
    ;

pathNameTwoFwType
    : fileNameTwo fwtype
    ;

/* Times and modes. */
delay
    : TOKEN_DELAY TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_DELAY, $3); }
    ;

durationOpt
    : TOKEN_DURATION TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_DURATION, $3); }
    ;

modeOption
    : %empty
    | TOKEN_MODE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_MODE, $3); }
    ;

chunkOption
    : %empty
    | TOKEN_CHUNK_SIZE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_CHUNK_SIZE, $3); }
    ;

/* mode=f: the letter is the keyword f. */
modeOptionF
    : TOKEN_MODE TOKEN_EQUAL TOKEN_FOREIGN offlineOption
      {
          addAttribute(TOKEN_MODE, "");
          addAttribute(TOKEN_MODE_F, "");
      }
    | TOKEN_MODE TOKEN_EQUAL TOKEN_FOREIGN offlineOption delay
      {
          addAttribute(TOKEN_MODE, "");
          addAttribute(TOKEN_MODE_F, "");
      }
    ;

/* Erase patterns: the pass word first, then its pattern values. */
drvErasePatternOption
    : %empty { addAttribute(TOKEN_SIMPLE, ""); }
    | TOKEN_SIMPLE { addAttribute(TOKEN_SIMPLE, ""); }
    | TOKEN_SIMPLE TOKEN_ERASEPATTERN_A TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_SIMPLE, "");
          addAttribute(TOKEN_ERASEPATTERN_A, $4);
      }
    | TOKEN_SIMPLE TOKEN_ERASEPATTERN_B TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_SIMPLE, "");
          addAttribute(TOKEN_ERASEPATTERN_B, $4);
      }
    | TOKEN_NORMAL { addAttribute(TOKEN_NORMAL, ""); }
    | TOKEN_NORMAL TOKEN_ERASEPATTERN_A TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_NORMAL, "");
          addAttribute(TOKEN_ERASEPATTERN_A, $4);
      }
    | TOKEN_NORMAL TOKEN_ERASEPATTERN_B TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_NORMAL, "");
          addAttribute(TOKEN_ERASEPATTERN_B, $4);
      }
    | TOKEN_NORMAL TOKEN_ERASEPATTERN_A TOKEN_EQUAL TOKEN_NUMBER TOKEN_ERASEPATTERN_B TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_NORMAL, "");
          addAttribute(TOKEN_ERASEPATTERN_A, $4);
          addAttribute(TOKEN_ERASEPATTERN_B, $7);
      }
    | TOKEN_THOROUGH { addAttribute(TOKEN_THOROUGH, ""); }
    | TOKEN_THOROUGH TOKEN_ERASEPATTERN_A TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_THOROUGH, "");
          addAttribute(TOKEN_ERASEPATTERN_A, $4);
      }
    | TOKEN_THOROUGH TOKEN_ERASEPATTERN_B TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_THOROUGH, "");
          addAttribute(TOKEN_ERASEPATTERN_B, $4);
      }
    | TOKEN_THOROUGH TOKEN_ERASEPATTERN_A TOKEN_EQUAL TOKEN_NUMBER TOKEN_ERASEPATTERN_B TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_THOROUGH, "");
          addAttribute(TOKEN_ERASEPATTERN_A, $4);
          addAttribute(TOKEN_ERASEPATTERN_B, $7);
      }
    | TOKEN_STANDARD { addAttribute(TOKEN_STANDARD, ""); }
    | TOKEN_THREE_PASS { addAttribute(TOKEN_THREE_PASS, ""); }
    | TOKEN_CRYPTO { addAttribute(TOKEN_CRYPTO, ""); }
    | TOKEN_CRYPTO TOKEN_ERASEPATTERN_A TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_CRYPTO, "");
          addAttribute(TOKEN_ERASEPATTERN_A, $4);
      }
    | TOKEN_CRYPTO TOKEN_ERASEPATTERN_B TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_CRYPTO, "");
          addAttribute(TOKEN_ERASEPATTERN_B, $4);
      }
    | TOKEN_CRYPTO TOKEN_ERASEPATTERN_A TOKEN_EQUAL TOKEN_NUMBER TOKEN_ERASEPATTERN_B TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_CRYPTO, "");
          addAttribute(TOKEN_ERASEPATTERN_A, $4);
          addAttribute(TOKEN_ERASEPATTERN_B, $7);
      }
    ;

/* Virtual-drive creation values. */
RaidLevel
    : TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_RAID_STR TOKEN_NUMBER { addAttribute(TOKEN_RAID_TYPE, $4); }
    | TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_RAID TOKEN_NUMBER { addAttribute(TOKEN_RAID_TYPE, $4); }
    | TOKEN_RAID TOKEN_NUMBER { addAttribute(TOKEN_RAID_TYPE, $2); }
    | TOKEN_RAID_STR TOKEN_NUMBER { addAttribute(TOKEN_RAID_TYPE, $2); }
    ;

ATVD
    : TOKEN_CC { addAttribute(TOKEN_AMBERTIDE, $1); }
    | TOKEN_AMBERTIDE { addAttribute(TOKEN_AMBERTIDE, $1); }
    ;

cbsize
    : TOKEN_CACHEBYPASSSIZE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_CACHEBYPASSSIZE, $3); }
    ;

cbmode
    : TOKEN_CACHEBYPASSMODE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_CACHEBYPASSMODE, $3); }
    ;

sasPciType
    : %empty
    | TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_SAS { addAttribute(TOKEN_RAID_TYPE, optTokenText(TOKEN_SAS)); }
    | TOKEN_RAID_TYPE TOKEN_EQUAL TOKEN_PCIE { addAttribute(TOKEN_RAID_TYPE, optTokenText(TOKEN_PCIE)); }
    ;

/* Controller personality settings. */
epdOptions
    : TOKEN_MULTIPATH TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_MULTIPATH, $3); }
    | TOKEN_AUTOPINNEDCACHEDISCARD TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_AUTOPINNEDCACHEDISCARD, $3); }
    | TOKEN_FAILPDONREADME TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_FAILPDONREADME, $3); }
    | TOKEN_MULTI_INIT TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_MULTI_INIT, $3); }
    | TOKEN_SESMGMT TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_SESMGMT, $3); }
    | TOKEN_SECURE_SED TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_SECURE_SED, $3); }
    | TOKEN_LOW_LATENCY TOKEN_EQUAL mwOffLowOptions { addAttribute(TOKEN_LOW_LATENCY, $3); }
    ;

epdConfigOptions
    : epdOptions
    | epdConfigOptions epdOptions
    ;
