/* The controller's drive-security key, its SPDM certificate slots, and the
   patrol-read and consistency-check schedules. */

MWclSubOption
    : CtrlSecurity
    | spdmSecurityCmd
    | SetSchd
    ;

/* Security key. Keys, pass phrases, key ids and paths are the user's texts
   as typed; the key processor judges them. */
CtrlSecurity
    : CtrlNum TOKEN_SET SecurityKeyValue OldSecurityKeyValue SecurityKeyOptions
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_SCRTY);
      }
    | CtrlNum TOKEN_SET SecurityKeyValue SecurityKeyOptions
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_SCRTY);
      }
    | CtrlNum TOKEN_SET TOKEN_SECURITYKEY TOKEN_KEYID TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_SCRTY);
          addAttribute(TOKEN_KEYID, $6);
      }
    | CtrlNum TOKEN_SET TOKEN_SECURITYKEY fileName
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_SCRTY);
      }
    | CtrlNum TOKEN_SET TOKEN_SECURITYKEY TOKEN_USE_EKMS
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_SCRTY);
          addAttribute(TOKEN_USE_EKMS, "");
      }
    | CtrlNum OptDelete TOKEN_SECURITYKEY
      {
          setVerb(TOKEN_DELETE);
          setProcessor(TOKEN_CPID_CTRL_SCRTY);
      }
    | CtrlNum TOKEN_COMPARE SecurityKeyValue
      {
          setVerb(TOKEN_COMPARE);
          setProcessor(TOKEN_CPID_CTRL_SCRTY);
      }
    | CtrlNum TOKEN_COMPARE TOKEN_SECURITYKEY fileName
      {
          setVerb(TOKEN_COMPARE);
          setProcessor(TOKEN_CPID_CTRL_SCRTY);
      }
    ;

SecurityKeyValue
    : TOKEN_SECURITYKEY TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_SECURITYKEY, $3); }
    ;

OldSecurityKeyValue
    : TOKEN_OLDSECURITYKEY TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_OLDSECURITYKEY, $3); }
    ;

/* Each at most once, in the order passphrase, keyid, volatilekey. */
SecurityKeyOptions
    : SecurityPassPhrase SecurityKeyId SecurityVolatileKey
    ;

SecurityPassPhrase
    : %empty
    | TOKEN_PASSPHRASE TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_PASSPHRASE, $3); }
    ;

SecurityKeyId
    : %empty
    | TOKEN_KEYID TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_KEYID, $3); }
    ;

SecurityVolatileKey
    : %empty
    | TOKEN_VOLATILEKEY TOKEN_EQUAL onoff { addAttribute(TOKEN_VOLATILEKEY, $3); }
    ;

/* SPDM certificate slots: slotgroup= and slot= in this order in every form.
   The slot attributes come after those of the inner options. */
spdmSecurityCmd
    : CtrlNum TOKEN_SHOW TOKEN_SECURITY TOKEN_SPDM TOKEN_SLOTGROUP TOKEN_EQUAL TOKEN_NUMBER TOKEN_SLOT TOKEN_EQUAL TOKEN_NUMBER
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_SPDM_SECURITY);
          addAttribute(TOKEN_SLOTGROUP, $7);
          addAttribute(TOKEN_SLOT, $10);
      }
    | CtrlNum TOKEN_EXPORT TOKEN_SECURITY TOKEN_SPDM TOKEN_SLOTGROUP TOKEN_EQUAL TOKEN_NUMBER TOKEN_SLOT TOKEN_EQUAL TOKEN_NUMBER TOKEN_SUBJECT TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT fileName
      {
          setVerb(TOKEN_EXPORT);
          setProcessor(TOKEN_CPID_SPDM_SECURITY);
          addAttribute(TOKEN_SLOTGROUP, $7);
          addAttribute(TOKEN_SLOT, $10);
          addAttribute(TOKEN_SUBJECT, $13);
      }
    | CtrlNum TOKEN_IMPORT TOKEN_SECURITY TOKEN_SPDM TOKEN_SLOTGROUP TOKEN_EQUAL TOKEN_NUMBER TOKEN_SLOT TOKEN_EQUAL TOKEN_NUMBER fileName SpdmSeal
      {
          setVerb(TOKEN_IMPORT);
          setProcessor(TOKEN_CPID_SPDM_SECURITY);
          addAttribute(TOKEN_SLOTGROUP, $7);
          addAttribute(TOKEN_SLOT, $10);
      }
    | CtrlNum TOKEN_SET TOKEN_SECURITY TOKEN_SPDM TOKEN_SLOTGROUP TOKEN_EQUAL TOKEN_NUMBER TOKEN_SLOT TOKEN_EQUAL TOKEN_NUMBER TOKEN_INVALIDATE forceOption
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SPDM_SECURITY);
          addAttribute(TOKEN_SLOTGROUP, $7);
          addAttribute(TOKEN_SLOT, $10);
          addAttribute(TOKEN_INVALIDATE, "");
      }
    | CtrlNum TOKEN_GET TOKEN_SECURITY TOKEN_SPDM TOKEN_SLOTGROUP TOKEN_EQUAL TOKEN_NUMBER TOKEN_SLOT TOKEN_EQUAL TOKEN_NUMBER fileName
      {
          setVerb(TOKEN_GET);
          setProcessor(TOKEN_CPID_SPDM_SECURITY);
          addAttribute(TOKEN_SLOTGROUP, $7);
          addAttribute(TOKEN_SLOT, $10);
      }
    ;

