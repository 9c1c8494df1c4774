// /cx get bios|firmware|fwbackup|nvdata|mpb|flash file=<name> on an HBA:
// one region of the adapter's flash, read whole into memory and then saved
// to the file in one step.
#pragma once

#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "libmods/PelUtil/ArList.h"

class CpController;
class ParsedObject;

class ITGetImageCp : public MWCliRootCp {
  public:
    static constexpr const char* kFrameClass = "ITGetImageCp";
    // The longest file name taken.
    static constexpr size_t kMaxFileName = 49;

    ITGetImageCp() = default;
    ~ITGetImageCp() override = default;

    static ITGetImageCp* create(unsigned short ctrlType);
    static ArrayList<unsigned short>* getSupportedTokenId();

    // 0, the upload's status, or -1 for a file name or file refused (the
    // reason in the result block).
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // The size query, the read, then the file: the region is read whole
    // before `fileName` is touched, and the file replaces what the name held
    // only once every byte is written, so a failure leaves it as it was.
    // 0, the library status of the failed request, or -1 (a file that
    // could not be made or written, with the reason reported).
    int UploadImages(CpController* cpControllerPtr, int imageType, const std::string& fileName);
};
