// Serves the driver channel and MPI message transport of both access
// libraries: the one road to the adapter driver (native management channel or
// the driver's control node), the MPI request record and its retry rules, the
// fixed-record driver operations, the hard reset, the PCI configuration space
// and the native discovery loop. Each library owns one QJDriverChannel and
// names its own controllers, callback table and discovery rules in it.
#pragma once

#include <atomic>
#include <memory>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

#include "hbalib/src/core/QjDebug.h"
#include "hbalib/src/core/QjDriverRecord.h"
#include "hbalib/src/core/QjReadCache.h"
#include "hbalib/src/core/QjSystem.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/PelUtil/TvTypes.h"
#include "platform/hvk/HvkPlatform.h"

namespace qjcore {

// One MPI request as callers fill it for SendMpiIoctl; the caller owns every
// buffer. The transport never reads `direction`.
struct QJ_MPI_IOCTL_T {
    void* pDataWrite = nullptr;
    void* pMessageFrame = nullptr;
    void* pReplyFrame = nullptr;
    void* pDataRead = nullptr;
    void* pSenseData = nullptr;
    U32 ctrlId = 0;
    U16 direction = 0;
    U32 timeout = 0;  // seconds; raised to QJ_MPI_MIN_TIMEOUT
    U32 dataWriteSize = 0;
    U32 messageFrameSize = 0;  // a multiple of 4
    U32 replyFrameSize = 0;
    U32 dataReadSize = 0;
    U32 senseDataSize = 0;
};

// Every request allows the driver at least this long.
constexpr U32 QJ_MPI_MIN_TIMEOUT = 180;
// A busy driver is asked this often, this far apart, before the last answer
// is handed back.
constexpr U32 QJ_MPI_BUSY_TRIES = 181;
constexpr U32 QJ_MPI_BUSY_SLEEP_MS = 2000;
// Channel handles are kept by the low 16 bits of a controller id.
constexpr U32 QJ_MAX_MGMT_HANDLES = 1024;
// Payloads of the fixed-record operations.
constexpr U32 QJ_ADAPTER_INFO_PAYLOAD = 80;
constexpr U32 QJ_PCI_CONFIG_PAYLOAD = 268;
constexpr U32 QJ_PCI_CONFIG_SPACE = 256;
// The longest fixed-record payload: its head must still fit a 32-bit length.
constexpr U32 QJ_MAX_FIXED_RECORD = 0x7FFFFFF3;

// Fixed-record driver operations, named by their callback id; the channel in
// force picks the callback or the control node's request code.
enum QJ_DRV_OPERATION : U32 {
    QJ_DRV_OP_ADAPTER_INFO = KX_DRV_CB_IOC_INFO,
    QJ_DRV_OP_PCI_CONFIG = KX_DRV_CB_PCI_CONFIG,
    QJ_DRV_OP_EVENT_QUERY = KX_DRV_CB_EVENT_QUERY,
    QJ_DRV_OP_EVENT_ENABLE = KX_DRV_CB_EVENT_ENABLE,
    QJ_DRV_OP_EVENT_PAGE = KX_DRV_CB_EVENT_PAGE,
};

struct QJDriverChannel;
struct QJConfigReadRules;

// Byte lengths of configuration pages as the adapter gave them, per
// controller slot, by [page type][page number] (extended pages by their
// extended type); 0 = not known yet. Cleared when discovery starts and when
// the controller is reset, so that an adapter's new firmware is asked again.
constexpr U32 QJ_PAGE_CACHE_TYPES = 31;
constexpr U32 QJ_PAGE_CACHE_NUMBERS = 16;
struct QJPageLengthCache {
    std::mutex mutex;  // held only to read or write a cell; nothing is called under it
    U16 length[QJ_MAX_CTRL][QJ_PAGE_CACHE_TYPES][QJ_PAGE_CACHE_NUMBERS] = {};
};

// What differs between the libraries that share the transport.
struct QJDriverProfile {
    const char* nodePath;            // the driver's control node
    U32 versionBase;                 // high byte of the interface version word
    const hvk::HvkMgmtCallbackInfo* callbacks;
    U32 numCallbacks;
    U32 managedAdapterType;          // the only adapter type kept
    U32 nodeInstances;               // control-node instance indexes tried
    bool dumpFixedRecords;           // hex-dump fixed-record answers
    // A new zero-filled controller record of the library.
    std::unique_ptr<CQJCtrlBase> (*newRecord)();
    // Whether a just-added controller is a PCIe switch: 0 with the answer,
    // or the failing status (the controller is then kept).
    U32 (*isSwitch)(U32 ctrlId, U8* isSwitch);
    // The adapter information of a controller (control-node discovery).
    U32 (*adapterInfo)(U32 ctrlId, KX_DRV_ADAPTER_INFO* info);
    // The SCSI host number of a kept controller (the library's host-number
    // lookup); on failure the port number stays 0.
    U32 (*hostNumber)(U32 ctrlId, U32* hostNo);
};

// The channel state of one library, written during initialisation before the
// library's threads start and only read afterwards (the native flag is
// atomic because the exit hook may read it from another thread).
struct QJDriverChannel {
    const QJDriverProfile* profile = nullptr;
    CQJSystem* system = nullptr;
    CQJDebug* debug = nullptr;
    std::atomic<U32> nativeSupport{0};  // BRISAN_NATIVE_DRV_SUPPORT
    hvk::HvkMgmtHandle mgmtHandle[QJ_MAX_MGMT_HANDLES] = {};
    std::atomic<int> nodeFd{-1};  // ghQuintoDev
    std::atomic<int> parentPid{0};  // gParentPid
    // Native discovery keeps an instance of any adapter type (the library
    // decides per command what the adapter's firmware allows); the control
    // node still keeps only the profile's managed type.
    bool nativeAnyAdapterType = false;
    QJPageLengthCache pageLengths;
    // The library's page-read rules for reads that name a controller only
    // (QjLibChannel.h); null: the rules a read takes by default.
    const QJConfigReadRules* readRules = nullptr;
    // The answers of the run's reads, per controller slot.
    QJReadCache reads;
    // The controller whose discovery runs (QJ_CTRL_ID_FREE: none): a
    // request for it that fails marks it (QJNoteDiscoveryFailure).
    std::atomic<U32> discovering{QJ_CTRL_ID_FREE};
    // Control node: the instance indexes this library was told hold no
    // device, with that read's status, until the list is given
    // (QJRestoreNodeInstances). Written by discovery, read by the list.
    std::vector<std::pair<U32, U32>> noDeviceInstances;
    // Control node: this library was told it is not there, with no library
    // having opened it yet (QjNodeCensus.h).
    bool nodeToldAbsent = false;
};

// While it lives, the failures of requests for `ctrlId` are its discovery's.
class QJDiscoveryWatch {
  public:
    QJDiscoveryWatch(QJDriverChannel& ch, U32 ctrlId) : ch_(ch) { ch_.discovering.store(ctrlId); }
    ~QJDiscoveryWatch() { ch_.discovering.store(QJ_CTRL_ID_FREE); }
    QJDiscoveryWatch(const QJDiscoveryWatch&) = delete;
    QJDiscoveryWatch& operator=(const QJDiscoveryWatch&) = delete;

