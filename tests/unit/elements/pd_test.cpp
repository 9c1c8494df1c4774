// The drive facade and its firmware data object against the simulator's
// built-in host: what the drive record answers, how often it is read, and the
// checks against the firmware's allowed operations.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/PelError/PelError.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "tests/unit/elements/ElementsHarness.h"
#include "tests/unit/elements/Fakes.h"

namespace {

using elemtest::Json;

// Each call builds a new data object that has read nothing yet, so tests that count record reads
// are counting the objects made here as well as the questions asked.
std::unique_ptr<PhysicalDevice> drive(Controller* ctrl, U16 deviceId) {
    return std::unique_ptr<PhysicalDevice>(static_cast<PhysicalDevice*>(PhysicalDevice::create(
        new PdDataOxu(ctrl, new PdIdOxu(255, 255, deviceId, 0xFFFF)), ctrl)));
}

// The cast to const selects the const lookup by name. The cast to json::String holds only for text
// cells, so the row loop below reads the numeric DID through json::Number instead.
std::string cell(json::Object& row, const char* name) {
    const json::UnknownElement& value = static_cast<const json::Object&>(row)[name];
    return static_cast<const json::String&>(value).Value();
}

TEST(PhysicalDevice, AnswersFromItsDriveRecord) {
    elemtest::SimHost host(Json{});
    const std::string out = host.run([] {
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        std::ostringstream text;
        for (U16 id : {8, 10, 15, 16, 11}) {
            auto pd = drive(ctrl, id);
            U16 encl = 0, bs = 0, state = 0, did = 0;
            U8 slot = 0, intf = 0, media = 0, type = 0;
            U64 size = 0;
            bool configurable = false;
            // The ten statuses are ORed, so the printed status is 0 only if every getter
            // succeeded. The values are printed in a later statement because they are filled in
            // while this one is evaluated.
            const int status = pd->getEnclDeviceId(&encl) | pd->getSlotNumber(&slot) |
                               pd->getDeviceInterface(&intf) | pd->getPhyDeviceType(&media) |
                               pd->getBlockSize(&bs) | pd->getCoercedSize(&size) |
                               pd->getFwState(&state) | pd->getDeviceId(&did) |
                               pd->getDeviceType(&type) | pd->isConfigurable(&configurable);
            text << did << " " << encl << ":" << int(slot) << " intf " << int(intf) << " media "
                 << int(media) << " bs " << bs << " size " << size << " state " << state << " type "
                 << int(type) << (configurable ? " configurable" : "")
                 << (pd->isPartOfVD() ? " inVD" : "") << (pd->isGlobalHSP() ? " GHS" : "")
                 << (pd->isDedicatedHSP() ? " DHS" : "") << (pd->isForeign() ? " foreign" : "")
                 << " status " << status << "\n";
        }
        return text.str();
    });
    // One record read per drive object, however many questions it answered.
    EXPECT_EQ(host.dcmds(KX_DCMD_PD_GET_INFO).size(), 5u);
    // The row's drive-group column asks the configuration snapshot, which
    // reads the drives of its own.
    const std::string rows = host.run([] {
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        std::ostringstream text;
        for (U16 id : {8, 10, 15, 16, 11}) {
            auto pd = drive(ctrl, id);
            json::Object row;
            pd->PdInfo(row);
            text << "  " << cell(row, "EID:Slt") << "|"
                 << static_cast<const json::Number&>(static_cast<const json::Object&>(row)["DID"])
                        .Value()
                 << "|" << cell(row, "State") << "|" << cell(row, "Size") << "|"
                 << cell(row, "Intf") << "|" << cell(row, "Sp") << "\n";
        }
        return text.str();
    });
    // A global spare carries both spare bits of the drive record.
    const char* want =
        "8 252:0 intf 2 media 0 bs 512 size 15625879552 state 24 type 0 inVD status 0\n"
        "10 252:4 intf 3 media 1 bs 512 size 1872756736 state 24 type 0 inVD status 0\n"
        "15 252:6 intf 2 media 0 bs 512 size 15625879552 state 2 type 0 GHS status 0\n"
        "16 252:7 intf 2 media 1 bs 512 size 3747610624 state 0 type 0 configurable status 0\n"
        "11 65535:0 intf 5 media 1 bs 512 size 7499415552 state 0 type 0 configurable status 0\n";
    // Drive 15 prints GHS without DHS, so isDedicatedHSP has to answer false for a global spare
    // even though its dedicated bit is set too.
    EXPECT_EQ(out, want);
    // Sizes are block counts scaled by powers of 1024: 15625879552 blocks of 512 bytes are 7.276
    // TB, and 1872756736 blocks are exactly 893 GB, which stays in GB for being under 1024. Drive
    // 11 has enclosure 65535, and its row leaves that part of the address blank.
    EXPECT_EQ(rows,
              "  252:0|8|Onln|7.276 TB|SAS|U\n"
              "  252:4|10|Onln|893.000 GB|SATA|U\n"
              "  252:6|15|GHS|7.276 TB|SAS|U\n"
              "  252:7|16|UGood|1.745 TB|SAS|U\n"
              "   :0|11|UGood|3.492 TB|NVMe|U\n");
}

// isPdMissing turns the failed read into an answer: it returns 0 and sets the flag. An ordinary
// getter passes the status 12 on, and isPartOfVD, which has no status to return, answers false.
TEST(PhysicalDevice, UnknownDriveIsMissingNotFailed) {
    elemtest::SimHost host(Json{});
    const std::string out = host.run([] {
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        auto pd = drive(ctrl, 99);
        bool missing = false;
        // The starting value 7 shows that a failed getter leaves its output untouched.
        U16 id = 7;
        const int status = pd->isPdMissing(&missing);
        // The error is read straight after isPdMissing, before the getter below fails, so the 0
        // belongs to isPdMissing alone.
        const U32 lastError = GET_PELERROR();
        const int getter = pd->getDeviceId(&id);
        return std::to_string(status) + " " + std::to_string(missing) + " " +
               std::to_string(lastError) + " " + std::to_string(getter) + " " + std::to_string(id) +
               " " + std::to_string(pd->isPartOfVD());
    });
    EXPECT_EQ(out, "0 1 0 12 7 0");
    // Every use asks again while the record cannot be had.
    EXPECT_EQ(host.dcmds(KX_DCMD_PD_GET_INFO).size(), 3u);
}

TEST(PhysicalDevice, FailedRecordReadIsTriedAgain) {
    elemtest::SimHost host(Json{});
    // The fault is limited to the first call, so only the first record read fails with 45. A fault
    // without a call number, as in the allowed-operation cases below, applies to each such
    // request.
    host.setFaults(Json::parse(R"([{"opcode": "0x02020000", "call": 1, "status": 45}])"));
    const std::string out = host.run([] {
        Controller* ctrl = elemtest::firstController();
        if (!ctrl)
            return std::string("no controller");
        auto pd = drive(ctrl, 8);
        U64 size = 0;
        // This must be the first question asked, so that it meets the faulted read. The failure
        // status comes back as its return value, 45, and the next getter reads the record again
        // and succeeds.
        U32 prepare = pd->isPDprepareforRemoval();
        const int first = pd->getCoercedSize(&size);
        const int second = pd->getCoercedSize(&size);
        return std::to_string(prepare) + " " + std::to_string(first) + " " +
               std::to_string(second) + " " + std::to_string(size);
    });
    EXPECT_EQ(out, "45 0 0 15625879552");
}

// The operation bits are given as hex text for the saved state and the faults as a JSON list. The
// expected text holds status/value pairs, except for erase, which is a bare 0 or 1.
struct CheckCase {
    const char* name;
    const char* adapterOperations;
    const char* faults;
    const char* want;
};

// The two masks differ in a single bit, 00400000h. With it clear, the allowed operations are not
// asked for and the online answer changes from 0 to 1, while the other answers stay the same.
TEST(PhysicalDevice, AllowedOperationChecks) {
    const CheckCase cases[] = {
        {"validated", "0x15745FBF", "[]", "make spare 0/1 online 0/0 erase 1 firmware 0/0"},
        {"not validated", "0x15345FBF", "[]", "make spare 0/1 online 0/1 erase 1 firmware 0/0"},
        // A question that fails never reads as permission.
        {"validation read fails", "0x15745FBF", R"([{"opcode": "0x020A0000", "status": 45}])",
         "make spare 45/- online 45/- erase 0 firmware 45/-"},
    };
    // The built-in host, as the simulator saves it, for its operation bits to
    // be replaced.
    elemtest::SimHost builtIn(Json{});
    const std::string built =
        builtIn.run([] { return std::string(elemtest::firstController() ? "" : "no controller"); });
    // The state is taken after a run has brought the controller up, and each case changes its own
    // copy, so no case sees another's operation bits.
    const Json base = builtIn.state();
    ASSERT_TRUE(base.is_object()) << built;
    for (const CheckCase& c : cases) {
        Json state = base;
        state["controllers"][0]["capabilities"]["adapterOperations"] = c.adapterOperations;
        // Any fault list saved with the state is dropped, leaving the list passed to setFaults as
        // the one that applies.
        state.erase("faults");
        elemtest::SimHost host(state);
        host.setFaults(Json::parse(c.faults));
        const std::string out = host.run([] {
            Controller* ctrl = elemtest::firstController();
            if (!ctrl)
                return std::string("no controller");
            auto pd = drive(ctrl, 16);
            // The value is printed only when the status is 0. After a failure it shows as a dash,
            // so a leftover initial value cannot be mistaken for an answer.
            auto answer = [](int status, bool value) {
                return std::to_string(status) + "/" +
                       (status == 0 ? std::to_string(value) : std::string("-"));
            };
            bool spare = false, online = false, fw = false;
            const int s1 = pd->isPdValidToMakeSpare(&spare);
            const int s2 = pd->isPdValidToMakeOnLine(&online);
            // This check returns only a bool, so a failed question has to come out as false: the
            // third case expects erase 0 beside the 45s of the others.
            const bool erase = pd->isStartSecureEraseAllowed();
            // The sense is inverted here: 0 means that a firmware download is allowed.
            const int s3 = pd->isPdFwDownloadNotAllowed(&fw);
            return "make spare " + answer(s1, spare) + " online " + answer(s2, online) + " erase " +
                   std::to_string(erase) + " firmware " + answer(s3, fw);
        });
        EXPECT_EQ(out, c.want) << c.name;
        const size_t asked = host.dcmds(0x020A0000).size();
        // The expectation hangs on the case's name, so renaming "not validated" means changing
        // this line too. A request that was answered with a fault still counts as asked, as the
        // third case needs.
        EXPECT_EQ(asked == 0, std::string(c.name) == "not validated") << c.name;
    }
}

TEST(PhysicalDevice, FacadeLinksAndRenamedSlot) {
    auto* data = new elemtest::FakePdData(100);
    std::unique_ptr<PhysicalDevice> pd(
        static_cast<PhysicalDevice*>(PhysicalDevice::create(data, nullptr)));
    // The pointer starts as a non-null dummy that is never dereferenced, so finding it null
    // afterwards proves that getArray wrote to it.
    Array* array = reinterpret_cast<Array*>(0x1);
    EXPECT_EQ(pd->getArray(&array), 0);
    EXPECT_EQ(array, nullptr);
    json::Object row;
    EXPECT_EQ(pd->getSpareInfo(row), 0);
    EXPECT_TRUE(row.Empty());
    // The 42 together with the call counter on the fake shows that the facade forwards removeSpare
    // once and passes its result back unchanged.
    EXPECT_EQ(pd->removeSpare(), 42);
    EXPECT_EQ(data->removeHspCalls, 1);
    EXPECT_EQ(pd->spinDown(), -1);
    U16 state = 0;
    // The state is set on the data object and read back through the facade, which shows that the
    // facade asks its data object instead of holding a value of its own.
    data->setFrnFwState(17);
    EXPECT_EQ(pd->getFrnFwState(&state), 0);
    EXPECT_EQ(state, 17);
    // Without a data object there is nothing to wrap, so create returns null instead of an empty
    // facade.
    EXPECT_EQ(PhysicalDevice::create(nullptr, nullptr), nullptr);
}

}  // namespace
