// The HBA list reads go through the IT and IR access libraries, which this
// build does not carry yet: without a library every read answers that it is
// not initialised, and exploring never offers such a controller.
#include "cli/CpMgmt/CmdPro/ITCmnDef.h"

#include <cstring>
#include <iterator>

#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMpiPages.h"

ArrayList<KX_PD_INFO*>* pdInfoList = nullptr;

// Deletes the records and then drops their slots, but keeps the array itself, so the next user can
// fill it again without allocating. Before the array exists there is nothing to do.
void clearPdInfoList() {
    if (!pdInfoList)
        return;
    for (U16 i = 0; i < pdInfoList->getCount(); ++i)
        delete pdInfoList->get(i);
    // The slots still point at freed records until this loop ends, so nothing may read the list
    // between the two loops.
    while (pdInfoList->getCount() > 0)
        pdInfoList->remove(0);
}

namespace {

// Picks the status of a list read without sending a request: the answer depends just on whether a
// provider exists for the controller type.
int libraryRead(int ctrlType) {
    return CorbelixItDp::getInstance(static_cast<U32>(ctrlType)) ? QJ_STATUS_INVALID_CMD
                                                                 : QJ_STATUS_LIB_NOT_INITIALIZED;
}

}  // namespace

int GetPdList(int ctrlType, unsigned int, KX_PD_LIST* list) {
    return list ? libraryRead(ctrlType) : -1;
}

int GetLdList(int ctrlType, unsigned int, KX_LD_LIST* list) {
    return list ? libraryRead(ctrlType) : -1;
}

// Both outputs are reset before the status is known, so on failure the caller holds a null array
// and a count of 0, and freeing the array stays harmless.
int GetCLIEnclListFunc(int ctrlType, unsigned int, CLI_ENCL_INFO** list, int& count, bool) {
    count = 0;
    if (list)
        *list = nullptr;
    return list ? libraryRead(ctrlType) : -1;
}

namespace {

// The one controller record of the run, whichever HBA it came from.
KX_CTRL_INFO qjCtrlInfo;
// Raised only by a read that ended with status 0; until then a call without `refresh` sends the
// request as well.
bool qjCtrlInfoRead = false;

// One row covers the device ids from firstId to lastId, both included; a row for a single id
// repeats it.
struct ChipName {
    U16 firstId;
    U16 lastId;
    const char* name;
    const char* nameOf16Phys;  // set for the ids whose chips differ by PHY count
};

// The ranges do not overlap, so the order of rows does not affect a lookup. Ids in the gaps, such
// as 0x92 or 0xE3, have no name.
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

int getQjCtrlInfo(int ctrlType, unsigned int ctrlId, KX_CTRL_INFO* info, bool refresh) {
    if (!info)
        return -1;
    if (!refresh && qjCtrlInfoRead) {
        std::memcpy(info, &qjCtrlInfo, sizeof(qjCtrlInfo));
        return 0;
    }
    DEBUG_LOG(INFO, "Entering ITUtils::getQjCtrlInfo  ControllerId=%d isRefreshNeeded=%d\n",
              static_cast<int>(ctrlId), refresh ? 1 : 0);
    // Cleared first so that whatever a failed read does not fill is zero and not left from an
    // earlier record.
    std::memset(&qjCtrlInfo, 0, sizeof(qjCtrlInfo));
    int status = -1;
    if (CorbelixItDp* provider = CorbelixItDp::getInstance(static_cast<U32>(ctrlType))) {
        QJ_LIB_CMD_PARAM_T param = qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, ctrlId,
                                                &qjCtrlInfo, sizeof(qjCtrlInfo));
        status = static_cast<int>(provider->processLibCommand(&param));
    } else {
        status = static_cast<int>(QJ_STATUS_LIB_NOT_INITIALIZED);
    }
    if (status == 0)
        qjCtrlInfoRead = true;
    // A failed read still hands over what it left in the cleared record.
    std::memcpy(info, &qjCtrlInfo, sizeof(qjCtrlInfo));
    DEBUG_LOG(INFO, "Exiting ITUtils::getQjCtrlInfo");
    return status;
}

// Answers -1 and leaves `page` as the caller passed it, so its contents mean nothing after the
// call.
int GetManufacturingPage5(int ctrlType, unsigned int, MPI2_CONFIG_PAGE_MAN_5* page) {
    DEBUG_LOG(INFO, "Entering ITUtils::GetManufacturingPage5");
    // The configuration-page requests of the HBA libraries are not carried
    // by this build, so the page header cannot be read.
    (void)ctrlType;
    (void)page;
    DEBUG_LOG(INFO, "Exiting ITUtils::GetManufacturingPage5");
    return -1;
}

// Id 0x96 with 16 PHYs gives "KXS3516" and with 8 gives "KXS3508"; id 0x90 gives "KXS3604" even
// with 16, because its row has no second name.
const char* hbaChipName(U16 deviceId, U8 numPhys) {
    for (const ChipName& chip : kChipNames) {
        if (deviceId < chip.firstId || deviceId > chip.lastId)
            continue;
        return chip.nameOf16Phys && numPhys == 16 ? chip.nameOf16Phys : chip.name;
    }
    return "UNKNOWN";
}

namespace {

// The names of the bits 1, 2, 4, ... of an algorithm mask, lowest first;
// bits past the list are not read.
void appendAlgorithmNames(U32 algoVal, const char* const* names, size_t count, char* algoName) {
    // For the hash list, mask 5 has bits 0 and 2 set and appends "TPM_ALG_SHA_256,
    // TPM_ALG_SHA_512". The buffer must already hold a terminated text, since both the emptiness
    // test and strcat read it.
    for (size_t bit = 0; bit < count; ++bit) {
        if ((algoVal & (1u << bit)) == 0)
            continue;
        if (algoName[0] != '\0')
            std::strcat(algoName, ", ");
        std::strcat(algoName, names[bit]);
    }
}

// The position is the bit number, so entries must not be reordered: "TPM_ALG_ECDSA_ECC_NIST_P256"
// at index 4 answers to 0x10.
const char* const kAsymmetricAlgorithms[] = {
    "TPM_ALG_RSASSA_2048",         "TPM_ALG_RSAPSS_2048",         "TPM_ALG_RSASSA_3072",
    "TPM_ALG_RSAPSS_3072",         "TPM_ALG_ECDSA_ECC_NIST_P256", "TPM_ALG_RSASSA_4096",
    "TPM_ALG_RSAPSS_4096",         "TPM_ALG_ECDSA_ECC_NIST_P384", "TPM_ALG_ECDSA_ECC_NIST_P521",
    "Unknown",
};

// The two closing entries make bits 6 and 7 print "Unknown" instead of being skipped.
const char* const kHashAlgorithms[] = {
    "TPM_ALG_SHA_256",  "TPM_ALG_SHA_384",  "TPM_ALG_SHA_512", "TPM_ALG_SHA3_256",
    "TPM_ALG_SHA3_384", "TPM_ALG_SHA3_512", "Unknown",         "Unknown",
};

// The hash names sit one bit higher here than in the hash list: "TPM_ALG_SHA_256" is 0x02 here and
// 0x01 there, so the two tables cannot be swapped.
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

// Eight names cover the eight bits of a U8, so no set bit goes unnamed.
void getMeasurementAlgorithmName(U8 algoVal, char* algoName) {
    appendAlgorithmNames(algoVal, kMeasurementAlgorithms, std::size(kMeasurementAlgorithms),
                         algoName);
}
