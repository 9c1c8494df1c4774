// Requests to the drive itself (SCSI, ATA over STP, NVMe admin, and one SCSI
// read through the HBA library) and the reads built on them.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcdbOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/NvmeOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/StpOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OxuDp/OxuDataProvider.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuAccess.h"
#include "libmods/System/System.h"

namespace {

constexpr U8 kIntfSas = 2;
constexpr U8 kIntfSata = 3;
constexpr U8 kIntfNvme = 5;
constexpr U32 kStpRead = 0x11;
constexpr U16 kNvmeIdentifyFlags = 0x32;
constexpr U16 kItControllerType = 15;
constexpr U16 kIrControllerType = 16;
// The next three are also the sizes the callers' text buffers must have: each read clears that
// many bytes before it asks the drive anything.
constexpr size_t kVpd80Serial = 64;
constexpr size_t kInquirySerial = 32;
constexpr size_t kHbaSerial = 255;
constexpr size_t kReplyArea = 256;
// Entries are 12 bytes each and start at byte 2, so the last one begins at 2 + 12 * 29 = 350 and
// ends inside the 512-byte SMART sector.
constexpr U32 kSmartAttributeEntries = 30;
// Both the sleep in issueDelay and the step by which waitForSelfTest counts time; the two must
// stay equal or the limit below stops meaning seconds.
constexpr unsigned kSelfTestPollSeconds = 3;
// A short self-test ends in about two minutes; one that has not ended after
// five is not going to, and the caller must not wait for ever.
constexpr unsigned kSelfTestMaxWaitSeconds = 300;
// Sense key, ASC and ASCQ must all match for a self-test to count as still running; another "not
// ready" reason ends the wait.
constexpr U8 kSenseNotReady = 0x02;
constexpr U8 kAscNotReady = 0x04;
constexpr U8 kAscqSelfTestInProgress = 0x09;
// Result byte of a self-test log entry: the test code sits in the top three bits and the result in
// the low four, so short test 1 with result 0 gives 1 << 5 = 0x20.
constexpr U8 kShortSelfTestPassed = 0x20;

bool haveProvider() {
    return OxuDataProvider::getInstance(UNKNOWN_DATA_PROVIDER_ID) != nullptr;
}

// Appends the printable bytes of from[0..n) to the text in out, keeping the
// text and its terminator within `room` bytes.
void appendPrintable(char* out, size_t room, const U8* from, size_t n) {
    // The text in out must already be terminated, which callers ensure by zeroing the buffer
    // first. Unprintable bytes are dropped, not replaced, while spaces count as printable, so
    // padding in a serial number survives.
    size_t len = std::strlen(out);
    for (size_t i = 0; i < n && len + 1 < room; ++i) {
        if (std::isprint(from[i]))
            out[len++] = static_cast<char>(from[i]);
    }
    out[len] = '\0';
}

void putText(char* out, size_t room, const char* text) {
    std::snprintf(out, room, "%s", text);
}

// SCSI fields are big-endian: the bytes 01 2C give 300.
U16 be16(const U8* p) {
    return static_cast<U16>(p[0] << 8 | p[1]);
}

// Each byte is widened before the shift, so a top byte of 0x80 or more does not run into the sign
// bit of an int.
U32 le32(const U8* p) {
    return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
           static_cast<U32>(p[3]) << 24;
}

U64 le64(const U8* p) {
    return static_cast<U64>(le32(p)) | static_cast<U64>(le32(p + 4)) << 32;
}

// Writes two digits and a terminator, so three bytes must be free at `at`. Calls two bytes apart
// overwrite the previous terminator and leave one string: 0x5A then 0x0F gives "5A0F".
void hexByte(char* at, U8 b) {
    std::snprintf(at, 3, "%X%X", b >> 4, b & 0x0F);
}

// The EFI system partition type as GPT stores it (first three fields
// little-endian).
constexpr U8 kEfiSystemPartition[16] = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                                        0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};

}  // namespace

// Prefers the id in the loaded drive record and falls back on the id object. It loads nothing
// itself, and with neither present it answers 0xFFFF.
U16 PdDataOxu::passThruTarget() const {
    if (kxPdInfoPtr_)
        return kxPdInfoPtr_->ref.deviceId;
    return pdIdOxuPtr_ ? pdIdOxuPtr_->getDeviceId() : 0xFFFF;
}

