// Diagnostic pages of an enclosure services processor from its model. Every
// page starts with the page code, a flags byte, the page length (the bytes
// behind the first four, big-endian) and the generation code.
#include "sim/common/SesPages.h"

namespace simcommon {
namespace ses {

namespace {

void putBe(Bytes& out, size_t at, size_t width, U64 value) {
    for (size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<U8>(value >> (8 * (width - 1 - i)));
}

void appendBe(Bytes& out, size_t width, U64 value) {
    out.resize(out.size() + width, 0);
    putBe(out, out.size() - width, width, value);
}

void appendPadded(Bytes& out, size_t width, const std::string& value) {
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < value.size() ? static_cast<U8>(value[i]) : ' ');
}

Bytes pageHead(U8 code, const Processor& p) {
    Bytes page(8, 0);
    page[0] = code;
    putBe(page, 4, 4, p.generation);
    return page;
}

void closePage(Bytes& page) {
    putBe(page, 2, 2, page.size() - 4);
}

// A text field of a length byte or word is cut to what that field can count.
std::string bounded(const std::string& s, size_t max) {
    return s.size() > max ? s.substr(0, max) : s;
}

}  // namespace

Bytes supportedPages(const std::vector<U8>& codes) {
    Bytes page(4, 0);
    page.insert(page.end(), codes.begin(), codes.end());
    closePage(page);
    return page;
}

Bytes configurationPage(const Processor& p) {
    Bytes page = pageHead(kConfigurationPage, p);
    page[1] = static_cast<U8>(p.subenclosures.empty() ? 0 : p.subenclosures.size() - 1);
    for (const Subenclosure& s : p.subenclosures) {
        size_t headers = 0;
        for (const TypeGroup& g : p.groups)
            headers += g.subenclosure == s.id ? 1 : 0;
        const size_t start = page.size();
        page.push_back(static_cast<U8>((s.relativeProcessor & 0x07) << 4 | (s.processors & 0x07)));
        page.push_back(s.id);
        page.push_back(static_cast<U8>(headers));
        page.push_back(0);  // the descriptor length, below
        appendBe(page, 8, s.logicalId);
        appendPadded(page, 8, s.vendor);
        appendPadded(page, 16, s.product);
        appendPadded(page, 4, s.revision);
        const size_t room = 255 - 36;
        const size_t vs = s.vendorSpecific.size() < room ? s.vendorSpecific.size() : room;
        page.insert(page.end(), s.vendorSpecific.begin(), s.vendorSpecific.begin() + vs);
        page[start + 3] = static_cast<U8>(page.size() - start - 4);
    }
    for (const TypeGroup& g : p.groups) {
        page.push_back(g.type);
        page.push_back(static_cast<U8>(g.elements.size() > 255 ? 255 : g.elements.size()));
        page.push_back(g.subenclosure);
        page.push_back(static_cast<U8>(bounded(g.text, 255).size()));
    }
    for (const TypeGroup& g : p.groups) {
        const std::string t = bounded(g.text, 255);
        page.insert(page.end(), t.begin(), t.end());
    }
    closePage(page);
    return page;
}

Bytes statusPage(const Processor& p) {
    Bytes page = pageHead(kStatusPage, p);
    U8 summary = 0;
    for (const TypeGroup& g : p.groups) {
        page.insert(page.end(), g.overall.status, g.overall.status + 4);
        for (const Element& e : g.elements) {
            page.insert(page.end(), e.status, e.status + 4);
            switch (e.status[0] & 0x0F) {
                case kCritical:
                    summary |= 0x02;
                    break;
                case kNonCritical:
                    summary |= 0x04;
                    break;
                case kUnrecoverable:
                    summary |= 0x01;
                    break;
                default:
                    break;
            }
        }
    }
    page[1] = summary;
    closePage(page);
    return page;
}

Bytes thresholdInPage(const Processor& p) {
    Bytes page = pageHead(kThresholdPage, p);
    for (const TypeGroup& g : p.groups) {
        page.insert(page.end(), g.overall.threshold, g.overall.threshold + 4);
        for (const Element& e : g.elements)
            page.insert(page.end(), e.threshold, e.threshold + 4);
    }
    closePage(page);
    return page;
}

Bytes descriptorPage(const Processor& p) {
    Bytes page = pageHead(kDescriptorPage, p);
    auto put = [&page](const std::string& text) {
        const std::string t = bounded(text, 0xFFFF);
        page.push_back(0);
        page.push_back(0);
        appendBe(page, 2, t.size());
        page.insert(page.end(), t.begin(), t.end());
    };
    for (const TypeGroup& g : p.groups) {
        put(g.overall.descriptor);
        for (const Element& e : g.elements)
            put(e.descriptor);
    }
    closePage(page);
    return page;
}

Bytes additionalStatusPage(const Processor& p) {
    Bytes page = pageHead(kAdditionalStatusPage, p);
    constexpr U8 kSasProtocol = 6;
    for (const AdditionalStatus& a : p.additional) {
        const size_t start = page.size();
        page.push_back(static_cast<U8>((a.invalid ? 0x80 : 0) | (a.eip ? 0x10 : 0) | kSasProtocol));
        page.push_back(0);  // the descriptor length, below
        if (a.eip) {
            page.push_back(0);  // the index counts individual elements only
            page.push_back(a.elementIndex);
        }
        // Up to 8 phys keep the descriptor within its length byte.
        const size_t phys = a.phys.size() < 8 ? a.phys.size() : 8;
        page.push_back(static_cast<U8>(phys));
        page.push_back(0);  // descriptor type 0, all phys
        // The device slot number came with the element index: a descriptor
        // without the index has its phys right behind the descriptor type.
        if (a.eip) {
            page.push_back(0);
            page.push_back(a.slotNumber);
        }
        for (size_t i = 0; i < phys; ++i) {
            const Phy& phy = a.phys[i];
            page.push_back(static_cast<U8>((phy.deviceType & 0x07) << 4));
            page.push_back(0);
            page.push_back(phy.initiators);
            page.push_back(phy.targets);
            appendBe(page, 8, phy.attachedAddress);
            appendBe(page, 8, phy.address);
            page.push_back(phy.phyId);
            page.insert(page.end(), 7, 0);
        }
        page[start + 1] = static_cast<U8>(page.size() - start - 2);
    }
    closePage(page);
    return page;
}

size_t elementPositions(const Processor& p) {
    size_t n = 0;
    for (const TypeGroup& g : p.groups)
        n += 1 + g.elements.size();
    return n;
}

}  // namespace ses
}  // namespace simcommon
