/* HBA controller settings kept in the manufacturing data: assembly and tracer
   numbers, the host trace buffer, the PCIe reference clock and reset, the SAS
   addresses, the boot record (SBR) and the VPD image. */

MWclSubOption
    : ItCtrlSet
    | SasAddSet
    | SasCtrlOpt
    | SashiCtrlOpt
    | StSetSbr
    | StSetVpd
    | GetSBR
    ;

/* /cx set <one option>: nothing may follow the option. refclk and perst also
   name controller properties, which take them only after another property;
   here they are shifted before the verb is set, so that should the property
   list ever start with them, this form still wins when they stand first. */
ItCtrlSet
    : CtrlNum TOKEN_SET
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
      }
      ItSingleOption
    | CtrlNum TOKEN_SET TOKEN_REFCLOCK
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
      }
      TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_REFCLOCK, $6); }
    | CtrlNum TOKEN_SET TOKEN_PERST
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
      }
      TOKEN_EQUAL TOKEN_NUMBER { addAttribute(TOKEN_PERST, $6); }
    ;

ItSingleOption
    : TOKEN_ASSEMBLYNUMBER TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_ASSEMBLYNUMBER, $3); }
    | TOKEN_TRACERNUMBER TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_TRACERNUMBER, $3); }
    | TOKEN_HTB HtbSizes
    | TOKEN_HTB TOKEN_EQUAL TOKEN_ON HtbSizes
    | TOKEN_HTB TOKEN_EQUAL TOKEN_OFF { addAttribute(TOKEN_HTB, tostr(TOKEN_OFF)); }
    ;

/* The three sizes are all required, in this order; the buffer is switched on. */
HtbSizes
    : TOKEN_HTB_MAX TOKEN_EQUAL TOKEN_NUMBER TOKEN_HTB_MIN TOKEN_EQUAL TOKEN_NUMBER TOKEN_HTB_DEC_SIZE TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_HTB, tostr(TOKEN_ON));
          addAttribute(TOKEN_HTB_MAX, $3);
          addAttribute(TOKEN_HTB_MIN, $6);
          addAttribute(TOKEN_HTB_DEC_SIZE, $9);
      }
    ;

/* /cx set sasaddress=<text>. */
SasAddSet
    : CtrlNum TOKEN_SET TOKEN_SASADDRESS TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_SASADDRESS);
          addAttribute(TOKEN_SASADDRESS, $5);
      }
    ;

/* /cx set sasadd=<text> [devicename|methodport]. */
SasCtrlOpt
    : CtrlNum TOKEN_SET TOKEN_SASADD TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT { addAttribute(TOKEN_SASADD, $5); }
      SasAddTarget
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
      }
    ;

/* /cx set sasaddhi=<text> sasaddlow=<text> [devicename|methodport]. */
SashiCtrlOpt
    : CtrlNum TOKEN_SET TOKEN_SASADDHI TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT TOKEN_SASADDLOW TOKEN_EQUAL TOKEN_ALPHANUM_CONSTANT
      {
          addAttribute(TOKEN_SASADDHI, $5);
          addAttribute(TOKEN_SASADDLOW, $8);
      }
      SasAddTarget
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
      }
    ;

/* Which of the adapter's addresses is meant; at most one. */
SasAddTarget
    : %empty
    | TOKEN_DEVICENAME { addAttribute(TOKEN_DEVICENAME, ""); }
    | TOKEN_METHODPORT { addAttribute(TOKEN_METHODPORT, ""); }
    ;

/* /cx set sbr [file=...]: the command's own processor id is set after the
   file options, so fwtype=2 does not turn it into a flash. */
StSetSbr
    : CtrlNum TOKEN_SET TOKEN_SBR
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
          addAttribute(TOKEN_SBR, "");
      }
    | CtrlNum TOKEN_SET TOKEN_SBR pathNameFwType
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROPS);
          addAttribute(TOKEN_SBR, "");
      }
    ;

/* /cx set updatevpd file=...: the VPD processor also looks for the set key. */
StSetVpd
    : CtrlNum TOKEN_SET TOKEN_UPDATE_VPD pathNameFwType
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_QN_VPD);
          addAttribute(TOKEN_UPDATE_VPD, "");
          addAttribute(TOKEN_SET, "");
      }
    ;

/* /cx get sbr primary|secondary file=<text>. */
GetSBR
    : CtrlNum TOKEN_GET TOKEN_SBR TOKEN_PRIMARY fileName
      {
          setVerb(TOKEN_GET);
          setProcessor(TOKEN_CPID_GET_SBR);
          addAttribute(TOKEN_SBR, "");
          addAttribute(TOKEN_PRIMARY, "");
      }
    | CtrlNum TOKEN_GET TOKEN_SBR TOKEN_SECONDARY fileName
      {
          setVerb(TOKEN_GET);
          setProcessor(TOKEN_CPID_GET_SBR);
          addAttribute(TOKEN_SBR, "");
          addAttribute(TOKEN_SECONDARY, "");
      }
    ;