// Common path for the SCSI requests sent through the controller. Returns the status of execute, or
// -1 when there is no controller; the data buffer must hold len bytes and stay alive for the call.
int PdDataOxu::sendDriveScsi(U16 target, const U8* cdb, U8 cdbLen, U8* data, U32 len, U8 dir,
                             U8 senseLen, U8* sense) {
    if (!controllerPtr_)
        return -1;
    // The command goes into a zeroed array of full size, so a 6-byte command has no stray bytes
    // behind it.
    U8 bytes[DcdbOxuDpParams::MAX_CDB_LEN] = {};
    std::memcpy(bytes, cdb, cdbLen < sizeof(bytes) ? cdbLen : sizeof(bytes));
    // Sense bytes are asked for only with a non-zero senseLen; otherwise the pointer is dropped
    // whatever the caller passed.
    DcdbOxuDpParams request(OXU_CMD_OP_PD_SCSI, target, 0, cdbLen, bytes, len, data, dir, senseLen,
                            senseLen ? sense : nullptr, 0, 0);
    const int status = controllerPtr_->execute(&request);
    DEBUG_LOG(EVERYTHING, "Drive deviceID=%u SCSI opcode 0x%02X length %u returned %d",
              static_cast<unsigned>(target), cdb[0], static_cast<unsigned>(len), status);
    return status;
}

// ATA counterpart of sendDriveScsi. It reads FIS_LEN bytes from fis, so the caller's array must be
// at least that long even if only the first few matter.
int PdDataOxu::sendDriveStp(const U8* fis, U8* data, U32 len, U8 dir, U32 stpFlags) {
    if (!controllerPtr_)
        return -1;
    U8 request[StpOxuDpParams::FIS_LEN];
    std::memcpy(request, fis, sizeof(request));
    // The response frame is needed by the request but is not handed back: the caller gets the
    // status and the data only. Running out of memory becomes -1 instead of an exception.
    std::unique_ptr<U8[]> response(new (std::nothrow) U8[StpOxuDpParams::FIS_LEN]());
    if (!response)
        return -1;
    const U16 target = passThruTarget();
    StpOxuDpParams stp(OXU_CMD_OP_STP, target, 0, request, StpOxuDpParams::FIS_LEN, response.get(),
                       len, data, dir, stpFlags, 0, nullptr, 0, 0);
    const int status = controllerPtr_->execute(&stp);
    DEBUG_LOG(EVERYTHING, "Drive deviceID=%u STP command 0x%02X feature 0x%02X returned %d",
              static_cast<unsigned>(target), fis[2], fis[3], status);
    return status;
}

// Asks the drive for its list of supported pages, VPD or log, and looks for pageCode in it. False
// stands for "not listed" and also for a missing provider or a failed request, so a caller cannot
// tell these apart.
bool PdDataOxu::pageListed(bool logPage, U8 pageCode) {
    if (!haveProvider())
        return false;
    static const U8 kSupportedVpd[10] = {0x12, 0x01, 0x00, 0x00, 0x20, 0x00};
    // Byte 2 is 0x40: page control 01 (current values) in the top two bits and page 00h, the list
    // of pages, in the rest.
    static const U8 kSupportedLog[10] = {0x4D, 0x00, 0x40, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x20, 0x00};
    U8 reply[32] = {};
    const int status = sendDriveScsi(passThruTarget(), logPage ? kSupportedLog : kSupportedVpd, 10,
                                     reply, sizeof(reply), OXU_DIR_READ);
    if (status != 0)
        return false;
    // Page codes start at byte 4, after the header, and byte 3 counts them. A reply of 00 00 00 03
    // 00 80 83 lists three pages. The second bound stops the walk at the 28 codes that fit in 32
    // bytes.
    const size_t count = reply[3];
    for (size_t i = 0; i < count && 4 + i < sizeof(reply); ++i) {
        if (reply[4 + i] == pageCode)
            return true;
    }
    return false;
}

bool PdDataOxu::isDrivePageSupported(U8 pageCode) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::isDrivePageSupported");
    const bool listed = pageListed(false, pageCode);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::isDrivePageSupported page 0x%02X: %d", pageCode, listed);
    return listed;
}

bool PdDataOxu::isDriveLogPageSupported(U8 pageCode) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::isDriveLogPageSupported");
    const bool listed = pageListed(true, pageCode);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::isDriveLogPageSupported page 0x%02X: %d", pageCode, listed);
    return listed;
}

// serialNum must have room for 64 bytes. There is no return value: on failure the caller finds an
// empty string, as the buffer is cleared before the drive is asked.
void PdDataOxu::getVPDPage80SNo(char* serialNum) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getVPDPage80SNo");
    if (!serialNum)
        return;
    std::memset(serialNum, 0, kVpd80Serial);
    if (!haveProvider())
        return;
    U8 cdb[6] = {0x12, 0x01, 0x80, 0x00, 0x40, 0x00};
    std::vector<U8> reply(kReplyArea, 0);
    int status =
        sendDriveScsi(passThruTarget(), cdb, sizeof(cdb), reply.data(), kReplyArea, OXU_DIR_READ);
    // The drive repeats the page code in byte 1; anything but 80h means the reply is not the
    // serial number page, and its bytes must not be taken for one.
    if (status != 0 || reply[1] != 0x80) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::getVPDPage80SNo retCode = %d", status);
        return;
    }
    size_t pageLength = be16(&reply[2]);
    if (pageLength > kVpd80Serial) {
        // The first answer was cut at 64 bytes; ask for the whole page.
        cdb[4] = static_cast<U8>(pageLength);
        // Clears what the first answer left, so a shorter second answer cannot be mixed with old
        // bytes.
        std::fill(reply.begin(), reply.end(), 0);
        status = sendDriveScsi(passThruTarget(), cdb, sizeof(cdb), reply.data(), kReplyArea,
                               OXU_DIR_READ);
        if (status != 0 || reply[1] != 0x80) {
            DEBUG_LOG(INFO, "Exiting PdDataOxu::getVPDPage80SNo retCode = %d", status);
            return;
        }
    }
    // The length comes from the drive and may claim up to 65535 bytes; only 252 lie behind the
    // header in the reply area.
    if (pageLength > kReplyArea - 4)
        pageLength = kReplyArea - 4;
    // Zero bytes are unprintable and fall out here. At most 63 characters are kept, plus the
    // terminator.
    appendPrintable(serialNum, kVpd80Serial, &reply[4], pageLength);
    DEBUG_LOG(EVERYTHING, "PdDataOxu::getVPDPage80SNo serial \"%s\"", serialNum);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getVPDPage80SNo retCode = 0");
}

