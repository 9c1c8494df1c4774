// Platform security of an IT controller: the secure-boot state of its
// controller record, the security-protocol manufacturing pages (extended
// manufacturing pages 49-52), security page 0 of a certificate slot and the
// certificate-slot requests. Every request goes through the libraries'
// firmware-command pass-through (QJ_DCMD_PASSTHRU); statuses are the
// library's, unchanged, and -1 when a request block cannot be had. The
// integrated-RAID library answers all of them 0x800E.
#pragma once

#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPsec.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfgExtPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSecurityPage0.h"

int GetMfgExtPage49(int ctrlType, unsigned int ctrlId, CLI_CONFIG_PAGE_EXT_MFG_PAGE_49& page);
int GetMfgExtPage50(int ctrlType, unsigned int ctrlId, CLI_CONFIG_PAGE_EXT_MFG_PAGE_50& page);
int GetMfgExtPage51(int ctrlType, unsigned int ctrlId, CLI_CONFIG_PAGE_EXT_MFG_PAGE_51& page);
int GetMfgExtPage52(int ctrlType, unsigned int ctrlId, CLI_CONFIG_PAGE_EXT_MFG_PAGE_52& page);
// The NVRAM copy of security page 0 of one certificate slot.
int getSecurityPage0(int ctrlType, unsigned int ctrlId, unsigned char slotGroupNo,
                     unsigned char slotNo, CLI_MPI26_CONFIG_PAGE_SECURITY_0& page);

// True when the controller record reads and names platform security.
bool isPlatformSecSupported(int ctrlType, unsigned int ctrlId);

// "Secure Boot Enabled", "Controller in Soft Secure Mode", "Controller in
// Hard Secure Mode", "Key Update Pending" and "Remaining Secure Boot Key
// Slots" from the controller record; nothing when it cannot be read.
int getSecureBootDetails(int ctrlType, unsigned int ctrlId, json::Object& objResp);
// The security-protocol members from pages 49-52; the first failing read of
// pages 49-51 adds nothing, a failing page 52 drops only the version list.
int getPlatformSecurityDetails(int ctrlType, unsigned int ctrlId, json::Object& objResp);
// The members of getPlatformSecurityDetails from pages already read
// (`page52` null when it was not). Counts are shown as the pages give them;
// only the records a page has room for are listed.
void addPlatformSecurityMembers(const CLI_CONFIG_PAGE_EXT_MFG_PAGE_49& page49,
                                const CLI_CONFIG_PAGE_EXT_MFG_PAGE_50& page50,
                                const CLI_CONFIG_PAGE_EXT_MFG_PAGE_51& page51,
                                const CLI_CONFIG_PAGE_EXT_MFG_PAGE_52* page52,
                                json::Object& objResp);

// Certificate-slot requests. exportCSR leaves the controller's answer in
// the caller's record.
int setInvalidateSlot(int ctrlType, unsigned int ctrlId, KX_CTRL_PSEC_SLOT_MGMT_REQ request);
int exportCSR(int ctrlType, unsigned int ctrlId, KX_CTRL_PSEC_CSR_REQ_RES& request);
int importCSR(int ctrlType, unsigned int ctrlId, KX_CTRL_PSEC_CER_CHAIN_REQ& request);
