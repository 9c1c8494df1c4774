// SCSI, STP, NVMe and SMP pass-through: the record's head and areas are
// checked against the size the caller gave, the addressed device is looked
// up among the controller's drives, virtual drives and expanders, and a small
// set of identification commands is answered; anything else is refused the
// way a device refuses a command it does not implement.
#include <cstring>
#include <string>
#include <vector>

#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

using Bytes = std::vector<U8>;

// Left-aligned, blank-padded text of a fixed-width identification field.
void putPadded(Bytes& out, size_t at, size_t width, const std::string& value) {
    for (size_t i = 0; i < width; ++i)
        out[at + i] = i < value.size() ? static_cast<U8>(value[i]) : ' ';
}

void putLe(Bytes& out, size_t at, size_t width, U64 value) {
    for (size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<U8>(value >> (8 * i));
}

std::string lastChars(const std::string& s, size_t n) {
    return s.size() > n ? s.substr(s.size() - n) : s;
}

// Writes into the caller's record at `offset`, clipped to the record.
void putInRecord(QJ_LIB_CMD_PARAM_T& p, size_t offset, const void* src, size_t n) {
    if (offset >= p.dataSize)
        return;
    const size_t room = p.dataSize - offset;
    std::memcpy(static_cast<U8*>(p.pData) + offset, src, n < room ? n : room);
}

U8* area(QJ_LIB_CMD_PARAM_T& p, size_t offset) {
    return static_cast<U8*>(p.pData) + offset;
}

// ---- SCSI ----

struct ScsiAnswer {
    U8 status = 0;  // SCSI status byte
    U8 sense[32] = {};
    Bytes data;
};

void checkCondition(ScsiAnswer& a, U8 key, U8 asc, U8 ascq) {
    a.status = 0x02;
    a.data.clear();
    std::memset(a.sense, 0, sizeof(a.sense));
    a.sense[0] = 0x70;  // current error, fixed format
    a.sense[2] = key;
    a.sense[7] = 10;  // additional sense length
    a.sense[12] = asc;
    a.sense[13] = ascq;
}

struct ScsiIdentity {
    std::string vendor, product, revision, serial;
};

// What the device reports in its inquiry data; SATA and NVMe drives behind the
// controller answer through its SCSI translation.
ScsiIdentity scsiIdentity(const Json& dev, bool virtualDrive) {
    if (virtualDrive)
        return {text(dev, "vendor", "KX"), text(dev, "product", "Virtual Drive"),
                text(dev, "revision", "1.00"), text(dev, "serial")};
    const std::string iface = text(dev, "interface", "SAS");
    const std::string product = text(dev, "product");
    const std::string revision = text(dev, "revision");
    if (iface == "SATA")
        return {"ATA", product.substr(0, 16), lastChars(revision, 4), text(dev, "serial")};
    if (iface == "NVMe")
        return {"NVMe", product.substr(0, 16), revision.substr(0, 4), text(dev, "serial")};
    return {text(dev, "vendor"), product, revision, text(dev, "serial")};
}

ScsiAnswer scsiAnswer(const Json& dev, bool virtualDrive, const U8* cdb) {
    ScsiAnswer a;
    const ScsiIdentity id = scsiIdentity(dev, virtualDrive);
    switch (cdb[0]) {
        case 0x00:  // TEST UNIT READY
            return a;
        case 0x12: {  // INQUIRY
            const bool evpd = (cdb[1] & 0x01) != 0;
            const U8 page = cdb[2];
            if (!evpd && page == 0) {
                a.data.assign(36, 0);
                a.data[2] = 0x06;  // SPC-4
                a.data[3] = 0x02;  // response data format
                a.data[4] = 31;    // additional length
                a.data[7] = 0x02;  // command queuing
                putPadded(a.data, 8, 8, id.vendor);
                putPadded(a.data, 16, 16, id.product);
                putPadded(a.data, 32, 4, id.revision);
            } else if (evpd && page == 0x00) {
                a.data = {0x00, 0x00, 0x00, 0x02, 0x00, 0x80};
            } else if (evpd && page == 0x80) {
                a.data.assign(4, 0);
                a.data[1] = 0x80;
                a.data[3] = static_cast<U8>(id.serial.size());
                a.data.insert(a.data.end(), id.serial.begin(), id.serial.end());
            } else {
                checkCondition(a, 0x05, 0x24, 0x00);  // invalid field in CDB
                return a;
            }
            const size_t allocation = (size_t(cdb[3]) << 8) | cdb[4];
            if (a.data.size() > allocation)
                a.data.resize(allocation);
            return a;
        }
    }
    checkCondition(a, 0x05, 0x20, 0x00);  // invalid command operation code
    return a;
}

// ---- ATA (STP) ----

void putAtaText(Bytes& id, size_t word, size_t words, const std::string& value) {
    // Two characters per word, the first in the high byte.
    for (size_t i = 0; i < words * 2; ++i) {
        const U8 ch = i < value.size() ? static_cast<U8>(value[i]) : ' ';
        id[word * 2 + (i ^ 1)] = ch;
    }
}

Bytes ataIdentify(const Json& drive) {
    Bytes id(512, 0);
    const U64 blocks = num(drive, "blocks");
    const U64 blockSize = num(drive, "blockSize", 512);
    putLe(id, 0 * 2, 2, 0x0040);
    putAtaText(id, 10, 10, text(drive, "serial"));
    putAtaText(id, 23, 4, text(drive, "revision"));
    putAtaText(id, 27, 20, text(drive, "product"));
    putLe(id, 49 * 2, 2, 0x0300);  // LBA and DMA
    putLe(id, 60 * 2, 4, blocks < 0x0FFFFFFF ? blocks : 0x0FFFFFFF);
    putLe(id, 80 * 2, 2, 0x01F0);  // ATA8-ACS and earlier
    putLe(id, 83 * 2, 2, 0x4400);  // 48-bit addressing
    putLe(id, 86 * 2, 2, 0x0400);
    putLe(id, 100 * 2, 8, blocks);
    if (blockSize > 512) {
        putLe(id, 106 * 2, 2, 0x5000);  // logical sector longer than 256 words
        putLe(id, 117 * 2, 4, blockSize / 2);
    } else {
        putLe(id, 106 * 2, 2, 0x4000);
    }
    // Integrity word: signature, then the byte that makes the sum zero.
    id[510] = 0xA5;
    U8 sum = 0;
    for (size_t i = 0; i < 511; ++i)
        sum = static_cast<U8>(sum + id[i]);
    id[511] = static_cast<U8>(0x100 - sum);
    return id;
}

// ---- NVMe ----

Bytes nvmeIdentify(const Json& drive, U8 cns, bool* ok) {
    *ok = true;
    Bytes out(4096, 0);
    if (cns == 0x01) {  // controller
        putPadded(out, 4, 20, text(drive, "serial"));
        putPadded(out, 24, 40, text(drive, "product"));
        putPadded(out, 64, 8, text(drive, "revision"));
        putLe(out, 516, 4, 1);  // one namespace
        return out;
    }
    if (cns == 0x00) {  // namespace
        const U64 blocks = num(drive, "blocks");
        U64 blockSize = num(drive, "blockSize", 512);
        U8 shift = 0;
        while (blockSize > 1) {
            blockSize >>= 1;
            ++shift;
        }
        putLe(out, 0, 8, blocks);
        putLe(out, 8, 8, blocks);
        putLe(out, 16, 8, blocks);
        out[130] = shift;  // LBA format 0
        return out;
    }
    *ok = false;
    return {};
}

}  // namespace

