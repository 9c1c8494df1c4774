// A stand-in for the HBA and integrated-RAID access libraries' entries, so
// the helpers' library command records can be judged byte by byte: every
// call is recorded, and a test scripts the answers.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace fakehba {

// What one library call carried.
struct Call {
    int library;  // 15 IT, 16 IR3
    QJ_LIB_CMD_PARAM_T param;
    // Of a configuration-page pass-through: the DCMD record and the MPI
    // head as sent (before the answer).
    bool configPage = false;
    QJ_DCMD_INPUT_T dcmd{};
    KX_SAS_CONFIG_PAGE head{};
};

// Answers one call; the record and its data may be filled. QJ_INIT_LIB and
// QJ_EXIT_LIB are answered 0 without reaching it.
using Handler = std::function<U32(int library, QJ_LIB_CMD_PARAM_T* param)>;

// Replaces the answers and forgets the calls made so far.
void reset(Handler handler);
const std::vector<Call>& calls();

// The configuration-page request of a pass-through call.
inline KX_SAS_CONFIG_PAGE* pageRequest(QJ_LIB_CMD_PARAM_T* param) {
    auto* input = static_cast<QJ_DCMD_INPUT_T*>(param->pData);
    return static_cast<KX_SAS_CONFIG_PAGE*>(input->pData);
}
inline U32 transferLength(QJ_LIB_CMD_PARAM_T* param) {
    return static_cast<QJ_DCMD_INPUT_T*>(param->pData)->dataTransferLength;
}

}  // namespace fakehba
