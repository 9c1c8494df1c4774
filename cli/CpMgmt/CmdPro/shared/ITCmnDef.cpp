// The library command helpers of the HBA processors: each builds one zeroed
// library command record, hands it to the provider of the controller's
// access library and returns the library's status unchanged.
#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

#include "cli/CpMgmt/CmdPro/shared/ITLibCommand.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"

// Drive records read so far, owned by this list and shared by every caller of getPdInfo. It stays
// null until the first successful read.
ArrayList<KX_PD_INFO*>* pdInfoList = nullptr;

void clearPdInfoList() {
    if (!pdInfoList)
        return;
    // The records are freed before the entries go, since the list holds the only pointers to them.
    // The emptied list itself stays allocated for the next getPdInfo.
    for (U16 i = 0; i < pdInfoList->getCount(); ++i)
        delete pdInfoList->get(i);
    while (pdInfoList->getCount() > 0)
        pdInfoList->remove(0);
}

namespace {

// Sizes the library reads or fills; they travel as dataSize.
constexpr U32 kCtrlInfoBytes = 2488;
constexpr U32 kCtrlPropBytes = 64;
constexpr U32 kPdListBytes = 6152;
constexpr U32 kPdInfoBytes = 512;
constexpr U32 kLdListBytes = 4104;
// The 8 bytes before the entries plus one 24-byte entry. All 256 entries make 8 + 256 * 24 = 6152
// bytes, the size of the full list.
constexpr U32 kPdListHeadAndFirst = 32;
constexpr U32 kPdListMaxEntries = 256;

// The library is told these constants and not the sizes of the records, so a record that changed
// size would no longer match the dataSize sent with it. These checks stop the build instead.
static_assert(sizeof(KX_CTRL_INFO) == kCtrlInfoBytes);
static_assert(sizeof(KX_CTRL_PROP) == kCtrlPropBytes);
static_assert(sizeof(KX_PD_INFO) == kPdInfoBytes);
static_assert(sizeof(KX_LD_LIST) == kLdListBytes);
static_assert(sizeof(KX_PD_LIST) == kPdListHeadAndFirst);
static_assert(8 + kPdListMaxEntries * sizeof(KX_PD_ADDRESS) == kPdListBytes);

// One controller record for the run: the first reader of a command
// refreshes it, the formatters after it reuse it.
KX_CTRL_INFO ctrlInfo;
bool ctrlInfoInitialized = false;

// The properties are read once per controller; a run over several
// controllers must not hand the first one's to the others.
struct CachedProp {
    // The library fills this record in place, so it may hold the remains of a failed read;
    // `initialized` alone tells whether it can be reused.
    KX_CTRL_PROP prop;
    bool initialized = false;
};
// Keyed by library type and controller id together. References to map entries stay valid when
// others are added, so a caller can hold one across a library call.
std::map<std::pair<int, unsigned int>, CachedProp>& ctrlPropCache() {
    static std::map<std::pair<int, unsigned int>, CachedProp> cache;
    return cache;
}

int sendDriveCommand(int ctrlType, unsigned int ctrlId, U8 cmd, unsigned short deviceId,
                     unsigned short seqNum) {
    // These commands carry no data, hence the null buffer of size 0; the drive is named by pdRef
    // alone.
    QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_PD_CMD_TYPE, cmd, ctrlId, nullptr, 0);
    param.pdRef.deviceId = deviceId;
    param.pdRef.seqNum = seqNum;
    return sendItLibCommand(ctrlType, param);
}

}  // namespace

