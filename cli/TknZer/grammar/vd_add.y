/* Creating and deleting virtual drives, and deleting the whole configuration. */

MWclSubOption
    : AddVD
    | DelVD
    | CfgDelete
    ;

/* /cx add vd ...: plain, one per drive (each), or an SSD-caching drive. */
AddVD
    : CtrlNum TOKEN_ADD TOKEN_VD VdAddStart RaidLevel VdAddSize VdAddNames DriveGroups VdAddOptions
    | CtrlNum TOKEN_ADD TOKEN_VD TOKEN_EACH
      {
          addAttribute(TOKEN_EACH, $4);
          vdAddStart();
      }
      RaidLevel VdAddNames DriveGroups2 VdAddEachOptions
    | CtrlNum TOKEN_ADD TOKEN_VD ATVD VdAddStart RaidLevel VdAddNames DriveGroups
      VdAddCacheWritePolicy VdAddAssign
    ;

/* Verb and processor are known before the level; the drive count starts afresh. */
VdAddStart
    : %empty { vdAddStart(); }
    ;

VdAddSize
    : %empty
    | TOKEN_SIZE TOKEN_EQUAL VdAddSizeList
    | TOKEN_SIZE TOKEN_EQUAL TOKEN_ALL
    ;

/* Each size is appended as soon as it is read: the converted text lives in a
   buffer that the next conversion overwrites. */
VdAddSizeList
    : VdAddSizeItem
    | VdAddSizeList TOKEN_COMMA VdAddSizeItem
    ;

VdAddSizeItem
    : SizeNUnit { addAttribute(TOKEN_SIZE, $1); }
    ;

VdAddNames
    : %empty
    | TOKEN_NAME TOKEN_EQUAL CSAlphaNum
    ;

VdAddOptions
    : %empty
    | VdAddOptions VdAddOption
    ;

VdAddOption
    : VdAddEachOption
    | TOKEN_PD_PER_ARRAY TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_PD_PER_ARRAY, $3); }
    | TOKEN_AFTERLD TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_AFTERLD, $3); }
    | TOKEN_HOTSPARE TOKEN_EQUAL
      {
          g_yacc_DGCount = 0;
          g_yacc_enclosure = 65535;
      }
      PDNumberList { addAttribute(TOKEN_HOTSPARE, tostr(g_yacc_DGCount)); }
    ;

VdAddEachOptions
    : %empty
    | VdAddEachOptions VdAddEachOption
    ;

/* The options that the each form takes too. */
VdAddEachOption
    : OptionForce
    | TOKEN_PDCACHE TOKEN_EQUAL onoffs { addAttribute(TOKEN_PDCACHE, $3); }
    | TOKEN_EMULATION_TYPE TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_EMULATION_TYPE, $3); }
    | cbsize cbmode
    | TOKEN_WB { addAttribute(TOKEN_WB, $1); }
    | TOKEN_WT { addAttribute(TOKEN_WT, $1); }
    | TOKEN_FWB { addAttribute(TOKEN_FWB, $1); }
    | TOKEN_AWB { addAttribute(TOKEN_AWB, $1); }
    | TOKEN_PI { addAttribute(TOKEN_PI, $1); }
    | TOKEN_SED { addAttribute(TOKEN_SED, $1); }
    | TOKEN_RA { addAttribute(TOKEN_RA, $1); }
    | TOKEN_RAN { addAttribute(TOKEN_RAN, $1); }
    | TOKEN_DIO { addAttribute(TOKEN_DIO, $1); }
    | TOKEN_CIO { addAttribute(TOKEN_CIO, $1); }
    | TOKEN_SECURE { addAttribute(TOKEN_SECURE, $1); }
    | TOKEN_CACHEVD { addAttribute(TOKEN_CACHEVD, $1); }
    | TOKEN_UNMAP { addAttribute(TOKEN_UNMAP, $1); }
    | TOKEN_REUSETARGETID { addAttribute(TOKEN_REUSETARGETID, $1); }
    | TOKEN_STRPSZ TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_STRPSZ, $3); }
    | TOKEN_NONSHARED { addAttribute(TOKEN_NONSHARED, $1); }
    ;

/* The SSD-caching drive takes one write policy and the drives it caches. */
VdAddCacheWritePolicy
    : %empty
    | TOKEN_WB { addAttribute(TOKEN_WB, $1); }
    | TOKEN_WT { addAttribute(TOKEN_WT, $1); }
    ;

VdAddAssign
    : %empty
    | TOKEN_ASSIGNVD TOKEN_EQUAL VDNumberList { addAttribute(TOKEN_ASSIGNVD, $1); }
    ;

/* /cx/vx del and /cx/vall del: the verb is del whichever word was typed. */
DelVD
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_VD VDNumberList OptDelete VdDelOption
      {
          setVerb(TOKEN_DEL);
          setProcessor(TOKEN_CPID_DEL_VD);
      }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_VD_ALL OptDelete
      {
          addAttribute(TOKEN_OBJ_VD, tostr(TOKEN_OBJ_ALL));
          setVerb(TOKEN_DEL);
          setProcessor(TOKEN_CPID_DEL_VD);
      }
      VdDelOption
    ;

VdDelOption
    : %empty
    | OptionForce
    | ATVD
    | VdDelDiscardCache
    | VdDelDiscardCache OptionForce
    | OptionForce VdDelDiscardCache
    ;

VdDelDiscardCache
    : TOKEN_DISCARDCACHE { addAttribute(TOKEN_DISCARDCACHE, $1); }
    ;

/* /cx del config [force]. */
CfgDelete
    : CtrlNum OptDelete TOKEN_CONFIG VdCfgDeleteForce
      {
          addAttribute(TOKEN_CONFIG, "");
          setVerb(TOKEN_DELETE);
          setProcessor(TOKEN_CPID_DEL_VD);
      }
    ;

VdCfgDeleteForce
    : %empty
    | OptionForce
    ;
