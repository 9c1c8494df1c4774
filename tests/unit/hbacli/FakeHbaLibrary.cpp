/*
 * Both library entry points lead into one routine, which copies each call before the scripted
 * handler can change it, so tests judge what was sent. The handler and the record live in
 * function-local statics shared by the whole program, so a reset is needed to drop an earlier
 * test's script and calls. With no handler set, a recorded call is answered as an invalid command.
 */
#include "FakeHbaLibrary.h"

namespace fakehba {
namespace {

Handler& handler() {
    static Handler h;
    return h;
}

std::vector<Call>& recorded() {
    static std::vector<Call> c;
    return c;
}

U32 answer(int library, QJ_LIB_CMD_PARAM_T* param) {
    if (param->cmdType == QJ_SYSTEM_CMD_TYPE &&
        (param->cmd == QJ_INIT_LIB || param->cmd == QJ_EXIT_LIB))
        return 0;
    Call call;
    call.library = library;
    call.param = *param;
    if (param->cmdType == QJ_PASSTHRU_CMD_TYPE && param->cmd == QJ_DCMD_PASSTHRU && param->pData) {
        call.dcmd = *static_cast<QJ_DCMD_INPUT_T*>(param->pData);
        // The head is copied by value because a handler may write its answer over the same page;
        // pData must hold at least KX_SAS_CONFIG_PAGE_HEAD bytes.
        if (call.dcmd.opCode == 0x07040000 && call.dcmd.pData) {
            call.configPage = true;
            std::memcpy(&call.head, call.dcmd.pData, KX_SAS_CONFIG_PAGE_HEAD);
        }
    }
    recorded().push_back(call);
    return handler() ? handler()(library, param) : QJ_STATUS_INVALID_CMD;
}

}  // namespace

void reset(Handler h) {
    handler() = std::move(h);
    recorded().clear();
}

const std::vector<Call>& calls() {
    return recorded();
}

}  // namespace fakehba

U32 ProcessLibCommandIT(QJ_LIB_CMD_PARAM_T* param) {
    return fakehba::answer(15, param);
}

U32 ProcessLibCommandIR3(QJ_LIB_CMD_PARAM_T* param) {
    return fakehba::answer(16, param);
}
