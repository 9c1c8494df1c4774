// The TOOLBOX of the stand-in firmware: tool 9 manages the certificate
// slots of platform security. A slot is its security page 0 (an instance of
// page 15/0x1F/0 by page address, kept as the NVRAM image the firmware reads
// back); slot groups and slots are counted by extended manufacturing page
// 50. An export leaves its slot waiting for the chain signed for it; the
// adapter keeps only the request's public part, so nothing secret is kept
// in the state or written to the transcript. Tool 0 cleans persistent
// configuration pages back to their defaults, in NVRAM, so that they take
// effect at the next reset as any NVRAM write does.
#include "sim/hvk/HvkToolbox.h"
#include "sim/hvk/HvkPsoc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiSecurityToolbox.h"
#include "libmods/DataPro/KxMpiToolboxClean.h"
#include "libmods/DataPro/KxMpiToolboxIstwi.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfgExtPages.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSecurityPage0.h"

namespace hvksim {

namespace {

// Status codes the handlers below return, with 0 for success. The reply writers OR the log-info
// flag onto them, so a code must leave that bit clear.
constexpr uint16_t kStatusInvalidFunction = 0x0001;
constexpr uint16_t kStatusInvalidField = 0x0007;
constexpr uint16_t kStatusInvalidState = 0x0008;
constexpr uint16_t kStatusImportWithoutExport = 0x0080;
constexpr uint16_t kStatusExportInProcess = 0x0081;
constexpr uint16_t kStatusChainInvalid = 0x00C0;
constexpr uint16_t kStatusCannotSeal = 0x00C1;
constexpr uint16_t kStatusSlotSealed = 0x00C2;

// Bit of iocCapabilities that tool 9 needs; without it answerToolbox gives kStatusInvalidFunction
// before it looks at any slot.
constexpr uint32_t kPlatformSecurityCapability = 0x00400000;
// Flag bit 1: a key pair made for an export, waiting for its chain.
constexpr uint8_t kFlagExported = 0x02;
// checkSpdm demands this same length of a stored key, so a change here also makes state saved with
// the old length fail to load.
constexpr size_t kPublicKeyBytes = 32;

// The page is handled as a plain byte vector at these offsets, so an image longer than the
// structure keeps its extra bytes.
constexpr size_t kFlagsAt = offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, CertChainFlags);
constexpr size_t kLengthAt = offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, CertChainLength);
constexpr size_t kAsymAt = offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, BaseAsymAlgo);
constexpr size_t kHashAt = offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, BaseHashAlgo);
constexpr size_t kChainAt = offsetof(CLI_MPI26_CONFIG_PAGE_SECURITY_0, CertificateChain);
constexpr size_t kPageBytes = sizeof(CLI_MPI26_CONFIG_PAGE_SECURITY_0);

// Little-endian read: bytes 00 00 40 00 give 0x00400000. The top byte is made unsigned before its
// shift, because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Low half first; put16 drops whatever lies above bit 15 of its argument, which is why the
// unshifted value can be passed to it.
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

const std::string& securityKey() {
    static const std::string key = pageKey(KX_MPI2_CONFIG_PAGETYPE_EXTENDED,
                                           KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY, 0);
    return key;
}

