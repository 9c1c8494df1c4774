// The firmware lists of one controller, read once per snapshot of the RAID
// object model: the drive list, the system-drive list, the logical-drive list
// and the configuration record, each read on first use and handed out from the
// cache until initialize() drops it. One instance per controller, in a table.
#pragma once

#include <memory>
#include <vector>

#include "libmods/DataPro/OxuRecords.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

class Controller;

class OxuData {
  public:
    static constexpr U8 MAX_INSTANCES = 32;

    // The controller's instance, created on first use; null when the table is
    // full.
    static OxuData* getInstance(Controller* controller);
    // 0, or -1 when the controller has no instance.
    static int freeInstance(Controller* controller);

    virtual ~OxuData();

    // Drops every cached record; always 0.
    int initialize();

    // The cached records stay the cache's; callers never free them. Statuses:
    // 0, the firmware's or the library's, or -1 (no memory, a record that fails
    // its size check).
    int getKxPdList(KX_PD_LIST** out);
    // The drive list when it was read already, else null; never a request.
    const KX_PD_LIST* readKxPdList() const {
        return reinterpret_cast<const KX_PD_LIST*>(kxPdListPtr_.get());
    }
    int getKxSystemPdList(KX_PD_LIST** out);
    int getKxLdList(KX_LD_LIST** out);
    // update: read again even when a record is cached (the records that the
    // snapshot's objects point into are freed).
    int getKxCfgData(KX_CONFIG_DATA** out, bool update);
    // A fresh list that the caller owns and deletes; nothing is cached.
    int getKxEnclList(KX_ENCL_LIST** out);

    // One KX_DCMD_CFG_READ with `mbox` into `buffer` (`capacity` bytes),
    // asking `length` bytes (0: the opcode's 872). The provider judges the
    // answer whole against the size its header declares (within what was
    // asked, WholeRecord.h); one cut short would read as an empty
    // configuration, or as one without its virtual drives, and is -1 here.
    // Bytes past the record read as zeros. 0, the firmware's or library's
    // status, or -1.
    static int readConfigRecord(Controller* controller, const DCMD_MBOX& mbox, void* buffer,
                                U32 length, U32 capacity);

    // Wakes the drives (by the low byte of their device ids); the firmware
    // tells in *DrvSpunUpCnt how many it woke.
    int SpinUpPds(U32 pdCount, U8* deviceIds, U32* DrvSpunUpCnt);
    // The same with whole 16-bit device ids.
    int SpinUpPds(const std::vector<U16>& deviceIds, U32* DrvSpunUpCnt);

    // 1 when the peer node of a high-availability pair uses the target id; the
    // peer's list is read once and kept until initialize().
    int isTargetIdAlreadyUsedOnAnotherNode(U8 targetId);

    Controller* getController() { return controllerPtr_; }

    OxuData(const OxuData&) = delete;
    OxuData& operator=(const OxuData&) = delete;

  private:
    explicit OxuData(Controller* controller);

    int send(U32 opcode, const DCMD_MBOX& mbox, void* buffer, U32 length, U32 capacity);
    // For an answer that came back whole but contradicts itself: its
    // controller's kept answers are dropped so that a retry reads afresh;
    // -1.
    int notBelieved();
    int readPdList(U32 opcode, U8 mboxByte0, std::unique_ptr<U8[]>& slot, KX_PD_LIST** out);

    std::unique_ptr<U8[]> kxLdTargetListPtr_;
    // The controller's count of HA nodes once read; -1 until then.
    int heldHaNodes_ = -1;
    Controller* controllerPtr_;
    std::unique_ptr<U8[]> kxPdListPtr_;
    std::unique_ptr<KX_LD_LIST> kxLdListPtr_;
    std::unique_ptr<U8[]> kxPdSysListPtr_;
    std::unique_ptr<U8[]> kxCfgDataPtr_;

    static OxuData* oxuDataList_[MAX_INSTANCES];
    static U8 noOfOxuData_;
};
