// /cx download [bios|efibios|fcode|cpld|psoc] file=<image> on an HBA: the
// image file read whole, a firmware image or package told by its header
// words, summed and held against the running versions (downgrade and
// no-reset rules), then handed to the access library's flash command; boot
// and CPLD images go to the library as they are. "psoc" programs the board's
// PSoC microcontroller from the file, or from the component of a composite
// image built for this board's part number.
#pragma once

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/firmware/ImageHandler.h"
#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;
struct KX_CTRL_INFO;

class ITCtFlshCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITCtFlshCp";
    // The product whose board carries the only CPLD the command flashes.
    static constexpr const char* kCpldProduct = "HBA 7733-2i2e";

    ITCtFlshCp() = default;
    ~ITCtFlshCp() override = default;

    static ITCtFlshCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0 on success (the library's 0x8160 included), -1 for a failure the
    // command found itself or a library status it has no text for, else the
    // status of the library or of the PSoC programming.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;

  private:
    // The PSoC procedure on a valid IT controller; its status.
    int programPsoc(unsigned int ctrlId, const std::vector<U8>& file, const KX_CTRL_INFO& info);

    // Only the PSoC path scans the image through it.
    ImageHandler imgHandler;
};
