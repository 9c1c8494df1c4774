// Arbitrary bytes as a PSoC image: the layout walk, the data file check and
// every row line, as a programming run reads them before anything is sent.
// Every application must lie inside the image, and nothing may read past it
// or past the line buffer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cli/CpMgmt/CmdPro/psoc/PsocImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // A copy of exactly the input's size, so that any read past it is seen.
    std::vector<uint8_t> image(data, data + size);
    psoc::PsocApplication app[2];
    int count = 0;
    if (!psoc::findPsocApplications(image.data(), image.size(), app, &count)) {
        if (count != 0)
            abort();
        return 0;
    }
    if (count != 1 && count != 2)
        abort();
    std::vector<char> line(psoc::kMaxLineLength);
    for (int i = 0; i < count; ++i) {
        if (app[i].data < image.data() || app[i].data + app[i].size > image.data() + image.size())
            abort();
        psoc::DataHeader header;
        if (psoc::checkDataFile(app[i], line.data(), &header) != psoc::kDataOk)
            continue;
        psoc::DataReader reader;
        reader.open(reinterpret_cast<const char*>(app[i].data), app[i].size);
        size_t n = 0;
        reader.readLine(line.data(), &n);
        while (reader.readLine(line.data(), &n) == psoc::kDataOk) {
            if (n > psoc::kMaxLineLength)
                abort();
            psoc::DataRow row;
            if (psoc::parseRow(line.data(), n, &row) == psoc::kDataOk &&
                row.data.size() * 2 + 13 != n)
                abort();
        }
    }
    return 0;
}
