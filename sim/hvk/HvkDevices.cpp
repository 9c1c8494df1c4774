// The device model seen from the SAS domain: SMP frames to the adapter's
// expanders (SAS-2 REPORT GENERAL and DISCOVER, built from their expander
// pages) and the enclosure processors' slot status (SEP requests).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

namespace {

constexpr uint16_t kStatusInvalidField = 0x0007;
constexpr uint8_t kSmpResponse = 0x41;
constexpr uint8_t kSmpAccepted = 0x00, kSmpUnknownFunction = 0x01,
                  kSmpInvalidLength = 0x03, kSmpNoPhy = 0x10;

// No bounds check here or in le32 and le64: each caller first tests the page for a minimum length,
// such as 44 bytes for expander page 1.
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    // The high half is widened before the shift, since a promoted 16-bit value of 0x8000 or more
    // would run into the sign bit of int.
    return le16(b, at) | static_cast<uint32_t>(le16(b, at + 2)) << 16;
}
uint64_t le64(const std::vector<uint8_t>& b, size_t at) {
    return le32(b, at) | static_cast<uint64_t>(le32(b, at + 4)) << 32;
}
// Config pages are little-endian but SMP fields are big-endian: v = 0x0123 with n = 2 stores 01,
// then 23. The vector must already reach at + n.
void putBe(std::vector<uint8_t>& b, size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
}

const Json& instancesOf(const Json& adapter, const char* key) {
    return member(member(member(adapter, "pages"), key), "instances");
}

// The expander page 0 whose SASAddress is the one given.
bool expanderByAddress(const Json& adapter, uint64_t address, std::vector<uint8_t>& page0) {
    const Json& all = instancesOf(adapter, "15/0x11/0");
    if (!all.is_object())
        return false;
    // Looks at the address inside each page, so it has to decode them one by one. The caller may
    // use page0 only after a true result.
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (imageBytes(member(it.value(), "current"), page0) && page0.size() >= 60 &&
            le64(page0, 12) == address)
            return true;
    }
    return false;
}

// SAS-2 DISCOVER of one expander phy, from its expander page 1 and the
// device page of what is attached.
void discover(const Json& adapter, uint16_t expander, uint64_t address, uint8_t phy,
              std::vector<uint8_t>& r) {
    std::vector<uint8_t> p1;
    // The instance number is the phy above the expander's handle: phy 5 of expander 0x0009 is
    // 0x00050009.
    if (!pageInstance(adapter, "15/0x11/1", static_cast<uint32_t>(phy) << 16 | expander, p1) ||
        p1.size() < 44) {
        // r keeps its 4-byte head here, and smpAnswers leaves the length byte 0 for any result but
        // accepted.
        r[2] = kSmpNoPhy;
        return;
    }
    r.resize(52, 0);
    r[9] = phy;
    const uint16_t attached = le16(p1, 18);
    const uint32_t info = le32(p1, 24);
    std::vector<uint8_t> dev;
    uint64_t attachedAddress = 0;
    // Handle 0 means nothing is attached. If the device page is missing, the address stays 0 while
    // type and rate still come from the phy page.
    if (attached && pageInstance(adapter, "15/0x12/0", attached, dev) && dev.size() >= 56)
        attachedAddress = le64(dev, 12);
    r[12] = static_cast<uint8_t>(attached ? (info & 0x07) << 4 : 0);
    r[13] = p1[31] & 0x0F;
    // The attached protocols, as SAS-2 orders them.
    r[14] = static_cast<uint8_t>((info & 0x08 ? 0x01 : 0) | (info & 0x10 ? 0x02 : 0) |
                                 (info & 0x20 ? 0x04 : 0) | (info & 0x40 ? 0x08 : 0));
    // Byte 14 takes the initiator bits 3 to 6 of info, byte 15 the target bits 7 to 10. For an
    // attached device with info 0x401, r[12] is 0x10 and r[15] is 0x08.
    r[15] = static_cast<uint8_t>((info & 0x80 ? 0x01 : 0) | (info & 0x100 ? 0x02 : 0) |
                                 (info & 0x200 ? 0x04 : 0) | (info & 0x400 ? 0x08 : 0));
    putBe(r, 16, address, 8);
    putBe(r, 24, attachedAddress, 8);
    r[32] = p1[33];
    // Regroups the nibbles: the page pairs maximum with minimum, DISCOVER pairs programmed with
    // hardware. Bytes 0x8A and 0x9B give 0xAB (minimum rates) in r[40] and 0x89 (maximum rates) in
    // r[41].
    r[40] = static_cast<uint8_t>((p1[16] & 0x0F) << 4 | (p1[17] & 0x0F));
    r[41] = static_cast<uint8_t>((p1[16] & 0xF0) | (p1[17] >> 4));
    r[42] = p1[30];
    r[44] = 0x00;  // direct routing
}

}  // namespace

