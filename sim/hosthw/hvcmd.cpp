// Stand-in for the platform's host-services command: `hvcmd hostsvc/hosthardware`
// prints the host's hardware report in the platform's nested "name = value,"
// layout. The simulated host's report is fixed; a state folder
// (TOVRANE_SIM_DIR) that holds "hosthardware.txt" has that text printed in
// its place, so a test can show a host whose report lacks a line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char kReport[] =
    "(host.HardwareInfo) {\n"
    "   systemInfo = (host.SystemInfo) {\n"
    "      vendor = \"Corbelix Systems\",\n"
    "      model = \"CX-2200 simulated host\",\n"
    "      uuid = \"4c4c4544-0042-3510-8051-b4c04f4a3332\",\n"
    "   },\n"
    "   cpuPkg = (host.CpuPackage) [\n"
    "      (host.CpuPackage) {\n"
    "         index = 0,\n"
    "         vendor = \"corbelix\",\n"
    "         hz = 2400000000,\n"
    "         busHz = 100000000,\n"
    "         description = \"Corbelix CX 16-Core Processor @ 2.40GHz\",\n"
    "         threadId = (short) [\n"
    "            0,\n"
    "            1\n"
    "         ],\n"
    "      }\n"
    "   ],\n"
    "   cpuInfo = (host.CpuInfo) {\n"
    "      numCpuPackages = 1,\n"
    "      numCpuCores = 16,\n"
    "      numCpuThreads = 32,\n"
    "      hz = 2400000000,\n"
    "   },\n"
    "   memorySize = 68719476736,\n"
    "   pciDevice = (host.PciDevice) [\n"
    "      (host.PciDevice) {\n"
    "         id = \"0000:3b:00.0\",\n"
    "         vendorName = \"Corbelix\",\n"
    "         deviceName = \"Tri-Mode RAID controller\",\n"
    "      }\n"
    "   ],\n"
    "}\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "hostsvc/hosthardware") != 0) {
        std::cerr << "Usage: hvcmd hostsvc/hosthardware\n";
        return 1;
    }
    if (const char* dir = std::getenv("TOVRANE_SIM_DIR"); dir && *dir) {
        std::ifstream given(std::string(dir) + "/hosthardware.txt", std::ios::binary);
        if (given) {
            std::cout << given.rdbuf();
            return 0;
        }
    }
    std::fputs(kReport, stdout);
    return 0;
}