// Returns the library's status, or -1 for a null `info`. With isRefreshNeeded false it sends a
// command only while no read has succeeded yet.
int getQjCtrlInfo(int ctrlType, unsigned int ctrlId, KX_CTRL_INFO* info, bool isRefreshNeeded) {
    DEBUG_LOG(INFO, "Entering ITUtils::getQjCtrlInfo  ControllerId=%d isRefreshNeeded=%d\n",
              static_cast<int>(ctrlId), isRefreshNeeded ? 1 : 0);
    if (!info)
        return -1;
    // The kept record is not tied to a controller: this path looks at neither ctrlType nor ctrlId,
    // so a caller that turns to another controller has to ask for a refresh.
    if (ctrlInfoInitialized && !isRefreshNeeded) {
        std::memcpy(info, &ctrlInfo, sizeof(ctrlInfo));
        return 0;
    }
    std::memset(&ctrlInfo, 0, sizeof(ctrlInfo));
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, ctrlId, &ctrlInfo, kCtrlInfoBytes);
    const int status = sendItLibCommand(ctrlType, param);
    if (status == 0)
        ctrlInfoInitialized = true;
    // A failed read still hands over what it left in the cleared record.
    std::memcpy(info, &ctrlInfo, sizeof(ctrlInfo));
    DEBUG_LOG(INFO, "Exiting ITUtils::getQjCtrlInfo");
    return status;
}

int getQjCtrlProp(int ctrlType, unsigned int ctrlId, KX_CTRL_PROP* prop) {
    DEBUG_LOG(INFO, "Entering ITUtils::getQjCtrlProp");
    if (!prop)
        return -1;
    // The lookup creates the entry if there is none, so an entry's presence does not mean that its
    // properties were read.
    CachedProp& cached = ctrlPropCache()[std::make_pair(ctrlType, ctrlId)];
    int status = 0;
    if (!cached.initialized) {
        // A failed read leaves `initialized` false, so the next call gets here again; clearing
        // keeps bytes of the earlier attempt out of the new one.
        std::memset(&cached.prop, 0, sizeof(cached.prop));
        QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_PROPERTIES, ctrlId,
                                                &cached.prop, kCtrlPropBytes);
        status = sendItLibCommand(ctrlType, param);
        if (status == 0)
            cached.initialized = true;
    }
    // Done after a failure too: the caller then gets whatever the failed read left in the cleared
    // record, and must go by the status.
    std::memcpy(prop, &cached.prop, sizeof(cached.prop));
    DEBUG_LOG(INFO, "Exiting ITUtils::getQjCtrlProp");
    return status;
}

// The list is staged in a full-size buffer and copied only on success, so a failed read leaves the
// caller's list untouched. KX_PD_LIST itself has room for one entry: the caller must pass a buffer
// of 6152 bytes to take a full list.
int GetPdList(int ctrlType, unsigned int ctrlId, KX_PD_LIST* list) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetPdList");
    if (!list)
        return -1;
    // Read afresh every time; nothing of an earlier list is kept.
    std::unique_ptr<U8[]> pdListU8(new U8[kPdListBytes]());
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_PD_LIST, ctrlId, pdListU8.get(), kPdListBytes);
    const int status = sendItLibCommand(ctrlType, param);
    if (status == 0) {
        const auto* staged = reinterpret_cast<const KX_PD_LIST*>(pdListU8.get());
        std::memcpy(list, staged, kPdListHeadAndFirst);
        if (staged->count > 1) {
            // The first entry came with the head, so a count of 3 copies 2 more entries, 48 bytes
            // from offset 32. The cap of 255 keeps a larger reported count within the staged
            // buffer, as 32 + 255 * 24 = 6152.
            const U32 more = std::min<U32>(staged->count - 1, kPdListMaxEntries - 1);
            std::memcpy(reinterpret_cast<U8*>(list) + kPdListHeadAndFirst,
                        pdListU8.get() + kPdListHeadAndFirst, more * sizeof(KX_PD_ADDRESS));
        }
    }
    DEBUG_LOG(INFO, "Exiting ITUtils::GetPdList");
    return status;
}

