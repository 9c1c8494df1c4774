
/* Object paths and number lists shared by the command families. Each object
   becomes one attribute, ranges expanded lower bound first; the limits of
   each kind are checked as the objects are read. */

/* Controllers: /cx, a list such as /c0,1,4-6, or /call. */
CtrlNumber
    : TOKEN_NUMBER { MW_CHECK(objCtrlNumber($1)); }
    | TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objCtrlRange($1)); }
    ;

CtrlNumList
    : CtrlNumber
    | CtrlNumber TOKEN_COMMA CtrlNumList
      { MW_CHECK(objAnyAbove(TOKEN_OBJ_CONTROLLER, 255, kObjRangeOrCount)); }
    ;

CtrlNumALL
    : TOKEN_SLASH TOKEN_CALL { objCtrlAll(); }
    ;

CtrlNum
    : TOKEN_SLASH TOKEN_OBJ_CONTROLLER CtrlNumList
      { MW_CHECK(objAnyAbove(TOKEN_OBJ_CONTROLLER, 255, kObjRangeOrCount)); }
    | CtrlNumALL
    ;

CtrlNumBbu
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_BBU { addAttribute(TOKEN_OBJ_BBU, ""); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_HM { addAttribute(TOKEN_OBJ_HM, ""); }
    ;

/* Virtual drives, disk groups, foreign configurations, connectors. */
VDNumber
    : TOKEN_NUMBER { MW_CHECK(objVdNumber($1)); }
    | TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objVdRange($1)); }
    ;

VDNumberList
    : VDNumber
    | VDNumber TOKEN_COMMA VDNumberList
      { MW_CHECK(objAnyAbove(TOKEN_OBJ_VD, 255, kObjRangeOrCount)); }
    ;

DGNumber
    : TOKEN_NUMBER { MW_CHECK(objDgNumber($1)); }
    | TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objDgRange($1)); }
    ;

DGNumberList
    : DGNumber
    | DGNumber TOKEN_COMMA DGNumberList
    ;

FnNumber
    : TOKEN_NUMBER { MW_CHECK(objFnNumber($1)); }
    | TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objFnRange($1)); }
    ;

FnNumberList
    : FnNumber
    | FnNumberList TOKEN_COMMA FnNumber
      { MW_CHECK(objAnyAbove(TOKEN_OBJ_FOREIGN, 255, kObjRangeOrCount)); }
    | FnNumberList FnNumber
    ;

MODENumber
    : TOKEN_NUMBER { MW_CHECK(objModeNumber($1)); }
    | TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objModeRange($1)); }
    ;

MODENumberList
    : MODENumber
    | MODENumber TOKEN_COMMA MODENumberList
      { MW_CHECK(objAnyAbove(TOKEN_OBJ_CONNECTORMODE, 255, kObjRangeOrCount)); }
    ;

/* Enclosures and slots: /cx/ex/sx, /cx/eall/sall, /cx/sx (no enclosure). */
EnclNumRange
    : TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objEnclRange($1)); }
    ;

EnclNumList
    : TOKEN_NUMBER { objEnclNumber($1); }
    | EnclNumRange
    | EnclNumList TOKEN_COMMA TOKEN_NUMBER { objEnclNumber($3); }
    | EnclNumList TOKEN_COMMA EnclNumRange
    ;

EnclNum
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_ENCLOSURE EnclNumList
      { MW_CHECK(objAnyAbove(TOKEN_OBJ_ENCLOSURE, 65535, kObjRangeOrCount)); }
    | CtrlNum TOKEN_SLASH TOKEN_EALL { addAttribute(TOKEN_OBJ_ENCLOSURE, tostr(TOKEN_OBJ_ALL)); }
    ;

DrvNumRange
    : TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objDrvRange($1)); }
    ;

DrvNumList
    : TOKEN_NUMBER { MW_CHECK(objDrvNumber($1)); }
    | DrvNumRange
    | DrvNumList TOKEN_COMMA TOKEN_NUMBER { MW_CHECK(objDrvNumber($3)); }
    | DrvNumList TOKEN_COMMA DrvNumRange
    ;

