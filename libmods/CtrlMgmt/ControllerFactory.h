// Creates the controller object for a detected type code.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/callback.h"

class Controller;
class ControllerId;

typedef CBFunctor1wRet<ControllerId*, Controller*> ControllerCreateMethod;

class ControllerFactory {
  public:
    // Type codes index the creator slots.
    static constexpr U16 MAX_CONTROLLER_TYPES = 32;

    static ControllerFactory* getInstance();

    // A later registration for the same type replaces the earlier one; a type
    // outside the slots is ignored.
    void registerCreateMethod(U16 type, ControllerCreateMethod method);
    // Null when no creator is registered for the type.
    Controller* create(U16 type, ControllerId* id);

    ControllerFactory(const ControllerFactory&) = delete;
    ControllerFactory& operator=(const ControllerFactory&) = delete;

  private:
    ControllerFactory() {}

    ControllerCreateMethod createMethodList_[MAX_CONTROLLER_TYPES];
};
