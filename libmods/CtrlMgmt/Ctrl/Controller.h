// A detected storage controller: its identity, the chain of type codes it
// belongs to, the data providers that carry requests to it and its PCI
// location. Every concrete controller holds exactly one Controller part (the
// base is virtual throughout the tree).
#pragma once

#include <memory>
#include <string>

#include "libmods/CtrlMgmt/Ctrl/ControllerTypeList.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"

class CddpData;
class ControllerDetectMethodList;
class ControllerId;
class DataProvider;
class DpParams;

class Controller {
  public:
    static constexpr U16 controllerType_ = 0;
    static constexpr U16 TYPE_LIST_SIZE = 32;

    // Top-level detect methods; created by the first registration.
    static ControllerDetectMethodList* detectMethodListPtr_;
    static U8 displayIdOffset;

    virtual U16 getControllerType() { return controllerType_; }
    virtual ControllerTypeList& getControllerTypeList() { return typeList_; }
    virtual const std::string& toString() = 0;
    virtual ControllerId* getControllerId() { return controllerIdPtr_; }
    // Frees the controller and its provider list; the providers and the id
    // belong to others.
    virtual void deleteSelf();
    virtual U8 getStartDisplayId() = 0;
    virtual std::string getOemName() = 0;
    virtual ~Controller();

    // The one road to the controller: the first attached provider that serves
    // the request's parameter type runs it. -1 when none does.
    int execute(DpParams* params);
    void addDataProvider(DataProvider* provider);
    // For a caller that found an answer inconsistent: the next reads of this
    // controller are sent again instead of answered as before.
    void forgetReads();
    // PCI location from the RAID access library; the library's status on
    // failure (out untouched), -1 without a detector data provider.
    int getPciInfo(KX_DRV_PCI_INFORMATION* out);

    static U8 getdisplayIdOffset() { return displayIdOffset; }
    // Runs the top-level detect methods; 255 when there are none.
    static U16 detect(CddpData* data);

    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

  protected:
    // Only the most derived class names the id; the intermediate levels of
    // the tree construct the virtual base with none.
    explicit Controller(ControllerId* id = nullptr);

    ControllerTypeList typeList_;
    ControllerId* controllerIdPtr_;
    std::unique_ptr<ArrayList<DataProvider*>> dpListPtr_;
    KX_DRV_PCI_INFORMATION pciInfo_;
};

// The vendor, protocol and RAID branches of the tree.
class OemController : public virtual Controller {
  public:
    static constexpr U16 controllerType_ = 1;

    U16 getControllerType() override { return controllerType_; }
    virtual U16 getBestMatchControllerType(const ControllerTypeList& list) = 0;
    ~OemController() override {}

  protected:
    OemController() { typeList_.add(controllerType_); }
};

class ProtocolController : public virtual Controller {
  public:
    static constexpr U16 controllerType_ = 2;

    U16 getControllerType() override { return controllerType_; }
    virtual U16 getBestMatchControllerType(const ControllerTypeList& list) = 0;
    ~ProtocolController() override {}

  protected:
    ProtocolController() { typeList_.add(controllerType_); }
};

class RaidBaseController : public virtual Controller {
  public:
    static constexpr U16 controllerType_ = 10;

    U16 getControllerType() override { return controllerType_; }
    virtual U16 getBestMatchControllerType(const ControllerTypeList& list) = 0;
    ~RaidBaseController() override {}

  protected:
    RaidBaseController() { typeList_.add(controllerType_); }
};

class SasController : public ProtocolController {
  public:
    static constexpr U16 controllerType_ = 5;

    U16 getControllerType() override { return controllerType_; }
    U16 getBestMatchControllerType(const ControllerTypeList& list) override = 0;
    ~SasController() override {}

  protected:
    SasController() { typeList_.add(controllerType_); }
};

class HwrController : public RaidBaseController {
  public:
    static constexpr U16 controllerType_ = 11;

    U16 getControllerType() override { return controllerType_; }
    U16 getBestMatchControllerType(const ControllerTypeList& list) override = 0;
    ~HwrController() override {}

  protected:
    HwrController() { typeList_.add(controllerType_); }
};

// The best match of the RAID-family classes: the latest code of the own type
// list that also occurs in the other list; 255 when none does.
U16 bestMatchControllerType(const ControllerTypeList& own, const ControllerTypeList& other);