  private:
    QJDriverChannel& ch_;
};

// A request for ctrlId that failed with `status` (not 0): when that
// controller is being discovered, it is marked with the failure.
void QJNoteDiscoveryFailure(QJDriverChannel& ch, U32 ctrlId, U32 status);
// The errno of this thread's last fixed-record operation that the driver
// refused (0 when it was answered).
int QJLastFixedRecordErrno();
// Callback 16 (the IOC information) on the native channel of a controller:
// 0, the discovery failure of a controller marked before, or 0x8017 (the
// failure is its discovery's when it is being discovered).
U32 QJNativeIocInfo(QJDriverChannel& ch, U32 ctrlId, KX_DRV_IOC_INFO* ioc);

// The slot of a controller id in the handle table.
inline U32 QJMgmtSlot(U32 ctrlId) { return ctrlId & 0xFFFF; }

// Sends one MPI request to the controller named by ctrlId and waits for it:
// 0, 0x800A unknown controller, the discovery failure of a controller
// whose discovery failed (nothing is sent), 0x8015 no memory for the control-node record,
// 0x8017 refused by the driver, or the last raw result after every try was
// answered busy. The caller judges the MPI reply. A read the adapter already
// answered whole in this run, with nothing sent since that may change it, is
// answered from the channel's reads (QjReadCache.h) without being sent.
U32 SendMpiIoctl(QJDriverChannel& ch, QJ_MPI_IOCTL_T* mpi);
// How the reply of a request that was sent stands.
enum class QJReplyVerdict : U8 {
    Answered,      // the adapter's answer to the request came back
    NoReply,       // nothing of the reply came back
    Cut,           // its head came back, its status word did not
    NotTheAnswer,  // the reply is another request's (its function differs)
};
// SendMpiIoctl with the reply judged before anything is taken from it, on
// either channel: the reply's IOCStatus is preset to 0x7FFF, which the
// driver leaves when no reply arrived (the control node's reply area is
// the caller's too, so a reply that did not come reads as no status at
// all, never as status 0); the reply must then be the answer to the
// request's function. Any verdict but Answered gives 0x8017. `verdict`
// (may be null) receives it; it is Answered when no reply was asked for or
// the send itself failed.
U32 SendMpiIoctlChecked(QJDriverChannel& ch, QJ_MPI_IOCTL_T* mpi, QJReplyVerdict* verdict = nullptr);
// Frees the five buffers of a request allocated with malloc, and nulls them.
void FreeMpiIOCTL(QJ_MPI_IOCTL_T* mpi);
// The IOCStatus of a reply (bit 15, the log-info flag, masked off), and its
// log info.
U16 QJReplyIocStatus(const void* reply);
U32 QJReplyLogInfo(const void* reply);

// One fixed-record operation with a payload of `length` bytes, answered in
// place: 0, 0x800A, 0x8019, 0x8015 or 0x8017 (or, sending nothing, the
// discovery failure of the controller). `out` is set to 0.
U32 DriverPassThru(QJDriverChannel& ch, U32 ctrlId, QJ_DRV_OPERATION operation, void* buffer,
                   U32 length, U32* out);
U32 brisanDriverPassThru(QJDriverChannel& ch, int descriptor, U32 ctrlId,
                         QJ_DRV_OPERATION operation, void* buffer, U32 length, U32* out);

// Hard reset: 0, 0x800A, the controller's discovery failure (nothing is
// sent), or the raw result of the driver call. Whatever the
// controller answered before is asked again.
U32 ResetControllerFunc(QJDriverChannel& ch, U32 ctrlId);

// `length` bytes (at most 256) of the adapter's PCI configuration space:
// 0, 0x800B for a null destination, 0x8017 when neither the driver nor the
// system's PCI utility gives it.
U32 GetPCIInfoFunc(QJDriverChannel& ch, U32 ctrlId, void* destination, U32 length);
// Replaces the utility name in the buffer with the full path of that utility
// in the system's program directories; null when it is not found there or
// the name holds other characters than letters, digits and '-'.
char* GetPathOfUtility(QJDriverChannel& ch, char* buffer, size_t size);
// The PCI Express capability of a configuration space: its offset, or 0.
// The walk is bounded so that a looping or wild list ends.
U32 QJFindPciExpressCapability(const U8* config, U32 size);

// The management-interface signature of one driver instance: the version
// word takes only the minor's low byte, the name the whole minor.
hvk::HvkMgmtSignature QJMakeSignature(const QJDriverProfile& profile, U32 minor);

// Callback 26 on the channel of that controller slot: 0, or -1 when the
// driver refused it or answered it cut short.
int GetNativeDriverParameters(QJDriverChannel& ch, U32 ctrlId, msgpt_ioctl_drv_parameters* params);
// The native channel's record callbacks, each answer judged whole
// (QjDriverRecord.h): driver parameters (26), IOC information (16), the host
// mapping of a device handle (23).
QJRecordAnswer QJAskDriverParameters(hvk::HvkMgmtHandle handle, msgpt_ioctl_drv_parameters* params);
QJRecordAnswer QJAskIocInfo(hvk::HvkMgmtHandle handle, KX_DRV_IOC_INFO* ioc);
QJRecordAnswer QJAskDeviceMap(hvk::HvkMgmtHandle handle, KX_DRV_DEVICE_MAP* map);

// The platform check: 0 on the hypervisor platform (its configuration
// directory exists), else 0x8002.
U32 OSSpecificInitialize(QJDriverChannel& ch);
// Native discovery: one controller per managed driver instance.
U32 brisanNativeDriverDiscovery(QJDriverChannel& ch);
// Opens the control node: 0 (also when there is none), 0x8017 when it
// exists but cannot be looked at or opened.
U32 init_ioctl_handler(QJDriverChannel& ch);
U32 OSSpecificInit(QJDriverChannel& ch);
// Control-node discovery, only without a native channel.
U32 OSSpecificDiscoverCtrl(QJDriverChannel& ch);
// Control node, once both libraries have asked every instance: an instance
// this library was told holds no device, but that the other library reached,
// is there after all. It joins the table, unread and marked failed, for the
// list to place by its index (QJGetCtrlList); the others are let go.
void QJRestoreNodeInstances(QJDriverChannel& ch);
// Closes every channel handle of the table (each once).
void DestroyMgmtHandles(QJDriverChannel& ch);
// Forgets what a controller answered: its driver reported events, or a
// request outside this transport may have changed it.
inline void QJDropReads(QJDriverChannel& ch, U32 ctrlId) { ch.reads.drop(ctrlId); }
// The same for every controller of the library (news that names none).
inline void QJDropAllReads(QJDriverChannel& ch) { ch.reads.dropAll(); }
// Closes the control node when it is open.
void QJCloseControlNode(QJDriverChannel& ch);
// Whether the running process is the one that initialised the library.
bool QJIsParentProcess(const QJDriverChannel& ch);
// The platform's uninitialise step: nothing is left to undo.
inline void OSSpecificUninitialize() {}

// One entry of a library's driver callback table: a driver callback taking
// one parameter record of `size` bytes, or the library's own callback `fn`
// (no parameters) that the driver calls with news.
inline hvk::HvkMgmtCallbackInfo QJDriverCallback(U64 id, U32 size) {
    hvk::HvkMgmtCallbackInfo info = {};
    info.location = hvk::HVK_CALLBACK_IN_DRIVER;
    info.isDriverCallback = 1;
    info.numParams = 1;
    info.paramSizes[0] = size;
    info.paramTypes[0] = 2;  // a parameter record
    info.callbackId = id;
    return info;
}
inline hvk::HvkMgmtCallbackInfo QJLibraryCallback(U64 id, void (*fn)(uint64_t, uint64_t, void*)) {
    hvk::HvkMgmtCallbackInfo info = {};
    info.location = hvk::HVK_CALLBACK_IN_LIBRARY;
    info.function = static_cast<U64>(reinterpret_cast<uintptr_t>(fn));
    info.isDriverCallback = 0;
    info.numParams = 0;
    info.paramTypes[0] = 2;
    info.callbackId = id;
    return info;
}

// A library's callback table `msgptIoctl`: the driver callbacks every
// library's driver serves, in the order the driver expects them, then the
// library's own entries.
std::vector<hvk::HvkMgmtCallbackInfo> QJDriverCallbackTable(std::initializer_list<hvk::HvkMgmtCallbackInfo> own);

}  // namespace qjcore