// Answers from pdInfoList unless `force` is set, and adds each successful read to it. A null
// `info` is allowed and merely fills the list. Failures are not stored, so the next call asks the
// library again.
int getPdInfo(int ctrlType, unsigned int ctrlId, unsigned short deviceId, KX_PD_INFO* info,
              bool force) {
    DEBUG_LOG(INFO, "Entering ITUtils::getPdInfo for devid=%d", deviceId);
    if (!force && pdInfoList) {
        // The first record stored for the drive answers, also when a forced
        // read appended a newer one after it.
        for (U16 i = 0; i < pdInfoList->getCount(); ++i) {
            const KX_PD_INFO* cached = pdInfoList->get(i);
            // The match is on deviceId alone. Records of one controller would answer for a drive
            // with the same id on another, so clearPdInfoList has to run between controllers.
            if (cached && cached->ref.deviceId == deviceId) {
                if (info)
                    std::memcpy(info, cached, sizeof(*cached));
                return 0;
            }
        }
    }
    auto record = std::make_unique<KX_PD_INFO>();
    std::memset(record.get(), 0, sizeof(KX_PD_INFO));
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_PD_CMD_TYPE, QJ_GET_PD_INFO, ctrlId, record.get(), kPdInfoBytes);
    param.pdRef.deviceId = deviceId;
    const int status = sendItLibCommand(ctrlType, param);
    if (status == 0) {
        if (info)
            std::memcpy(info, record.get(), sizeof(KX_PD_INFO));
        if (!pdInfoList)
            pdInfoList = new ArrayList<KX_PD_INFO*>(4);
        // Ownership passes to the list here; after a failed read the unique_ptr frees the record
        // instead.
        pdInfoList->add(record.release());
    }
    DEBUG_LOG(INFO, "Exiting ITUtils::getPdInfo");
    return status;
}

int GetLdList(int ctrlType, unsigned int ctrlId, KX_LD_LIST* list) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetLdList");
    if (!list)
        return -1;
    // The library writes straight into the caller's record, without staging or clearing, so after
    // a failure its content cannot be relied on.
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_LD_LIST, ctrlId, list, kLdListBytes);
    const int status = sendItLibCommand(ctrlType, param);
    DEBUG_LOG(INFO, "Exiting ITUtils::GetLdList");
    return status;
}

int makeDriveOnline(int ctrlType, unsigned int ctrlId, unsigned short deviceId,
                    unsigned short seqNum) {
    DEBUG_LOG(INFO, "Entering ITUtils::makeDriveOnline");
    const int status = sendDriveCommand(ctrlType, ctrlId, QJ_MAKE_ONLINE, deviceId, seqNum);
    DEBUG_LOG(INFO, "Exiting ITUtils::makeDriveOnline retCode=%d", status);
    return status;
}

int makeDriveOffline(int ctrlType, unsigned int ctrlId, unsigned short deviceId,
                     unsigned short seqNum) {
    DEBUG_LOG(INFO, "Entering ITUtils::makeDriveOffline");
    const int status = sendDriveCommand(ctrlType, ctrlId, QJ_MAKE_OFFLINE, deviceId, seqNum);
    DEBUG_LOG(INFO, "Exiting ITUtils::makeDriveOffline retCode=%d", status);
    return status;
}

// Finds the library type and controller id that the command helpers here take. Returns false with
// both set to 0 when there is no controller or its id is not a QjItCtrlId.
bool hbaControllerAddress(CpController* cpController, int& ctrlType, unsigned int& ctrlId) {
    ctrlType = 0;
    ctrlId = 0;
    Controller* controller = cpController ? cpController->getController() : nullptr;
    // The cast gives null for any other kind of controller id, which is how a controller not
    // reached through these libraries is told apart.
    auto* id = controller ? dynamic_cast<QjItCtrlId*>(controller->getControllerId()) : nullptr;
    if (!id)
        return false;
    ctrlType = id->getControllerType();
    ctrlId = id->getCtrlId();
    return true;
}

// --- Small text helpers ---

unsigned char CharToInt(char ch, int base) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Characters are signed: codes above 127 are negative and stay as they
    // are; lower-case letters and what follows them fold by 32.
    if (ch > 96)
        ch = static_cast<char>(ch - 32);
    // The base limits which digits count: 'a' folds to 'A' and gives 10 in base 16, but 255 in
    // base 10. 255 is free to mean "no digit" because the highest digit value is 15.
    for (int i = 0; i < base && i < 16; ++i) {
        if (kDigits[i] == ch)
            return static_cast<unsigned char>(i);
    }
    return 255;
}

