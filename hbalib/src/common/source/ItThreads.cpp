// The HBA library's threads and process services: the poll thread on the
// driver channel with its stop, event threads, and the version and path
// services of the operating-system layer.
#include "hbalib/src/common/source/ItThreads.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hbalib/src/common/source/ItEventMonitor.h"
#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

// How long one poll waits before the thread looks at its stop request
// again; a stop also wakes it at once through the wake-up descriptor.
constexpr int kPollSliceMs = 1000;
// After a poll error that names no descriptor fault, wait this long before
// polling again rather than spinning.
constexpr U32 kPollErrorBackoffMs = 100;

// The wake-up descriptor in the poll thread's poll set; -1 while no poll
// thread runs. Written only by start and stop, which the event-registration
// lock serialises.
std::atomic<int> gPollWakeFd{-1};

std::atomic<NewEventsHandler> gNewEvents{nullptr};

bool inConsoleOk() {
    bool inConsole = false;
    return hvk::HvkuserCompat_InCOS(&inConsole) == 0;
}

void hv_monitor(qjcore::QJStopToken& token, int nodeFd, int wakeFd) {
    const char* fn = "hv_monitor";
    if (nodeFd < 0) {
        // The native channel brings new events through the driver's
        // callback: the thread only waits for its stop.
        token.waitUntil(UINT64_MAX);
        return;
    }
    while (gQuitAEN.load() == 0 && !token.stopRequested()) {
        DebugLog(8, "%s: pending for poll", fn);
        struct pollfd fds[2];
        fds[0] = {nodeFd, POLLIN, 0};
        fds[1] = {wakeFd, POLLIN, 0};
        const nfds_t count = wakeFd >= 0 ? 2 : 1;
        int rc = hvk::hvkPoll(fds, count, kPollSliceMs);
        if (rc < 0) {
            if (errno == EINTR) {
                DebugLog(8, "%s: poll interrupted continuing to poll", fn);
                continue;
            }
            const short ev = fds[0].revents;
            if (ev & (POLLERR | POLLHUP | POLLNVAL)) {
                if (ev & POLLERR)
                    DebugLog(8, "%s:  poll failed with return status of POLLERR", fn);
                else if (ev & POLLHUP)
                    DebugLog(8, "%s:  poll failed with return status of POLLHUP", fn);
                else
                    DebugLog(8, "%s:  poll failed with return status of POLL", fn);
                DebugLog(8, "%s: poll error, halting thread...", fn);
                return;
            }
            token.waitFor(kPollErrorBackoffMs);
            continue;
        }
        if (rc == 0)
            continue;  // the slice ended: look at the stop request again
        if (count == 2 && (fds[1].revents & POLLIN))
            hvk::hvkWakeFdClear(wakeFd);
        if ((fds[0].revents & POLLERR) || (fds[0].revents & POLLNVAL)) {
            DebugLog(8, "%s: poll error, halting thread...", fn);
            return;
        }
        if ((fds[0].revents & POLLIN) && !(fds[0].revents & POLLHUP)) {
            DebugLog(8, "%s: child has signalled. Check for AEN", fn);
            NotifyNewEvents();
            DebugLog(8, "%s: After processing RetrieveNewAens()", fn);
        }
    }
}

}  // namespace

void SetNewEventsHandler(NewEventsHandler handler) { gNewEvents.store(handler); }

void NotifyNewEvents() {
    // The driver's news name no controller: any of them may have changed.
    qjcore::QJDropAllReads(ItChannel());
    NewEventsHandler handler = gNewEvents.load();
    if (handler)
        handler();
}

U32 RegisterMonitorSignal() {
    const char* fn = "RegisterMonitorSignal";
    qjcore::QJ_LIB_CONTEXT& ctx = ItContext();
    if (ctx.pollThread.started())
        return 0;
    if (!inConsoleOk())
        return QJ_STATUS_THREAD_START_FAILED;
    DebugLog(8, "%s: Register Hardware Dev", fn);
    const int nodeFd = ItChannel().nodeFd.load();
    int wakeFd = -1;
    if (nodeFd >= 0) {
        wakeFd = hvk::hvkWakeFdCreate();
        if (wakeFd < 0) {
            DebugLog(8, "%s: pthread_create failed", fn);
            return QJ_STATUS_THREAD_START_FAILED;
        }
    }
    gQuitAEN.store(0);
    U32 rc = ctx.pollThread.start(
        [nodeFd, wakeFd](qjcore::QJStopToken& token) { hv_monitor(token, nodeFd, wakeFd); });
    if (rc != 0) {
        DebugLog(8, "%s: pthread_create failed", fn);
        if (wakeFd >= 0)
            hvk::hvkClose(wakeFd);
        return QJ_STATUS_THREAD_START_FAILED;
    }
    gPollWakeFd.store(wakeFd);
    return 0;
}

