// The registry of controller-management back-ends, one per family of access
// libraries. Exploring lists the controllers of every back-end; detection
// turns one id into a typed controller with its data provider attached.
#pragma once

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CddpData;
class Controller;
class ControllerDetectorDataProvider;
class ControllerId;
class CtVendorDeviceId;
class DataProvider;

class ControllerMgmt {
  public:
    // The registry; the argument is not used.
    static ControllerMgmt* getInstance(U8 id);

    // The merged ids of every back-end (RAID library, then IT, then IR3), or
    // null when none found a controller; back-ends that found nothing are
    // dropped from the registry. Ids after a list that failed
    // (getListFailure) are left out. The caller owns the list and the ids.
    virtual ArrayList<ControllerId*>* explore();
    // The controllers behind the ids, in id order, leaving out those that
    // fail detection; null for an empty list. The caller owns the list and
    // the controllers.
    virtual ArrayList<Controller*>* detectAllControllers(ArrayList<ControllerId*>* ids);
    // The controller behind one id, or null.
    virtual Controller* detect(ControllerId* id);
    virtual ~ControllerMgmt();

    // The back-end that serves a library kind.
    static ControllerMgmt* getCtrlMgmtPtr(U8 kind);
    static void registerCtrl(ControllerMgmt* ctrlMgmt);
    // Takes over the pairs; the caller frees only the container.
    static void registerVdIdList(ArrayList<CtVendorDeviceId*>* list);
    // Frees the pairs and the list; harmless when called again.
    static void deregisterVdIdList();

    // The status of a library that is there but could not list its
    // controllers (the first such; 0 when every library listed them). How
    // many controllers it has is unknown, so the numbers of all that follow
    // it are too: exploring leaves them out, and a command addressed by
    // number past the controllers before it fails with this status.
    static U32 getListFailure() { return listFailure_; }
    // The failure of a list answered whole in name only: entries missing or
    // one controller named twice (no status of the library's).
    static constexpr U32 LIST_NOT_WHOLE = 0xFFFFFFFF;
    static void noteListFailure(U32 status) {
        if (listFailure_ == 0)
            listFailure_ = status;
    }

    // The registered back-ends, in registration order; null before the first.
    static ArrayList<ControllerMgmt*>* getRegisteredCtrls() { return ctrlMgmtListPtr_; }
    // The supported-device list; null when none is registered.
    static ArrayList<CtVendorDeviceId*>* getVdIdList() { return vdIdListPtr_; }

    ControllerMgmt(const ControllerMgmt&) = delete;
    ControllerMgmt& operator=(const ControllerMgmt&) = delete;

  protected:
    // The first construction of any registry or back-end registers the
    // controller classes.
    ControllerMgmt();

    // Detection as every back-end runs it: the id's detector data names a
    // type through `classify`, the factory makes that controller, and it
    // carries the data provider `provider` gives. Null at the first step that
    // fails; the provider is asked only for a controller that was made.
    static Controller* detectThrough(ControllerId* id, ControllerDetectorDataProvider* cddp,
                                     U16 (*classify)(CddpData*),
                                     DataProvider* (*provider)(ControllerId*));

    static ArrayList<ControllerMgmt*>* ctrlMgmtListPtr_;
    static ArrayList<CtVendorDeviceId*>* vdIdListPtr_;
    static U32 listFailure_;

  private:
    struct RegistryTag {};
    explicit ControllerMgmt(RegistryTag);

    // Only the registry frees the shared lists at exit.
    bool isRegistry_ = false;
};

// Registers the controller classes: detect chains, creators and supported
// devices. Runs once per process, at the first ControllerMgmt construction.
void initOemCtrl();
// Registers the two back-ends: the RAID library, then IT and IR3.
void initCtrlMgmt();
