/* Disk groups (/cx/dx, /cx/dall), the controller's free space and foreign
   configurations (/cx/fx, /cx/fall). */

MWclSubOption
    : ShowDG
    | ShowFreeSpc
    | DgSet
    | DgMirror
    | ForeignCfg
    ;

ShowDG
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_DG DGNumberList TOKEN_SHOW DgShowOptions
      { dgCommand(false, TOKEN_SHOW, TOKEN_CPID_SHOW_DG); }
    | CtrlNum TOKEN_SLASH TOKEN_DGALL TOKEN_SHOW
      { dgCommand(true, TOKEN_SHOW, TOKEN_CPID_SHOW_DG); }
      DgShowOptions
    ;

/* Any number, in any order. */
DgShowOptions
    : %empty
    | DgShowOptions DgShowOption
    ;

DgShowOption
    : ATVD
    | TOKEN_ALL { addAttribute(TOKEN_ALL, tostr(TOKEN_ALL)); }
    | TOKEN_MIRROR { addAttribute(TOKEN_MIRROR, tostr(TOKEN_MIRROR)); }
    ;

ShowFreeSpc
    : CtrlNum TOKEN_SHOW TOKEN_FREESPACE
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_SHOW_FREESPACE);
      }
    ;

/* Exactly one property; the /dall attribute follows it. */
DgSet
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_DG DGNumberList TOKEN_SET DgSetProperty
      { dgCommand(false, TOKEN_SET, TOKEN_CPID_SET_DG_PROPERTY); }
    | CtrlNum TOKEN_SLASH TOKEN_DGALL TOKEN_SET DgSetProperty
      { dgCommand(true, TOKEN_SET, TOKEN_CPID_SET_DG_PROPERTY); }
    ;

DgSetProperty
    : SecurityEnblOption
    | TOKEN_HIDE TOKEN_EQUAL DgOnOff { addAttribute(TOKEN_HIDE, $3); }
    | TOKEN_TRANSPORT TOKEN_EQUAL TOKEN_ON DgDedicatedSpares
      { addAttribute(TOKEN_TRANSPORT, tostr(TOKEN_ON)); }
    | TOKEN_TRANSPORT TOKEN_EQUAL TOKEN_OFF { addAttribute(TOKEN_TRANSPORT, tostr(TOKEN_OFF)); }
    ;

/* Each sub-option at most once, in either order. */
DgDedicatedSpares
    : %empty
    | DgExclusiveSpares
    | DgSharedSpares
    | DgExclusiveSpares DgSharedSpares
    | DgSharedSpares DgExclusiveSpares
    ;

DgExclusiveSpares
    : TOKEN_EXCLUSIVE_DHSP TOKEN_EQUAL DgOnOff { addAttribute(TOKEN_EXCLUSIVE_DHSP, $3); }
    ;

DgSharedSpares
    : TOKEN_SHARED_DHSP TOKEN_EQUAL DgOnOff { addAttribute(TOKEN_SHARED_DHSP, $3); }
    ;

/* The decimal text of the word's token id; the containing rule copies it
   before the next conversion. */
DgOnOff
    : TOKEN_ON { $$ = tostr(TOKEN_ON); }
    | TOKEN_OFF { $$ = tostr(TOKEN_OFF); }
    ;

DgMirror
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_DG DGNumberList TOKEN_ADD TOKEN_MIRROR DgMirrorSource
      { dgAddMirror(false, $7, false); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_DG DGNumberList TOKEN_ADD TOKEN_MIRROR DgMirrorSource
      TOKEN_FORCE
      { dgAddMirror(false, $7, true); }
    | CtrlNum TOKEN_SLASH TOKEN_DGALL TOKEN_ADD TOKEN_MIRROR DgMirrorSource
      { dgAddMirror(true, $6, false); }
    | CtrlNum TOKEN_SLASH TOKEN_DGALL TOKEN_ADD TOKEN_MIRROR DgMirrorSource TOKEN_FORCE
      { dgAddMirror(true, $6, true); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_DG DGNumberList TOKEN_SPLIT TOKEN_MIRROR
      { dgCommand(false, TOKEN_SPLIT, TOKEN_CPID_DG_MIRROR); }
    | CtrlNum TOKEN_SLASH TOKEN_DGALL TOKEN_SPLIT TOKEN_MIRROR
      { dgCommand(true, TOKEN_SPLIT, TOKEN_CPID_DG_MIRROR); }
    ;

/* The source disk group. After the word mirror the scanner reads the value
   of src= as a number. */
DgMirrorSource
    : TOKEN_SOURCE_PATH TOKEN_EQUAL TOKEN_NUMBER { $$ = $3; }
    ;

/* The processor is set last, after the operation's own verb and attributes. */
ForeignCfg
    : ForeignPath ForeignOperation { setProcessor(TOKEN_CPID_FOREIGN); }
    ;

ForeignPath
    : CtrlNum TOKEN_SLASH TOKEN_FOREIGN FnNumberList
    | CtrlNum TOKEN_SLASH TOKEN_FOREIGNALL
      { addAttribute(TOKEN_OBJ_FOREIGN, tostr(TOKEN_OBJ_ALL)); }
    ;

ForeignOperation
    : TOKEN_SHOW ForeignKey
      {
          setVerb(TOKEN_SHOW);
          addAttribute(TOKEN_SHOW, $1);
      }
    | TOKEN_SHOW TOKEN_ALL ForeignKey
      {
          setVerb(TOKEN_SHOW);
          addAttribute(TOKEN_SHOW, $1);
          addAttribute(TOKEN_ALL, $2);
      }
    | OptDelete ForeignKey
      {
          setVerb(TOKEN_DEL);
          addAttribute(TOKEN_DEL, $1);
      }
    | TOKEN_IMPORT ForeignPreview ForeignKey
      {
          setVerb(TOKEN_IMPORT);
          addAttribute(TOKEN_IMPORT, $1);
      }
    ;

/* The pass phrase of the foreign drives' key, as typed. */
ForeignKey
    : %empty
    | TOKEN_SECURITYKEY TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_KEY, $3); }
    ;

ForeignPreview
    : %empty
    | TOKEN_PREVIEW { addAttribute(TOKEN_PREVIEW, $1); }
    ;
