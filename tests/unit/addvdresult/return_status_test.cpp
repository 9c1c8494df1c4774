// How /cx add vd words the end of a command: the step's own text, the
// firmware's text of the status and the numbered defaults, the description a
// failing step recorded first, the OEM wording, the property row of the
// SSD-cache paths and the status each disk-group selection error becomes.
#include <gtest/gtest.h>

#include <string>

#include "cli/CpMgmt/CmdPro/vd/AddVDCp.h"
#include "cli/ThMesg/Resource.h"
#include "libmods/PelUtil/RunFlags.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/PelUtil/json/writer.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

// The run's shared result objects exist before any processor does.
class RunObjects : public ::testing::Environment {
  public:
    void SetUp() override { gConstructor(); }
};
::testing::Environment* const kRunObjects = ::testing::AddGlobalTestEnvironment(new RunObjects);

class ProbeAddVd : public AddVDCp {
  public:
    void fresh() {
        errorCode = 0;
        errorDesc.clear();
    }
    void record(int code, const std::string& text) { setError(code, text); }
    int code() const { return errorCode; }
    std::string description() const { return errorDesc; }
};

// Sets the OEM wording for one test and puts the standard one back.
class Wording {
  public:
    explicit Wording(bool oem) {
        isOEMzr = oem;
        resource()->setOemString(oem ? 3 : 0);
    }
    ~Wording() {
        isOEMzr = false;
        resource()->setOemString(0);
    }
    static Resource* resource() { return gResStr ? gResStr : Resource::getInstance(); }
};

struct Case {
    const char* label;
    bool oem;
    int earlierCode;  // recorded before; 0: nothing recorded
    const char* earlierText;
    int retCode;
    const char* message;
    bool isVD;
    bool isEPD;
    const char* description;
};

class ReturnStatus : public ::testing::TestWithParam<Case> {};

TEST_P(ReturnStatus, ComposesTheDescription) {
    const Case& c = GetParam();
    Wording wording(c.oem);
    ProbeAddVd cp;
    cp.fresh();
    if (c.earlierCode != 0)
        cp.record(c.earlierCode, c.earlierText);
    EXPECT_EQ(cp.returnStatus(c.retCode, c.message, c.isVD, c.isEPD), c.retCode);
    EXPECT_EQ(cp.code(), c.retCode);
    EXPECT_EQ(cp.description(), c.description);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReturnStatus,
    ::testing::Values(
        Case{"success_vd", false, 0, "", 0, "", true, false, "Add VD Succeeded."},
        Case{"success_vd_oem", true, 0, "", 0, "", true, false, "Add LD Succeeded."},
        Case{"success_epd", false, 0, "", 0, "", false, true, "Add EPD Succeeded."},
        Case{"success_jbod", false, 0, "", 0, "", false, false, "Add JBOD Succeeded."},
        Case{"success_keeps_its_text", false, 0, "", 0, "Done", true, false, "Done"},
        Case{"firmware_text_first", false, 0, "", 30, "Cannot create configuration with 1 span",
             true, false,
             "operation not possible for current RAID level, Cannot create configuration with 1 "
             "span"},
        Case{"trailing_blank_kept", false, 0, "", 3, "Slicing not allowed", true, false,
             "invalid arguments , Slicing not allowed"},
        Case{"insufficient_space", false, 0, "", 13, "Insufficient space.", true, false,
             "disk doesn't have enough capacity, Insufficient space."},
        Case{"insufficient_space_oem", true, 0, "", 13, "Insufficient space.", true, false,
             "drive doesn't have enough capacity, Insufficient space."},
        Case{"own_text_alone", false, 0, "", -1, "Array size mismatch", true, false,
             "Array size mismatch"},
        Case{"firmware_text_alone", false, 0, "", 12, "", true, false, "device does not exist"},
        Case{"earlier_text_wins", false, -1,
             "Some of the specified PD's cannot be used for configuration in their current state.",
             -1, "", true, false,
             "Some of the specified PD's cannot be used for configuration in their current state."},
        Case{"earlier_text_over_firmware", false, -1, "Invalid PDs specified", 12, "", true, false,
             "Invalid PDs specified"},
        Case{"earlier_success_not_kept", false, 0, "", -1, "", true, false, "Add VD Failed."},
        Case{"created_without_cache", false, 0, "", -3, "", true, false, "Add VD Failed."},
        Case{"created_without_cache_oem", true, 0, "", -3, "", true, false, "Add LD Failed."},
        Case{"epd_failed", false, 0, "", -1, "", false, true, "Add EPD Failed."},
        Case{"jbod_failed", false, 0, "", -1, "", false, false, "Add JBOD Failed."},
        Case{"library_status_has_no_text", false, 0, "", 0x8100, "", true, false,
             "Add VD Failed."}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

TEST(ReturnStatus, AnEarlierSuccessIsNotTakenForAFailure) {
    ProbeAddVd cp;
    cp.fresh();
    cp.returnStatus(0, "");
    EXPECT_EQ(cp.returnStatus(12, ""), 12);
    EXPECT_EQ(cp.description(), "device does not exist");
}

TEST(PropertyRow, EmptyTextsAreDashesAndSuccessHasNoMessage) {
    ProbeAddVd cp;
    json::Object row;
    cp.crtDtldStatus(3, "", "", 0, "ignored", row);
    EXPECT_EQ(static_cast<const json::Number&>(row["VD"]).Value(), 3);
    EXPECT_EQ(static_cast<const json::String&>(row["Property"]).Value(), "-");
    EXPECT_EQ(static_cast<const json::String&>(row["Value"]).Value(), "-");
    EXPECT_EQ(static_cast<const json::String&>(row["Status"]).Value(), "Success");
    EXPECT_EQ(static_cast<const json::Number&>(row["ErrCd"]).Value(), 0);
    EXPECT_EQ(static_cast<const json::String&>(row["ErrMsg"]).Value(), "-");
}

TEST(PropertyRow, AFailureCarriesItsMessageUnderTheOemWord) {
    Wording wording(true);
    ProbeAddVd cp;
    json::Object row;
    cp.crtDtldStatus(7, "ssdCaching", "on", -1, "Could not associate LD to cache pool", row);
    EXPECT_EQ(static_cast<const json::Number&>(row["LD"]).Value(), 7);
    EXPECT_EQ(static_cast<const json::String&>(row["Property"]).Value(), "ssdCaching");
    EXPECT_EQ(static_cast<const json::String&>(row["Value"]).Value(), "on");
    EXPECT_EQ(static_cast<const json::String&>(row["Status"]).Value(), "Failed");
    EXPECT_EQ(static_cast<const json::Number&>(row["ErrCd"]).Value(), -1);
    EXPECT_EQ(static_cast<const json::String&>(row["ErrMsg"]).Value(),
              "Could not associate LD to cache pool");
}

TEST(SelectionErrors, EachBecomesItsFirmwareStatus) {
    const int expected[13] = {0, 11, 38, 3, 3, 11, 3, 3, 3, 9, 3, 13, 13};
    EXPECT_EQ(AddVDCp::cfg_msgID_Array[ERR_MIX_OF_CFGD_UNCFGD], 11);
    EXPECT_EQ(AddVDCp::cfg_msgID_Array[ERR_ARRAY_NOT_FOUND], 9);
    EXPECT_EQ(AddVDCp::cfg_msgID_Array[ERR_FREESPACE_NOT_CONSISTENT_ON_ARRAYS], 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(AddVDCp::cfg_msgID_Array[i], expected[i]) << i;
}

}  // namespace
