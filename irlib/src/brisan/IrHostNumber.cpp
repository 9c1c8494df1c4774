// The SCSI host number of a controller found on the driver's control node:
// the driver's /proc entry whose text names the controller's instance.
#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "irlib/src/IrLib.h"
#include "irlib/src/QjIrLib.h"

namespace qjir {

namespace {

constexpr const char* kProcDir = "/proc/scsi/quintoscsih";

// A whole decimal number, or false.
bool wholeDecimal(const char* text, unsigned long* out) {
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    *out = v;
    return end != text;
}

}  // namespace

U32 qj_proc_get_host_no(U32 ctrlId, U32* hostNo) {
    const CQJCtrl* ctrl = GetCtrl(ctrlId);
    if (!ctrl)
        return QJ_STATUS_INVALID_CTRL;
    char** names = nullptr;
    const int count = hvk::hvkScanDir(kProcDir, &names);
    if (count < 0)
        return QJ_STATUS_INVALID_PARAMETER;
    U32 rc = QJ_STATUS_HOST_FILE_FAILED;
    for (int i = 0; i < count; ++i) {
        const std::string name = names[i];
        if (rc == 0)
            continue;
        const std::string path = std::string(kProcDir) + "/" + name;
        const int fd = hvk::hvkOpen(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[256] = {};
        const ssize_t got = hvk::hvkRead(fd, text, sizeof text - 1);
        hvk::hvkClose(fd);
        if (got <= 0)
            continue;
        text[got] = '\0';
        unsigned long instance = 0;
        unsigned long host = 0;
        // "ioc<instance>..." from a driver of ours.
        if (std::strstr(text, "ioc") != text || std::strstr(text, "ZUQSAS") == nullptr ||
            !wholeDecimal(text + 3, &instance) || instance != ctrl->handle)
            continue;
        if (!wholeDecimal(name.c_str(), &host))
            continue;
        *hostNo = U32(host);
        rc = 0;
    }
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
    return rc;
}

}  // namespace qjir
