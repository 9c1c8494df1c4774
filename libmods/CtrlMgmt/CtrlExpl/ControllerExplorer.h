// Finds the controllers of one family of access libraries.
#pragma once

#include "libmods/PelUtil/ArList.h"

class ControllerId;
class CtVendorDeviceId;

class ControllerExplorer {
  public:
    // A new list of new ids (both the caller's), or null when the family has
    // no controller to offer. The supported-device list is not consulted.
    virtual ArrayList<ControllerId*>* explore(ArrayList<CtVendorDeviceId*>* supported) = 0;
    virtual ~ControllerExplorer() {}
};

// The Corbelix RAID access library.
class QjControllerExplorer : public ControllerExplorer {
  public:
    static QjControllerExplorer* getInstance();

    ArrayList<ControllerId*>* explore(ArrayList<CtVendorDeviceId*>* supported) override;

  private:
    QjControllerExplorer() {}
};

// The IT and IR3 libraries: IT controllers first, then IR3 controllers.
class QjItControllerExplorer : public ControllerExplorer {
  public:
    static QjItControllerExplorer* getInstance();

    ArrayList<ControllerId*>* explore(ArrayList<CtVendorDeviceId*>* supported) override;

  private:
    QjItControllerExplorer() {}
};

// Frees the ids of a list and the list.
void deleteControllerIdList(ArrayList<ControllerId*>* list);
