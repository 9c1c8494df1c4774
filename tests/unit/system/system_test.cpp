#include <arpa/inet.h>
#include <syslog.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libmods/System/System.h"
#include "tests/unit/system/platform_stubs.h"

namespace {

TEST(System, OneInstanceOfTheBrisanServices) {
    System* sys = System::getInstance();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys, System::getInstance());
    EXPECT_NE(dynamic_cast<SystemBrisan*>(sys), nullptr);
}

TEST(System, WriteLogMapsPriorityToLevelUnderItsIdent) {
    const std::vector<std::pair<int, int>> cases = {
        {0, LOG_INFO},  {1, LOG_WARNING}, {2, LOG_CRIT},     {3, LOG_EMERG},
        {4, LOG_EMERG}, {7, LOG_WARNING}, {-1, LOG_WARNING}, {5, LOG_WARNING},
    };
    for (const auto& c : cases) {
        stub::logCalls().clear();
        const std::string text = "adapter " + std::to_string(c.first) + " 100% done";
        System::getInstance()->writeLog(c.first, 0, text.c_str());
        ASSERT_EQ(stub::logCalls().size(), 1u) << c.first;
        const stub::LogCall& call = stub::logCalls()[0];
        EXPECT_EQ(call.level, c.second) << c.first;
        EXPECT_EQ(call.ident, "KX_MONITOR");
        EXPECT_EQ(call.option, LOG_PID);
        EXPECT_EQ(call.facility, LOG_USER);
        EXPECT_TRUE(call.openWhenSent);
        // The text is an argument, never a format: "%" stays as typed.
        EXPECT_EQ(call.format, "%s");
        EXPECT_EQ(call.message, text);
        EXPECT_TRUE(stub::logClosed());
    }
}

// A fixture interface list, kept alive for the test.
class Interfaces {
  public:
    void add(const char* name, int family, const char* address) {
        entries_.push_back(ifaddrs{});
        sockets_.push_back(sockaddr_storage{});
        names_.push_back(name);
        if (family == AF_INET) {
            sockaddr_in in{};
            in.sin_family = AF_INET;
            inet_pton(AF_INET, address, &in.sin_addr);
            memcpy(&sockets_.back(), &in, sizeof(in));
        } else if (family == AF_INET6) {
            sockaddr_in6 in6{};
            in6.sin6_family = AF_INET6;
            inet_pton(AF_INET6, address, &in6.sin6_addr);
            memcpy(&sockets_.back(), &in6, sizeof(in6));
        }
        families_.push_back(family);
    }
    ifaddrs* list() {
        for (size_t i = 0; i < entries_.size(); ++i) {
            entries_[i].ifa_name = const_cast<char*>(names_[i].c_str());
            entries_[i].ifa_addr =
                families_[i] ? reinterpret_cast<sockaddr*>(&sockets_[i]) : nullptr;
            entries_[i].ifa_next = i + 1 < entries_.size() ? &entries_[i + 1] : nullptr;
        }
        return entries_.empty() ? nullptr : &entries_[0];
    }

  private:
    std::vector<ifaddrs> entries_;
    std::vector<sockaddr_storage> sockets_;
    std::vector<std::string> names_;
    std::vector<int> families_;
};

class IpAddress : public testing::Test {
  protected:
    void TearDown() override { stub::realInterfaces(); }

    std::string ask(int* rc) {
        in_addr address;
        inet_pton(AF_INET, "192.0.2.99", &address);
        *rc = System::getInstance()->getMyIpAddress(&address);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof(text));
        return text;
    }
};

TEST_F(IpAddress, OnlyLoopbackGivesLoopback) {
    Interfaces host;
    host.add("lo", AF_INET, "127.0.0.1");
    ifaddrs* list = host.list();
    stub::useInterfaces(list);
    int rc = -5;
    EXPECT_EQ(ask(&rc), "127.0.0.1");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(stub::freedInterfaces(), list);
}

TEST_F(IpAddress, TakesTheFirstIpv4AddressBesideLoopback) {
    Interfaces host;
    host.add("lo", AF_INET, "127.0.0.1");
    host.add("vmk0", 0, nullptr);  // no address
    host.add("vmk1", AF_INET6, "fe80::1");
    host.add("vmk2", AF_INET, "10.1.2.3");
    host.add("vmk3", AF_INET, "10.9.9.9");
    ifaddrs* list = host.list();
    stub::useInterfaces(list);
    int rc = -5;
    EXPECT_EQ(ask(&rc), "10.1.2.3");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(stub::freedInterfaces(), list);
}