const char* dirName(U8 dir) {
    static const char* const names[] = {"none", "write", "read", "both"};
    return dir < 4 ? names[dir] : "invalid";
}

bool readsData(U8 dir) {
    return dir == QJ_DIR_READ || dir == QJ_DIR_BOTH;
}

U32 handleScsi(Session& s, Call& c) {
    QJ_LIB_CMD_PARAM_T& p = *c.param;
    QJ_SCSI_PASSTHRU_T head;
    U32 answer = readHead(p, head);
    if (answer != status::kOk)
        return answer;
    const size_t cdbLen = head.cdbLength < 16 ? head.cdbLength : 16;
    c.line["target"] = head.targetId;
    c.line["device"] = head.cmd == QJ_CMD_OP_PD_SCSI ? "pd" : "ld";
    c.line["lun"] = head.lun;
    c.line["cdb"] = hex(head.cdb, cdbLen);
    c.line["dir"] = dirName(head.dir);
    c.line["length"] = head.dataSize;
    if (QJ_SCSI_PASSTHRU_HEAD_SIZE + U64(head.dataSize) > p.dataSize)
        return status::kLibBadSize;
    const Json* ctrl = servingController(s, c, requestKey(p), &answer);
    if (!ctrl)
        return answer;
    if (head.cmd > QJ_CMD_OP_PD_SCSI || head.dir > QJ_DIR_BOTH || head.cdbLength == 0 ||
        head.cdbLength > 16)
        return status::kFwInvalidParameter;
    const bool virtualDrive = head.cmd == QJ_CMD_OP_LD_SCSI;
    const Json* dev =
        virtualDrive ? findVirtualDrive(*ctrl, head.targetId) : findDrive(*ctrl, head.targetId);
    if (!dev)
        return status::kFwDeviceNotFound;

    const ScsiAnswer a = scsiAnswer(*dev, virtualDrive, head.cdb);
    putInRecord(p, offsetof(QJ_SCSI_PASSTHRU_T, scsiStatus), &a.status, 1);
    putInRecord(p, offsetof(QJ_SCSI_PASSTHRU_T, pRequestSenseData), a.sense, sizeof(a.sense));
    if (readsData(head.dir))
        c.deliver(area(p, QJ_SCSI_PASSTHRU_HEAD_SIZE), head.dataSize, a.data.data(), a.data.size());
    c.line["scsiStatus"] = a.status;
    return a.status == 0 ? status::kOk : status::kFwScsiDoneWithError;
}