namespace {

// The value of digits[0, count) (count at most 8) as one 32-bit word; false
// at the first character that is no hexadecimal digit.
bool hexWord(const char* digits, size_t count, unsigned* word) {
    // Each digit shifts the value by four bits, so "1F" goes from 1 to 0x1F. Eight digits fill the
    // word; a ninth would push the first one out.
    unsigned value = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char digit = CharToInt(digits[i], 16);
        if (digit == 255)
            return false;
        value = value << 4 | digit;
    }
    *word = value;
    return true;
}

}  // namespace

// Reads up to 16 hexadecimal digits, with or without 0x, into two 32-bit words. The words count
// only when it returns true: a bad character in the low part is found after *high was already set.
bool ConvertHex(const char* text, unsigned* low, unsigned* high) {
    if (!low || !high)
        return false;
    *low = 0;
    *high = 0;
    if (!text)
        return false;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    const size_t digits = std::strlen(text);
    if (digits > 16)
        return false;
    if (digits <= 8)
        return hexWord(text, digits, low);
    // The last eight digits always form the low word. "0x123456789" has nine digits, so *high
    // becomes 0x1 and *low 0x23456789.
    const size_t highDigits = digits - 8;
    if (!hexWord(text, highDigits, high))
        return false;
    return hexWord(text + highDigits, 8, low);
}

// Cuts the white space at the end, in place; blanks at the front or between words stay, so " a b
// " becomes " a b".
void trimEndSpaces(char* text) {
    if (!text)
        return;
    const size_t length = std::strlen(text);
    size_t spaces = 0;
    for (size_t i = 0; i < length; ++i) {
        if (std::isspace(static_cast<unsigned char>(text[i])))
            ++spaces;
    }
    // Text made up of blanks alone is cut to a single blank and not to nothing.
    if (spaces == length) {
        text[0] = ' ';
        text[1] = '\0';
        return;
    }
    for (size_t i = length; i > 0 && std::isspace(static_cast<unsigned char>(text[i - 1])); --i)
        text[i - 1] = '\0';
}

// --- An HBA's chip name ---

namespace {

// A range of PCI device ids, both ends included, that share a chip name.
struct ChipName {
    U16 firstId;
    U16 lastId;
    const char* name;
    const char* nameOf16Phys;  // set for the ids whose chips differ by PHY count
};

// The ranges do not overlap, so the order of the rows does not matter. The lookup takes the first
// match.
const ChipName kChipNames[] = {
    {0x90, 0x90, "KXS3604", nullptr},   {0x91, 0x91, "KXS3608", nullptr},
    {0x94, 0x94, "KXS3404", nullptr},   {0x95, 0x95, "KXS3408", nullptr},
    {0x96, 0x97, "KXS3508", "KXS3516"}, {0xAA, 0xAA, "KXS3704", nullptr},
    {0xAB, 0xAB, "KXS3708", nullptr},   {0xAC, 0xAC, "KXS3716", nullptr},
    {0xAD, 0xAD, "KXS3724", nullptr},   {0xAE, 0xAF, "KXS3740", nullptr},
    {0xB0, 0xB0, "KXS3804", nullptr},   {0xB1, 0xB1, "KXS3808", nullptr},
    {0xB2, 0xB2, "KXS3816", nullptr},   {0xB3, 0xB3, "KXS3824", nullptr},
    {0xC0, 0xC0, "KXS3904", nullptr},   {0xC1, 0xC1, "KXS3908", nullptr},
    {0xC2, 0xC2, "KXS3916", nullptr},   {0xC3, 0xC3, "KXS3924", nullptr},
    {0xC4, 0xC4, "KXS3904E", nullptr},  {0xC5, 0xC5, "KXS3908E", nullptr},
    {0xC6, 0xC6, "KXS3916E", nullptr},  {0xC7, 0xC7, "KXS3924E", nullptr},
    {0xE0, 0xE0, "KXS4016", nullptr},   {0xE1, 0xE1, "KXS4024", nullptr},
    {0xE2, 0xE2, "KXS4108", nullptr},   {0xE5, 0xE5, "KXS4116", nullptr},
    {0xE6, 0xE6, "KXS4124", nullptr},
};

}  // namespace