TEST_F(IpAddress, NoInterfacesGivesLoopback) {
    stub::useInterfaces(nullptr);
    int rc = -5;
    EXPECT_EQ(ask(&rc), "127.0.0.1");
    EXPECT_EQ(rc, 0);
}

TEST_F(IpAddress, UnreadableListFailsAndLeavesTheAddress) {
    stub::failInterfaces();
    int rc = 0;
    EXPECT_EQ(ask(&rc), "192.0.2.99");
    EXPECT_EQ(rc, -1);
}

TEST_F(IpAddress, RealHostAnswers) {
    int rc = -5;
    EXPECT_FALSE(ask(&rc).empty());
    EXPECT_EQ(rc, 0);
}

class Identity : public testing::Test {
  protected:
    void TearDown() override { stub::realUname(); }
};

TEST_F(Identity, HostNameAndOsVersionFromTheKernel) {
    utsname id{};
    strcpy(id.sysname, "Linux");
    strcpy(id.nodename, "esx-07.lab");
    strcpy(id.release, "5.10.0");
    stub::useUname(id);
    char host[65] = {};
    char os[130] = {};
    EXPECT_EQ(System::getInstance()->getHostName(host), 0);
    EXPECT_EQ(System::getInstance()->getOSVersion(os), 0);
    EXPECT_STREQ(host, "esx-07.lab");
    EXPECT_STREQ(os, "Linux 5.10.0");
}

TEST_F(Identity, LongestFieldsFitTheDocumentedAreas) {
    utsname id{};
    memset(id.sysname, 'S', sizeof(id.sysname) - 1);
    memset(id.nodename, 'N', sizeof(id.nodename) - 1);
    memset(id.release, 'R', sizeof(id.release) - 1);
    stub::useUname(id);
    std::vector<char> host(200, 'x');
    std::vector<char> os(200, 'x');
    ASSERT_EQ(System::getInstance()->getHostName(host.data()), 0);
    ASSERT_EQ(System::getInstance()->getOSVersion(os.data()), 0);
    EXPECT_EQ(strlen(host.data()), 64u);
    EXPECT_EQ(host[65], 'x');
    EXPECT_EQ(std::string(os.data()), std::string(64, 'S') + " " + std::string(64, 'R'));
    EXPECT_EQ(os[130], 'x');
}

TEST_F(Identity, FailureReturnsMinusOneAndWritesNothing) {
    stub::failUname();
    char host[65] = "untouched";
    char os[130] = "Unknown";
    EXPECT_EQ(System::getInstance()->getHostName(host), -1);
    EXPECT_EQ(System::getInstance()->getOSVersion(os), -1);
    EXPECT_STREQ(host, "untouched");
    EXPECT_STREQ(os, "Unknown");
}

TEST_F(Identity, RealKernelAnswers) {
    utsname id;
    ASSERT_EQ(uname(&id), 0);
    char host[65] = {};
    char os[130] = {};
    EXPECT_EQ(System::getInstance()->getHostName(host), 0);
    EXPECT_EQ(System::getInstance()->getOSVersion(os), 0);
    EXPECT_STREQ(host, id.nodename);
    EXPECT_EQ(std::string(os), std::string(id.sysname) + " " + id.release);
}

TEST(System, GetEnvGivesTheValueOrEmpty) {
    System* sys = System::getInstance();
    unsetenv("TOVRANE_TEST_UNSET");
    setenv("TOVRANE_TEST_EMPTY", "", 1);
    setenv("TOVRANE_TEST_SET", "/opt/corbelix", 1);
    EXPECT_EQ(sys->getEnv("TOVRANE_TEST_UNSET"), "");
    EXPECT_EQ(sys->getEnv("TOVRANE_TEST_EMPTY"), "");
    EXPECT_EQ(sys->getEnv("TOVRANE_TEST_SET"), "/opt/corbelix");
    unsetenv("TOVRANE_TEST_EMPTY");
    unsetenv("TOVRANE_TEST_SET");
}

TEST(System, ExecutablePathIsAlwaysUsrBin) {
    EXPECT_EQ(System::getInstance()->getExecutablePathName("tovrane"), "/usr/bin");
    EXPECT_EQ(System::getInstance()->getExecutablePathName(""), "/usr/bin");
}