// Reads eight characters from vendor page C0h into a buffer of at least 32 bytes. A drive without
// the page gives 0 and "N/A"; a page that is listed but cannot be read gives "N/A" and the drive's
// status; a failed list request gives -1 and an empty text.
int PdDataOxu::getSASDriveInqInfo(char* serialNum) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getSASDriveInqInfo");
    if (!serialNum || !haveProvider())
        return -1;
    std::memset(serialNum, 0, kInquirySerial);
    const U8 supported[6] = {0x12, 0x01, 0x00, 0x00, 0x20, 0x00};
    std::vector<U8> reply(kReplyArea, 0);
    if (sendDriveScsi(passThruTarget(), supported, sizeof(supported), reply.data(), kReplyArea,
                      OXU_DIR_READ) != 0) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::getSASDriveInqInfo retCode = -1");
        return -1;
    }
    bool listed = false;
    // The list is walked here because a failed request has to be told from an absent page, and
    // pageListed answers false to both.
    for (size_t i = 0; i < reply[3] && 4 + i < kReplyArea; ++i)
        listed = listed || reply[4 + i] == 0xC0;
    if (!listed) {
        putText(serialNum, kInquirySerial, "N/A");
        DEBUG_LOG(INFO, "Exiting PdDataOxu::getSASDriveInqInfo retCode = 0 (no page C0h)");
        return 0;
    }
    const U8 vendorPage[6] = {0x12, 0x01, 0xC0, 0x00, 0x20, 0x00};
    U8 page[32] = {};
    const int status = sendDriveScsi(passThruTarget(), vendorPage, sizeof(vendorPage), page,
                                     sizeof(page), OXU_DIR_READ);
    if (status != 0) {
        putText(serialNum, kInquirySerial, "N/A");
        DEBUG_LOG(INFO, "Exiting PdDataOxu::getSASDriveInqInfo retCode = %d", status);
        return status;
    }
    // The first four bytes are the page header. Fewer than eight characters result if some are
    // unprintable.
    appendPrintable(serialNum, kInquirySerial, &page[4], 8);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getSASDriveInqInfo retCode = 0");
    return 0;
}

