// The provider over the outside RAID access library: turns each firmware
// request record into the library's pass-through record and calls the
// library's one entry.
#pragma once

#include <string>

#include "libmods/DataPro/CorbelixDp/LibReadCache.h"
#include "libmods/DataPro/OxuDp/OxuDataProvider.h"
#include "libmods/DataPro/QjLibRecords.h"

class OxuDpParams;
class DriverOxuDPParams;

class CorbelixDp : public OxuDataProvider {
  public:
    // SCSI commands that keep answering a retryable CHECK CONDITION are sent
    // at most this often.
    static constexpr int MAX_SCSI_SENDS = 30;

    // The CorbelixOxuDp singleton for id 0 or 255, else null.
    static CorbelixDp* getInstance(U8 dataProvId);

    ~CorbelixDp() override;

    virtual U8 getDataProviderId() = 0;

    // 1 when no entry is bound, else the entry's status unchanged. A read
    // the library already answered in this run, with nothing but reads, no
    // pause and no new event since, is answered as it was (LibReadCache.h).
    U32 processLibCommand(QJ_LIB_CMD_PARAM_T* param);

    void forgetReads(ControllerId* id) override;

    int executeDcmd(DpParams* params) override;
    int executeDcdb(DpParams* params) override;
    int executeDrv(DpParams* params) override;
    int executeStp(DpParams* params) override;
    int executeSmp(DpParams* params) override;
    int executeNVMe(DpParams* params) override;

    // At shut-down: sends QJ_EXIT_LIB and unloads the library; 0 when nothing
    // was loaded.
    int cleanUp();
    int exitLib();

    // Whether a CHECK CONDITION with this 32-byte sense data is worth sending
    // again.
    static bool isRetryNeeded(const U8* sense);

    // What the library answered its start (QJ_INIT_LIB); 0 when it started
    // or no library was loaded. A report that would otherwise count no
    // controllers tells a library that did not start from a host without any.
    U32 getLibInitStatus() const { return libInitStatus_; }
    // Whether a library entry is bound: only then is an answer of 1 the
    // library's own status rather than "not sent".
    bool isBound() const { return pLibCmdPtr_ != nullptr; }

  protected:
    // Loads lib<libraryName>.so, binds entryName and initialises the library;
    // a provider without library or entry stays unbound.
    CorbelixDp(const std::string& libraryName, const std::string& entryName);

    int Send_OxuFrame(OxuDpParams* params);
    int Send_OxuFrame_Drv(DriverOxuDPParams* params);

    void* corbelixHandle_ = nullptr;
    PROCESSLIBCOMMANDPTR pLibCmdPtr_ = nullptr;
    bool retryNeeded = false;
    U32 libInitStatus_ = 0;
    LibReadCache readCache_;

  private:
    int sendScsi(OxuDpParams* params, QJ_LIB_CMD_PARAM_T& lib, U32 len, U8* buf, U8 dir,
                 U16 timeout);
    int sendDcmd(OxuDpParams* params, QJ_LIB_CMD_PARAM_T& lib, U32 len, U8* buf, U8 dir,
                 int controlCode);
    int sendSmp(OxuDpParams* params, QJ_LIB_CMD_PARAM_T& lib, U8 dir);
    int sendStp(OxuDpParams* params, QJ_LIB_CMD_PARAM_T& lib, U32 len, U8* buf, U8 dir);
    int sendNvme(OxuDpParams* params, QJ_LIB_CMD_PARAM_T& lib, U32 len, U8* buf, U8 dir,
                 U16 timeout);
    // Logs the SCSI status and decides whether the command goes again.
    void completeScsi(const QJ_SCSI_PASSTHRU_T& area);
};
