// Providers over the linked HBA (IT) and integrated-RAID (IR3) access
// libraries. They carry library command records that the caller filled
// itself; a library whose initialisation fails gives no provider.
#pragma once

#include <memory>
#include <string>

#include "libmods/DataPro/DataProvider.h"
#include "libmods/DataPro/QjLibRecords.h"

class CorbelixItDp : public DataProvider {
  public:
    // ctrlType: the controller's library kind, 15 IT or 16 IR3. Null when the
    // run is restricted to the RAID library, for any other kind, or when the
    // library does not initialise (tried again on the next call).
    static CorbelixItDp* getInstance(U32 ctrlType);

    ~CorbelixItDp() override;

    int execute(DpParams* params) override;
    bool isSupported(int prmType) override;

    // 1 when no entry is bound, else the entry's status unchanged.
    U32 processLibCommand(QJ_LIB_CMD_PARAM_T* param);
    bool getInitStatus() const { return qjInitStatus_; }
    // The first controller of the library's list, which DREL commands address.
    void setDrelCtrlId(U32 ctrlId) { drelCtrlId_ = ctrlId; }
    U8 getDataProviderId() const { return 0; }

    // The status the library's last start answered when it did not start,
    // else 0 (and 0 before any start): a library that is there and failed.
    static U32 startFailure(U32 ctrlType);

    static bool qjIt35InitStatus_;  // the IT library initialised
    static bool qjIt3InitStatus_;   // the IR3 library initialised

  protected:
    // Loads nothing: the libraries are linked in and bound by library name.
    CorbelixItDp(const std::string& libraryName, const std::string& entryName);

    void* corbelixHandle_ = nullptr;
    PROCESSLIBCOMMANDPTR pLibCmdPtr_ = nullptr;
    U32 drelCtrlId_ = 0;
    bool qjInitStatus_ = true;

  private:
    static std::unique_ptr<CorbelixItDp> instanceIT_;
    static std::unique_ptr<CorbelixItDp> instanceIR3_;
    static U32 itStartFailure_;
    static U32 ir3StartFailure_;
};