// Reads the serial number page through the HBA library instead of the controller's execute. The
// buffer must hold 255 bytes. Other controller types get 0 and an empty text, so success alone
// does not mean that a serial was read.
int PdDataOxu::qjReadUnitSerialPage(char* serialNum, U8 lunNo) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::qjReadUnitSerialPage");
    if (!serialNum || !controllerPtr_)
        return -1;
    std::memset(serialNum, 0, kHbaSerial);
    const U16 type = controllerPtr_->getControllerType();
    if (type != kItControllerType && type != kIrControllerType) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::qjReadUnitSerialPage retCode = 0 (not an HBA)");
        return 0;
    }
    // One block carries both directions: the request record in front and, right behind it, the 255
    // bytes for the drive's data.
    const size_t total = QJ_SCSI_PASSTHRU_HEAD_SIZE + kHbaSerial;
    std::unique_ptr<U8[]> area(new (std::nothrow) U8[total]());
    if (!area)
        return -1;
    QJ_SCSI_PASSTHRU_T head;
    std::memset(&head, 0, sizeof(head));
    // The record's target id is 16 bits wide: the whole device id travels.
    head.targetId = passThruTarget();
    head.cmd = 0;
    head.lun = lunNo;
    head.dir = QJ_DIR_READ;
    head.cdbLength = 6;
    // The allocation length 0xFF equals kHbaSerial, the data room behind the record; the two have
    // to change together.
    const U8 cdb[6] = {0x12, 0x01, 0x80, 0x00, 0xFF, 0x00};
    std::memcpy(head.cdb, cdb, sizeof(cdb));
    head.dataSize = kHbaSerial;
    // Copied as bytes, since the area is a plain byte array; the record is fetched back the same
    // way after the call.
    std::memcpy(area.get(), &head, sizeof(head));

    CorbelixItDp* provider = CorbelixItDp::getInstance(type);
    if (!provider) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::qjReadUnitSerialPage retCode = -1 (no library)");
        return -1;
    }
    QJ_LIB_CMD_PARAM_T lib;
    std::memset(&lib, 0, sizeof(lib));
    lib.cmdType = QJ_PASSTHRU_CMD_TYPE;
    lib.cmd = QJ_SCSI_PASSTHRU;
    // If the controller's id is of another type the cast gives null and ctrlId keeps the zero from
    // the memset.
    if (const QjItCtrlId* id = dynamic_cast<const QjItCtrlId*>(controllerPtr_->getControllerId()))
        lib.ctrlId = id->getCtrlId();
    lib.dataSize = static_cast<U32>(total);
    lib.pData = area.get();
    const int status = static_cast<int>(provider->processLibCommand(&lib));
    if (status != 0) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::qjReadUnitSerialPage retCode = %d", status);
        return status;
    }
    // The library answers in the same area, so the record is read again for its data size. That
    // size is capped to the room really allocated.
    std::memcpy(&head, area.get(), sizeof(head));
    const size_t received = head.dataSize < kHbaSerial ? head.dataSize : kHbaSerial;
    const U8* data = area.get() + QJ_SCSI_PASSTHRU_HEAD_SIZE;
    // The page code and length lie in the first four bytes, so a shorter answer cannot be judged
    // and becomes "N/A".
    if (received < 4 || data[1] != 0x80) {
        putText(serialNum, kHbaSerial, "N/A");
    } else {
        // End of the serial within the data. With a page length of 20 it is 24; if only 16 bytes
        // arrived it drops to 16 and 12 characters are looked at. It cannot fall below 4, so the
        // subtraction below does not wrap.
        size_t end = 4 + static_cast<size_t>(be16(&data[2]));
        if (end > received)
            end = received;
        appendPrintable(serialNum, kHbaSerial, data + 4, end - 4);
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::qjReadUnitSerialPage retCode = 0");
    return 0;
}

// Fills a caller's buffer of 512 bytes. The drive record is loaded first, so passThruTarget can
// take the device id from it.
int PdDataOxu::getSATAIdentifyData(U8* pSataIdDataBuff) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getSATAIdentifyData");
    int status = getKxPdInfo();
    if (status == 0 && !haveProvider())
        status = -1;
    if (status == 0) {
        // ATA PASS-THROUGH(12), PIO data-in: IDENTIFY DEVICE.
        const U8 cdb[12] = {0xA1, 0x08, 0x0B, 0, 0, 0, 0, 0, 0, 0xEC, 0, 0};
        // Byte 1 of the command is protocol 4 (PIO data-in) shifted left by one. In byte 2, 0x0B
        // sets the direction to "from the device" and takes the length from the transport, which
        // is why the sector count stays zero.
        status =
            sendDriveScsi(passThruTarget(), cdb, sizeof(cdb), pSataIdDataBuff, 512, OXU_DIR_READ);
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getSATAIdentifyData retCode = %d", status);
    return status;
}

// Writes serial number, model and firmware revision one after another, 20 + 40 + 8 = 68
// characters, and stores that count. No terminator is added and padding is kept, so the caller
// needs 68 bytes and must go by the count.
int PdDataOxu::getSATAPDRevision(U8* pSataPDRev, U8* pNoOfChars) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getSATAPDRevision");
    U8 id[512] = {};
    const int status = getSATAIdentifyData(id);
    if (status != 0) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::getSATAPDRevision retCode = %d", status);
        return status;
    }
    // ATA strings keep the first character of each word in its high byte.
    size_t out = 0;
    // Word 10 lies in bytes 20 and 21, for example, and comes out as byte 21, then byte 20.
    const auto copyWords = [&](size_t first, size_t last) {
        for (size_t w = first; w <= last; ++w) {
            pSataPDRev[out++] = id[w * 2 + 1];
            pSataPDRev[out++] = id[w * 2];
        }
    };
    // Words 10-19 are the serial number, 27-46 the model and 23-26 the firmware revision; callers
    // that split the text depend on this order.
    copyWords(10, 19);
    copyWords(27, 46);
    copyWords(23, 26);
    *pNoOfChars = static_cast<U8>(out);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getSATAPDRevision retCode = 0");
    return 0;
}