// A DER length.
void derLength(std::vector<uint8_t>& out, size_t n) {
    // Lengths below 0x80 are their own single byte. Above that, 0x81 or 0x82 says how many length
    // bytes follow, high byte first: 200 becomes 81 C8 and 300 becomes 82 01 2C. Two length bytes
    // reach up to 65535.
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n < 0x100) {
        out.push_back(0x81);
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
    }
}
// Appends to what is already in out, so calls in sequence make sibling elements. Nesting needs the
// inner body finished first, since its size is written ahead of it.
void derElement(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& body) {
    out.push_back(tag);
    derLength(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

// The public key of the pair made for a slot's export: derived from the
// slot and the subject, so that a run gives the same request again.
std::vector<uint8_t> publicKeyFor(uint8_t group, uint8_t slot, const std::string& subject) {
    // The group is shifted past the slot's byte so that group 1 slot 0 (0x100) and group 0 slot 1
    // (0x001) start from different seeds. Unsigned arithmetic wraps by definition, so the result
    // is the same on each platform.
    uint32_t seed = 0x9E3779B9u ^ (static_cast<uint32_t>(group) << 8) ^ slot;
    for (unsigned char c : subject)
        seed = seed * 33 + c;
    std::vector<uint8_t> key(kPublicKeyBytes);
    for (size_t i = 0; i < key.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of a generator of this kind repeat after very
        // few steps; the lowest one merely alternates.
        key[i] = static_cast<uint8_t>(seed >> 16);
    }
    return key;
}

// The request: SEQUENCE { version, subject, algorithms, public key }.
std::vector<uint8_t> csrFor(const std::string& subject, uint32_t asym, uint32_t hash,
                            const std::vector<uint8_t>& key) {
    std::vector<uint8_t> body;
    // Tags used here: 0x02 is an INTEGER, 0x0C a UTF8String, 0x04 an OCTET STRING. A 10-byte
    // subject gives elements of 3, 12, 10 and 34 bytes, so the body is 59 bytes and the finished
    // request 61.
    derElement(body, 0x02, {0x00});
    derElement(body, 0x0C, std::vector<uint8_t>(subject.begin(), subject.end()));
    // Two little-endian words, asymmetric then hash, in the same order in which exportCsr reads a
    // group's record from page 50.
    std::vector<uint8_t> algorithms(8);
    put32(algorithms.data(), asym);
    put32(algorithms.data() + 4, hash);
    derElement(body, 0x04, algorithms);
    derElement(body, 0x04, key);
    std::vector<uint8_t> csr;
    derElement(csr, 0x30, body);
    return csr;
}

// The length of a chain of DER certificates (SEQUENCEs one after the other,
// zeros after the last), or 0 when the bytes are not one.
size_t chainLength(const uint8_t* p, size_t n) {
    // Walks from one certificate to the next by their outer lengths alone; the contents are not
    // parsed. For 30 03 02 01 05 00 00 the head is 2 and the length 3, so the walk stops at 5,
    // finds only zeros after it and returns 5.
    size_t at = 0, certificates = 0;
    while (at < n && p[at] != 0) {
        if (p[at] != 0x30 || at + 2 > n)
            return 0;
        // One byte of tag and one of length is the shortest head; the long forms add their length
        // bytes to it. With 30 82 01 2C the length becomes 300 and the head 4.
        size_t length = p[at + 1], head = 2;
        if (length == 0x81 || length == 0x82) {
            const size_t bytes = length - 0x80;
            if (at + 2 + bytes > n)
                return 0;
            length = 0;
            for (size_t i = 0; i < bytes; ++i)
                length = length << 8 | p[at + 2 + i];
            head += bytes;
        } else if (length >= 0x80) {
            // Refuses 0x80, the indefinite form that DER does not allow, and lengths of three
            // bytes or more.
            return 0;
        }
        // Keeps the walk inside the buffer: the whole element must fit before the position moves
        // past it. An empty SEQUENCE does not count as a certificate.
        if (length == 0 || at + head + length > n)
            return 0;
        at += head + length;
        ++certificates;
    }
    for (size_t i = at; i < n; ++i)
        if (p[i] != 0)
            return 0;
    // A buffer of zeros passes the loops without a certificate and gives 0, which importChain
    // refuses like a malformed chain.
    return certificates ? at : 0;
}

// The algorithms pointer aims into this object's own page50 buffer, so pass a Slots by reference:
// a copy would still point into the buffer of the original, and resizing page50 would leave the
// pointer dangling.
struct Slots {
    uint8_t groups = 0, perGroup = 0;
    const uint8_t* algorithms = nullptr;  // page 50's record of each group
    std::vector<uint8_t> page50;
};

// Returns false when page 50 is absent, unreadable or shorter than its structure; the caller then
// treats the adapter as one without platform security slots.
bool readSlots(const Json& adapter, Slots& out) {
    const Json& pages = member(adapter, "pages");
    const std::string key = pageKey(KX_MPI2_CONFIG_PAGETYPE_EXTENDED,
                                    KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING,
                                    KX_MFG_EXT_PAGE_PSEC_SLOTS);
    const Json* page = pages.is_object() ? simcommon::findMember(pages, key) : nullptr;
    if (!page)
        return false;
    // The NVRAM copy wins over the current one, the same preference slotImage has.
    const Json& image = page->contains("nvram") ? (*page)["nvram"] : member(*page, "current");
    if (!imageBytes(image, out.page50) || out.page50.size() < sizeof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_50))
        return false;
    const auto* p50 = reinterpret_cast<const CLI_CONFIG_PAGE_EXT_MFG_PAGE_50*>(out.page50.data());
    // The group count is capped at the record limit because exportCsr uses a group number below it
    // as an index into the algorithm records.
    out.groups = std::min<uint8_t>(p50->NumSlotGroups, KX_PSEC_MAX_CERT_ALGO_RECORDS);
    out.perGroup = p50->NumSlots;
    // Set only after imageBytes has filled the vector, since filling it may move its storage.
    out.algorithms = out.page50.data() + offsetof(CLI_CONFIG_PAGE_EXT_MFG_PAGE_50, CertAlgoRec);
    return true;
}

// The slot's page instance, whose image is the slot.
Json* slotHolder(Json& adapter, std::string* address, uint8_t group, uint8_t slot) {
    *address = hex32(kxSecurityPageAddress(group, slot));
    // Presence is tested before each subscript, because subscripting a mutable object with a
    // missing key would insert that key, and a lookup must leave the adapter as it was.
    if (!adapter.contains("pages"))
        return nullptr;
    Json* page = simcommon::findMember(adapter["pages"], securityKey());
    if (!page || !page->contains("instances"))
        return nullptr;
    // Null here means the slot is within page 50's counts but has no page instance; answerToolbox
    // reports that as an invalid field.
    return simcommon::findMember((*page)["instances"], *address);
}

// Returns a private copy, so a handler can edit it and still refuse: nothing reaches the adapter
// until keepSlot. A short image is padded with zeros to the full structure, which makes the fixed
// offsets valid to read and write.
std::vector<uint8_t> slotImage(const Json& holder) {
    std::vector<uint8_t> bytes;
    const Json& image = holder.contains("nvram") ? holder["nvram"] : member(holder, "current");
    imageBytes(image, bytes);
    if (bytes.size() < kPageBytes)
        bytes.resize(kPageBytes, 0);
    return bytes;
}

// Writes NVRAM and current together, so a slot change shows at once, unlike cleanPages, which
// touches NVRAM alone. An image equal to both copies is not rewritten and does not mark the
// session unsaved.
void keepSlot(Session& s, Json& holder, const std::vector<uint8_t>& bytes) {
    const std::string hexed = simcommon::hex(bytes.data(), bytes.size());
    if (text(holder, "nvram") != hexed || text(holder, "current") != hexed) {
        holder["nvram"] = hexed;
        holder["current"] = hexed;
        s.unsaved = true;
    }
}

// Entries are compared as whole strings, so a list must spell an address just as hex32 does.
// Anything other than an array counts as an empty list.
bool listed(const Json& spdm, const char* list, const std::string& address) {
    const Json& all = member(spdm, list);
    return all.is_array() && std::find(all.begin(), all.end(), Json(address)) != all.end();
}

// Only a successful export fills csrLength; a refusal such as {kStatusSlotSealed} leaves it 0, and
// that 0 goes into the reply.
struct Answer {
    uint16_t status = 0;
    uint32_t csrLength = 0;
};

// Every check comes before the first write, so a refused export leaves the slot, the pending
// record and the host's buffer untouched.
Answer exportCsr(Session& s, Json& adapter, const MpiExchange& x,
                 const KX_MPI2_TOOLBOX_SECURITY_REQUEST& r, const Slots& slots, Json& holder,
                 const std::string& address, uint32_t* transferred) {
    std::vector<uint8_t> page = slotImage(holder);
    if (page[kFlagsAt] & KX_PSEC_CERT_CHAIN_SEALED)
        return {kStatusSlotSealed};
    Json& spdm = adapter["spdm"];
    // One export can be pending for the whole adapter, whichever slot it belongs to. A successful
    // import into that slot, or clearing the slot, makes room for the next.
    if (spdm.contains("pendingExport"))
        return {kStatusExportInProcess};
    // A group's record is read as two masks, the asymmetric algorithms in the first word and the
    // hashes in the second.
    const uint8_t* algos = slots.algorithms + r.SlotGroup * sizeof(CERTIFICATE_ALGORITHM_RECORD);
    const uint32_t asymOffered = get32(algos), hashOffered = get32(algos + 4);
    const uint32_t subjectBytes = r.DataOutLength;
    // Each parameter must be a non-empty subset of the bits offered: with 0x90 offered, 0x10
    // passes and 0x20 is refused. The subject's length counts its closing zero, so 2 is the least
    // that can hold a character.
    if (r.Parameter1 == 0 || (r.Parameter1 & ~asymOffered) != 0 || r.Parameter2 == 0 ||
        (r.Parameter2 & ~hashOffered) != 0 || subjectBytes < 2 ||
        subjectBytes > KX_MPI2_TOOLBOX_SECURITY_SUBJECT_MAX || x.dataOutSize != subjectBytes ||
        x.dataOut[subjectBytes - 1] != 0 || r.DataInLength == 0 || !x.dataIn)
        return {kStatusInvalidField};
    // The subject ends at its first zero byte, which may come before the last one; a leading zero
    // leaves it empty and is refused next.
    const std::string subject(reinterpret_cast<const char*>(x.dataOut),
                              strnlen(reinterpret_cast<const char*>(x.dataOut), subjectBytes));
    if (subject.empty())
        return {kStatusInvalidField};
    const std::vector<uint8_t> key = publicKeyFor(r.SlotGroup, r.Slot, subject);
    const std::vector<uint8_t> csr = csrFor(subject, r.Parameter1, r.Parameter2, key);
    // The copy stops at the smallest of the request, the host's buffer and the length it asked
    // for. A 61-byte request into 40 bytes transfers 40, while the reply's length still says 61
    // unless the scenario overrides it.
    const uint32_t n = std::min<uint32_t>({static_cast<uint32_t>(csr.size()), x.dataInSize, r.DataInLength});
    std::memcpy(x.dataIn, csr.data(), n);
    *transferred = n;
    // importChain takes the slot, the algorithms and the key from this record and not from its own
    // request, so the names and formats must match on both sides.
    spdm["pendingExport"] = {{"page", address},
                             {"asym", hex32(r.Parameter1)},
                             {"hash", hex32(r.Parameter2)},
                             {"publicKey", simcommon::hex(key.data(), key.size())}};
    s.unsaved = true;
    // ORed in, so a chain already in the slot and its other flags stay until the import replaces
    // them.
    page[kFlagsAt] |= kFlagExported;
    keepSlot(s, holder, page);
    // A scenario may make the firmware report another length than it made.
    return {0, static_cast<uint32_t>(num(spdm, "csrLength", csr.size()))};
}

// Completes what exportCsr began. The new page is put together in a copy, and each refusal returns
// before anything is stored, so the export stays pending and the host can try again with another
// chain.
uint16_t importChain(Session& s, Json& adapter, const MpiExchange& x,
                     const KX_MPI2_TOOLBOX_SECURITY_REQUEST& r, Json& holder,
                     const std::string& address) {
    std::vector<uint8_t> page = slotImage(holder);
    if (page[kFlagsAt] & KX_PSEC_CERT_CHAIN_SEALED)
        return kStatusSlotSealed;
    Json& spdm = adapter["spdm"];
    // This refers into spdm itself and is no longer valid once the record is erased below.
    const Json& pending = member(spdm, "pendingExport");
    if (!pending.is_object() || text(pending, "page") != address)
        return kStatusImportWithoutExport;
    // Parameter1 is 0 to leave the slot open or 1 to seal it. The data length must be the full
    // fixed size, with zeros after a shorter chain.
    if (r.Parameter1 > 1 || r.DataOutLength != KX_MPI2_TOOLBOX_SECURITY_CHAIN_SIZE ||
        x.dataOutSize < KX_MPI2_TOOLBOX_SECURITY_CHAIN_SIZE)
        return kStatusInvalidField;
    // The chain must be well formed and certify the key pair of the export.
    const size_t length = chainLength(x.dataOut, KX_MPI2_TOOLBOX_SECURITY_CHAIN_SIZE);
    std::vector<uint8_t> key;
    simcommon::unhex(text(pending, "publicKey"), key);
    const uint8_t* end = x.dataOut + length;
    // The raw key bytes are sought within the chain proper, not in its zero padding. An empty key
    // needs its own test, because a search for nothing succeeds at the first position.
    if (length == 0 || key.empty() || std::search(x.dataOut, end, key.begin(), key.end()) == end)
        return kStatusChainInvalid;
    const bool seal = r.Parameter1 == 1;
    // Checked before the page is built, so a slot that cannot be sealed is not left holding an
    // unsealed chain.
    if (seal && listed(spdm, "unsealable", address))
        return kStatusCannotSeal;
    uint64_t asym = 0, hash = 0;
    parseUnsigned(pending["asym"], asym);
    parseUnsigned(pending["hash"], hash);
    // The first 8 bytes stay as they were and all the rest is cleared. Without this, a 900-byte
    // chain written over a 1200-byte one would leave the last 300 bytes of the old one in the
    // page.
    std::fill(page.begin() + 8, page.end(), 0);
    page[8] = r.SlotGroup;
    page[9] = r.Slot;
    put16(page.data() + kLengthAt, static_cast<uint32_t>(length));
    // Assigned, not ORed, so nothing of the old flags byte is carried over.
    page[kFlagsAt] = static_cast<uint8_t>(KX_PSEC_CERT_CHAIN_PRESENT | (seal ? KX_PSEC_CERT_CHAIN_SEALED : 0));
    put32(page.data() + kAsymAt, static_cast<uint32_t>(asym));
    put32(page.data() + kHashAt, static_cast<uint32_t>(hash));
    std::memcpy(page.data() + kChainAt, x.dataOut, length);
    // Erased only now, after the key and both algorithms have been read through the reference.
    spdm.erase("pendingExport");
    s.unsaved = true;
    keepSlot(s, holder, page);
    return 0;
}

// Empties one slot. Only the SLOT_ALL parameter is accepted, and a sealed slot is refused, so
// sealing cannot be undone through this operation.
uint16_t manageSlot(Session& s, Json& adapter, const KX_MPI2_TOOLBOX_SECURITY_REQUEST& r,
                    Json& holder, const std::string& address) {
    if (r.Parameter1 != KX_MPI2_TOOLBOX_SECURITY_SLOT_ALL)
        return kStatusInvalidField;
    std::vector<uint8_t> page = slotImage(holder);
    if (page[kFlagsAt] & KX_PSEC_CERT_CHAIN_SEALED)
        return kStatusSlotSealed;
    // Same layout rule as in importChain: the first 8 bytes remain, and the group and slot numbers
    // are put back because the fill wipes them.
    std::fill(page.begin() + 8, page.end(), 0);
    page[8] = r.SlotGroup;
    page[9] = r.Slot;
    Json& spdm = adapter["spdm"];
    // Drops the pending export only if it belongs to this slot; one made for another slot can
    // still be completed.
    if (text(member(spdm, "pendingExport"), "page") == address) {
        spdm.erase("pendingExport");
        s.unsaved = true;
    }
    keepSlot(s, holder, page);
    return 0;
}

// A page image by the firmware's fallbacks: a copy not given is the next
// one kept (default, then NVRAM, then current).
std::vector<uint8_t> keptImage(const Json& holder, const char* which) {
    // Tries the copies in order and returns the first that can be read. When NVRAM is asked for it
    // is simply tried twice. With no readable copy the caller gets what the last attempt left.
    std::vector<uint8_t> bytes;
    for (const char* w : {which, "nvram", "current"})
        if (holder.contains(w) && imageBytes(holder[w], bytes))
            return bytes;
    return bytes;
}

// Manufacturing pages: page type 9 and the extended manufacturing pages.
bool manufacturingPage(const std::string& key) {
    // An extended page is told by its extended type and a plain one by its ordinary type; the two
    // numberings are separate and must not be mixed.
    const PageId id = PageId::fromKey(key);
    return id.extended() ? id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING
                         : id.type == KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
}

// Tool 0: the persistent pages the flags name take their defaults in NVRAM
// (instances included); the current values stay until the next reset. A
// flag the firmware does not know refuses the whole request, unchanged.
uint16_t cleanPages(Session& s, Json& adapter, uint32_t flags) {
    constexpr uint32_t known =
        KX_MPI2_TOOLBOX_CLEAN_ALL_PERSIST_PAGES | KX_MPI2_TOOLBOX_CLEAN_OTHER_PERSIST_PAGES;
    if ((flags & ~known) != 0)
        return kStatusInvalidField;
    // No flags, or an adapter without pages, is a success that changes nothing.
    if (flags == 0 || !adapter.contains("pages"))
        return 0;
    // The ALL flag takes manufacturing pages too; OTHER by itself spares them. With both set, ALL
    // decides.
    const bool manufacturing = (flags & KX_MPI2_TOOLBOX_CLEAN_ALL_PERSIST_PAGES) != 0;
    auto clean = [&](Json& holder) {
        // A page without a default falls back to its own NVRAM copy, so the comparison finds them
        // equal and leaves it alone.
        const std::vector<uint8_t> defaults = keptImage(holder, "default");
        if (keptImage(holder, "nvram") == defaults)
            return;
        holder["nvram"] = simcommon::hex(defaults.data(), defaults.size());
        s.unsaved = true;
    };
    for (auto page = adapter["pages"].begin(); page != adapter["pages"].end(); ++page) {
        // A page that gives no attribute is taken as read-only and skipped.
        if (text(*page, "attribute", "readOnly") != "persistent")
            continue;
        if (!manufacturing && manufacturingPage(page.key()))
            continue;
        // Where a page has instances, each of them is cleaned and the page's own images are not
        // touched.
        if (page->contains("instances")) {
            for (auto& inst : (*page)["instances"])
                clean(inst);
        } else {
            clean(*page);
        }
    }
    return 0;
}

void answerClean(Session& s, Json& adapter, const MpiExchange& x,
                 const std::optional<FaultEffect>& fault, uint8_t* reply, uint32_t replyRoom,
                 uint32_t* replyLength) {
    uint8_t out[KX_MPI2_TOOLBOX_CLEAN_REPLY_SIZE] = {};
    out[0] = KX_MPI2_TOOLBOX_CLEAN_TOOL;
    // The reply's length is counted in 32-bit words, hence the division by 4.
    out[2] = sizeof out / 4;
    out[3] = KX_MPI2_FUNCTION_TOOLBOX;
    uint16_t status = 0;
    // An injected status replaces the operation, so no page is cleaned. A fault with only log info
    // lets the cleaning run and is added to the reply afterwards.
    if (fault && fault->iocStatus) {
        status = *fault->iocStatus;
    } else if (x.messageSize < KX_MPI2_TOOLBOX_CLEAN_REQUEST_SIZE) {
        status = kStatusInvalidField;
    } else {
        status = cleanPages(s, adapter,
                            get32(x.message + offsetof(KX_MPI2_TOOLBOX_CLEAN_REQUEST, Flags)));
    }
    put16(out + KX_MPI2_REPLY_IOCSTATUS_OFFSET,
          status | (fault && fault->logInfo ? KX_MPI2_IOCSTATUS_FLAG_LOG_INFO_AVAILABLE : 0));
    put32(out + KX_MPI2_REPLY_IOCLOGINFO_OFFSET, fault ? fault->logInfo : 0);
    *replyLength = std::min<uint32_t>(sizeof out, replyRoom);
    // The reply is cut to the room the host gave, and replyLength reports what was really copied.
    std::memcpy(reply, out, *replyLength);
}

}  // namespace

