// /cx compare firmware|bios|ssid|fwprodid ver=... on an HBA: one identity of
// the adapter checked against the user's value; nothing on the adapter
// changes.
#pragma once

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

#include <string>

class CpController;
class ParsedObject;
struct ItCommand;

class ITtestCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITtestCp";

    ITtestCp() = default;
    ~ITtestCp() override = default;

    static ITtestCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // The status printed: 0 for a match, -1 for a mismatch or a refusal, or
    // the status of a read that failed.
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // Reads hexadecimal digits (a small "x" anywhere is skipped, at most 16
    // characters): 0, or 1 when it stopped before the end of the text.
    static int convStr2U64(const char* text, U64* value);

  private:
    // The product id in the header of the adapter's firmware image (IR
    // adapters only).
    int compareProductId(const ItCommand& command, const std::string& typed);
};