const char* hbaChipName(U16 deviceId, U8 numPhys) {
    for (const ChipName& chip : kChipNames) {
        if (deviceId < chip.firstId || deviceId > chip.lastId)
            continue;
        // Only 0x96 and 0x97 have a second name: with 16 PHYs they give KXS3516, with any other
        // number KXS3508. An id in a gap of the table, such as 0x92, ends as "UNKNOWN".
        return chip.nameOf16Phys && numPhys == 16 ? chip.nameOf16Phys : chip.name;
    }
    return "UNKNOWN";
}

// --- Platform-security algorithm names ---

namespace {

// The names of the bits 1, 2, 4, ... of an algorithm mask, lowest first;
// bits past the list are not read.
void appendAlgorithmNames(U32 algoVal, const char* const* names, size_t count, char* algoName) {
    // The names are appended to what algoName already holds, so the caller must pass a terminated
    // string, empty for a fresh list, with room for all the names. Hash mask 5 has bits 0 and 2
    // set and gives "TPM_ALG_SHA_256, TPM_ALG_SHA_512".
    for (size_t bit = 0; bit < count; ++bit) {
        if ((algoVal & (1u << bit)) == 0)
            continue;
        if (algoName[0] != '\0')
            std::strcat(algoName, ", ");
        std::strcat(algoName, names[bit]);
    }
}

// The position in the list is the bit number, in this table and the two after it. An entry
// inserted or dropped in the middle would rename every bit above it.
const char* const kAsymmetricAlgorithms[] = {
    "TPM_ALG_RSASSA_2048",         "TPM_ALG_RSAPSS_2048",
    "TPM_ALG_RSASSA_3072",         "TPM_ALG_RSAPSS_3072",
    "TPM_ALG_ECDSA_ECC_NIST_P256", "TPM_ALG_RSASSA_4096",
    "TPM_ALG_RSAPSS_4096",         "TPM_ALG_ECDSA_ECC_NIST_P384",
    "TPM_ALG_ECDSA_ECC_NIST_P521", "Unknown",
};

const char* const kHashAlgorithms[] = {
    "TPM_ALG_SHA_256",  "TPM_ALG_SHA_384",  "TPM_ALG_SHA_512", "TPM_ALG_SHA3_256",
    "TPM_ALG_SHA3_384", "TPM_ALG_SHA3_512", "Unknown",         "Unknown",
};

// Bit 0 is a signature algorithm here, so the hashes sit one bit higher than in kHashAlgorithms:
// mask 2 means SHA-256 in this table but SHA-384 in that one. The two cannot stand in for each
// other.
const char* const kMeasurementAlgorithms[] = {
    "TPM_ALG_RSASSA_2048", "TPM_ALG_SHA_256",  "TPM_ALG_SHA_384",  "TPM_ALG_SHA_512",
    "TPM_ALG_SHA3_256",    "TPM_ALG_SHA3_384", "TPM_ALG_SHA3_512", "Unknown",
};

}  // namespace

void getAsymmetricAlgorithmName(U32 algoVal, char* algoName) {
    appendAlgorithmNames(algoVal, kAsymmetricAlgorithms, std::size(kAsymmetricAlgorithms),
                         algoName);
}

void getHashAlgorithmName(U32 algoVal, char* algoName) {
    appendAlgorithmNames(algoVal, kHashAlgorithms, std::size(kHashAlgorithms), algoName);
}

void getMeasurementAlgorithmName(U8 algoVal, char* algoName) {
    appendAlgorithmNames(algoVal, kMeasurementAlgorithms, std::size(kMeasurementAlgorithms),
                         algoName);
}
