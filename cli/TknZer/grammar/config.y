/* Controller configuration file, profiles, personality and the behaviour of
   automatic configuration, out-of-band management, and the SMART poll
   interval of directly attached drives. */

MWclSubOption
    : SetGetConfig
    | PrflShow
    | PrflSet
    | PersonalityEPDOpts
    | oobCtrlOpt
    | DASmartPollInt
    ;

/* Save the configuration to a file, or restore it from one. */
SetGetConfig
    : CtrlNum TOKEN_SET TOKEN_CONFIG fileName
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_GET_CONFIG);
      }
    | CtrlNum TOKEN_GET TOKEN_CONFIG fileName
      {
          setVerb(TOKEN_GET);
          setProcessor(TOKEN_CPID_SET_GET_CONFIG);
      }
    ;

/* Profiles: like the other show and set families, verb and processor id are
   set between the verb and the option, and the id again at the end. */
PrflShow
    : CtrlNum TOKEN_SHOW
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_PRFL_INFO);
      }
      PrflShowOption { setProcessor(TOKEN_CPID_CTRL_PRFL_INFO); }
    ;

PrflShowOption
    : TOKEN_PROFILE { addAttribute(TOKEN_PROFILE, ""); }
    | TOKEN_PROFILE_ID TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_PROFILE_ID, $3); }
    ;

PrflSet
    : CtrlNum TOKEN_SET
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_PRFL_INFO);
      }
      TOKEN_PROFILE TOKEN_PROFILE_ID TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_PROFILE_ID, $7);
          setProcessor(TOKEN_CPID_CTRL_PRFL_INFO);
      }
    ;

/* Personality, and how automatic configuration treats new drives. */
PersonalityEPDOpts
    : CtrlNum TOKEN_SET TOKEN_PERSONALITY TOKEN_EQUAL PersonalityKind
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
          addAttribute(TOKEN_PERSONALITY, $5);
      }
    | CtrlNum TOKEN_SET TOKEN_PERSONALITY TOKEN_BEHAVIOR TOKEN_EQUAL PersonalityBehavior
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_PERSONALITY);
          addAttribute(TOKEN_BEHAVIOR, $6);
      }
    | CtrlNum TOKEN_SET TOKEN_PERSONALITY TOKEN_BEHAVIOR epdConfigOptions Immediate
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_PERSONALITY);
      }
    | CtrlNum TOKEN_SET TOKEN_PERSONALITY TOKEN_BEHAVIOR TOKEN_EQUAL PersonalityBehavior epdConfigOptions Immediate
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_PERSONALITY);
          addAttribute(TOKEN_BEHAVIOR, $6);
      }
    ;

PersonalityKind
    : TOKEN_RAID_STR
    | TOKEN_HBA_STR
    | TOKEN_JBOD
    | TOKEN_EHBA
    ;

PersonalityBehavior
    : TOKEN_JBOD
    | TOKEN_NONE
    ;

/* Out-of-band management. The transport is recorded under the set key: the
   word pcie, or the letter i of i2c (whose bus number must be 2). The two
   sizes are required, in this order. */
oobCtrlOpt
    : CtrlNum TOKEN_SET TOKEN_OOB TOKEN_MODE TOKEN_EQUAL TOKEN_PCIE TOKEN_PAYLOAD TOKEN_EQUAL TOKEN_NUMBER TOKEN_PACKET TOKEN_EQUAL TOKEN_NUMBER OobSpdm OobPldm
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_OOBINFO);
          addAttribute(TOKEN_SET, $6);
          addAttribute(TOKEN_PAYLOAD, $9);
          addAttribute(TOKEN_PACKET, $12);
      }
    | CtrlNum TOKEN_SET TOKEN_OOB TOKEN_MODE TOKEN_EQUAL TOKEN_I i2cNumber TOKEN_OBJ_CONTROLLER TOKEN_PAYLOAD TOKEN_EQUAL TOKEN_NUMBER TOKEN_PACKET TOKEN_EQUAL TOKEN_NUMBER
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_OOBINFO);
          addAttribute(TOKEN_SET, $6);
          addAttribute(TOKEN_PAYLOAD, $11);
          addAttribute(TOKEN_PACKET, $14);
      }
    | CtrlNum TOKEN_SHOW TOKEN_OOB
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_OOBINFO);
          addAttribute(TOKEN_SHOW, "");
      }
    ;

/* spdm= before pldm=, each at most once. */
OobSpdm
    : %empty
    | TOKEN_SPDM TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_SPDM, $3); }
    ;

OobPldm
    : %empty
    | TOKEN_PLDM TOKEN_EQUAL mwOnOffOptions { addAttribute(TOKEN_PLDM, $3); }
    ;

/* The SMART poll interval of directly attached drives. */
DASmartPollInt
    : CtrlNum TOKEN_SET TOKEN_DA_SMARTPOLLINTERVAL TOKEN_EQUAL TOKEN_NUMBER
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROP_FACT);
          addAttribute(TOKEN_SET, $3);
          addAttribute(TOKEN_DA_SMARTPOLLINTERVAL, $5);
      }
    | CtrlNum TOKEN_SHOW TOKEN_DA_SMARTPOLLINTERVAL
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_SET_CTRL_PROP_FACT);
          addAttribute(TOKEN_SHOW, $3);
          addAttribute(TOKEN_DA_SMARTPOLLINTERVAL, $3);
      }
    ;