// Writes the drive's name as text, taken from the device identification page in the drive record.
// The result is a length, not a status: 0 on failure, otherwise the byte length of a descriptor,
// which differs from the number of characters written. The buffer is not cleared here and is
// logged as a string, so it should come in terminated.
int PdDataOxu::getWWN(U8* wwnBuffer) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getWWN");
    if (!wwnBuffer || getKxPdInfo() != 0)
        return 0;
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    // The record keeps the page in two pieces. They are joined because a descriptor may run across
    // the seam.
    U8 page[sizeof(info.vpdPage83) + sizeof(info.vpdPage83Ext)];
    std::memcpy(page, info.vpdPage83, sizeof(info.vpdPage83));
    std::memcpy(page + sizeof(info.vpdPage83), info.vpdPage83Ext, sizeof(info.vpdPage83Ext));
    char* text = reinterpret_cast<char*>(wwnBuffer);
    int lastLength = 0;
    if (info.interfaceType == kIntfSas || info.interfaceType == kIntfNvme) {
        // Descriptors begin after the 4-byte page header. Each has its own 4-byte header, with the
        // type in the low half of byte 1 and the identifier length in byte 3.
        const size_t end = 4 + static_cast<size_t>(page[3]);
        for (size_t at = 4; at + 4 <= sizeof(page) && at < end;) {
            const size_t len = page[at + 3];
            const U8 type = page[at + 1] & 0x0F;
            lastLength = static_cast<int>(len);
            // A descriptor may claim more than the record stored, so its end is cut to the end of
            // the page.
            const size_t idEnd = at + 4 + len < sizeof(page) ? at + 4 + len : sizeof(page);
            // Type 8 is the SCSI name string. Its text starts at at + 4 and the four prefix
            // characters are passed over, so "naa.5000" yields "5000"; the bound ensures the
            // prefix is there.
            if (info.interfaceType == kIntfSas && type == 8 && at + 8 <= idEnd) {
                // Without the name-type prefix ("naa.", "eui.", "iqn.").
                size_t n = 0;
                for (size_t i = at + 8; i < idEnd && page[i] != 0; ++i)
                    text[n++] = static_cast<char>(page[i]);
                text[n] = '\0';
            } else if (info.interfaceType == kIntfNvme && type == 3) {
                // Type 3 is the binary NAA identifier. Every byte becomes two digits, so 16 bytes
                // need 33 with the terminator.
                size_t n = 0;
                for (size_t i = at + 4; i < idEnd; ++i, n += 2)
                    hexByte(text + n, page[i]);
            }
            // Moves on by at least four bytes, so a descriptor of length zero cannot hold the loop
            // in place.
            at += 4 + len;
        }
    } else if (info.interfaceType == kIntfSata) {
        // For SATA the first descriptor is taken directly: its header is in bytes 4-7, with the
        // length in 7, and eight identifier bytes follow, giving 16 digits.
        for (size_t i = 0; i < 8; ++i)
            hexByte(text + 2 * i, page[8 + i]);
        lastLength = page[7];
    }
    DEBUG_LOG(EVERYTHING, "PdDataOxu::getWWN \"%s\"", text);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getWWN retCode = %d", lastLength);
    return lastLength;
}

// Sends an Identify command wrapped in a capsule. dataPtr must point to a whole
// nvme_identify_ctrl, as its full size is given as the transfer length.
int PdDataOxu::getNVMeIdentityData(nvme_identify_ctrl* dataPtr) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getNVMeIdentityData");
    if (!dataPtr || !controllerPtr_)
        return -1;
    // The parentheses zero the capsule, so the command bytes not set below go out as zero.
    std::unique_ptr<OXU_NVME_ENCAPSULATED> capsule(new (std::nothrow) OXU_NVME_ENCAPSULATED());
    if (!capsule)
        return -1;
    capsule->revision = 1;
    capsule->NVMeEncapSize = 64;
    capsule->NVMeEncapErrorReplySize = 48;
    capsule->NVMeEncapCommand[0] = 0x06;   // Identify
    // Byte 40 is the low byte of command dword 10 (10 * 4), where Identify keeps its selector.
    capsule->NVMeEncapCommand[40] = 0x01;  // CNS: the controller
    NvmeOxuDpParams request(OXU_CMD_OP_NVME, passThruTarget(), sizeof(OXU_NVME_ENCAPSULATED),
                            reinterpret_cast<U8*>(capsule.get()), sizeof(nvme_identify_ctrl),
                            reinterpret_cast<U8*>(dataPtr), OXU_DIR_READ, kNvmeIdentifyFlags, 0,
                            nullptr, 0, 0);
    const int status = controllerPtr_->execute(&request);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getNVMeIdentityData retCode = %d", status);
    return status;
}

// Turns the record's width code into a number of PCIe lanes; 0 means the code is not one of the
// four known here.
int PdDataOxu::getNVMeMaxWidth(int width) {
    switch (width) {
        case KX_PD_WIDTH_PCIE_1:
            return 1;
        case KX_PD_WIDTH_PCIE_2:
            return 2;
        case KX_PD_WIDTH_PCIE_4:
            return 4;
        case KX_PD_WIDTH_PCIE_8:
            return 8;
    }
    return 0;
}

