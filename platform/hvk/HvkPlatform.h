// The one seam between the HBA and integrated-RAID access libraries and the
// platform they run on: the hypervisor's kernel-management channel, its
// user-world storage and compatibility library, and the handful of system
// calls the libraries make (files, the driver's control node, poll,
// programs, uname, clocks and sleeps).
//
// Every declaration here is ours. Two bindings implement it, picked when the
// project is configured: `sim` (the stand-in in sim/hvk, linked statically)
// and `linux` (real system calls, no management channel). The libraries call
// nothing of the platform except through these functions, so that time, the
// driver and the host can all be simulated.
//
// Conventions: functions that the platform defines return 0 on success and a
// non-zero platform status otherwise, with `errno` set where a system call
// would set it (EAGAIN for a busy driver). Texts handed out by the platform
// are allocated with malloc and freed by the caller with free().
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace hvk {

// ---------------------------------------------------------------------------
// Kernel-management channel (one per adapter driver instance)

// A name of the management interface: a bounded, zero-terminated text.
struct HvkName {
    char string[32];
};
static_assert(sizeof(HvkName) == 32);

using HvkMgmtHandle = uint64_t;

// Where a callback of the table runs.
enum : uint32_t {
    HVK_CALLBACK_IN_DRIVER = 1,
    HVK_CALLBACK_IN_LIBRARY = 2,
};

// A callback the driver makes into the library (location 2). The platform
// calls it on a thread of its own with the cookie given to hvk_MgmtUserInit,
// the callback id and the callback's parameter (null when it declares none).
using HvkLibraryCallback = void (*)(uint64_t cookie, uint64_t callbackId, void* param);

#pragma pack(push, 1)
// One entry of the callback table (64 bytes).
struct HvkMgmtCallbackInfo {
    uint32_t location;          // HVK_CALLBACK_IN_DRIVER or _IN_LIBRARY
    uint32_t reserved0;         // ours
    uint64_t function;          // HvkLibraryCallback for location 2, else 0
    uint8_t isDriverCallback;   // 1 driver callback, 0 library callback
    uint8_t numParams;
    uint8_t reserved1[2];       // ours
    uint32_t paramSizes[4];
    uint32_t paramTypes[4];
    uint8_t reserved2[4];       // ours
    uint64_t callbackId;
};
static_assert(sizeof(HvkMgmtCallbackInfo) == 64);
static_assert(offsetof(HvkMgmtCallbackInfo, location) == 0);
static_assert(offsetof(HvkMgmtCallbackInfo, function) == 8);
static_assert(offsetof(HvkMgmtCallbackInfo, isDriverCallback) == 16);
static_assert(offsetof(HvkMgmtCallbackInfo, numParams) == 17);
static_assert(offsetof(HvkMgmtCallbackInfo, paramSizes) == 20);
static_assert(offsetof(HvkMgmtCallbackInfo, paramTypes) == 36);
static_assert(offsetof(HvkMgmtCallbackInfo, callbackId) == 56);

// The management-interface signature passed to hvk_MgmtUserInit (80 bytes).
struct HvkMgmtSignature {
    uint32_t version;
    HvkName name;
    HvkName vendor;
    uint32_t numCallbacks;
    uint64_t callbacks;  // address of numCallbacks HvkMgmtCallbackInfo
};
static_assert(sizeof(HvkMgmtSignature) == 80);
static_assert(offsetof(HvkMgmtSignature, version) == 0);
static_assert(offsetof(HvkMgmtSignature, name) == 4);
static_assert(offsetof(HvkMgmtSignature, vendor) == 36);
static_assert(offsetof(HvkMgmtSignature, numCallbacks) == 68);
static_assert(offsetof(HvkMgmtSignature, callbacks) == 72);
#pragma pack(pop)

// Formats a name as snprintf would, bounded by the name's size.
int hvk_NameFormat(HvkName* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Copies a text into a name, bounded by the name's size.
int hvk_NameInitialize(HvkName* name, const char* text);
// Opens the channel of the interface the signature names. cookie is handed
// back to the library's callbacks.
int hvk_MgmtUserInit(const HvkMgmtSignature* signature, uint64_t cookie, HvkMgmtHandle* handle);
// Starts the channel: the driver's callbacks may be invoked, and the
// driver may call the library's, from now on.
int hvk_MgmtUserBegin(HvkMgmtHandle handle);
// Invokes driver callback callbackId with one or two parameters (param2
// null for one); each parameter is as long as the table declared it.
// Non-zero with errno EAGAIN: the driver is busy, try again.
int hvk_MgmtUserCallbackInvokeInt(HvkMgmtHandle handle, uint64_t cookie, uint64_t callbackId,
                                  uint32_t paramCount, void* param1, void* param2);
// Closes a channel opened by hvk_MgmtUserInit, begun or not.
int hvk_MgmtUserDestroy(HvkMgmtHandle handle);

// ---------------------------------------------------------------------------
// User-world storage and compatibility library

using HvkStatus = int;

// Whether the process runs in the platform's console environment.
HvkStatus HvkuserCompat_InCOS(bool* inConsole);

// A program started with HvkuserCompat_POpen (outside the console
// environment): its output descriptor, read until end of file, and its
// process, waited for by HvkuserCompat_PClose.
struct HvkProcess {
    int outputFd = -1;
    pid_t pid = -1;
};
// Starts the program argv[0] (an absolute path; argv ends with a null
// pointer) with its standard output on a pipe. No shell is involved.
HvkStatus HvkuserCompat_POpen(const char* const argv[], HvkProcess* process);
// Closes the output, waits for the program and gives its exit status.
HvkStatus HvkuserCompat_PClose(HvkProcess* process, int* exitStatus);

// Asks the host to rescan the storage adapter of that name.
HvkStatus HvkuserCompat_RescanHvkernelHba(const char* adapterName);
// The host adapter's name for a PCI location, at most nameSize bytes with
// the terminating zero.
HvkStatus HvkuserStorage_MapBusSlotFuncToHvkernelAdapterIdentifier(uint32_t bus, uint32_t slot,
                                                                   uint32_t function, char* name,
                                                                   size_t nameSize);
// At most maxUids texts of the UIDs of the adapter's active devices, each
// allocated by the platform and freed by the caller.
HvkStatus HvkuserStorage_GetActiveDeviceUIDsFromHvkernelAdapterIdentifier(const char* adapterName,
                                                                         char** uids,
                                                                         uint32_t maxUids,
                                                                         uint32_t* count);
// The device's VPD page 0x83, at most size bytes.
HvkStatus HvkuserStorage_GetVPD83ForHvkernelDeviceUID(const char* uid, uint8_t* buffer, size_t size);
// At most maxPaths paths of the device: their texts (allocated by the
// platform, freed by the caller), channels, targets and LUNs.
HvkStatus HvkuserStorage_GetAllChannelsTargetsLunsForHvkernelDeviceUID(
    const char* uid, char** paths, uint32_t* channels, uint32_t* targets, uint32_t* luns,
    uint32_t maxPaths, uint32_t* count);
int HvkuserStatus_CodeToErrno(HvkStatus status);
const char* HvkuserStatus_CodeToString(HvkStatus status);

// ---------------------------------------------------------------------------
// System calls the libraries make

struct HvkFileStat {
    bool isRegular = false;
    bool isDirectory = false;
    bool isCharDevice = false;
    bool isSymlink = false;  // only from hvkLstat
    uint32_t mode = 0;       // permission bits
    uint32_t uid = 0;
    uint64_t size = 0;
};
// 0, or -1 with errno.
int hvkStat(const char* path, HvkFileStat* st);
int hvkLstat(const char* path, HvkFileStat* st);
// open(2) flags; never follows a symbolic link at the last component when
// O_NOFOLLOW is given, and creates files with mode 0600. A descriptor, or -1
// with errno.
int hvkOpen(const char* path, int flags);
ssize_t hvkRead(int fd, void* buffer, size_t size);
int hvkIoctl(int fd, unsigned long request, void* argument);
// poll(2) over the descriptors of this seam (the control node, wake-up
// descriptors); timeoutMs < 0 waits without end, on the platform clock.
int hvkPoll(struct pollfd* fds, nfds_t count, int timeoutMs);
int hvkClose(int fd);
// A descriptor that becomes readable once hvkWakeFdSignal was called on it,
// until hvkWakeFdClear; closed with hvkClose. -1 with errno on failure.
int hvkWakeFdCreate();
int hvkWakeFdSignal(int fd);
int hvkWakeFdClear(int fd);
// The target of a symbolic link, at most size - 1 bytes and a zero; the
// length, or -1 with errno.
ssize_t hvkReadLink(const char* path, char* buffer, size_t size);
// The names in a folder, without "." and "..", sorted; each allocated with
// malloc, the array too; freed by the caller. The count, or -1 with errno.
int hvkScanDir(const char* path, char*** names);

// Runs argv[0] (an absolute path) with argv, no shell, and collects at most
// maxOutput bytes of its standard output. 0 when it ran (exitStatus then
// holds its exit status), -1 with errno when it could not be started.
int hvkRun(const char* const argv[], char* output, size_t maxOutput, size_t* outputLength,
           int* exitStatus);

struct HvkUname {
    char sysname[65];
    char release[65];
    char version[65];
    char machine[65];
};
int hvkUname(HvkUname* name);

// The wall clock, seconds since the epoch (for event times and logs).
int64_t hvkTime();
// A clock that never goes back, in milliseconds, for deadlines.
uint64_t hvkMonotonicMs();
// Suspends the calling thread. Under the stand-in's virtual clock a sleep
// returns at once with the clock moved on.
void hvkSleepMs(uint32_t milliseconds);

// A wake-up that one thread waits on with a deadline and others signal:
// the stop token of every library thread.
struct HvkWake;
HvkWake* hvkWakeCreate();
void hvkWakeDestroy(HvkWake* wake);
// Wakes the waiter; a signal given before the wait is not lost.
void hvkWakeSignal(HvkWake* wake);
// Waits until signalled or until the monotonic clock reaches deadlineMs
// (UINT64_MAX: no deadline). True when signalled; the signal stays set.
bool hvkWakeWait(HvkWake* wake, uint64_t deadlineMs);
bool hvkWakeIsSignalled(HvkWake* wake);

}  // namespace hvk
