// hba_ses_seeds DIR: writes the seeds of hba_ses_fuzz into DIR: an
// enclosure's pages 1, 2, 5 and 0x0A as the published layouts give them
// (power supplies, fans, temperature sensors with limits, alarm, SIM,
// voltage sensor, eight array device slots; slots with and without the
// element index), one with two secondary subenclosures, and pages that
// claim more than they hold.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/hbalib/encl_fixture.h"

namespace {

using namespace encl_test;

void write(const std::string& dir, const std::string& name, const std::vector<Bytes>& pages) {
    Bytes input;
    for (const Bytes& p : pages) {
        input.push_back(static_cast<U8>(p.size()));
        input.push_back(static_cast<U8>(p.size() >> 8));
        input.insert(input.end(), p.begin(), p.end());
    }
    std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(input.data()),
                                                            std::streamsize(input.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<TypeHeader> headers = {
        {2, 2, 0, "Power Supply"}, {3, 4, 0, "Cooling"}, {4, 3, 0, "Temperature"}, {6, 1, 0, "Audible Alarm"},
        {7, 1, 0, "SIM"},          {18, 1, 0, "Voltage"}, {23, 8, 0, "Slots"},
    };
    std::vector<Aes> eip, plain;
    for (U8 s = 0; s < 8; ++s) {
        eip.push_back({true, false, 6, 0, static_cast<U8>(4 + s), 0x5000C50000000000ULL + s});
        plain.push_back({false, false, 6, 0, 0, 0x5000C50000000000ULL + s});
    }
    Bytes page5 = elementPage(5, headers);
    write(dir, "enclosure", {configPage(headers, 7, 4), elementPage(2, headers, 7), page5, aesPage(eip)});
    write(dir, "without-element-index", {configPage(headers), elementPage(2, headers), page5, aesPage(plain)});
    std::vector<TypeHeader> split = headers;
    split.push_back({3, 2, 1, "Fans"});
    split.push_back({23, 12, 2, "Slots"});
    write(dir, "two-secondaries", {configPage(split, 3, 0, 2), elementPage(2, split), page5, aesPage(eip)});
    Bytes longer = configPage(headers);
    longer[3] = static_cast<U8>(longer[3] + 40);
    Bytes cut = elementPage(2, headers);
    cut.resize(cut.size() / 2);
    write(dir, "claims-more", {longer, cut, Bytes(page5.begin(), page5.begin() + 16), aesPage(eip)});
    return 0;
}
