// Element facades over data objects whose answers a case sets: for the size
// arithmetic of the builders (the sizes a simulated controller gives are whole
// GiB and never show the rounding to strips) and for drives whose records
// can't be read. Every answer a case does not set is a failure (-1, false,
// nothing written).
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/ArrayData.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PdData.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/VdData.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace fakes {

template <typename R>
R unanswered() {
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_same_v<std::remove_cv_t<R>, int>)
        return -1;
    else
        return R();
}

#define FAKE_OP(R, name, params, args) \
    R name params override {           \
        elemdata::unused args;         \
        return unanswered<R>();        \
    }

class UnansweredPd : public PdData {
  public:
    UnansweredPd() : PdData(nullptr, nullptr) {}
#define PD_OP(R, name, params, args) FAKE_OP(R, name, params, args)
#define PD_DATA_OP(R, name, params, args) FAKE_OP(R, name, params, args)
#define PD_OP_DEFAULT(R, name, params, args, fallback) FAKE_OP(R, name, params, args)
#define PD_DATA_OP_DEFAULT(R, name, params, args, fallback) FAKE_OP(R, name, params, args)
#include "libmods/RaidLib/RaidElem/PdOps.def"
#undef PD_OP
#undef PD_DATA_OP
#undef PD_OP_DEFAULT
#undef PD_DATA_OP_DEFAULT
};

class UnansweredVd : public VdData {
  public:
    UnansweredVd() : VdData(nullptr, nullptr) {}
#define VD_OP(R, name, params, args) FAKE_OP(R, name, params, args)
#define VD_OP_DEFAULT(R, name, params, args, fallback) FAKE_OP(R, name, params, args)
#include "libmods/RaidLib/RaidElem/VdOps.def"
#undef VD_OP
#undef VD_OP_DEFAULT
};

#undef FAKE_OP

// A present rotating SAS drive of `size` blocks of `blockSize` bytes.
class Pd : public UnansweredPd {
  public:
    explicit Pd(U64 size, U16 blockSize = 512) : size_(size), blockSize_(blockSize) {}
    int getCoercedSize(U64* value) override { return *value = size_, 0; }
    int getBlockSize(U16* value) override { return *value = blockSize_, 0; }
    int getDeviceInterface(U8* value) override { return *value = 2, 0; }
    int getPhyDeviceType(U8* value) override { return *value = 0, 0; }
    int isPdMissing(bool* missing) override { return *missing = false, 0; }

  private:
    U64 size_;
    U16 blockSize_;
};

// A drive of which only the answers given can be read.
struct Answers {
    std::optional<U64> size;
    std::optional<U16> blockSize;
    std::optional<U8> deviceInterface;
    std::optional<U8> media;
    std::optional<U16> fwState;
    std::optional<bool> copyBackAllowed;
};

class PartlyReadablePd : public UnansweredPd {
  public:
    explicit PartlyReadablePd(Answers answers) : a_(answers) {}
    int getCoercedSize(U64* value) override { return give(a_.size, value); }
    int getBlockSize(U16* value) override { return give(a_.blockSize, value); }
    int getDeviceInterface(U8* value) override { return give(a_.deviceInterface, value); }
    int getPhyDeviceType(U8* value) override { return give(a_.media, value); }
    int getFwState(U16* value) override { return give(a_.fwState, value); }
    int isCopyBackAllowedToStart(bool* value) override { return give(a_.copyBackAllowed, value); }
    int isPdMissing(bool* missing) override { return *missing = false, 0; }

  private:
    template <typename T>
    static int give(const std::optional<T>& answer, T* out) {
        if (!answer)
            return -1;
        *out = *answer;
        return 0;
    }
    Answers a_;
};

inline std::unique_ptr<PhysicalDevice> drive(PdData* data) {
    return std::unique_ptr<PhysicalDevice>(
        static_cast<PhysicalDevice*>(PhysicalDevice::create(data, nullptr)));
}

// The one virtual drive of a disk group: its primary level and span count.
class Vd : public UnansweredVd {
  public:
    Vd(U8 prl, U8 spanDepth) : prl_(prl), spanDepth_(spanDepth) {}
    int getPrl(U8* value) override { return *value = prl_, 0; }
    int getSpanDepth(U8* value) override { return *value = spanDepth_, 0; }
    int getEncryptionType(U8* value) override { return *value = 0, 0; }
    int getState(U8* value) override { return *value = 3, 0; }

  private:
    U8 prl_;
    U8 spanDepth_;
};

class ArrayRecord : public ArrayData {
  public:
    explicit ArrayRecord(U64 size) : ArrayData(nullptr, nullptr), size_(size) {}
    int getSize(U64* sizePtr) override { return *sizePtr = size_, 0; }
    int getArrRef(U16* arrRefPtr) override { return *arrRefPtr = 0, 0; }
    int getMaxVdAllowedOnArray(U8* maxVd) override { return *maxVd = 16, 0; }
    int isArrMissing(bool* missing) override { return *missing = false, 0; }
    int reSizeArray(U64*) override { return -1; }

  private:
    U64 size_;
};

// A disk group of arrays of equal drives carrying one virtual drive, its
// facades linked as the configuration build links them.
class Group {
  public:
    Group(U8 prl, U8 spanDepth, std::vector<int> drivesPerArray, U64 driveSize = 2000000,
          U16 blockSize = 512) {
        vd_.reset(static_cast<VirtualDisk*>(VirtualDisk::create(new Vd(prl, spanDepth), nullptr)));
        dg_.reset(static_cast<DiskGroup*>(
            DiskGroup::create(new DgData(nullptr, new DiskGroupId(0)), nullptr)));
        for (int n : drivesPerArray) {
            arrays_.emplace_back(
                static_cast<Array*>(ArrayHmg::create(new ArrayRecord(driveSize), nullptr)));
            Array* arr = arrays_.back().get();
            for (int i = 0; i < n; ++i) {
                drives_.emplace_back(static_cast<PhysicalDevice*>(
                    PhysicalDevice::create(new Pd(driveSize, blockSize), nullptr)));
                arr->assignPd(drives_.back().get());
                drives_.back()->assignArray(arr);
            }
            dg_->assignArray(arr);
            arr->assignDg(dg_.get());
            arr->assignVd(vd_.get());
        }
    }

    DiskGroup* get() const { return dg_.get(); }

  private:
    // Declared first, so that they go last: the arrays link to them.
    std::unique_ptr<VirtualDisk> vd_;
    std::vector<std::unique_ptr<PhysicalDevice>> drives_;
    std::unique_ptr<DiskGroup> dg_;
    std::vector<std::unique_ptr<Array>> arrays_;
};

// Drive facades of the given sizes, as one span list.
class Span {
  public:
    explicit Span(std::vector<U64> sizes, U16 blockSize = 512) : list_(4) {
        for (U64 size : sizes) {
            drives_.emplace_back(static_cast<PhysicalDevice*>(
                PhysicalDevice::create(new Pd(size, blockSize), nullptr)));
            list_.add(drives_.back().get());
        }
    }
    PdList* get() { return &list_; }

  private:
    std::vector<std::unique_ptr<PhysicalDevice>> drives_;
    PdList list_;
};

}  // namespace fakes
