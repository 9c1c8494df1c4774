// A small scripted adapter behind the fake HBA library for the phy
// processor: configuration pages by type, number and address (header, read
// and write as the library serves them), the phy reset command, and every
// request kept for the test to judge.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/port/ITCtPhyCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace phytest {

constexpr U32 kNoSuchPage = 0x8111;

// Little-endian writers over a page image.
inline void put8(std::vector<U8>& p, size_t at, U8 v) {
    if (p.size() <= at)
        p.resize(at + 1);
    p[at] = v;
}
inline void put16(std::vector<U8>& p, size_t at, U16 v) {
    put8(p, at, static_cast<U8>(v));
    put8(p, at + 1, static_cast<U8>(v >> 8));
}
inline void put32(std::vector<U8>& p, size_t at, U32 v) {
    put16(p, at, static_cast<U16>(v));
    put16(p, at + 2, static_cast<U16>(v >> 16));
}
inline void put64(std::vector<U8>& p, size_t at, U64 v) {
    put32(p, at, static_cast<U32>(v));
    put32(p, at + 4, static_cast<U32>(v >> 32));
}

// An extended page of `bytes` bytes (a multiple of 4) with its header.
inline std::vector<U8> extPage(U8 extType, U8 number, size_t bytes) {
    std::vector<U8> p(bytes, 0);
    put8(p, 2, number);
    put8(p, 3, KX_MPI2_CONFIG_PAGETYPE_EXTENDED);
    put16(p, 4, static_cast<U16>(bytes / 4));
    put8(p, 6, extType);
    return p;
}

// One request as the library received it.
struct Request {
    U8 cmdType = 0, cmd = 0, selector = 0, param1 = 0;
    U32 dataSize = 0;
    // Configuration pages only:
    bool page = false;
    U32 recordBytes = 0, opCode = 0;
    U8 flags = 0, action = 0, pageType = 0, extPageType = 0, pageNumber = 0, pageVersion = 0,
       pageLength = 0, mpiGenVersion = 0;
    U16 extPageLength = 0;
    U32 pageAddress = 0;
    std::vector<U8> bytes;  // the page bytes sent
};

using PageKey = std::tuple<U8, U8, U8, U32>;  // page type, extended type, number, address

class PhyAdapter {
  public:
    std::map<PageKey, std::vector<U8>> pages;
    std::vector<Request> requests;
    // Answers of the phy reset command, by phy (0 by default).
    std::map<U8, U32> resetAnswers;
    // Answer of every page write.
    U32 writeAnswer = 0;

    void setExt(U8 extType, U8 number, U32 address, std::vector<U8> bytes) {
        pages[PageKey(KX_MPI2_CONFIG_PAGETYPE_EXTENDED, extType, number, address)] =
            std::move(bytes);
    }
    std::vector<U8>* find(U8 type, U8 extType, U8 number, U32 address) {
        auto it = pages.find(PageKey(type, type == KX_MPI2_CONFIG_PAGETYPE_EXTENDED ? extType : 0,
                                     number, address));
        return it == pages.end() ? nullptr : &it->second;
    }

    void install() {
        fakehba::reset([this](int, QJ_LIB_CMD_PARAM_T* p) { return answer(p); });
    }

    // The page requests of one extended type, in order.
    std::vector<Request> pageRequests(U8 extType, U8 number) const {
        std::vector<Request> out;
        for (const Request& r : requests)
            if (r.page && r.extPageType == extType && r.pageNumber == number)
                out.push_back(r);
        return out;
    }
    std::vector<Request> resets() const {
        std::vector<Request> out;
        for (const Request& r : requests)
            if (r.cmdType == QJ_CTRL_CMD_TYPE && r.cmd == QJ_PHY_LINK_RESET)
                out.push_back(r);
        return out;
    }

  private:
    U32 answer(QJ_LIB_CMD_PARAM_T* p) {
        Request r;
        r.cmdType = p->cmdType;
        r.cmd = p->cmd;
        r.selector = p->cmdParam_1b[0];
        r.param1 = p->cmdParam_1b[1];
        r.dataSize = p->dataSize;
        if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_PHY_LINK_RESET) {
            requests.push_back(r);
            auto it = resetAnswers.find(p->cmdParam_1b[1]);
            return it == resetAnswers.end() ? 0 : it->second;
        }
        if (p->cmdType != QJ_PASSTHRU_CMD_TYPE || p->cmd != QJ_DCMD_PASSTHRU) {
            requests.push_back(r);
            return 0x800E;
        }
        auto* dcmd = static_cast<QJ_DCMD_INPUT_T*>(p->pData);
        auto* head = static_cast<KX_SAS_CONFIG_PAGE*>(dcmd->pData);
        U8* bytes = reinterpret_cast<U8*>(head) + KX_SAS_CONFIG_PAGE_HEAD;
        const U32 room = dcmd->dataTransferLength - KX_SAS_CONFIG_PAGE_HEAD;
        r.page = true;
        r.recordBytes = dcmd->dataTransferLength;
        r.opCode = dcmd->opCode;
        r.flags = dcmd->flags;
        r.action = head->action;
        r.pageType = head->pageType;
        r.extPageType = head->extPageType;
        r.pageNumber = head->pageNumber;
        r.pageVersion = head->pageVersion;
        r.pageLength = head->pageLength;
        r.mpiGenVersion = head->mpiGenVersion;
        r.extPageLength = head->extPageLength;
        r.pageAddress = head->pageAddress;
        r.bytes.assign(bytes, bytes + room);
        requests.push_back(r);