// keyID is changed only on success; after an error it still holds what the caller put in.
int PdDataOxu::getKeyID(std::string& keyID) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getKeyID");
    U16 deviceId = 0;
    int status = getDeviceId(&deviceId);
    if (status == 0) {
        U8 buffer[256] = {};
        DcmdOxuDpParams request(KX_DCMD_CTRL_LOCK_KEY_KEYID_GET, pdoxu::deviceMailbox(deviceId),
                                buffer, 0, 0, 0, sizeof(buffer));
        status = controllerPtr_->execute(&request);
        // The length is bounded at 255, so an answer without a terminator does not lead the read
        // out of the buffer.
        if (status == 0)
            keyID.assign(reinterpret_cast<const char*>(buffer),
                         strnlen(reinterpret_cast<const char*>(buffer), sizeof(buffer) - 1));
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getKeyID retCode = %d", status);
    return status;
}

// Reads LBAcount blocks one at a time, so buff must hold LBAcount times the drive's block size.
// The first failure stops the loop and leaves the blocks before it filled; a count of zero
// succeeds without a read.
int PdDataOxu::readSector(U8* buff, int startLBA, int LBAcount) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::readSector");
    U16 blockSize = 0;
    int status = getBlockSize(&blockSize);
    if (status != 0) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::readSector retCode = %d", status);
        return status;
    }
    // scanPdPartitions uses the same fallback to size its buffers, so a change to one must be made
    // to both.
    if (blockSize == 0)
        blockSize = 512;
    for (int i = 0; i < LBAcount; ++i) {
        // The cast back to unsigned lets block numbers above 0x7FFFFFFF pass through the int
        // parameter.
        const U32 lba = static_cast<U32>(startLBA) + static_cast<U32>(i);
        // READ(10): the block number goes in bytes 2-5, high byte first, and the transfer length
        // in bytes 7-8 is one block.
        const U8 cdb[10] = {0x28,
                            0x00,
                            static_cast<U8>(lba >> 24),
                            static_cast<U8>(lba >> 16),
                            static_cast<U8>(lba >> 8),
                            static_cast<U8>(lba),
                            0x00,
                            0x00,
                            0x01,
                            0x00};
        U8 sense[32] = {};
        status = sendDriveScsi(passThruTarget(), cdb, sizeof(cdb),
                               buff + static_cast<size_t>(i) * blockSize, blockSize, OXU_DIR_READ,
                               sizeof(sense), sense);
        if (status != 0)
            break;
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::readSector retCode = %d", status);
    return status;
}

