// How processor classes reach the factories: a registration object puts a
// class's creator under every id the class declares. The family lists
// register the processors of the RAID and of the HBA family, each once per
// process, in a fixed order that decides ties between creators of one id.
#pragma once

#include "cli/CpMgmt/CmdPro/CpFactory.h"
#include "libmods/PelUtil/ArList.h"

// A class's creator returns its own type; the factories hold creators of the
// interface.
template <class T>
CommandProcessor* createAsProcessor(unsigned short controllerType) {
    return T::create(controllerType);
}

template <class T, class Factory>
void registerProcessorClass() {
    CpCreateMethod creator = makeFunctor((CpCreateMethod*)nullptr, &createAsProcessor<T>);
    Factory* factory = Factory::getInstance();
    if (!factory)
        return;
    ArrayList<unsigned short>* ids = T::getSupportedTokenId();
    if (!ids)
        return;
    for (U16 i = 0; i < ids->getCount(); ++i)
        factory->registerCreateMethod(ids->get(i), creator);
    delete ids;
}

// The registration objects: constructing one registers the class.
template <class T>
class CpRegistration {
  public:
    CpRegistration() { registerProcessorClass<T, CpFactory>(); }
    virtual ~CpRegistration() = default;
};

template <class T>
class CpSubRegistration {
  public:
    CpSubRegistration() { registerProcessorClass<T, CpSubFactory>(); }
    virtual ~CpSubRegistration() = default;
};

// The RAID family (also serves commands without a controller).
void initCmdSubPro();
// The HBA family: IT and IR controllers.
void initITCmdSubPro();
// Registers nothing; dispatch calls it before each family list.
void reg_cli_cp();