TEST(System, SleepWaitsTheWholeSeconds) {
    auto start = std::chrono::steady_clock::now();
    System::getInstance()->sysSleep(0);
    System::getInstance()->sysSleep(1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// What the data provider's query saw and will answer.
struct QueryScript {
    int status = 0;
    std::string name;
    std::string version;
    bool fullWidth = false;
    int calls = 0;
    U8 ctrlId = 0;
    bool recordWasZero = false;
};
QueryScript gScript;

int scriptedQuery(U8 ctrlId, _KX_DRV_DRIVER_VERSION* record) {
    ++gScript.calls;
    gScript.ctrlId = ctrlId;
    const U8* bytes = reinterpret_cast<const U8*>(record);
    gScript.recordWasZero = true;
    for (size_t i = 0; i < sizeof(*record); ++i)
        gScript.recordWasZero = gScript.recordWasZero && bytes[i] == 0;
    memset(record->osName, 'O', sizeof(record->osName));
    memset(record->driverReleaseDate, 'D', sizeof(record->driverReleaseDate));
    if (gScript.fullWidth) {
        memset(record->driverName, 'N', sizeof(record->driverName));
        memset(record->driverVersion, 'V', sizeof(record->driverVersion));
    } else {
        memcpy(record->driverName, gScript.name.data(), gScript.name.size());
        memcpy(record->driverVersion, gScript.version.data(), gScript.version.size());
    }
    return gScript.status;
}

class DriverQuery : public testing::Test {
  protected:
    void SetUp() override { gScript = QueryScript(); }
    void TearDown() override { System::setDriverVersionQuery(nullptr); }
};

TEST_F(DriverQuery, WithoutAProviderAnswersZeroAndWritesNothing) {
    char name[100] = "before";
    char version[100] = "before";
    EXPECT_EQ(System::getInstance()->getDriverName(name, 0), 0);
    EXPECT_EQ(System::getInstance()->getDriverVersion(version, 0), 0);
    EXPECT_STREQ(name, "before");
    EXPECT_STREQ(version, "before");
}

TEST_F(DriverQuery, CopiesNameAndVersionFromTheRecord) {
    gScript.name = "tvraid_sas";
    gScript.version = "07.727.03.00";
    System::setDriverVersionQuery(scriptedQuery);
    char name[100] = "before";
    char version[100] = "before";
    EXPECT_EQ(System::getInstance()->getDriverName(name, 3), 0);
    EXPECT_EQ(gScript.ctrlId, 3);
    EXPECT_EQ(System::getInstance()->getDriverVersion(version, 200), 0);
    EXPECT_EQ(gScript.ctrlId, 200);
    EXPECT_EQ(gScript.calls, 2);
    EXPECT_TRUE(gScript.recordWasZero);
    EXPECT_STREQ(name, "tvraid_sas");
    EXPECT_STREQ(version, "07.727.03.00");
}

TEST_F(DriverQuery, RejectedControllerReturnsTheStatusAndLeavesOut) {
    gScript.status = 0x8004;
    gScript.name = "ignored";
    gScript.version = "ignored";
    System::setDriverVersionQuery(scriptedQuery);
    char name[100] = "before";
    char version[100] = "before";
    EXPECT_EQ(System::getInstance()->getDriverName(name, 9), 0x8004);
    EXPECT_EQ(System::getInstance()->getDriverVersion(version, 9), 0x8004);
    EXPECT_STREQ(name, "before");
    EXPECT_STREQ(version, "before");
}

TEST_F(DriverQuery, FullFieldsStopAtTheirWidth) {
    gScript.fullWidth = true;
    System::setDriverVersionQuery(scriptedQuery);
    std::vector<char> name(100, 'x');
    std::vector<char> version(100, 'x');
    ASSERT_EQ(System::getInstance()->getDriverName(name.data(), 0), 0);
    ASSERT_EQ(System::getInstance()->getDriverVersion(version.data(), 0), 0);
    EXPECT_EQ(std::string(name.data()), std::string(20, 'N'));
    EXPECT_EQ(name[21], 'x');
    EXPECT_EQ(std::string(version.data()), std::string(32, 'V'));
    EXPECT_EQ(version[33], 'x');
}

}  // namespace