        std::vector<U8>* page = find(head->pageType, head->extPageType, head->pageNumber,
                                     head->pageAddress);
        if (!page)
            return kNoSuchPage;
        const bool extended = head->pageType == KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
        switch (head->action) {
            case KX_MPI2_CONFIG_ACTION_PAGE_HEADER: {
                if (extended)
                    head->extPageLength = static_cast<U16>(page->size() / 4);
                std::memcpy(bytes, page->data(), std::min<size_t>({room, page->size(), 8}));
                return 0;
            }
            case KX_MPI2_CONFIG_ACTION_READ_CURRENT:
            case KX_MPI2_CONFIG_ACTION_READ_NVRAM:
                std::memcpy(bytes, page->data(), std::min<size_t>(room, page->size()));
                return 0;
            case KX_MPI2_CONFIG_ACTION_WRITE_CURRENT:
                if (writeAnswer != 0)
                    return writeAnswer;
                std::memcpy(page->data(), bytes, std::min<size_t>(room, page->size()));
                return 0;
            default:
                return 0x8019;
        }
    }
};

// A parsed phy command.
struct Command {
    CmdObject cmd;
    std::vector<std::unique_ptr<KeyValue>> values;

    Command& add(U16 token, const std::string& value = "") {
        values.push_back(std::make_unique<KeyValue>(token, value));
        cmd.getAttributeList()->add(values.back().get());
        return *this;
    }
    Command& phys(const std::vector<int>& numbers) {
        for (int n : numbers)
            add(TOKEN_OBJ_PHY, std::to_string(n));
        return *this;
    }
    Command& allPhys() { return add(TOKEN_OBJ_PHY, std::to_string(TOKEN_OBJ_ALL)); }
};

// SAS IO unit page 0 with `entries` phy entries (rates given per phy) and a
// count of `count`.
inline std::vector<U8> sasUnit0(U8 count, size_t entries, const std::map<int, U8>& rates = {},
                                const std::map<int, U8>& flags = {}) {
    std::vector<U8> p = extPage(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0, 16 + 20 * entries);
    put8(p, 12, count);
    for (const auto& r : rates)
        put8(p, 16 + 20 * static_cast<size_t>(r.first) + 3, r.second);
    for (const auto& f : flags)
        put8(p, 16 + 20 * static_cast<size_t>(f.first) + 2, f.second);
    return p;
}

// SAS IO unit page 1 with `entries` 12-byte phy entries and a count.
inline std::vector<U8> sasUnit1(U8 count, size_t entries) {
    std::vector<U8> p = extPage(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 1, 20 + 12 * entries);
    put8(p, 16, count);
    for (size_t i = 0; i < entries; ++i)
        put8(p, 20 + 12 * i + 2, 0x00);
    return p;
}

// Manufacturing page 5 naming `phys` phys.
inline std::vector<U8> man5(U8 phys) {
    std::vector<U8> p(32, 0);
    p[1] = 8;  // words
    p[2] = 5;
    p[3] = KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
    p[4] = phys;
    return p;
}

// An adapter with `count` phys in manufacturing page 5, page 0 holding
// `unitEntries` of them (rate 12 Gbps), page 1 holding `unit1Entries`.
inline void basicAdapter(PhyAdapter& a, U8 count, size_t unitEntries, size_t unit1Entries) {
    std::map<int, U8> rates;
    for (size_t i = 0; i < unitEntries; ++i)
        rates[static_cast<int>(i)] = 0xBB;
    a.setExt(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 0, 0, sasUnit0(count, unitEntries, rates));
    a.setExt(KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT, 1, 0, sasUnit1(count, unit1Entries));
    a.pages[PageKey(KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING, 0, 5, 0)] = man5(count);
}

// The printed text without its XML escapes.
inline std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& e : entities)
        for (size_t at = text.find(e.first); at != std::string::npos;
             at = text.find(e.first, at + 1))
            text.replace(at, std::strlen(e.first), e.second);
    return text;
}

// Empties the run's shared result objects, as the root processor does
// before each command.
struct SharedResults : MWCliRootCp {
    void clear() {
        arrStat.Clear();
        arrObjObj.Clear();
        objObj.Clear();
        errorDesc.clear();
        OprStr.clear();
        SplFlag = false;
    }
};

struct Result {
    int status = 0;
    nlohmann::ordered_json block;  // the controller's result block
    std::string printed;
};

// Runs the phy processor on /c2 of library kind `kind` against the adapter.
inline Result runOn(PhyAdapter& adapter, Command& command,
                    U8 kind = ControllerId::LIB_KIND_IT) {
    adapter.install();
    SharedResults().clear();
    Result r;
    r.printed = unescaped(hbaclitest::runProcessor<ITCtPhyCp>(kind, command.cmd, &r.status));
    const size_t at = r.printed.find('{');
    if (at != std::string::npos)
        r.block = nlohmann::ordered_json::parse(r.printed.substr(at), nullptr, false);
    if (r.block.is_object() && r.block.contains("Controllers"))
        r.block = r.block["Controllers"][0];
    return r;
}

}  // namespace phytest