// Looks for partitions, first in the table of block 0 and then, if that only announces a GPT, in
// the GPT entries. True means that a boot or a user partition was found or that the drive's size
// is unknown.
bool PdDataOxu::scanPdPartitions() {
    DEBUG_LOG(INFO, "Entering PdDataOxu::scanPdPartitions");
    U16 blockSize = 0;
    U64 coerced = 0;
    if (getBlockSize(&blockSize) != 0 || getCoercedSize(&coerced) != 0) {
        // A drive that cannot be looked at is taken as holding data.
        DEBUG_LOG(INFO, "Exiting PdDataOxu::scanPdPartitions: unknown size, answering true");
        return true;
    }
    if (blockSize == 0)
        blockSize = 512;
    // At least 4096 bytes, so the fixed offsets up to 511 exist whatever block size is reported.
    std::vector<U8> block(blockSize > 4096 ? blockSize : 4096, 0);
    if (readSector(block.data(), 0, 1) != 0) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::scanPdPartitions: block 0 unreadable");
        return false;
    }
    bool boot = false, user = false, gpt = false;
    // Without the boot signature there is no table to read; all flags stay false.
    if (block[510] == 0x55 && block[511] == 0xAA) {
        for (size_t i = 0; i < 4; ++i) {
            // The four 16-byte entries fill bytes 446 to 509, just before the signature. Within an
            // entry, byte 0 is the boot flag, byte 4 the type, byte 8 the first block and byte 12
            // the block count.
            const U8* entry = &block[446 + 16 * i];
            // Type 0xEE marks the protective entry of a GPT disk; the real partitions are listed
            // elsewhere.
            if (entry[0] == 0 && entry[4] == 0xEE) {
                gpt = true;
                break;
            }
            // An entry counts as in use if it has blocks and starts within the drive. Start 2048
            // with count 1000000 qualifies on a larger drive; an all-zero entry fails on its
            // count.
            if (le32(entry + 8) < coerced && le32(entry + 12) != 0)
                user = true;
            if (entry[0] == 0x80) {
                boot = true;
                break;
            }
        }
    }
    if (gpt) {
        // Anything found before the protective entry is dropped, so the GPT alone decides.
        boot = user = false;
        std::vector<U8> header(blockSize, 0);
        if (readSector(header.data(), 1, 1) != 0 ||
            std::memcmp(header.data(), "EFI PART", 8) != 0) {
            DEBUG_LOG(INFO, "Exiting PdDataOxu::scanPdPartitions: no GPT header");
            return false;
        }
        // The GPT header holds the first block of the entry array at byte 72 and the number of
        // entries at byte 80. The cap keeps a wild count from the drive to 128 * 128 = 16384
        // bytes.
        U32 count = le32(&header[80]);
        if (count > 128)
            count = 128;
        // Rounded up to whole blocks: 5 entries are 640 bytes, which take (640 + 511) / 512 = 2
        // blocks.
        const U32 blocks = (count * 128 + blockSize - 1) / blockSize;
        const U32 firstBlock = static_cast<U32>(le64(&header[72]));
        std::vector<U8> entries;
        try {
            entries.assign(static_cast<size_t>(blocks) * blockSize, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (blocks != 0 && readSector(entries.data(), static_cast<int>(firstBlock),
                                      static_cast<int>(blocks)) != 0) {
            DEBUG_LOG(INFO, "Exiting PdDataOxu::scanPdPartitions: entries unreadable");
            return false;
        }
        for (U32 i = 0; i < count; ++i) {
            const U8* entry = &entries[static_cast<size_t>(i) * 128];
            // An entry starts with its 16-byte type. An EFI system partition settles the answer,
            // so the search ends.
            if (std::memcmp(entry, kEfiSystemPartition, sizeof(kEfiSystemPartition)) == 0) {
                boot = true;
                break;
            }
            // First and last block of the partition. An unused entry has zero in both and fails
            // the first comparison.
            const U64 first = le64(entry + 32), last = le64(entry + 40);
            if (first < last && first < coerced && last < coerced)
                user = true;
        }
    }
    DEBUG_LOG(EVERYTHING, "PdDataOxu::scanPdPartitions boot %d user %d gpt %d", boot, user, gpt);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::scanPdPartitions");
    return boot || user;
}

// vendName needs nine bytes: the eight of the INQUIRY vendor field, with its padding spaces, and
// the terminator.
int PdDataOxu::getPDVendorName(char* vendName) {
    return withRecord([&](const KX_PD_INFO& info) {
        std::memcpy(vendName, &info.inquiryData[8], 8);
        vendName[8] = '\0';
    });
}

// Two bytes, high one first, so the result ends at 65535: 12 34 gives 4660. getPDPowerOnHours uses
// it on a log page reply.
U64 PdDataOxu::extractPOHFromInquiryData(U8* inquiryData, int offset) {
    return be16(inquiryData + offset);
}

void PdDataOxu::issueDelay() {
    System::getInstance()->sysSleep(kSelfTestPollSeconds);
}

// Splits fixed-format sense data into key, ASC and ASCQ. On failure the three numbers keep their
// old values and only errMsg is set, so the status has to be checked first.
int PdDataOxu::requestSenseData(int deviceId, int& nSense, int& nASQ, int& nASCQ,
                                std::string& errMsg) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::requestSenseData");
    // The 0x14 asks for 20 bytes, enough to reach the ASCQ in byte 13.
    const U8 cdb[6] = {0x03, 0x00, 0x00, 0x00, 0x14, 0x00};
    std::vector<U8> reply(kReplyArea, 0);
    const int status = sendDriveScsi(static_cast<U16>(deviceId), cdb, sizeof(cdb), reply.data(),
                                     kReplyArea, OXU_DIR_READ);
    if (status == 0) {
        nSense = reply[2] & 0x0F;
        nASQ = reply[12];
        nASCQ = reply[13];
        DEBUG_LOG(EVERYTHING, "PdDataOxu::requestSenseData key %d ASC 0x%02X ASCQ 0x%02X", nSense,
                  nASQ, nASCQ);
    } else {
        errMsg = "Unable to retrieve the sense data from the drive";
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::requestSenseData retCode = %d", status);
    return status;
}

// Reads the self-test results log, page 10h with page control 01, into a buffer of at least 32
// bytes. The caller checks beforehand that the drive lists the page.
int PdDataOxu::getSASPdPOH(U8* pPdDataBuff) {
    const U8 cdb[10] = {0x4D, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00};
    return sendDriveScsi(passThruTarget(), cdb, sizeof(cdb), pPdDataBuff, 32, OXU_DIR_READ);
}

// Polls the drive's sense data until its self-test has ended, for a bounded
// time.
int PdDataOxu::waitForSelfTest(std::string& errorMsg) {
    int key = 0, asc = 0, ascq = 0;
    // Only the sleeps are counted, not the time the requests take. Polls happen at 0, 3, ... 300
    // seconds, so up to 101 polls with 100 sleeps between them.
    for (unsigned waited = 0;; waited += kSelfTestPollSeconds) {
        const int status = requestSenseData(passThruTarget(), key, asc, ascq, errorMsg);
        // A drive that cannot tell how its self-test went has not passed it.
        if (status != 0)
            return status;
        if (!(key == kSenseNotReady && asc == kAscNotReady && ascq == kAscqSelfTestInProgress))
            break;
        if (waited >= kSelfTestMaxWaitSeconds) {
            errorMsg = "Self test did not complete on the drive in time";
            return -1;
        }
        issueDelay();
    }
    // The test is no longer running; any remaining sense key, including "not ready" for another
    // reason, counts as a failure.
    if (key != 0) {
        errorMsg = "Self test failed on the drive";
        return -1;
    }
    return 0;
}

// Runs a short self-test unless ignore is set, then reads the hours in the way that suits the
// interface. *poh is written only on success. Without a drive record or provider it returns an
// error and leaves errorMsg alone.
int PdDataOxu::getPDPowerOnHours(U64* poh, std::string& errorMsg, bool ignore) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getPDPowerOnHours");
    int status = getKxPdInfo();
    if (status != 0)
        return status;
    if (!haveProvider())
        return -1;
    if (!ignore) {
        // Self-test code 1 in the top three bits of byte 1 starts the short test in the
        // background. The command returns before the test ends, hence the wait below.
        const U8 selfTest[6] = {0x1D, 0x20, 0x00, 0x00, 0x00, 0x00};
        std::vector<U8> unused(kReplyArea, 0);
        status = sendDriveScsi(passThruTarget(), selfTest, sizeof(selfTest), unused.data(),
                               kReplyArea, OXU_DIR_NONE);
        if (status != 0) {
            errorMsg = "Self test failed or un-supported on the drive.";
            DEBUG_LOG(INFO, "Exiting PdDataOxu::getPDPowerOnHours retCode = %d", status);
            return status;
        }
        // On the SAS and NVMe path the hours come from the self-test log, which records them for
        // each test. Reading before the test has ended could miss its entry; with ignore set, the
        // figure is from an earlier test.
        status = waitForSelfTest(errorMsg);
        if (status != 0) {
            DEBUG_LOG(INFO, "Exiting PdDataOxu::getPDPowerOnHours retCode = %d", status);
            return status;
        }
    }
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    const U8 intf = static_cast<U8>(info.state.intf);
    U64 hours = 0;
    // A SATA drive behind a bridge matches neither this branch nor the next and ends as
    // unsupported.
    if (intf == kIntfSata && info.satBridgeExists == 0) {
        // Register frame from host to device: command 0xB0 (SMART), feature 0xD0 (read data), the
        // 4F/C2 signature SMART requires, and a sector count of 1 in byte 12.
        const U8 fis[20] = {0x27, 0x80, 0xB0, 0xD0, 0x00, 0x4F, 0xC2,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
        U8 smart[512] = {};
        status = sendDriveStp(fis, smart, sizeof(smart), OXU_DIR_READ, kStpRead);
        if (status != 0) {
            errorMsg = "Unable to retrieve accumulated power on hours from the drive";
            DEBUG_LOG(INFO, "Exiting PdDataOxu::getPDPowerOnHours retCode = %d", status);
            return status;
        }
        // Looks for attribute 9, power-on time. If it is absent, hours stays 0 and the call still
        // succeeds.
        for (U32 i = 0; i < kSmartAttributeEntries; ++i) {
            const U8* entry = &smart[2 + 12 * i];
            if (entry[0] != 9)
                continue;
            // The raw value is read as whole hours in bytes 5-8 and a millisecond part in bytes
            // 9-11. A part of 5400000 is 1.5 hours and adds 1, since the cast drops the fraction.
            const U32 milliseconds = static_cast<U32>(entry[9]) | static_cast<U32>(entry[10]) << 8 |
                                     static_cast<U32>(entry[11]) << 16;
            hours =
                le32(entry + 5) + static_cast<U64>(static_cast<float>(milliseconds) / 3600000.0f);
        }
    } else if (intf == kIntfSas || intf == kIntfNvme) {
        // False here may also mean that the page list could not be read.
        if (!isDriveLogPageSupported(0x10)) {
            errorMsg = "Un-supported drive option";
            DEBUG_LOG(INFO, "Exiting PdDataOxu::getPDPowerOnHours retCode = -1");
            return -1;
        }
        U8 log[32] = {};
        status = getSASPdPOH(log);
        if (status != 0) {
            errorMsg = "Unable to retrieve accumulated power on hours from the drive";
            DEBUG_LOG(INFO, "Exiting PdDataOxu::getPDPowerOnHours retCode = %d", status);
            return status;
        }
        // The newest log entry has its result in byte 8 and its hours in bytes 10-11; 01 F4 gives
        // 500. Zero hours are believed only next to a passed short test, as on a drive in its
        // first hour; otherwise an empty entry would pass for a reading.
        if (log[10] != 0 || log[11] != 0) {
            hours = extractPOHFromInquiryData(log, 10);
        } else if (log[8] != kShortSelfTestPassed) {
            errorMsg = "Unable to retrieve accumulated power on hours from the drive";
            DEBUG_LOG(INFO, "Exiting PdDataOxu::getPDPowerOnHours retCode = -1");
            return -1;
        }
    } else {
        errorMsg = "Un-supported drive";
        DEBUG_LOG(INFO, "Exiting PdDataOxu::getPDPowerOnHours retCode = -1");
        return -1;
    }
    *poh = hours;
    DEBUG_LOG(EVERYTHING, "PdDataOxu::getPDPowerOnHours hours %llu",
              static_cast<unsigned long long>(hours));
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getPDPowerOnHours retCode = 0");
    return 0;
}