U32 handleStp(Session& s, Call& c) {
    QJ_LIB_CMD_PARAM_T& p = *c.param;
    QJ_STP_PASSTHRU_T head;
    U32 answer = readHead(p, head);
    if (answer != status::kOk)
        return answer;
    U8 fis[20];
    std::memcpy(fis, head.fis, sizeof(fis));
    c.line["target"] = head.targetId;
    c.line["fisCommand"] = fis[2];
    c.line["dir"] = dirName(head.dir);
    c.line["length"] = head.dataLen;
    c.line["fisResponseLen"] = head.fisResponseLen;
    const U64 dataAt = QJ_STP_PASSTHRU_HEAD_SIZE + U64(head.fisResponseLen);
    if (dataAt + head.dataLen > p.dataSize)
        return status::kLibBadSize;
    const Json* ctrl = servingController(s, c, requestKey(p), &answer);
    if (!ctrl)
        return answer;
    if (head.dir > QJ_DIR_BOTH || fis[0] != 0x27)  // a host-to-device register FIS
        return status::kFwInvalidParameter;
    const Json* drive = findDrive(*ctrl, head.targetId);
    if (!drive)
        return status::kFwDeviceNotFound;
    if (text(*drive, "interface", "SAS") != "SATA")
        return status::kFwPdTypeWrong;

    // Device-to-host register FIS: ready, or aborted with the command refused.
    U8 d2h[20] = {0x34};
    const bool identify = fis[2] == 0xEC;
    d2h[2] = identify ? 0x50 : 0x51;
    d2h[3] = identify ? 0x00 : 0x04;
    if (identify && readsData(head.dir)) {
        const Bytes id = ataIdentify(*drive);
        c.deliver(area(p, dataAt), head.dataLen, id.data(), id.size());
    }
    const size_t fisRoom = head.fisResponseLen < sizeof(d2h) ? head.fisResponseLen : sizeof(d2h);
    std::memcpy(area(p, QJ_STP_PASSTHRU_HEAD_SIZE), d2h, fisRoom);
    return identify ? status::kOk : status::kFwScsiDoneWithError;
}

