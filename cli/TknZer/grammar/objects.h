// Object paths and number lists: the attributes they append and the limits
// they enforce. Each function appends what its form names and returns the
// message to print when a check fails, or null when the form is accepted.
#pragma once

// "Invalid object range or count " (with the blank) and without it; the two
// are told apart by the tools that read the output, so both are kept.
extern const char* const kObjRangeOrCount;
extern const char* const kObjRangeOrCountNoBlank;
extern const char* const kObjDuplicate;

// Runs a check inside a grammar action: on a message, print it and fail the
// parse (the caller's rule error stops the parse without a second message).
#define MW_CHECK(expr)                         \
    do {                                       \
        const char* mwCheckMessage_ = (expr);  \
        if (mwCheckMessage_ != nullptr) {      \
            mwerror(scanner, mwCheckMessage_); \
            YYERROR;                           \
        }                                      \
    } while (0)

// Controllers: /cx, /ca-b, /call.
const char* objCtrlNumber(const char* number);
const char* objCtrlRange(const char* range);
void objCtrlAll();

// Virtual drives, disk groups, foreign configurations, connectors.
const char* objVdNumber(const char* number);
const char* objVdRange(const char* range);
const char* objDgNumber(const char* number);
const char* objDgRange(const char* range);
const char* objFnNumber(const char* number);
const char* objFnRange(const char* range);
const char* objModeNumber(const char* number);
const char* objModeRange(const char* range);

// Enclosures, slots, PHYs, lanes, arrays.
void objEnclNumber(const char* number);
const char* objEnclRange(const char* range);
const char* objDrvNumber(const char* number);
const char* objDrvRange(const char* range);
const char* objPhyNumber(const char* number);
const char* objPhyRange(const char* range);
const char* objLaneNumber(const char* number);
const char* objLaneRange(const char* range);
const char* objArrNumber(const char* number);
const char* objArrRange(const char* range);
const char* objI2cNumber(const char* number);

// Drive lists (drives=): a bare slot takes the enclosure of the nearest
// "e:" before it in the list.
char* objNoEnclosureText();
const char* objPdSlot(const char* slot);
const char* objPdSlotRange(const char* range);
const char* objPdEnclSlot(const char* enclosure, const char* slot);
const char* objPdEnclSlotRange(const char* enclosure, const char* range);
void objDrivesStart();
void objDriveGroupEnd();

// EPD (pass-through drive) lists.
const char* objEpdNumber(const char* number);
const char* objEpdRange(const char* range);
const char* objEpdListCheck();

// Fails with `message` when any attribute with `key` is above `limit`.
const char* objAnyAbove(int key, long limit, const char* message);