bool pageInstance(const Json& adapter, const std::string& key, uint32_t instance,
                  std::vector<uint8_t>& out) {
    const Json& all = instancesOf(adapter, key.c_str());
    const Json* one = simcommon::findMember(all, hex32(instance));
    return one && imageBytes(member(*one, "current"), out);
}

// False means no expander has this address. Once one is found the result is true, and a bad
// request is reported in byte 2 of the response.
bool smpAnswers(const Json& adapter, uint64_t sasAddress, const uint8_t* request,
                uint32_t length, std::vector<uint8_t>& r) {
    std::vector<uint8_t> page0;
    if (!expanderByAddress(adapter, sasAddress, page0))
        return false;
    r.assign(4, 0);
    r[0] = kSmpResponse;
    r[1] = length >= 2 ? request[1] : 0;
    if (length < 4 || request[0] != 0x40) {
        r[2] = kSmpInvalidLength;
        return true;
    }
    // DISCOVER needs the handle as well as the address, because phy pages are looked up by handle.
    const uint16_t handle = le16(page0, 24);
    switch (request[1]) {
        case 0x00: {  // REPORT GENERAL
            r.resize(28, 0);
            putBe(r, 4, le16(page0, 28), 2);  // expander change count
            putBe(r, 6, le16(page0, 30), 2);  // route indexes
            r[9] = page0[32];
            r[10] = 0x04;  // configures others
            std::vector<uint8_t> encl;
            // Without a usable enclosure page the enclosure identifier stays zero and the request
            // still succeeds.
            if (pageInstance(adapter, "15/0x15/0", le16(page0, 10), encl) && encl.size() >= 20)
                putBe(r, 12, le64(encl, 12), 8);
            break;
        }
        case 0x10:  // DISCOVER
            // The phy number is byte 9 of the request, so the short form of the frame is refused
            // before it is read.
            if (length < 12) {
                r[2] = kSmpInvalidLength;
                break;
            }
            discover(adapter, handle, sasAddress, request[9], r);
            break;
        default:
            r[2] = kSmpUnknownFunction;
            break;
    }
    // SAS-1.1 answers: the response length is 0 when the request allocated none.
    if (r[2] == kSmpAccepted)
        r[3] = request[2] == 0 ? 0 : static_cast<uint8_t>((r.size() - 4) / 4);
    // request[2] is the room for the answer in 4-byte words. With 2, a 52-byte DISCOVER answer is
    // cut to 12 bytes while r[3] still says 12 words.
    if (request[2] != 0)
        r.resize(std::min<size_t>(r.size(), 4 + 4u * request[2]), 0);
    return true;
}