U32 handleNvme(Session& s, Call& c) {
    QJ_LIB_CMD_PARAM_T& p = *c.param;
    QJ_NVME_ENCAPSULATION_T head;
    U32 answer = readHead(p, head);
    if (answer != status::kOk)
        return answer;
    const U8* cmd = head.encapsulatedNVMeCmd;
    c.line["target"] = head.targetId;
    c.line["nvmeOpcode"] = cmd[0];
    c.line["dir"] = dirName(head.dir);
    c.line["length"] = head.dataSize;
    if (QJ_NVME_ENCAPSULATION_HEAD_SIZE + U64(head.dataSize) > p.dataSize)
        return status::kLibBadSize;
    const Json* ctrl = servingController(s, c, requestKey(p), &answer);
    if (!ctrl)
        return answer;
    if (head.dir > QJ_DIR_BOTH || head.encapsulatedCmdLength < 64 ||
        head.encapsulatedCmdLength > sizeof(head.encapsulatedNVMeCmd))
        return status::kFwInvalidParameter;
    const Json* drive = findDrive(*ctrl, head.targetId);
    if (!drive)
        return status::kFwDeviceNotFound;
    if (text(*drive, "interface", "SAS") != "NVMe")
        return status::kFwPdTypeWrong;
    if (cmd[0] != 0x06)  // only the admin Identify command is answered
        return status::kFwScsiDoneWithError;
    bool ok = false;
    const Bytes data = nvmeIdentify(*drive, cmd[40], &ok);
    if (!ok)
        return status::kFwScsiDoneWithError;
    if (readsData(head.dir))
        c.deliver(area(p, QJ_NVME_ENCAPSULATION_HEAD_SIZE), head.dataSize, data.data(),
                  data.size());
    return status::kOk;
}

U32 handleSmp(Session& s, Call& c) {
    QJ_LIB_CMD_PARAM_T& p = *c.param;
    QJ_SMP_PASSTHRU_EXT_T head;
    U32 answer = readHead(p, head);
    if (answer != status::kOk)
        return answer;
    char sas[24];
    std::snprintf(sas, sizeof(sas), "0x%016llX", static_cast<unsigned long long>(head.sasAddr));
    c.line["sasAddress"] = sas;
    c.line["port"] = head.sasPortNumber;
    c.line["dir"] = dirName(head.dir);
    c.line["length"] = head.responseLen;
    c.line["requestLen"] = head.requestLen;
    const U64 requestAt = QJ_SMP_PASSTHRU_EXT_HEAD_SIZE + U64(head.responseLen);
    if (requestAt + head.requestLen > p.dataSize)
        return status::kLibBadSize;
    const U8* request = area(p, requestAt);
    if (head.requestLen >= 2)
        c.line["smpFunction"] = request[1];
    const Json* ctrl = servingController(s, c, requestKey(p), &answer);
    if (!ctrl)
        return answer;
    if (head.dir > QJ_DIR_BOTH || head.requestLen < 4 || request[0] != 0x40)
        return status::kFwInvalidParameter;
    const Json* expander = findExpander(*ctrl, head.sasAddr);
    if (!expander)
        return status::kFwDeviceNotFound;

    const U8 function = request[1];
    Bytes response;
    if (function == 0x01) {  // REPORT MANUFACTURER INFORMATION
        response.assign(64, 0);
        response[3] = 14;  // response length in dwords, without the CRC
        putPadded(response, 8, 8, text(*expander, "vendor"));
        putPadded(response, 16, 16, text(*expander, "product"));
        putPadded(response, 32, 4, text(*expander, "revision"));
    } else if (function == 0x00 && !member(*expander, "phyCount").is_null()) {
        // REPORT GENERAL, which only an expander (an enclosure with PHYs) answers.
        response.assign(76, 0);
        response[3] = 17;  // response length in dwords, without the CRC
        response[9] = static_cast<U8>(num(*expander, "phyCount"));
    } else {
        response.assign(8, 0);
        response[2] = 0x01;  // unknown SMP function
    }
    response[0] = 0x41;
    response[1] = function;
    c.deliver(area(p, QJ_SMP_PASSTHRU_EXT_HEAD_SIZE), head.responseLen, response.data(),
              response.size());
    return status::kOk;
}

}  // namespace corbelixsim