// Only reads the message and fills the transcript line. A request too short for its tool is
// recorded by its tool number alone.
void describeToolbox(const MpiExchange& x, TranscriptLine& line, CallKey* key) {
    const uint8_t* m = x.message;
    char tool[8];
    std::snprintf(tool, sizeof tool, "0x%02X", m[0]);
    line["tool"] = tool;
    if (m[0] == KX_MPI2_TOOLBOX_ISTWI_TOOL) {  // the PSoC's bus (HvkPsoc.cpp)
        describeIstwi(x, line, key);
        return;
    }
    if (m[0] == KX_MPI2_TOOLBOX_CLEAN_TOOL && x.messageSize >= KX_MPI2_TOOLBOX_CLEAN_REQUEST_SIZE) {
        char flags[12];
        std::snprintf(flags, sizeof flags, "0x%08X",
                      get32(m + offsetof(KX_MPI2_TOOLBOX_CLEAN_REQUEST, Flags)));
        line["cleanFlags"] = flags;
        return;
    }
    if (m[0] != KX_MPI2_TOOLBOX_SECURITY_TOOL || x.messageSize < KX_MPI2_TOOLBOX_SECURITY_REQUEST_SIZE)
        return;
    KX_MPI2_TOOLBOX_SECURITY_REQUEST r;
    // Copied out rather than cast, so the message bytes need no particular alignment.
    std::memcpy(&r, m, sizeof r);
    line["toolOperation"] = r.Operation;
    line["slotGroup"] = r.SlotGroup;
    line["slot"] = r.Slot;
    // Just the fixed request structure is recorded here; the subject or chain travels in the data
    // buffer and is not part of it.
    line["request"] = simcommon::hex(m, sizeof r);
    key->opcode = r.Operation;
}

