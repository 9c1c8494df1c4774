// The entry to the RAID object model for one RAID controller: at most one
// manager per controller object, each holding a snapshot of the controller's
// configuration taken by initialize().
#pragma once

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/callback.h"

class Adapter;
class Controller;
class ControllerId;

// The configuration data object of one controller: what the manager does not
// answer from its snapshot it hands to this object.
class RmData {
  public:
    virtual int initialize() = 0;
    // A new adapter facade for the controller, handed over; non-zero when
    // none can be made.
    virtual int createAdapter(Adapter** adpPtrP) = 0;
    virtual ~RmData() = default;

  protected:
    explicit RmData(Controller* controllerPtr);

    Controller* controllerPtr_;
    ControllerId* controllerIdPtr_;
};

using RmDataCreateMethod = CBFunctor1wRet<Controller*, RmData*>;

class RmDataFactory {
  public:
    static RmDataFactory* getInstance();
    void registerCreateMethod(RmDataCreateMethod method);
    // The first creator's data object for the controller, or null.
    virtual RmData* create(Controller* controllerPtr);
    virtual ~RmDataFactory() = default;

  private:
    RmDataFactory() : methodList_(4) {}
    ArrayList<RmDataCreateMethod> methodList_;
};

class RaidManager {
  public:
    static constexpr U8 kMaxManagers = 32;

    // The manager of that controller object, created on first request; null
    // when no configuration data object can be made (or the table is full).
    static RaidManager* getInstance(Controller* controllerPtr);
    // Deletes every manager; command dispatch calls it once, at shut-down.
    static void freeRmList();

    Controller* getController() const { return controllerPtr_; }

    virtual int initialize() = 0;
    virtual int getAdapter(Adapter** adpPtrP) = 0;
    virtual ~RaidManager();

  protected:
    RaidManager(RmData* rmDataPtr, Controller* controllerPtr);

    Controller* controllerPtr_;
    RmData* rmDataPtr_;

  private:
    RaidManager(const RaidManager&) = delete;
    RaidManager& operator=(const RaidManager&) = delete;

    static RaidManager* rmList_[kMaxManagers];
    static U8 noOfRms_;
    static bool initialized_;
};

class SnapShotRaidManager : public RaidManager {
  public:
    SnapShotRaidManager(RmData* rmDataPtr, Controller* controllerPtr);
    ~SnapShotRaidManager() override;

    int initialize() override;
    int getAdapter(Adapter** adpPtrP) override;

  private:
    Adapter* adpPtr_ = nullptr;
};

// Registers the configuration data creators; run by the first getInstance.
void initRaidLib();