PdNum
    : EnclNum TOKEN_SLASH TOKEN_OBJ_SLOT DrvNumList
    | EnclNum TOKEN_SLASH TOKEN_SALL { addAttribute(TOKEN_OBJ_SLOT, tostr(TOKEN_OBJ_ALL)); }
    | CtrlNum TOKEN_SLASH TOKEN_OBJ_SLOT DrvNumList { addAttribute(TOKEN_OBJ_ENCLOSURE, "65535"); }
    | CtrlNum TOKEN_SLASH TOKEN_SALL
      {
          addAttribute(TOKEN_OBJ_ENCLOSURE, "65535");
          addAttribute(TOKEN_OBJ_SLOT, tostr(TOKEN_OBJ_ALL));
      }
    ;

/* PHYs, lanes, arrays. */
PhyNumRange
    : TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objPhyRange($1)); }
    ;

PhyNumList
    : TOKEN_NUMBER { MW_CHECK(objPhyNumber($1)); }
    | PhyNumRange
    | PhyNumList TOKEN_COMMA TOKEN_NUMBER { MW_CHECK(objPhyNumber($3)); }
    | PhyNumList TOKEN_COMMA PhyNumRange
    ;

PhyNum
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_PHY PhyNumList
    | CtrlNum TOKEN_SLASH TOKEN_PALL { addAttribute(TOKEN_OBJ_PHY, tostr(TOKEN_OBJ_ALL)); }
    ;

LaneNumRange
    : TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objLaneRange($1)); }
    ;

LaneNumList
    : TOKEN_NUMBER { MW_CHECK(objLaneNumber($1)); }
    | LaneNumRange
    | LaneNumList TOKEN_COMMA TOKEN_NUMBER { MW_CHECK(objLaneNumber($3)); }
    | LaneNumList TOKEN_COMMA LaneNumRange
    ;

LaneNum
    : CtrlNum TOKEN_SLASH TOKEN_OBJ_LANE LaneNumList
    | CtrlNum TOKEN_SLASH TOKEN_LNALL { addAttribute(TOKEN_OBJ_LANE, tostr(TOKEN_OBJ_ALL)); }
    ;

ArrNumRange
    : TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objArrRange($1)); }
    ;

ArrNumList
    : TOKEN_NUMBER { MW_CHECK(objArrNumber($1)); }
    | ArrNumRange
    | ArrNumList TOKEN_COMMA TOKEN_NUMBER { MW_CHECK(objArrNumber($3)); }
    | ArrNumList TOKEN_COMMA ArrNumRange
    ;

i2cNumber
    : TOKEN_NUMBER { MW_CHECK(objI2cNumber($1)); }
    ;

/* Drive lists: drives=e:s,e:a-b,s,... A bare slot takes the enclosure of the
   nearest e: before it in the list; d: is a drive without enclosure. */
EncNumber
    : TOKEN_NUMBER
    | TOKEN_OBJ_DG { $$ = objNoEnclosureText(); }
    ;

PDNumber
    : TOKEN_NUMBER { MW_CHECK(objPdSlot($1)); }
    | TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objPdSlotRange($1)); }
    | EncNumber TOKEN_COLON TOKEN_NUMBER { MW_CHECK(objPdEnclSlot($1, $3)); }
    | EncNumber TOKEN_COLON TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objPdEnclSlotRange($1, $3)); }
    ;

PDNumberList
    : PDNumber
    | PDNumber TOKEN_COMMA PDNumberList
    ;

Drives
    : TOKEN_DRIVES TOKEN_EQUAL { objDrivesStart(); } PDNumberList
    | TOKEN_DRIVES TOKEN_EQUAL TOKEN_ALL { addAttribute(TOKEN_OBJ_PD, tostr(TOKEN_OBJ_ALL)); }
    ;

/* Each drives= list is followed by the number of drives it named. */
DriveGroups
    : Drives { objDriveGroupEnd(); }
    | DriveGroups Drives { objDriveGroupEnd(); }
    ;

DriveGroups2
    : %empty
    | Drives { objDriveGroupEnd(); }
    | DriveGroups Drives { objDriveGroupEnd(); }
    ;

/* EPD (pass-through drive) lists. */
EPDNumber
    : TOKEN_NUMBER { MW_CHECK(objEpdNumber($1)); }
    | TOKEN_RANGE_OF_NUMBERS { MW_CHECK(objEpdRange($1)); }
    ;

EpdNumberList
    : EPDNumber
    | EPDNumber TOKEN_COMMA EpdNumberList { MW_CHECK(objEpdListCheck()); }
    ;
