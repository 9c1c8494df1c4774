// Identity of a controller as exploring finds it, before any controller object
// exists. Header-only so the transport layer can read the library index of an
// id without linking the controller room.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

class ControllerId {
  public:
    // Display id of an id that controller selection has not numbered yet.
    static constexpr U8 DISPLAY_ID_NONE = 255;
    // Library kinds: which access library owns the controller.
    static constexpr U8 LIB_KIND_CORBELIX = 0;
    static constexpr U8 LIB_KIND_IT = 15;
    static constexpr U8 LIB_KIND_IR3 = 16;

    explicit ControllerId(U8 displayId) : displayId_(displayId), ctrlType_(LIB_KIND_CORBELIX) {}
    virtual ~ControllerId() {}

    U8 getDisplayId() const { return displayId_; }
    void setDisplayId(U8 displayId) { displayId_ = displayId; }
    U8 getControllerType() const { return ctrlType_; }
    void setControllerType(U8 ctrlType) { ctrlType_ = ctrlType; }
    // The status of the read that kept the controller from being detected
    // (-1 when none was given); 0 while nothing failed. Such a controller
    // keeps its place and number, so that no command meant for it reaches
    // the controller after it.
    int getReadStatus() const { return readStatus_; }
    void setReadStatus(int status) { readStatus_ = status; }

  private:
    U8 displayId_;
    U8 ctrlType_;
    int readStatus_ = 0;
};

// A controller of the Corbelix RAID access library.
class QjCtrlId : public ControllerId {
  public:
    QjCtrlId(U32 ctrlId, U8 displayId) : ControllerId(displayId), ctrlId_(ctrlId) {}

    U32 getCtrlId() const { return ctrlId_; }

  private:
    U32 ctrlId_;  // index in the library's controller list
};

// A controller of the IT or IR3 library, with the PCI location exploring read.
class QjItCtrlId : public ControllerId {
  public:
    // Adapter states the libraries report.
    static constexpr U32 ADAPTER_GOOD = 1;
    static constexpr U32 ADAPTER_RECOVERABLE = 0x8135;
    static constexpr U32 ADAPTER_UNRECOVERABLE = 0x8161;

    QjItCtrlId(U32 ctrlId, U32 bus, U8 dev, U8 func, U16 domain, U32 adapterStatus, U8 displayId)
        : ControllerId(displayId),
          ctrlId_(ctrlId),
          bus_(bus),
          dev_(dev),
          func_(func),
          domain_(domain),
          adapterStatus_(adapterStatus) {}

    U32 getCtrlId() const { return ctrlId_; }
    U32 getBus() const { return bus_; }
    U8 getDev() const { return dev_; }
    U8 getFunc() const { return func_; }
    U16 getDomain() const { return domain_; }
    U32 getAdapterStatus() const { return adapterStatus_; }

  private:
    U32 ctrlId_;
    U32 bus_;
    U8 dev_;
    U8 func_;
    U16 domain_;
    U32 adapterStatus_;
};