// Routes the message by its first byte, then checks a tool 9 request in a fixed order: injected
// fault, tool and size, capability and page 50, slot, operation. The first failure decides the
// status, and a reply is built in each case.
void answerToolbox(Session& s, Json& adapter, const MpiExchange& x,
                   const std::optional<FaultEffect>& fault, uint8_t* reply, uint32_t replyRoom,
                   uint32_t* replyLength, uint32_t* transferred) {
    *transferred = 0;
    if (x.message[0] == KX_MPI2_TOOLBOX_ISTWI_TOOL) {  // the PSoC's bus (HvkPsoc.cpp)
        answerIstwi(s, adapter, x, fault, reply, replyRoom, replyLength, transferred);
        return;
    }
    if (x.message[0] == KX_MPI2_TOOLBOX_CLEAN_TOOL) {
        answerClean(s, adapter, x, fault, reply, replyRoom, replyLength);
        return;
    }
    uint8_t out[KX_MPI2_TOOLBOX_SECURITY_REPLY_SIZE] = {};
    out[0] = x.message[0];
    out[2] = sizeof out / 4;
    out[3] = KX_MPI2_FUNCTION_TOOLBOX;
    Answer a;
    std::string address;
    Slots slots;
    KX_MPI2_TOOLBOX_SECURITY_REQUEST r;
    // Zeroed first, so a message too short to copy still leaves defined values.
    std::memset(&r, 0, sizeof r);
    if (x.messageSize >= sizeof r)
        std::memcpy(&r, x.message, sizeof r);
    // The slot's page is held by pointer across the operation: the adapter's
    // members must not move under it, so the member every operation writes
    // is in place before the slot is found. It goes again when the request
    // leaves nothing in it, so that a refused request changes nothing.
    const bool hadSpdm = adapter.contains("spdm");
    if (!hadSpdm)
        adapter["spdm"] = Json::object();
    // Assigned inside the range condition below, only once group and slot are within their counts;
    // the operations can therefore dereference it. With 2 groups of 4 slots, group 1 slot 3 is
    // looked up and group 2 is refused.
    Json* holder = nullptr;
    if (fault && fault->iocStatus) {
        a.status = *fault->iocStatus;
    } else if (x.message[0] != KX_MPI2_TOOLBOX_SECURITY_TOOL || x.messageSize < sizeof r) {
        a.status = kStatusInvalidField;  // no other tool but the clean (above)
    } else if ((num(member(adapter, "iocFacts"), "iocCapabilities") & kPlatformSecurityCapability) == 0 ||
               !readSlots(adapter, slots)) {
        a.status = kStatusInvalidFunction;
    } else if (r.SlotGroup >= slots.groups || r.Slot >= slots.perGroup ||
               !(holder = slotHolder(adapter, &address, r.SlotGroup, r.Slot))) {
        a.status = kStatusInvalidField;
    } else {
        switch (r.Operation) {
            case KX_MPI2_TOOLBOX_SECURITY_EXPORT_CSR:
                a = exportCsr(s, adapter, x, r, slots, *holder, address, transferred);
                break;
            case KX_MPI2_TOOLBOX_SECURITY_IMPORT_CHAIN:
                a.status = importChain(s, adapter, x, r, *holder, address);
                break;
            case KX_MPI2_TOOLBOX_SECURITY_SLOT_MGMT:
                a.status = manageSlot(s, adapter, r, *holder, address);
                break;
            default:
                a.status = kStatusInvalidField;
                break;
        }
    }
    if (!hadSpdm && adapter["spdm"].empty())
        adapter.erase("spdm");
    put16(out + KX_MPI2_REPLY_IOCSTATUS_OFFSET,
          a.status | (fault && fault->logInfo ? KX_MPI2_IOCSTATUS_FLAG_LOG_INFO_AVAILABLE : 0));
    put32(out + KX_MPI2_REPLY_IOCLOGINFO_OFFSET, fault ? fault->logInfo : 0);
    put32(out + offsetof(KX_MPI2_TOOLBOX_SECURITY_REPLY, CsrLength), a.csrLength);
    *replyLength = std::min<uint32_t>(sizeof out, replyRoom);
    std::memcpy(reply, out, *replyLength);
}