U32 SetupAenHandler() { return RegisterMonitorSignal(); }

void CleanupAenHandler() {
    const char* fn = "CleanupAenHandler";
    qjcore::QJ_LIB_CONTEXT& ctx = ItContext();
    gQuitAEN.store(1);
    gQJExitEnclosureMonitor.store(1);
    const bool pollRuns = ctx.pollThread.started();
    const bool monitorRuns = EnclosureMonitorStarted();
    if (pollRuns) {
        if (!inConsoleOk()) {
            DebugLog(8, "%s: HvkuserCompat_InCOS failed!", fn);
            return;
        }
        DebugLog(2, "%s: Stopping the poll thread", fn);
        ctx.pollThread.requestStop();
        const int wakeFd = gPollWakeFd.exchange(-1);
        if (wakeFd >= 0)
            hvk::hvkWakeFdSignal(wakeFd);
        ctx.pollThread.stopAndJoin();
        if (wakeFd >= 0)
            hvk::hvkClose(wakeFd);
        if (!monitorRuns) {
            gQuitAEN.store(0);
            DebugLog(1, "%s: Exit", fn);
            return;
        }
    }
    if (!monitorRuns)
        return;
    if (!inConsoleOk()) {
        DebugLog(8, "%s: HvkuserCompat_InCOS failed!", fn);
        return;
    }
    DebugLog(2, "%s: Stopping the enclosure monitor", fn);
    StopEnclosureFaultMonitor();
    DebugLog(2, "%s: After Join, freeing gpThreadEnclosureMonitorArgs", fn);
    gQuitAEN.store(0);
}

U32 QJCreateEventThread(std::function<void(qjcore::QJStopToken&)> proc) {
    const char* fn = "QJCreateEventThread";
    qjcore::QJ_LIB_CONTEXT& ctx = ItContext();
    // Threads whose delivery has ended are joined before a new one starts.
    ctx.deliveryThreads.reapFinished();
    U32 rc = ctx.deliveryThreads.start(std::move(proc));
    if (rc != 0)
        DebugLog(8, "%s:pthread_create failed, ret 0x%x, errno 0x%x", fn, rc, errno);
    return rc;
}

U32 SetupEnclosureFaultMonitor() { return setupEnclosureFaultMonitor(); }

int qj_get_kernel_version(int* major, int* minor) {
    const char* fn = "qj_get_kernel_version";
    int rc = qjcore::qj_get_kernel_version(major, minor, [](const char*) {
        DebugLog(4, "%s: qj_get_kernel_version: kernel version has no dots!!", "qj_get_kernel_version");
    });
    if (rc == 0) {
        hvk::HvkUname name{};
        hvk::hvkUname(&name);
        name.release[sizeof name.release - 1] = '\0';
        DebugLog(2, "%s: %s, major: %i,  minor: %i", fn, name.release, *major, *minor);
    }
    return rc;
}

int GetOSVersion(KX_DRV_DRIVER_VERSION* version) {
    const char* fn = "GetOSVersion";
    hvk::HvkUname name{};
    if (hvk::hvkUname(&name) != 0) {
        DebugLog(8, "%s: uname failed, errno 0x%x", fn, errno);
    } else {
        name.sysname[sizeof name.sysname - 1] = '\0';
        std::memset(version->osName, 0, sizeof version->osName);
        std::memcpy(version->osName, name.sysname,
                    std::min(sizeof version->osName, std::strlen(name.sysname)));
    }
    int major = 0;
    int minor = 0;
    if (qj_get_kernel_version(&major, &minor) == 0) {
        char text[sizeof version->osVersion] = {};
        std::snprintf(text, sizeof text, "%d.%d", major, minor);
        std::memcpy(version->osVersion, text, sizeof text);
    }
    char osName[sizeof version->osName + 1] = {};
    char osVersion[sizeof version->osVersion + 1] = {};
    std::memcpy(osName, version->osName, sizeof version->osName);
    std::memcpy(osVersion, version->osVersion, sizeof version->osVersion);
    DebugLog(2, "%s: osname %s, osversion %s", fn, osName, osVersion);
    return 1;
}

int GetDebugFileName(char* buffer, size_t size, int iniFlag) {
    std::memset(buffer, 0, size);
    if (iniFlag)
        std::snprintf(buffer, size, "%s/%s", "/var/log", QJ_IT_INI_FILE);
    else
        std::snprintf(buffer, size, "%s", "/var/log");
    return 1;
}

U32 QJOsRead(int fd, void* buffer, size_t size) {
    U32 rc = qjcore::QJOsRead(fd, buffer, size);
    if (rc != 0)
        DebugLog(8, "%s: read failed with errno 0x%x", "QJOsRead", errno);
    return rc;
}

}  // namespace qjit
