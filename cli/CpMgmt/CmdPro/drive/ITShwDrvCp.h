// /cx[/ex]/sx show and show all of an IT or IR controller: one summary row
// per drive under "Drive Information" with the drive legend, or every
// drive's full detail. Slots and enclosures may be numbers, ranges, lists or
// all. Nothing is changed.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;

class ITShwDrvCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITShwDrvCp";

    ITShwDrvCp();
    ~ITShwDrvCp() override = default;

    static ITShwDrvCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // The printed status: 0; the last failing status of a drive; 255 when
    // drives were not found (or nothing was found for a named selection);
    // -1 for a refused option or an unreadable drive or enclosure list.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
};