bool removeDevice(Json& adapter, uint16_t handle) {
    const std::string key = hex32(handle);
    if (!adapter.contains("pages") || !adapter["pages"].is_object())
        return false;
    bool found = false;
    for (const char* page : {"15/0x12/0", "15/0x1D/0", "15/0x1D/2"}) {
        Json& pages = adapter["pages"];
        if (pages.contains(page) && pages[page].contains("instances")) {
            // The loop goes on after a hit, so the handle leaves all three pages. Keep each erase
            // paired with forgetIndex on the same object.
            found |= pages[page]["instances"].erase(key) > 0;
            simcommon::forgetIndex(pages[page]["instances"]);
        }
    }
    // An unknown handle ends here, before targets or phys are touched.
    if (!found)
        return false;
    if (adapter.contains("targets")) {
        adapter["targets"].erase(hex16(handle));
        simcommon::forgetIndex(adapter["targets"]);
    }
    // The expander phy it was attached to has nothing attached now.
    Json& phys = adapter["pages"]["15/0x11/1"];
    if (phys.is_object() && phys.contains("instances")) {
        // No early exit: a device on a wide port is attached to several phys, and each one is
        // cleared.
        for (auto& inst : phys["instances"]) {
            std::vector<uint8_t> p;
            if (imageBytes(member(inst, "current"), p) && p.size() >= 44 && le16(p, 18) == handle) {
                // These are the handle, device info and link rate that discover reads, so the next
                // DISCOVER of this phy shows it empty.
                std::fill(p.begin() + 18, p.begin() + 20, 0);
                std::fill(p.begin() + 24, p.begin() + 28, 0);
                p[31] = 0;
                inst["current"] = simcommon::hex(p.data(), p.size());
            }
        }
    } else {
        // Indexing above adds a missing page as null; this takes it out again.
        adapter["pages"].erase("15/0x11/1");
    }
    return true;
}

// Action 0 writes a slot's status and action 1 reads it. flags chooses the address: 0 a device
// handle, 1 the enclosure and slot in the message.
uint16_t sepRequest(Json& adapter, const uint8_t* m, uint32_t* slotStatus, bool* changed) {
    *changed = false;
    const uint8_t action = m[4], flags = m[5];
    uint16_t enclosure = static_cast<uint16_t>(m[30] | m[31] << 8);
    uint16_t slot = static_cast<uint16_t>(m[28] | m[29] << 8);
    if (action > 1 || flags > 1)
        return kStatusInvalidField;
    if (flags == 0) {
        // By device handle: the device's own enclosure and slot.
        std::vector<uint8_t> dev;
        if (!pageInstance(adapter, "15/0x12/0", static_cast<uint16_t>(m[0] | m[1] << 8), dev) ||
            dev.size() < 56)
            return kStatusInvalidField;
        slot = le16(dev, 8);
        enclosure = le16(dev, 10);
    }
    std::vector<uint8_t> encl;
    if (!pageInstance(adapter, "15/0x15/0", enclosure, encl) || encl.size() < 40)
        return kStatusInvalidField;
    const unsigned mode = le16(encl, 20) & 0x0F;
    // Held as unsigned so that start + slots cannot wrap at 16 bits. Start 1 with 24 slots admits
    // 1 to 24.
    const unsigned start = le16(encl, 26), slots = le16(encl, 24);
    // Only an enclosure with an enclosure processor (SES) or the adapter's
    // own SGPIO has slot indications.
    if (mode == 0 || slot < start || slot >= start + slots)
        return kStatusInvalidField;
    char key[32];
    // Enclosure 2, slot 5 becomes "0x0002/5".
    std::snprintf(key, sizeof key, "0x%04X/%u", enclosure, slot);
    Json& kept = adapter["slotStatus"];
    if (!kept.is_object())
        kept = Json::object();
    if (action == 0) {
        const uint32_t v = static_cast<uint32_t>(m[12] | m[13] << 8 | m[14] << 16) |
                           static_cast<uint32_t>(m[15]) << 24;
        // A missing slot reads as 0, so without the contains test a first write of 0 would not be
        // kept.
        if (num(kept, key) != v || !kept.contains(key)) {
            kept[key] = hex32(v);
            *changed = true;
        }
        *slotStatus = v;
    } else {
        *slotStatus = static_cast<uint32_t>(num(kept, key));
    }
    // A read of an adapter with no kept status must not leave the empty object that the indexing
    // above created.
    if (kept.empty())
        adapter.erase("slotStatus");
    return 0;
}

}  // namespace hvksim
