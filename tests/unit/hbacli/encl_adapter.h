// A scripted adapter for the enclosure tests: the controller record, the
// fixed or the extended enclosure list as raw bytes, the enclosure devices'
// drive records (with their partner ids) and the SCSI pass-through of the
// enclosure devices.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "FakeHbaLibrary.h"
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace encltest {

struct Encl {
    U16 deviceId;
    U8 connector = 0;
    U16 pdCount = 0;
    U16 partner = 0xFFFF;
    U16 slotCount = 8;
    U8 type = 2;
    U8 subtype = 0;
    U32 recordSize = 0;  // 0: the record's own 30 + 2 x slots
};

struct EnclAdapter {
    KX_CTRL_INFO info{};
    std::vector<Encl> encls;
    bool extended = true;
    // Raw list bytes when set, in place of those built from `encls`.
    std::vector<U8> rawList;
    // The list's second answer, when it differs from the first.
    std::vector<U8> secondList;
    U32 listStatus = 0, infoStatus = 0;
    std::set<U16> unreadable;  // drive records that fail
    std::map<U16, KX_PD_INFO> records;  // drive records beyond the partner
    // The SCSI pass-through of a device: the record head and its data.
    std::function<U32(QJ_SCSI_PASSTHRU_T&, U8*)> scsi;
    int listReads = 0;

    EnclAdapter() {
        info.adapterOperations.supportMultipath = 1;
        info.adapterOperations2.supportExtEnclDrvCount = 1;
    }

    std::vector<U8> extendedBytes() const {
        std::vector<U8> bytes(8, 0);
        for (const Encl& e : encls) {
            const U32 size = e.recordSize ? e.recordSize : 30 + 2 * std::max<U32>(e.slotCount, 1);
            std::vector<U8> r(std::max<U32>(size, 32), 0);
            KX_ENCL_INFO_EXT x{};
            x.sizeOfThisEnclInfo = size;
            x.deviceId = e.deviceId;
            x.slotCount = e.slotCount;
            x.index = 7;
            x.enclConnectorIndex = e.connector;
            x.type = e.type;
            x.subtype = e.subtype;
            x.slotOffset = 4;
            x.pdCount = e.pdCount;
            std::memcpy(r.data(), &x, sizeof(x));
            r.resize(size);
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        const U32 total = static_cast<U32>(bytes.size()), count = static_cast<U32>(encls.size());
        std::memcpy(bytes.data(), &total, 4);
        std::memcpy(bytes.data() + 4, &count, 4);
        return bytes;
    }

    KX_ENCL_LIST fixedList() const {
        KX_ENCL_LIST list{};
        list.count = static_cast<U32>(encls.size());
        for (size_t i = 0; i < encls.size() && i < 32; ++i) {
            KX_ENCL_INFO& x = list.encl[i];
            x.deviceId = encls[i].deviceId;
            x.slotCount = static_cast<U8>(encls[i].slotCount);
            x.index = 3;
            x.slotOffset = 2;
            x.enclConnectorIndex = encls[i].connector;
            x.type = encls[i].type;
            x.pdCount = static_cast<U8>(encls[i].pdCount);
        }
        return list;
    }

    void install() {
        listReads = 0;
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 { return answer(p); });
        // The controller record is kept for the run: load this one.
        KX_CTRL_INFO copy;
        getQjCtrlInfo(15, 0, &copy, true);
        listReads = 0;
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) -> U32 { return answer(p); });
    }

    U32 answer(QJ_LIB_CMD_PARAM_T* p) {
        if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_CTRL_INFO) {
            std::memcpy(p->pData, &info, sizeof(info));
            return infoStatus;
        }
        if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_ENCL_LIST) {
            ++listReads;
            if (listStatus)
                return listStatus;
            if (p->cmdParam_1b[0] == 0) {
                KX_ENCL_LIST list = fixedList();
                if (!rawList.empty())
                    std::memcpy(&list, rawList.data(), std::min(rawList.size(), sizeof(list)));
                std::memcpy(p->pData, &list, std::min<size_t>(p->dataSize, sizeof(list)));
                return 0;
            }
            std::vector<U8> bytes = rawList.empty() ? extendedBytes() : rawList;
            if (listReads > 1 && !secondList.empty())
                bytes = secondList;
            std::memcpy(p->pData, bytes.data(), std::min<size_t>(p->dataSize, bytes.size()));
            return 0;
        }
        if (p->cmdType == QJ_PD_CMD_TYPE && p->cmd == QJ_GET_PD_INFO) {
            const U16 id = p->pdRef.deviceId;
            if (unreadable.count(id))
                return 0x800E;
            KX_PD_INFO pd{};
            if (records.count(id))
                pd = records[id];
            pd.ref.deviceId = id;
            pd.enclPartnerDeviceId = 0xFFFF;
            for (const Encl& e : encls)
                if (e.deviceId == id)
                    pd.enclPartnerDeviceId = e.partner;
            std::memcpy(p->pData, &pd, sizeof(pd));
            return 0;
        }
        if (p->cmdType == QJ_PASSTHRU_CMD_TYPE && p->cmd == QJ_SCSI_PASSTHRU && scsi) {
            auto* head = static_cast<QJ_SCSI_PASSTHRU_T*>(p->pData);
            return scsi(*head, static_cast<U8*>(p->pData) + QJ_SCSI_PASSTHRU_HEAD_SIZE);
        }
        return QJ_STATUS_INVALID_CMD;
    }

    // The calls of one command made so far.
    static size_t count(U8 cmdType, U8 cmd) {
        size_t n = 0;
        for (const fakehba::Call& c : fakehba::calls())
            n += c.param.cmdType == cmdType && c.param.cmd == cmd;
        return n;
    }
};

}  // namespace encltest