SpdmSeal
    : %empty
    | TOKEN_SEAL { addAttribute(TOKEN_SEAL, $1); }
    ;

/* Schedules. Verb and processor id are known from the word after set, before
   the items are read. */
SetSchd
    : CtrlNum TOKEN_SET TOKEN_PATROLREAD
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
      }
      PrSchedule
    | CtrlNum TOKEN_SET TOKEN_CC
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
      }
      CcItems { addAttribute(TOKEN_CC, ""); }
    ;

/* pr=off takes nothing after it. */
PrSchedule
    : TOKEN_EQUAL TOKEN_OFF { addAttribute(TOKEN_PATROLREAD, $2); }
    | PrItems { addAttribute(TOKEN_PATROLREAD, ""); }
    ;

/* Items in any order, repeats allowed. */
PrItems
    : PrItem
    | PrItems PrItem
    ;

PrItem
    : TOKEN_EQUAL TOKEN_ON TOKEN_MODE TOKEN_EQUAL PrMode { addAttribute(TOKEN_MODE, $5); }
    | TOKEN_MODE TOKEN_EQUAL PrMode { addAttribute(TOKEN_MODE, $3); }
    | ScheduleItem
    | TOKEN_MAXCONCURRENT_PD TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_MAXCONCURRENT_PD, $3); }
    | TOKEN_INCLUDESSDS TOKEN_EQUAL PrIncludeSsds { addAttribute(TOKEN_INCLUDESSDS, $3); }
    | TOKEN_UNCFGAREAS TOKEN_EQUAL onoff { addAttribute(TOKEN_UNCFGAREAS, $3); }
    ;

PrMode
    : TOKEN_MUXAUTO
    | TOKEN_MANUAL
    ;

PrIncludeSsds
    : TOKEN_ON
    | TOKEN_OFF
    | TOKEN_ONLYMIXED
    ;

CcItems
    : CcItem
    | CcItems CcItem
    ;

CcItem
    : TOKEN_EQUAL CcMode { addAttribute(TOKEN_MODE, $2); }
    | ScheduleItem
    ;

CcMode
    : TOKEN_OFF
    | TOKEN_SEQ
    | TOKEN_CONC
    ;

/* Items of both schedules. The start time is yyyy/mm/dd hh, each number kept
   as typed. */
ScheduleItem
    : delay
    | TOKEN_STARTTIME TOKEN_EQUAL TOKEN_NUMBER TOKEN_SLASH TOKEN_NUMBER TOKEN_SLASH TOKEN_NUMBER TOKEN_NUMBER
      {
          addAttribute(TOKEN_STARTTIME, $3);
          addAttribute(TOKEN_STARTTIME, $5);
          addAttribute(TOKEN_STARTTIME, $7);
          addAttribute(TOKEN_STARTTIME, $8);
      }
    | TOKEN_EXCLUDE_VD TOKEN_EQUAL VDNumberList { addAttribute(TOKEN_EXCLUDE_VD, $1); }
    | TOKEN_EXCLUDE_VD TOKEN_EQUAL TOKEN_NONE { addAttribute(TOKEN_EXCLUDE_VD, $3); }
    ;
