// How the controller lets drive firmware be downloaded: the chunk size it
// fixes and the download modes it turns off, reported in the controller
// information beside the capability bits that say whether either is valid.
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

namespace {

void checkDriveFwDownload(const Json& value, const std::string& where) {
    if (!value.is_object())
        throw ScenarioError(where + ": not an object");
    checkKnownKeys(value, {"chunkSizeKB", "disableMode5", "disableMode7", "disableModeE"}, where);
    checkUnsigned(value, "chunkSizeKB", 0xFF, where);
    checkBool(value, "disableMode5", where);
    checkBool(value, "disableMode7", where);
    checkBool(value, "disableModeE", where);
}

// Written whatever the capability bits say, as a firmware fills the field;
// the bits tell the tool whether to believe it.
void fillDriveFwDownload(const Json& ctrl, KX_CTRL_INFO& info) {
    const Json& options = member(ctrl, "driveFwDownload");
    if (options.is_null())
        return;
    auto& out = info.pdFwDownloadOptions;
    out.supportedPDFWDownloadChunkSize = static_cast<U8>(num(options, "chunkSizeKB"));
    out.disablePDFWDownloadMode5 = flag(options, "disableMode5") ? 1 : 0;
    out.disablePDFWDownloadMode7 = flag(options, "disableMode7") ? 1 : 0;
    out.disablePDFWDownloadModeE = flag(options, "disableModeE") ? 1 : 0;
}

static ControllerMember driveFwDownloadMember{"driveFwDownload", checkDriveFwDownload};
static CtrlInfoFiller driveFwDownloadFiller{fillDriveFwDownload};

// The first board fixes 64 KB chunks and refuses download mode E; the second
// reports neither.
static DefaultCapabilityBits downloadOptionBits{0, "adapterOperations6",
                                                1ULL << 18 | 1ULL << 19};  // mode mask, chunk size
static DefaultControllerPatch firstBoard{0, R"JSON({
  "driveFwDownload": { "chunkSizeKB": 64, "disableModeE": true }
})JSON"};

}  // namespace

}  // namespace corbelixsim
