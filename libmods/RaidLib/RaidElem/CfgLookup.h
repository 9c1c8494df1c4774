// What the element facades and the firmware data objects of one controller ask
// of the configuration snapshot that the controller's manager holds. They sit
// below the manager and reach it only through this face: the manager's room
// installs the source that finds (or makes) a controller's answerer.
#pragma once

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class Adapter;
class Controller;
class DiskGroup;
class PhysicalDevice;
class RmCfg;
class VirtualDisk;

class CfgLookup {
  public:
    // Each answers as the manager's own query of that name does.
    virtual int cfgAdapter(Adapter** adpPtrP) = 0;
    virtual int cfgDgList(ArrayList<DiskGroup*>** dgListPtrP) = 0;
    virtual int cfgRmCfg(RmCfg** rmCfgPtrP) = 0;
    virtual int cfgVdList(ArrayList<VirtualDisk*>** vdListPtrP) = 0;
    virtual void cfgSortVdList(ArrayList<VirtualDisk*>* vdListPtr) = 0;
    virtual PhysicalDevice* cfgPd(U16 deviceId) = 0;
    virtual int cfgPdListInLd(ArrayList<PhysicalDevice*>* pdListPtr, U8 targetId) = 0;
    virtual int cfgSsdCachingStatus(U8 targetId, bool* enabled) = 0;
    virtual int cfgAmbertideState(U8* state) = 0;
    virtual U8 cfgControllerStatus() = 0;
    // Takes the snapshot again.
    virtual int cfgRetake() = 0;

    typedef CfgLookup* (*Source)(Controller* controllerPtr);
    // Replaces the source; the manager's room installs it when it is loaded.
    static void install(Source source);
    // The source's answerer for that controller object (a null controller
    // is handed on as it is); null without a source.
    static CfgLookup* of(Controller* controllerPtr);

  protected:
    CfgLookup() = default;
    ~CfgLookup() = default;
};
