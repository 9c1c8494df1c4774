// A data provider carries request records to an access library. A controller
// offers each request to the first of its providers that supports the
// record's parameter type.
#pragma once

class ControllerId;
class DpParams;

class DataProvider {
  public:
    // A firmware status, a library status, or -1 for an internal failure.
    virtual int execute(DpParams* params) = 0;
    virtual bool isSupported(int prmType) = 0;
    // Drops whatever the provider kept of the controller's earlier answers,
    // so that the next request reaches the firmware again.
    virtual void forgetReads(ControllerId*) {}
    virtual ~DataProvider() {}
};
