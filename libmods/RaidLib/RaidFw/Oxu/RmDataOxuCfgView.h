// Bounded reads of a configuration record for the configuration data object:
// an entry is handed out only when it lies wholly inside the section its
// header declares, whatever the counts say, so a record laid out otherwise
// than the controller's array layout is never read past its end.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"

namespace rmdataoxu {

class CfgView {
  public:
    static constexpr U32 kMaxArrayDrives = 32;
    static constexpr U8 kMaxSpans = 8;

    // record may be null: then every section is empty.
    CfgView(KX_CONFIG_DATA* record, bool extended) : cfg_(record), extended_(extended) {}

    bool extended() const { return extended_; }
    U32 arrayCount() const { return cfg_ ? cfg_->arrayCount : 0; }
    U32 ldCount() const { return cfg_ ? cfg_->logDrvCount : 0; }
    U32 spareCount() const { return cfg_ ? cfg_->sparesCount : 0; }

    // Array record i in the layout in force (one of the two is set), or both
    // null when it is outside the array section.
    KX_ARRAY* array(U32 i) const {
        return !extended_ && i < arrayCount() &&
                       fits(kxConfigArrayOffset(i, false), sizeof(KX_ARRAY), arraysEnd())
                   ? kxConfigArray(cfg_, i)
                   : nullptr;
    }
    KX_ARRAY_EXT* arrayExt(U32 i) const {
        return extended_ && i < arrayCount() &&
                       fits(kxConfigArrayOffset(i, true), sizeof(KX_ARRAY_EXT), arraysEnd())
                   ? kxConfigArrayExt(cfg_, i)
                   : nullptr;
    }
    bool hasArray(U32 i) const { return array(i) || arrayExt(i); }
    U16 arrayRef(U32 i) const {
        if (KX_ARRAY* a = array(i))
            return a->arrayRef;
        if (KX_ARRAY_EXT* a = arrayExt(i))
            return a->arrayRef;
        return 0xFFFF;
    }
    // The first array with that reference number, or -1.
    int findArray(U16 ref) const {
        for (U32 i = 0; i < arrayCount(); ++i) {
            if (hasArray(i) && arrayRef(i) == ref)
                return static_cast<int>(i);
        }
        return -1;
    }
    // Drive entries of array i; a record never holds more than 32.
    U32 numDrives(U32 i) const {
        U32 n = 0;
        if (KX_ARRAY* a = array(i))
            n = a->numDrives;
        else if (KX_ARRAY_EXT* a = arrayExt(i))
            n = a->numDrives;
        return n < kMaxArrayDrives ? n : kMaxArrayDrives;
    }
    U16 driveDeviceId(U32 i, U32 k) const {
        if (KX_ARRAY* a = array(i))
            return a->pd[k].ref.deviceId;
        if (KX_ARRAY_EXT* a = arrayExt(i))
            return a->pd[k].ref.deviceId;
        return 0xFFFF;
    }
    U16 driveSeqNum(U32 i, U32 k) const {
        if (KX_ARRAY* a = array(i))
            return a->pd[k].ref.seqNum;
        if (KX_ARRAY_EXT* a = arrayExt(i))
            return a->pd[k].ref.seqNum;
        return 0;
    }
    U16 driveFwState(U32 i, U32 k) const {
        if (KX_ARRAY* a = array(i))
            return a->pd[k].fwState;
        if (KX_ARRAY_EXT* a = arrayExt(i))
            return a->pd[k].fwState;
        return 0;
    }

    KX_LD_CONFIG* ld(U32 i) const {
        return i < ldCount() && fits(kxConfigLdOffset(*cfg_, i), sizeof(KX_LD_CONFIG), ldsEnd())
                   ? kxConfigLd(cfg_, i)
                   : nullptr;
    }
    // Spans in use of an LD configuration; it holds room for 8.
    static U8 spanDepth(const KX_LD_CONFIG* ld) {
        return ld->params.spanDepth < kMaxSpans ? ld->params.spanDepth : kMaxSpans;
    }

    KX_SPARE* spare(U32 j) const {
        return j < spareCount() && fits(kxConfigSpareOffset(*cfg_, j), sizeof(KX_SPARE),
                                        kxConfigDataSize(*cfg_))
                   ? kxConfigSpare(cfg_, j)
                   : nullptr;
    }

  private:
    U64 arraysEnd() const {
        return cfg_ ? KX_CONFIG_HEADER_SIZE + U64(cfg_->arrayCount) * cfg_->arraySize : 0;
    }
    U64 ldsEnd() const {
        return cfg_ ? arraysEnd() + U64(cfg_->logDrvCount) * cfg_->logDrvSize : 0;
    }
    bool fits(U64 offset, U64 size, U64 end) const { return cfg_ && offset + size <= end; }

    KX_CONFIG_DATA* cfg_;
    bool extended_;
};

}  // namespace rmdataoxu
