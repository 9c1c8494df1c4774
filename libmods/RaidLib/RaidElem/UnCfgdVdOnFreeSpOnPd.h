// A new virtual drive on a free segment of an existing disk group. It takes
// the group's layout: the RAID level follows from the virtual drive already
// there, the size is spread over every array (span) of the group and each
// drive gives the same blocks of the chosen segment.
#pragma once

#include "libmods/RaidLib/RaidElem/UnConfiguredVd.h"

class DiskGroup;
class VirtualDisk;

class UnCfgdVdOnFreeSpOnPd : public UnConfiguredVd {
  public:
    // Null for a null disk group or controller, without a RaidManager or
    // adapter, when a default can't be read, or on a controller that reports
    // both slicing with spanning and SRL-03. The disk group is not owned and
    // must outlive the builder.
    static UnCfgdVdOnFreeSpOnPd* create(Controller* controllerPtr, DiskGroup* dskGrpPtr);
    ~UnCfgdVdOnFreeSpOnPd() override;

    // The one level the group allows; also becomes the request's level. The
    // SSD-cache argument is not used.
    int getConfigurableRaidLevelList(RaidLevelList** raidLevelListPtr, bool ambertide) override;
    // The free segments of the group's first array; the list and its
    // segments become the caller's.
    int getConfigurableFreeSpaceList(ArraySpaceInfoList** arrSpInfoLstPtrP);
    // The chosen segment (not owned: it stays in the caller's segment list).
    // -1 for null, the previous choice kept.
    int setArrSpaceInfo(ArraySpaceInfo* arrSpaceInfoPtr);
    int getArrSpaceInfo(ArraySpaceInfo** arrSpaceInfoPtrP);
    bool isValidFreeSpace() { return true; }
    // The largest virtual drive on the chosen segment, in blocks.
    int getAvailableVdSize(U64* vdSize);
    int getValidVdSizeForUsrGvnSize(U64* valVdSize) override;
    int getValidVdSizeForGvnSize(U64* valVdSize, U64 gvnVdSize);
    int configValidtoCommit(bool* valid) override;
    // The encryption type of the group's first virtual drive.
    int getDGEncryptionType(U8* dgEncryptionType);
    // 0 when the group's first array is homogeneous and holds a virtual
    // drive; the virtual drive is not handed back.
    int getDGFirstVD(VirtualDisk* vdPtr);
    int getDgPtr(DiskGroup** dgPtrP);
    // This request's own EVS flag, apart from the base's.
    int getEVS(U8* isEVS);
    int setEVS(U8 isEVS);

  private:
    UnCfgdVdOnFreeSpOnPd(Controller* controllerPtr, U8 defStrpSz, U8 defCachePolicy, U8 defWrPolicy,
                         U8 defRdPolicy, U8 defBadBBU, DiskGroup* dskGrpPtr);

    // The group's first virtual drive: -1 unless the first array is there,
    // homogeneous and holds one; the status of a failing list call.
    int firstVd(VirtualDisk** vdPtrP);
    // The strip mask for the block size of the group's drives.
    U64 stripMask();

    DiskGroup* dskGrpPtr_;
    ArraySpaceInfo* arrSpaceInfoPtr_ = nullptr;
    U8 isEVS_ = 0;
};
