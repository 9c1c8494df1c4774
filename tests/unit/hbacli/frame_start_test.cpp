// The common start of the HBA processors: a controller whose library gives
// no provider is refused before anything is sent, and options are read as
// typed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITRestartCp.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITStCtPrCp.h"
#include "cli/CpMgmt/CmdPro/ctrl/ITSwCtPrCp.h"
#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"

namespace {

// A parsed command with the given attributes (kept alive by the object).
struct Command {
    CmdObject cmd;
    std::vector<std::unique_ptr<KeyValue>> values;

    void add(U16 token, const std::string& value) {
        values.push_back(std::make_unique<KeyValue>(token, value));
        cmd.getAttributeList()->add(values.back().get());
    }
};

// Each built processor, given a controller of a kind no library serves:
// one result block with the provider text, -1, and no library call.
// Runs processor T's command on a controller of library kind `kind` whose
// library answers every call with `answer`; the printed block comes back.
template <class T>
std::string runOn(U8 kind, Command& command, int* status, U32 answer = 0) {
    fakehba::reset([answer](int, QJ_LIB_CMD_PARAM_T*) -> U32 { return answer; });
    return hbaclitest::runProcessor<T>(kind, command.cmd, status);
}

template <class T>
void expectRefusedWithoutProvider(Command& command) {
    SCOPED_TRACE(T::kFrameClass);
    int status = 0;
    const std::string printed = runOn<T>(ControllerId::LIB_KIND_CORBELIX, command, &status);
    EXPECT_EQ(status, -1);
    EXPECT_NE(printed.find("Failed to get CorbeLIX data provider"), std::string::npos) << printed;
    EXPECT_TRUE(fakehba::calls().empty());
}

TEST(HbaFrameStart, NoProviderRefusesBeforeSending) {
    Command set;
    set.add(TOKEN_ASSEMBLYNUMBER, "A12345");
    expectRefusedWithoutProvider<ITStCtPrCp>(set);
    Command restart;
    expectRefusedWithoutProvider<ITRestartCp>(restart);
    Command show;
    expectRefusedWithoutProvider<ITSwCtPrCp>(show);
}

// The dispatch kind is the same for IT and IR controllers, so a setting the
// IR library does not serve is refused inside `process` by the library kind,
// before anything is sent; the board numbers are served for both.
TEST(HbaFrameStart, AnIrControllerIsToldApartByItsLibraryKind) {
    struct Case {
        U16 token;
        const char* value;
        bool served;
    };
    const Case cases[] = {
        {TOKEN_REFCLOCK, "2", false},
        {TOKEN_PERST, "1", false},
        {TOKEN_HTB, "0", false},
        {TOKEN_ASSEMBLYNUMBER, "A1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        Command command;
        command.add(c.token, c.value);
        int status = 0;
        // The library fails what it is sent, so a served setting fails too.
        const std::string printed =
            runOn<ITStCtPrCp>(ControllerId::LIB_KIND_IR3, command, &status, 0x8001);
        EXPECT_NE(status, 0);
        EXPECT_EQ(printed.find("Un-supported Command") != std::string::npos, !c.served) << printed;
        EXPECT_EQ(fakehba::calls().empty(), !c.served);
        for (const fakehba::Call& call : fakehba::calls())
            EXPECT_EQ(call.library, 16);
    }
}

TEST(HbaFrameStart, OptionsAreReadAsTyped) {
    struct Case {
        const char* typed;  // null: option absent
        long long number;
        std::string text;
    };
    const Case cases[] = {
        {"2", 2, "2"},
        {"65536", 65536, "65536"},  // no narrowing to 16 bits
        {"4294967296", 4294967296LL, "4294967296"},
        {"-1", -1, "-1"},
        {"12x", -7, "12x"},  // not wholly a number: the fallback
        {"99999999999999999999", -7, "99999999999999999999"},
        {"", -7, ""},
        {nullptr, -7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(absent)");
        Command command;
        if (c.typed)
            command.add(TOKEN_REFCLOCK, c.typed);
        ItCommand options(&command.cmd);
        EXPECT_EQ(options.has(TOKEN_REFCLOCK), c.typed != nullptr);
        EXPECT_EQ(options.number(TOKEN_REFCLOCK, -7), c.number);
        EXPECT_EQ(options.text(TOKEN_REFCLOCK), c.text);
    }
}

}  // namespace