// Returns 0 for pages that are not security page 0, so it can be asked about any page. Security
// page 0 is refused as an invalid state when no in-use flag is set, or when the image is too short
// to hold the flags byte.
uint16_t securityPageRefusal(const PageId& id, const std::vector<uint8_t>& page) {
    if (!id.extended() || id.extType != KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY || id.number != 0)
        return 0;
    return page.size() > kFlagsAt && (page[kFlagsAt] & KX_PSEC_CERT_CHAIN_IN_USE) != 0
               ? 0
               : kStatusInvalidState;
}

// Guards state read from a scenario before the handlers rely on it. The whole member may be
// absent; if present, unknown keys and wrong types are reported with their path.
void checkSpdm(const Json& adapter, const std::string& at) {
    if (!adapter.contains("spdm"))
        return;
    const Json& spdm = adapter["spdm"];
    const std::string where = at + ".spdm";
    if (!spdm.is_object())
        throw ScenarioError(where + ": an object");
    simcommon::checkKnownKeys(spdm, {"unsealable", "csrLength", "pendingExport"}, where);
    simcommon::checkArray(spdm, "unsealable", 2048, where);
    simcommon::checkUnsigned(spdm, "csrLength", 0xFFFFFFFF, where);
    simcommon::checkObject(spdm, "pendingExport", where);
    if (spdm.contains("pendingExport")) {
        const Json& p = spdm["pendingExport"];
        simcommon::checkKnownKeys(p, {"page", "asym", "hash", "publicKey"}, where + ".pendingExport");
        std::vector<uint8_t> key;
        // A missing key fails here as well, since a pending export without its 32 bytes could
        // never match a chain at import.
        if (!simcommon::unhex(text(p, "publicKey"), key) || key.size() != kPublicKeyBytes)
            throw ScenarioError(where + ".pendingExport.publicKey: the request's public key");
    }
}

}  // namespace hvksim
