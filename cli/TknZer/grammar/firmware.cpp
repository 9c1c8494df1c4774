#include "cli/TknZer/grammar/firmware.h"

#include "cli/TknZer/GrammarActions.h"
#include "cli/TknZer/TokenIds.h"

void fwCompleteFlash(bool forceHcb) {
    addAttribute(TOKEN_COMPLETEFLASH, "");
    if (forceHcb)
        addAttribute(TOKEN_FORCE_HCB, "");
    setVerb(TOKEN_DOWNLOAD);
    setProcessor(TOKEN_CPID_COMPLETE_CTRL_FWFLASH);
}

void fwGetImage(int imageKey) {
    addAttribute(imageKey, "");
    setVerb(TOKEN_SET);
    setProcessor(TOKEN_CPID_GET_IMAGE);
}

void fwVpd(int verb, int processorId, const char* region) {
    addAttribute(TOKEN_VPD, "");
    if (region)
        addAttribute(TOKEN_REGION, region);
    setVerb(verb);
    setProcessor(processorId);
}

void fwShowSet(int verb, int processorId, int key, const char* value) {
    addAttribute(verb, "");
    addAttribute(key, value);
    setVerb(verb);
    setProcessor(processorId);
}

void fwHwDevice(int verb, const char* deviceType) {
    addAttribute(TOKEN_DEVICETYPE, deviceType);
    setVerb(verb);
    setProcessor(TOKEN_CPID_FACTORY_HWDEVICE_PAGE);
}

char* fwValueAfterEqual(char* text) {
    if (text == nullptr || text[0] != '=' || text[1] == '\0')
        return nullptr;
    return text + 1;
}
