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

    // 0, the upload's status, or kFileRefusedStatus for a file name or file
    // refused (the reason on standard error, no result block).
    int process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) override;
    // The size query, the read, then the file: the region is read whole
    // before `fileName` is touched, and the file replaces what the name held
    // only once every byte is written, so a failure leaves it as it was.
    // 0, the library status of the failed request, or -1. *fileRefused is
    // set when the file could not be made (already said on standard error).
    int UploadImages(CpController* cpControllerPtr, int imageType, const std::string& fileName,
                     bool* fileRefused);

  private:
    // The status of a refused file name or file: the run's exit status.
    static constexpr int kFileRefusedStatus = 1;
    int refuseFile();
};
