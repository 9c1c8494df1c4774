// The element lists and the elements of one configuration, as the RAID
// manager's snapshot and the controller's configuration data object share
// them.
#pragma once

#include <memory>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class Adapter;
class Array;
class DiskGroup;
class PhysicalDevice;
class Spare;
class VdId;
class VirtualDisk;

struct KX_CONFIG_DATA;

// Element lists; they hold pointers and never free the elements.
typedef ArrayList<DiskGroup*> DgList;
typedef ArrayList<Array*> ReArrayList;
typedef ArrayList<VirtualDisk*> VdList;
typedef ArrayList<Spare*> SpareList;
typedef ArrayList<PhysicalDevice*> PdList;
// One drive list per span of a requested virtual drive.
typedef ArrayList<PdList*> PdListList;

// What a data object works out from one configuration and keeps with it, so
// that a walk every drive report needs is made once per snapshot.
class RmCfgDerived {
  public:
    virtual ~RmCfgDerived() = default;
};

// The elements of one configuration (the controller's own or a foreign one).
// It owns its lists, the arrays, disk groups and virtual drives in them, every
// spare of the configuration (global and dedicated) and a foreign
// configuration's record.
class RmCfg {
  public:
    RmCfg() = default;
    virtual ~RmCfg();

    DgList* getDgList() const { return dgListPtr_; }
    ReArrayList* getArrayList() const { return arrayListPtr_; }
    VdList* getVdList() const { return vdListPtr_; }
    SpareList* getGhsList() const { return gHsListPtr_; }
    Adapter* getAdapter() const { return adpPtr_; }
    KX_CONFIG_DATA* getFrnCfg() const { return kxFrnCfgInfoPtr_; }
    bool isFrnCfg() const { return isThisFrnRmCfg_; }

    // Each setter takes the list over; 0.
    int setDgList(DgList* dgListPtr);
    int setArrayList(ReArrayList* arrayListPtr);
    int setVdList(VdList* vdListPtr);
    int setGhsList(SpareList* gHsListPtr);
    void setAdapter(Adapter* adpPtr) { adpPtr_ = adpPtr; }
    // Takes over a record allocated as an array of bytes.
    int setFrnCfg(KX_CONFIG_DATA* kxFrnCfgInfoPtr);
    int setFrnCfgFlag(bool isForeign);
    // Append, creating the list when missing; 0.
    int addToVdList(VirtualDisk* vdPtr);
    int addToArrayList(Array* arrayPtr);
    // Takes over a spare built for this configuration; the global ones are
    // also in the global hot-spare list. 0.
    int addSpare(Spare* sparePtr);
    // The deleted virtual drive stays until the next snapshot; 0.
    int deleteVd(VdId* vdIdPtr, U8 isSSCDld, U8 clearFlag, U8 discardcache);
    // The derived result kept with this configuration, null until one is
    // set; every change to the lists drops it.
    RmCfgDerived* getDerived() const { return derived_.get(); }
    void setDerived(std::unique_ptr<RmCfgDerived> derived) { derived_ = std::move(derived); }

    RmCfg(const RmCfg&) = delete;
    RmCfg& operator=(const RmCfg&) = delete;

  private:
    DgList* dgListPtr_ = nullptr;
    ReArrayList* arrayListPtr_ = nullptr;
    VdList* vdListPtr_ = nullptr;
    SpareList* gHsListPtr_ = nullptr;
    // Every spare, so that dedicated ones, which no list of the snapshot
    // holds, go with the configuration too.
    SpareList* spareListPtr_ = nullptr;
    KX_CONFIG_DATA* kxFrnCfgInfoPtr_ = nullptr;
    bool isThisFrnRmCfg_ = false;
    Adapter* adpPtr_ = nullptr;
    std::unique_ptr<RmCfgDerived> derived_;
};
