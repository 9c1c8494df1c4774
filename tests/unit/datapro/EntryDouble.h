// A stand-in for the RAID access library's entry: it keeps a copy of every
// library record it is handed, with the bytes of its data area, and answers
// what the test scripts. DoubleDp is the RAID provider bound to it.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/DataPro/CorbelixDp/WholeRecord.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixDp.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace entrydouble {

struct Call {
    QJ_LIB_CMD_PARAM_T param;
    std::vector<U8> area;  // the dataSize bytes at pData as the library got them

    template <class T>
    T head() const {
        T value;
        EXPECT_GE(area.size(), sizeof(T));
        std::memcpy(&value, area.data(), sizeof(T));
        return value;
    }
};

inline std::vector<Call>& calls() {
    static std::vector<Call> list;
    return list;
}

// Runs inside the library call, with the live record; returns the status.
inline std::function<U32(QJ_LIB_CMD_PARAM_T*)>& respond() {
    static std::function<U32(QJ_LIB_CMD_PARAM_T*)> handler;
    return handler;
}

// Off: the script alone writes the answer, a record cut short included.
inline bool& answersWhole() {
    static bool whole = true;
    return whole;
}

// A firmware answers a read with its whole record: zeros where the script
// writes nothing.
inline void zeroReadArea(QJ_LIB_CMD_PARAM_T* param) {
    if (!param->pData)
        return;
    if (param->cmdType == QJ_PASSTHRU_CMD_TYPE && param->cmd == QJ_DCMD_PASSTHRU &&
        param->dataSize >= sizeof(QJ_DCMD_INPUT_T)) {
        QJ_DCMD_INPUT_T in;
        std::memcpy(&in, param->pData, sizeof(in));
        if (in.flags == QJ_DIR_READ && in.pData)
            std::memset(in.pData, 0, in.dataTransferLength);
        // A page request's answer is the page after the caller's head.
        const bool page = in.opCode == KX_DCMD_CTRL_CONFIG_PAGE_GET ||
                          in.opCode == KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH;
        const U8 action = page && in.pData ? *static_cast<const U8*>(in.pData) : 0xFF;
        const bool reads = action == KX_MPI2_CONFIG_ACTION_PAGE_HEADER ||
                           action == KX_MPI2_CONFIG_ACTION_READ_CURRENT ||
                           action == KX_MPI2_CONFIG_ACTION_READ_DEFAULT ||
                           action == KX_MPI2_CONFIG_ACTION_READ_NVRAM;
        if (reads && in.flags == QJ_DIR_BOTH && in.dataTransferLength > KX_SAS_CONFIG_PAGE_HEAD)
            std::memset(static_cast<U8*>(in.pData) + KX_SAS_CONFIG_PAGE_HEAD, 0,
                        in.dataTransferLength - KX_SAS_CONFIG_PAGE_HEAD);
        // The other reads sent both ways answer their record around the
        // caller's input.
        const wholerecord::Shape shape = wholerecord::dcmdShape(in.opCode, in.mbox.b[0], in.mbox.w[1]);
        if (!page && shape.bothWays && in.flags == QJ_DIR_BOTH && in.pData) {
            const U32 from = std::min(shape.keep, in.dataTransferLength);
            const U32 to = shape.inputFrom != 0 ? std::min(shape.inputFrom, in.dataTransferLength)
                                                : in.dataTransferLength;
            if (to > from)
                std::memset(static_cast<U8*>(in.pData) + from, 0, to - from);
        }
    } else if (param->cmdType == QJ_CTRL_CMD_TYPE) {
        std::memset(param->pData, 0, param->dataSize);
    }
}

inline U32 entry(QJ_LIB_CMD_PARAM_T* param) {
    Call call;
    call.param = *param;
    if (param->pData && param->dataSize != 0) {
        const U8* data = static_cast<const U8*>(param->pData);
        call.area.assign(data, data + param->dataSize);
    }
    calls().push_back(call);
    if (answersWhole())
        zeroReadArea(param);
    return respond() ? respond()(param) : 0;
}

inline void reset() {
    calls().clear();
    respond() = nullptr;
    answersWhole() = true;
}

// The RAID provider over the double. Its library is never found, so nothing
// is loaded and no init is sent.
class DoubleDp : public CorbelixDp {
  public:
    DoubleDp() : CorbelixDp("tovrane-no-such-library", "ProcessLibCommand") {
        pLibCmdPtr_ = &entry;
    }
    U8 getDataProviderId() override { return 0; }
    void unbind() { pLibCmdPtr_ = nullptr; }
    bool retryPending() const { return retryNeeded; }
};

// A fresh double per test, with a controller id for every record.
class ProviderTest : public testing::Test {
  protected:
    void SetUp() override {
        reset();
        testing::internal::CaptureStderr();
        dp_.reset(new DoubleDp());
        loaderText_ = testing::internal::GetCapturedStderr();
    }
    void TearDown() override { reset(); }

    int send(DpParams& record) {
        record.setControllerId(&id_);
        return dp_->execute(&record);
    }

    std::unique_ptr<DoubleDp> dp_;
    std::string loaderText_;
    QjCtrlId id_{3, 0};
};

}  // namespace entrydouble
