// SCSI, STP, NVMe and SMP pass-through: the record's head and areas are
// checked against the size the caller gave, the addressed device is looked
// up among the controller's drives, virtual drives and expanders, and the
// request is handed to the device: drives answer in SimScsiDrive.cpp,
// SimAtaDrive.cpp and SimNvmeDrive.cpp, virtual drives their inquiry data
// here; anything else is refused the way a device refuses a command it does
// not implement.
#include <cstring>
#include <string>
#include <vector>

#include "sim/corbelix/SimBgOps.h"
#include "sim/corbelix/SimDrive.h"
#include "sim/corbelix/SimExpanders.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimSes.h"
#include "sim/corbelix/SimStatus.h"
#include "sim/corbelix/SimVdOps.h"

namespace corbelixsim {

namespace {

// Left-aligned, blank-padded text of a fixed-width identification field.
void putPadded(Bytes& out, size_t at, size_t width, const std::string& value) {
    for (size_t i = 0; i < width; ++i)
        out[at + i] = i < value.size() ? static_cast<U8>(value[i]) : ' ';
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

// A virtual drive answers its standard inquiry data and the two VPD pages
// that name it.
ScsiAnswer virtualDriveAnswer(const Json& vd, const U8* cdb) {
    ScsiAnswer a;
    if (cdb[0] == 0x00)  // TEST UNIT READY
        return a;
    if (cdb[0] != 0x12) {
        checkCondition(a, 0x05, 0x20, 0x00);  // invalid command operation code
        return a;
    }
    const bool evpd = (cdb[1] & 0x01) != 0;
    const U8 page = cdb[2];
    const std::string serial = text(vd, "serial");
    if (!evpd && page == 0) {
        a.data.assign(36, 0);
        a.data[2] = 0x06;  // SPC-4
        a.data[3] = 0x02;  // response data format
        a.data[4] = 31;    // additional length
        a.data[7] = 0x02;  // command queuing
        putPadded(a.data, 8, 8, text(vd, "vendor", "KX"));
        putPadded(a.data, 16, 16, text(vd, "product", "Virtual Drive"));
        putPadded(a.data, 32, 4, text(vd, "revision", "1.00"));
    } else if (evpd && page == 0x00) {
        a.data = {0x00, 0x00, 0x00, 0x02, 0x00, 0x80};
    } else if (evpd && page == 0x80) {
        a.data.assign(4, 0);
        a.data[1] = 0x80;
        a.data[3] = static_cast<U8>(serial.size());
        a.data.insert(a.data.end(), serial.begin(), serial.end());
    } else {
        checkCondition(a, 0x05, 0x24, 0x00);  // invalid field in CDB
        return a;
    }
    const size_t allocation = (size_t(cdb[3]) << 8) | cdb[4];
    if (a.data.size() > allocation)
        a.data.resize(allocation);
    return a;
}

}  // namespace

const char* dirName(U8 dir) {
    static const char* const names[] = {"none", "write", "read", "both"};
    return dir < 4 ? names[dir] : "invalid";
}

bool readsData(U8 dir) {
    return dir == QJ_DIR_READ || dir == QJ_DIR_BOTH;
}

bool sendsData(U8 dir) {
    return dir == QJ_DIR_WRITE || dir == QJ_DIR_BOTH;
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
    if (sendsData(head.dir))
        c.line["dataDigest"] = dataDigest(s, area(p, QJ_SCSI_PASSTHRU_HEAD_SIZE), head.dataSize);
    const Json* ctrl = servingController(s, c, requestKey(p), &answer);
    if (!ctrl)
        return answer;
    if (head.cmd > QJ_CMD_OP_PD_SCSI || head.dir > QJ_DIR_BOTH || head.cdbLength == 0 ||
        head.cdbLength > 16)
        return status::kFwInvalidParameter;
    const bool virtualDrive = head.cmd == QJ_CMD_OP_LD_SCSI;
    U8* data = area(p, QJ_SCSI_PASSTHRU_HEAD_SIZE);
    ScsiAnswer a;
    if (virtualDrive) {
        const Json* vd = findVirtualDrive(*ctrl, head.targetId);
        if (!vd)
            return status::kFwDeviceNotFound;
        const bool blockRead = head.cdb[0] == 0x28 || head.cdb[0] == 0x88;
        a = blockRead ? virtualDriveRead(*ctrl, *vd, head.cdb, head.dataSize)
                      : virtualDriveAnswer(*vd, head.cdb);
    } else {
        // A self-test whose time is over ends before the drive answers.
        settleBackgroundOps(s, *ctrl);
        const bool writes = head.dir == QJ_DIR_WRITE || head.dir == QJ_DIR_BOTH;
        // SES pages go to the enclosure's SES processor; other enclosure
        // commands and firmware transfers to the download engine.
        if (sesRoad(*ctrl, head.targetId, head.cdb, cdbLen, a)) {
        } else if (!firmwareRoad(s, *ctrl, head.targetId, head.cdb, cdbLen, writes ? data : nullptr,
                          writes ? head.dataSize : 0, a)) {
            KX_PD_INFO info;
            const Json* doc = liveDrive(*ctrl, head.targetId, info);
            if (!doc)
                return status::kFwDeviceNotFound;
            DriveContext d{s, *doc, info};
            a = scsiDriveAnswer(d, head.cdb, cdbLen, writes ? data : nullptr,
                                writes ? head.dataSize : 0);
        }
    }
    putInRecord(p, offsetof(QJ_SCSI_PASSTHRU_T, scsiStatus), &a.status, 1);
    putInRecord(p, offsetof(QJ_SCSI_PASSTHRU_T, pRequestSenseData), a.sense, sizeof(a.sense));
    U32 moved = 0;
    if (readsData(head.dir))
        moved = static_cast<U32>(c.deliver(data, head.dataSize, a.data.data(), a.data.size()));
    // The count of bytes the device moved, as the library reports it back.
    if (readsData(head.dir))
        putInRecord(p, offsetof(QJ_SCSI_PASSTHRU_T, dataSize), &moved, sizeof(moved));
    c.line["scsiStatus"] = a.status;
    if (a.status != 0) {
        c.line["sense"] = hex(a.sense + 12, 2);
        c.line["senseKey"] = a.sense[2] & 0x0F;
    }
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
    c.line["fis"] = hex(fis, sizeof(fis));
    c.line["stpFlags"] = head.stpFlags;
    c.line["dir"] = dirName(head.dir);
    c.line["length"] = head.dataLen;
    c.line["fisResponseLen"] = head.fisResponseLen;
    const U64 dataAt = QJ_STP_PASSTHRU_HEAD_SIZE + U64(head.fisResponseLen);
    if (dataAt + head.dataLen > p.dataSize)
        return status::kLibBadSize;
    if (sendsData(head.dir))
        c.line["dataDigest"] = dataDigest(s, area(p, dataAt), head.dataLen);
    const Json* ctrl = servingController(s, c, requestKey(p), &answer);
    if (!ctrl)
        return answer;
    if (head.dir > QJ_DIR_BOTH || fis[0] != 0x27)  // a host-to-device register FIS
        return status::kFwInvalidParameter;
    settleBackgroundOps(s, *ctrl);
    KX_PD_INFO info;
    const Json* doc = liveDrive(*ctrl, head.targetId, info);
    if (!doc)
        return status::kFwDeviceNotFound;
    if (text(*doc, "interface", "SAS") != "SATA")
        return status::kFwPdTypeWrong;
    DriveContext d{s, *doc, info};
    AtaCommand cmd;
    cmd.command = fis[2];
    cmd.features = static_cast<U16>(fis[3] | fis[11] << 8);
    cmd.lba = U64(fis[4]) | U64(fis[5]) << 8 | U64(fis[6]) << 16 | U64(fis[8]) << 24 |
              U64(fis[9]) << 32 | U64(fis[10]) << 40;
    cmd.device = fis[7];
    cmd.count = static_cast<U16>(fis[12] | fis[13] << 8);
    U8* data = area(p, dataAt);
    const bool writes = head.dir == QJ_DIR_WRITE || head.dir == QJ_DIR_BOTH;
    const AtaAnswer ata =
        ataDriveAnswer(d, cmd, writes ? data : nullptr, writes ? head.dataLen : 0);
    if (!ata.aborted && readsData(head.dir))
        c.deliver(data, head.dataLen, ata.data.data(), ata.data.size());

    // Device-to-host register FIS: ready, or aborted with the command refused.
    U8 d2h[20] = {0x34};
    d2h[2] = ata.aborted ? 0x51 : 0x50;
    d2h[3] = ata.aborted ? 0x04 : 0x00;
    const size_t fisRoom = head.fisResponseLen < sizeof(d2h) ? head.fisResponseLen : sizeof(d2h);
    std::memcpy(area(p, QJ_STP_PASSTHRU_HEAD_SIZE), d2h, fisRoom);
    return ata.aborted ? status::kFwScsiDoneWithError : status::kOk;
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
    c.line["cdw10"] = hex(cmd + 40, 4);
    // The whole submission entry: namespace, addresses and the other
    // command dwords tell one request from another as much as the opcode.
    c.line["command"] = hex(cmd, 64);
    c.line["nvmeFlags"] = head.encapsulatedNVMeFlags;
    c.line["dir"] = dirName(head.dir);
    c.line["length"] = head.dataSize;
    if (QJ_NVME_ENCAPSULATION_HEAD_SIZE + U64(head.dataSize) > p.dataSize)
        return status::kLibBadSize;
    if (sendsData(head.dir))
        c.line["dataDigest"] =
            dataDigest(s, area(p, QJ_NVME_ENCAPSULATION_HEAD_SIZE), head.dataSize);
    const Json* ctrl = servingController(s, c, requestKey(p), &answer);
    if (!ctrl)
        return answer;
    if (head.dir > QJ_DIR_BOTH || head.encapsulatedCmdLength < 64 ||
        head.encapsulatedCmdLength > sizeof(head.encapsulatedNVMeCmd))
        return status::kFwInvalidParameter;
    KX_PD_INFO info;
    const Json* doc = liveDrive(*ctrl, head.targetId, info);
    if (!doc)
        return status::kFwDeviceNotFound;
    if (text(*doc, "interface", "SAS") != "NVMe")
        return status::kFwPdTypeWrong;
    DriveContext d{s, *doc, info};
    Bytes data;
    if (!nvmeDriveAnswer(d, cmd, data))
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
    // The PHY a request names, and the rest of what it asks, by digest.
    if (head.requestLen >= 10)
        c.line["phy"] = request[9];
    if (head.requestLen != 0)
        c.line["dataDigest"] = dataDigest(s, request, head.requestLen);
    const Json* ctrl = servingController(s, c, requestKey(p), &answer);
    if (!ctrl)
        return answer;
    if (head.dir > QJ_DIR_BOTH || head.requestLen < 4 || request[0] != 0x40)
        return status::kFwInvalidParameter;
    Bytes response;
    // The expanders of the controller's SAS domain (SimExpanders.cpp).
    U32 refusal = status::kOk;
    if (answerExpanderSmp(*ctrl, head.sasAddr, head.sasPortNumber, request, head.requestLen,
                          response, &refusal)) {
        if (refusal != status::kOk)
            return refusal;
        c.deliver(area(p, QJ_SMP_PASSTHRU_EXT_HEAD_SIZE), head.responseLen, response.data(),
                  response.size());
        return status::kOk;
    }
    const Json* expander = findExpander(*ctrl, head.sasAddr);
    if (!expander)
        return status::kFwDeviceNotFound;

    const U8 function = request[1];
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
    } else if (function == 0x11 && head.requestLen >= 12) {
        // REPORT PHY ERROR LOG of the PHY the request's byte 9 names.
        const U8 phy = request[9];
        response.assign(28, 0);
        if (phy >= num(*expander, "phyCount")) {
            response[2] = 0x10;  // phy does not exist
        } else {
            response[3] = 6;  // response length in dwords, without the CRC
            response[9] = phy;
            const Json& errs = member(*expander, "phyErrors");
            const char* keys[] = {"invalidDwords", "disparityErrors", "lossOfDwordSync",
                                  "phyResets"};
            for (size_t i = 0; i < 4; ++i) {
                const U64 v = num(errs, keys[i]);
                for (size_t b = 0; b < 4; ++b)
                    response[12 + 4 * i + b] = static_cast<U8>(v >> (8 * (3 - b)));
            }
        }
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
