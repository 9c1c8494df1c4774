// DCMD pass-through: the request is judged by the opcode tables the tool
// builds its requests from, the way the firmware judges a frame, and then
// answered by opcode.

#include <map>
#include <utility>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OpcodeTable.h"
#include "sim/corbelix/SimBgOps.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

constexpr U32 kOemInfoOpcode = 0x010E8481;

bool lengthFits(const DcmdOpcodeAttr& row, U32 length) {
    switch (row.lengthRule) {
        case DCMD_LENGTH_FIXED:
            return length == row.length;
        case DCMD_LENGTH_DEFAULT:
        case DCMD_LENGTH_CALLER:
            return true;
        case DCMD_LENGTH_UNLISTED:
            return length == DCMD_LENGTH_NOT_LISTED;
    }
    return false;
}

bool fits(const DcmdOpcodeAttr& row, int forcedByte, const QJ_DCMD_INPUT_T& in) {
    if (in.flags != row.dir || !lengthFits(row, in.dataTransferLength))
        return false;
    return forcedByte < 0 || in.mbox.b[forcedByte] == 1;
}

// 0 when some table admits the request as it stands, else the firmware's refusal.
U32 judge(const QJ_DCMD_INPUT_T& in) {
    const DcmdOpcodeAttr* pub = dcmdPublicTable().find(in.opCode);
    const DcmdOpcodeAttr* prv = dcmdPrivateTable().find(in.opCode);
    const DcmdOpcodeAttr* drv = dcmdDriverTable().find(in.opCode);
    if (!pub && !prv && !drv)
        return status::kFwInvalidDcmd;
    // A private request is built by the public constructor, so it carries the
    // public forced byte of its opcode too.
    const int forced = pub ? pub->forcedByte : -1;
    if ((pub && fits(*pub, forced, in)) || (prv && fits(*prv, forced, in)) ||
        (drv && fits(*drv, -1, in)))
        return status::kOk;
    return status::kFwInvalidParameter;
}

std::map<U32, DcmdHandler>& handlers() {
    static std::map<U32, DcmdHandler> table;
    return table;
}

}  // namespace

void registerDcmdHandler(U32 opcode, DcmdHandler handler) {
    handlers()[opcode] = handler;
}

DcmdHandler dcmdHandler(U32 opcode) {
    const auto h = handlers().find(opcode);
    return h == handlers().end() ? nullptr : h->second;
}

U32 handleDcmd(Session& s, Call& c) {
    QJ_LIB_CMD_PARAM_T& p = *c.param;
    QJ_DCMD_INPUT_T in;
    U32 answer = readHead(p, in);
    if (answer != status::kOk)
        return answer;
    U8* data = static_cast<U8*>(in.pData);
    c.line["opcode"] = hex32(in.opCode);
    const std::string mbox = hex(in.mbox.b, sizeof(in.mbox.b));
    c.line["mbox"] = mbox;
    c.line["dir"] = dirName(in.flags);
    c.line["length"] = in.dataTransferLength;
    if (in.controlCode != 0)
        c.line["controlCode"] = in.controlCode;
    // What the data area hands the firmware; the area holds at least the
    // transfer length, as the handlers take it.
    if (sendsData(in.flags) && data && in.dataTransferLength != 0)
        c.line["dataDigest"] = dataDigest(s, data, in.dataTransferLength);

    const Json* ctrl =
        servingController(s, c,
                          RequestKey{p.cmdType, p.cmd, p.ctrlId, true, in.opCode,
                                     mbox},
                          &answer);
    if (!ctrl)
        return answer;
    answer = judge(in);
    if (answer != status::kOk)
        return answer;
    // Background operations that have run their course complete before the
    // request sees the controller.
    settleBackgroundOps(s, *ctrl);
    if (in.dataTransferLength != 0 && in.flags != QJ_DIR_NONE && !data)
        return status::kLibBadPointer;

    // Only what the answer holds is written, never the whole transfer length:
    // an opcode without a length entry asks for 65535 bytes of any buffer.
    const bool reads = readsData(in.flags);
    switch (in.opCode) {
        case KX_DCMD_CTRL_GET_INFO: {
            KX_CTRL_INFO info;
            fillCtrlInfo(std::as_const(s.host).doc(), *ctrl, info);
            if (reads)
                c.deliver(data, in.dataTransferLength, &info, sizeof(info));
            return status::kOk;
        }
        case kOemInfoOpcode: {
            U8 oem[kOemInfoSize];
            fillOemInfo(*ctrl, oem);
            if (reads)
                c.deliver(data, in.dataTransferLength, oem, sizeof(oem));
            return status::kOk;
        }
    }
    if (const DcmdHandler h = dcmdHandler(in.opCode))
        return h(s, c, *ctrl, in, data, reads);
    return status::kFwInvalidCmd;
}

}  // namespace corbelixsim
