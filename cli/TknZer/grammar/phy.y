/* SAS PHYs (/cx/px, /cx/pall), PCIe lanes (/cx/lnx, /cx/lnall) and the
   controller's PCIe link speed. Which speeds and PHYs a controller accepts is
   for the processors to judge. */

MWclSubOption
    : CtrlPhy
    | CtrlLane
    | SetClkMode
    | PciLinkSpeed
    ;

CtrlPhy
    : PhyNum TOKEN_SHOW
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_PHYINFO);
      }
      phyShowItem
    | PhyNum TOKEN_COMPARE TOKEN_PHY_LINK_SPEED TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_COMPARE, "");
          addAttribute(TOKEN_PHY_LINK_SPEED, $5);
          setVerb(TOKEN_COMPARE);
          setProcessor(TOKEN_CPID_CTRL_PHYINFO);
      }
    | PhyNum TOKEN_SET
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_PHYINFO);
      }
      phySetting
    | PhyNum TOKEN_RESET phyResetItem
      {
          setVerb(TOKEN_RESET);
          setProcessor(TOKEN_CPID_CTRL_PHYINFO);
      }
    ;

/* Exactly one selection; none is the default report. */
phyShowItem
    : %empty { addAttribute(TOKEN_PHY_SHOW, ""); }
    | TOKEN_ALL { addAttribute(TOKEN_ALL, ""); }
    | TOKEN_PHY_ERROR_COUNTERS { addAttribute(TOKEN_PHY_ERROR_COUNTERS, ""); }
    | TOKEN_PHY_EVENTS { addAttribute(TOKEN_PHY_EVENTS, ""); }
    ;

phySetting
    : TOKEN_PHY_LINK_SPEED TOKEN_EQUAL phySpeed { addAttribute(TOKEN_PHY_LINK_SPEED, $3); }
    | TOKEN_STATE TOKEN_EQUAL onoff { addAttribute(TOKEN_STATE, $3); }
    ;

/* A link or lane speed, whole or with a fraction, kept as typed. */
phySpeed
    : TOKEN_NUMBER
    | TOKEN_DEC_NUMBER
    ;

phyResetItem
    : %empty { addAttribute(TOKEN_RESET, ""); }
    | TOKEN_HARD { addAttribute(TOKEN_HARD, ""); }
    | TOKEN_ERRORLOG { addAttribute(TOKEN_ERRORLOG, ""); }
    ;

CtrlLane
    : LaneNum TOKEN_SHOW
      {
          setVerb(TOKEN_SHOW);
          setProcessor(TOKEN_CPID_CTRL_LANEINFO);
          addAttribute(TOKEN_LANE_SHOW, "");
      }
    | LaneNum TOKEN_SET
      {
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_CTRL_LANEINFO);
      }
      TOKEN_PCI_LANE_SPEED TOKEN_EQUAL phySpeed { addAttribute(TOKEN_PCI_LANE_SPEED, $6); }
    ;

SetClkMode
    : LaneNum TOKEN_SET TOKEN_CLOCKMODE TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_CLOCKMODE, $5);
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_SET_CTRL_PROP_FACT);
      }
    ;

PciLinkSpeed
    : CtrlNum TOKEN_SET TOKEN_PCI_SET_LINKSPEED TOKEN_EQUAL TOKEN_NUMBER
      {
          addAttribute(TOKEN_PCI_SET_LINKSPEED, $5);
          setVerb(TOKEN_SET);
          setProcessor(TOKEN_CPID_FACTORY_SET_PCILINKSPPED);
      }
    ;
