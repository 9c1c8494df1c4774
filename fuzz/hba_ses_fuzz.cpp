// Arbitrary bytes as the SES pages an enclosure behind an HBA answers: the
// input holds page 1, page 2, page 5 and page 0x0A, each behind a 2-byte
// little-endian length. The library's walks work on them as received:
// the configuration record, both element-status records, the threshold-out
// and power-off control pages and the slots of page 0x0A; and the element
// offsets are also taken from the input's first bytes as a raw
// configuration record. Nothing may read outside a page, write outside a
// record's counted entries, or build a page that is not the received
// page's own length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "hbalib/src/common/source/ItEnclPages.h"
#include "hbalib/src/common/source/ItEnclosure.h"

namespace {

using Bytes = std::vector<U8>;
using namespace qjit;

void check(bool ok) {
    if (!ok)
        std::abort();
}

// The next page of the input: exactly the bytes that arrived, in a buffer
// of its own so that a read past it is seen.
Bytes nextPage(const uint8_t*& data, size_t& size) {
    if (size < 2)
        return {};
    size_t n = data[0] | size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    n = std::min(n, size);
    Bytes page(data, data + n);
    data += n;
    size -= n;
    return page;
}

// The last header of each type gives its count, as the status readers take it.
void countsOf(const QJ_ENCL_CONFIG_T* c, U32 counts[26]) {
    std::fill(counts, counts + 26, 0u);
    const size_t start = QJ_ENCL_CONFIG_TYPE_HDR_BASE + size_t(c->vendorSpecificLen);
    if (start >= QJ_ENCL_CONFIG_SIZE)
        return;
    const U8* h = reinterpret_cast<const U8*>(c) + start;
    const size_t n = std::min<size_t>(c->typeDsrptHdrLen / 4, (QJ_ENCL_CONFIG_SIZE - start) / 4);
    for (size_t k = 0; k < n; ++k)
        if (h[4 * k] >= 1 && h[4 * k] <= 25)
            counts[h[4 * k]] = h[4 * k + 1];
}

void statusRecords(const QJ_ENCL_CONFIG_T* c, const Bytes& page2) {
    const U8* p = page2.empty() ? nullptr : page2.data();
    Bytes empty(1, 0);
    if (p == nullptr)
        p = empty.data();
    const U32 valid = page2.empty() ? 0 : SesValidBytes(page2.data(), U32(page2.size()));
    check(valid <= page2.size());
    U32 counts[26];
    countsOf(c, counts);

    const U32 shortCount = counts[23] + counts[2] + counts[3] + counts[4] + counts[6] + counts[7];
    Bytes s(QJ_ENCL_STATUS_HDR_SIZE + 8 * size_t(shortCount), 0);
    auto* st = reinterpret_cast<QJ_ENCL_STATUS_T*>(s.data());
    st->slotCount = counts[23];
    st->psCount = counts[2];
    st->fanCount = counts[3];
    st->tempSensorCount = counts[4];
    st->alarmCount = counts[6];
    st->SIMCount = counts[7];
    FillEnclStatus(c, st, p, valid);

    U32 all = 0;
    Bytes x(QJ_ENCL_STATUS_EX_HDR_SIZE, 0);
    auto* ex = reinterpret_cast<QJ_ENCL_STATUS_EX_T*>(x.data());
    for (U32 t = 1; t <= 25; ++t)
        all += counts[t];
    x.resize(QJ_ENCL_STATUS_EX_HDR_SIZE + 8 * size_t(all), 0);
    ex = reinterpret_cast<QJ_ENCL_STATUS_EX_T*>(x.data());
    for (U32 t = 1; t <= 25; ++t)
        ex->count[t - 1] = static_cast<U8>(counts[t]);
    FillEnclStatusEx(c, ex, p, valid);
}

void controlPages(const QJ_ENCL_CONFIG_T* c, const Bytes& page2, const Bytes& page5) {
    std::vector<U8> out;
    if (page5.size() >= 4 && BuildThresholdOut(c, page5.data(), SesValidBytes(page5.data(), U32(page5.size())), 40,
                                               10, &out) == 0)
        check(out.size() == size_t((page5[2] << 8 | page5[3]) + 4) && out[0] == 5);
    out.clear();
    if (page2.size() >= 4 &&
        BuildPowerOffControl(c, page2.data(), SesValidBytes(page2.data(), U32(page2.size())), &out) == 0)
        check(out.size() == size_t((page2[2] << 8 | page2[3]) + 4) && out[0] == 2 &&
              std::memcmp(out.data() + 4, page2.data() + 4, 4) == 0);
}

void slots(const Bytes& page) {
    if (page.empty())
        return;
    // A drive list with one drive per slot number of the first 32.
    std::vector<U8> listBytes(QJ_ENCL_PD_LIST_SIZE, 0);
    auto* list = reinterpret_cast<KX_PD_LIST*>(listBytes.data());
    for (U8 s = 0; s < 32; ++s) {
        KX_PD_ADDRESS& a = list->addr[list->count++];
        a.deviceId = static_cast<U16>(100 + s);
        a.enclDeviceId = 9;
        a.slotNumber = s;
        a.sasAddr[0] = 0x5000C50000000000ULL + s;
    }
    constexpr U32 kMax = 8;
    std::vector<U16> ids(kMax + 1, 0xFFFF);
    const QJ_AES_SLOTS r = WalkAdditionalElementStatus(page.data(), SesValidBytes(page.data(), U32(page.size())), 9,
                                                       list, list->count, ids.data(), kMax);
    check(ids[kMax] == 0xFFFF);
    check(r.count <= page.size() / 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* raw = data;
    const size_t rawSize = size;
    const Bytes page1 = nextPage(data, size), page2 = nextPage(data, size), page5 = nextPage(data, size),
                page0a = nextPage(data, size);

    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    if (!page1.empty() && ParseEnclConfig(page1.data(), U32(page1.size()), config.get()) == 0) {
        check(QJ_ENCL_CONFIG_TYPE_HDR_BASE + config->vendorSpecificLen + config->typeDsrptHdrLen +
                  config->typeDsrptTxtLen <=
              QJ_ENCL_CONFIG_SIZE);
        statusRecords(config.get(), page2);
        controlPages(config.get(), page2, page5);
    }
    slots(page0a);

    // Any bytes as a configuration record: offsets stay computable.
    auto rawConfig = std::make_unique<QJ_ENCL_CONFIG_T>();
    std::memset(rawConfig.get(), 0, sizeof *rawConfig);
    std::memcpy(rawConfig.get(), raw, std::min(rawSize, sizeof *rawConfig));
    rawConfig->configPageHdr[0] = 1;
    for (U8 t = 0; t <= 25; ++t)
        (void)SESEnclGetElemOffset(rawConfig.get(), t, 0);
    statusRecords(rawConfig.get(), page2);
    return 0;
}
