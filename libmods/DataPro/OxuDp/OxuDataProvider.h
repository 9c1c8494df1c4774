// Providers of firmware-interface requests: each parameter type is served by
// one execute method, found through the provider's method table.
#pragma once

#include <memory>

#include "libmods/DataPro/DataProvider.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/PelUtil/callback.h"

class DpParams;

// Statuses pass through whole: a status above 0xFFFF must not come back as
// a smaller one, or as success.
typedef CBFunctor1wRet<DpParams*, int> OxuDpExecuteMethod;

class OxuDPExecuteMethodList {
  public:
    static constexpr U8 MAX_METHODS = 32;

    // Ignored once MAX_METHODS are held.
    void add(U16 methodId, const OxuDpExecuteMethod& method);
    // The latest registration for the type, or null.
    const OxuDpExecuteMethod* find(U16 methodId) const;
    U8 getCount() const { return count_; }

  private:
    struct Entry {
        U16 methodId = 0;
        OxuDpExecuteMethod method;
    };
    Entry entries_[MAX_METHODS];
    U8 count_ = 0;
};

class OxuDataProvider : public DataProvider {
  public:
    // The RAID provider for id 0 (CORBELIXOXU_DATA_PROVIDER_ID) or 255
    // (UNKNOWN_DATA_PROVIDER_ID); null for any other id.
    static OxuDataProvider* getInstance(U8 dataProvId);

    OxuDataProvider();
    ~OxuDataProvider() override;

    OxuDataProvider(const OxuDataProvider&) = delete;
    OxuDataProvider& operator=(const OxuDataProvider&) = delete;

    int execute(DpParams* params) override;
    bool isSupported(int prmType) override;

    virtual int executeDcmd(DpParams* params) = 0;
    virtual int executeDcdb(DpParams* params) = 0;
    virtual int executeDrv(DpParams* params) = 0;
    virtual int executeStp(DpParams* params) = 0;
    virtual int executeSmp(DpParams* params) = 0;
    virtual int executeNVMe(DpParams* params) = 0;

    void registerExecuteMethod(U16 prmType, const OxuDpExecuteMethod& method);

  private:
    // The methods are bound to this provider, so the table lives with it.
    std::unique_ptr<OxuDPExecuteMethodList> executeMethodListPtr_;
};

constexpr U8 CORBELIXOXU_DATA_PROVIDER_ID = 0;
constexpr U8 CORBELIXIR_DATA_PROVIDER_ID = 1;
constexpr U8 CORBELIXIT_DATA_PROVIDER_ID = 0;
constexpr U8 UNKNOWN_DATA_PROVIDER_ID = 255;
