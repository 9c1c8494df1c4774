// A new virtual drive on unconfigured drives: which drives can take part,
// which RAID levels they allow, whether a named drive may join the span being
// filled, how large the virtual drive can be and whether the request may be
// committed. It sends no firmware command itself.
#pragma once

#include <string>
#include <vector>

#include "libmods/RaidLib/RaidElem/UnConfiguredVd.h"

class UnCfgdVdOnFreshPd : public UnConfiguredVd {
  public:
    static constexpr U8 UNKNOWN_PD_PER_SPAN = 0;

    // Null without a RaidManager or adapter, when a default can't be read, or
    // on a controller that reports both slicing with spanning and SRL-03.
    static UnCfgdVdOnFreshPd* create(Controller* controllerPtr);
    // Frees the usable-drive list (not its drives).
    ~UnCfgdVdOnFreshPd() override;

    // Rebuilds the list of unconfigured drives that may take part; the list
    // stays the builder's. -1, and no list, when none can.
    int getConfigurablePdList(PdList** pdListPtrP);
    int getConfigurableRaidLevelList(RaidLevelList** raidLevelListPtr, bool ambertide) override;
    // The most drives per span the usable drives allow for the RAID level.
    int getMaxPossiblePdPerSpan(U8* maxPdPerSpanPtr);
    // Whether enough usable drives of a kind that may join the candidate are
    // left for the RAID level.
    bool isPdValid(PhysicalDevice* pdPtr);
    // Whether the drive may be added to the last span list (or a new span
    // opened after it).
    bool isPdValidToAddToTheList(PhysicalDevice* pdPtr);
    // RaidManager::IsValidPDPair; false without a RaidManager.
    bool iPvTaTlCheckMixInFilter(PhysicalDevice* pdPtr, PhysicalDevice* referencePdPtr);
    // The usable drives of interface SAS, respectively SATA: a new list for
    // the caller, or the argument left alone when there is none. Always 0.
    int getSasPdList(PdList** pdListPtrP);
    int getSataPdList(PdList** pdListPtrP);
    // Where the caller installs its span lists; the builder only reads them.
    PdListList** getPdListList() { return &pdListListPtr_; }
    // -1 while no count is set.
    int getPdPerSpan(U8* pdPerSpan);
    // RAID 1 and 10 take an even count: set the RAID level first.
    int setPdPerSpan(U8 pdPerSpan);
    // Checks the span lists against the RAID level's limits.
    int validatePdLst(bool* valid);
    int getMinPdSzIntheLst(PdList* pdListPtr, U64* minPdSz);
    int getMinPdSzInAllLsts(PdListList* pdListListPtr, U64* minPdSz);
    // The largest virtual drive the span lists allow, in blocks; nothing is
    // written while the span lists are not valid.
    int getAvailableVdSize(U64* vdSize);
    int getValidVdSizeForUsrGvnSize(U64* valVdSize) override;
    int getValidVdSizeForGvnSize(U64* valVdSize, U64 gvnVdSize);
    int configValidtoCommit(bool* valid) override;

  private:
    UnCfgdVdOnFreshPd(Controller* controllerPtr, U8 defStrpSz, U8 defCachePolicy, U8 defWrPolicy,
                      U8 defRdPolicy, U8 defBadBBU);

    bool iPvCheckCountFilter(PhysicalDevice* pdPtr);
    bool iPvTaTlCheckPdPerSpanMaxSpanCountFilter(PdList* lastSpan);
    int pdListOfInterface(U8 deviceInterface, PdList** pdListPtrP);

    U8 pdPerSpan_ = UNKNOWN_PD_PER_SPAN;
    PdListList* pdListListPtr_ = nullptr;
    PdList* configurablePdListPtr_ = nullptr;
};
