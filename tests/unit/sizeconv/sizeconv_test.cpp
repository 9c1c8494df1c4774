#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "libmods/PelUtil/StrUtil/SizeConv.h"

namespace {

// A caller's area, pre-filled so that a write past the text would show.
struct Area {
    char bytes[64];
    Area() { memset(bytes, 'X', sizeof(bytes)); }
    std::string text() const { return std::string(bytes, strnlen(bytes, sizeof(bytes))); }
    bool tailUntouched() const {
        size_t end = strnlen(bytes, sizeof(bytes));
        for (size_t i = end + 1; i < sizeof(bytes); ++i) {
            if (bytes[i] != 'X')
                return false;
        }
        return end < 40;
    }
};

struct SizeCase {
    U64 size;
    const char* text;
};

TEST(SizeConv, SizetoUnitsStepsOf1024WithKbUnits) {
    const std::vector<SizeCase> cases = {
        {0, "0 KB"},
        {4, "4 KB"},
        {1023, "1023 KB"},
        {1024, "1.000 MB"},
        {1536, "1.500 MB"},
        {1048575, "1023.999 MB"},
        {1048576, "1.000 GB"},
        {1610612736, "1.500 TB"},
        {UINT64_MAX, "16.000 ZB"},
    };
    for (const auto& c : cases) {
        Area out;
        EXPECT_EQ(ConvertSizetoUnits(c.size, out.bytes), 0);
        EXPECT_EQ(out.text(), c.text) << c.size;
        EXPECT_TRUE(out.tailUntouched()) << c.size;
    }
}

TEST(SizeConv, VdSizetoGiBUnitsShiftsAndUsesKibUnits) {
    const std::vector<SizeCase> cases = {
        {0, "0 KiB"},
        {512, "512 KiB"},
        {1023, "1023 KiB"},
        {1024, "1.000 MiB"},
        {1536, "1.500 MiB"},
        {4000, "3.906 MiB"},
        // The intermediate shift drops the remainder below 1 MiB.
        {1073741823, "1023.999 GiB"},
        {UINT64_MAX, "15.999 ZiB"},
    };
    for (const auto& c : cases) {
        Area out;
        EXPECT_EQ(ConvertVdSizetoGiBUnits(c.size, out.bytes), 0);
        EXPECT_EQ(out.text(), c.text) << c.size;
        EXPECT_TRUE(out.tailUntouched()) << c.size;
    }
}

TEST(SizeConv, BlksToUnitsSplitsNumberAndKbUnit) {
    Area number, unit;
    CnvrtBlksToUnits(1536, number.bytes, unit.bytes);
    EXPECT_EQ(number.text(), "1.500 ");
    EXPECT_EQ(unit.text(), "MB");
    CnvrtBlksToUnits(512, number.bytes, unit.bytes);
    EXPECT_EQ(number.text(), "512 ");
    EXPECT_EQ(unit.text(), "KB");
}

TEST(SizeConv, ValToStringTruncatesToThreeDecimals) {
    const std::vector<std::pair<float, const char*>> cases = {
        {1536.0f, "1.500 "},
        {1025.0f, "1.000 "},
        {1034.0f, "1.009 "},
        {2047.0f, "1.999 "},
        {1126.0f, "1.099 "},
        {0.0f, "0.000 "},
        // Outside what a float-to-U32 conversion can take: held to that range.
        {-5.0f, "0.000 "},
        {NAN, "0.000 "},
        {1e30f, "4194303.750 "},
    };
    for (const auto& c : cases) {
        Area out;
        EXPECT_EQ(GetValToString(c.first, out.bytes), 0);
        EXPECT_EQ(out.text(), c.second) << c.first;
        EXPECT_TRUE(out.tailUntouched()) << c.first;
    }
}

struct GibCase {
    U64 blocks;
    int sector;
    const char* text;
};

TEST(SizeConv, SizetoGibUnitsFollowsTheCapacityRule) {
    const std::vector<GibCase> cases = {
        {0, 512, "0.00 GB"},
        {97696368, 512, "50.00 GB"},
        {468862128, 512, "240.00 GB"},
        {1953525168, 512, "1.00 TB"},
        {3750748848, 512, "1.92 TB"},
        {15628053168, 512, "8.00 TB"},
        {15628053169, 512, "8.00 TB"},  // past the rule: plain decimal capacity
        {23437770752, 512, "12.00 TB"},
        {244190646, 4096, "1.00 TB"},
        {1953506647, 4096, "8.00 TB"},
        {UINT64_MAX, 512, "18.45 EB"},
    };
    for (const auto& c : cases) {
        Area out;
        EXPECT_EQ(ConvertSizetoGibUnits(c.blocks, out.bytes, c.sector), 0);
        EXPECT_EQ(out.text(), c.text) << c.blocks << " x " << c.sector;
        EXPECT_TRUE(out.tailUntouched()) << c.blocks;
    }
}

TEST(SizeConv, SizetoGibUnitsFixedCasesIgnoreSectorSize) {
    const std::vector<std::pair<U64, const char*>> fixed = {
        {71132960, "36.00 GB"},
        {143374738, "72.00 GB"},
        {286749488, "146.00 GB"},
        {585937500, "300.00 GB"},
    };
    for (const auto& f : fixed) {
        for (int sector : {512, 520, 4096, 0}) {
            Area out;
            ConvertSizetoGibUnits(f.first, out.bytes, sector);
            EXPECT_EQ(out.text(), f.second) << f.first << " x " << sector;
        }
    }
}

TEST(SizeConv, SizetoGibUnitsBelowTheBaseUsesDecimalCapacity) {
    const std::vector<GibCase> cases = {
        {97696367, 512, "50.00 GB"},  // one block short of the base
        {2000000, 512, "1.00 GB"},
        {1, 512, "0.00 GB"},
        {12212045, 4096, "50.00 GB"},
    };
    for (const auto& c : cases) {
        Area out;
        ConvertSizetoGibUnits(c.blocks, out.bytes, c.sector);
        EXPECT_EQ(out.text(), c.text) << c.blocks << " x " << c.sector;
    }
}

TEST(SizeConv, SizetoGibUnitsTakesSectorSizeZeroAs512) {
    for (U64 blocks : {U64{1953525168}, U64{2000000}, U64{23437770752}}) {
        Area zero, five12;
        ConvertSizetoGibUnits(blocks, zero.bytes, 0);
        ConvertSizetoGibUnits(blocks, five12.bytes, 512);
        EXPECT_EQ(zero.text(), five12.text()) << blocks;
    }
}

TEST(SizeConv, SizetoGibUnitsSurvivesOddSectorSizes) {
    // 1000194048 / sector is 0 for the first three: the rule has no step to divide by.
    for (int sector : {1 << 30, INT_MAX, INT_MIN, -1, -4096}) {
        for (U64 blocks : {U64{1}, U64{1000}, U64{15628053168}, UINT64_MAX}) {
            Area out;
            EXPECT_EQ(ConvertSizetoGibUnits(blocks, out.bytes, sector), 0);
            EXPECT_TRUE(out.tailUntouched()) << blocks << " x " << sector;
            EXPECT_NE(out.text().find(" "), std::string::npos) << out.text();
        }
    }
    Area out;
    ConvertSizetoGibUnits(1000, out.bytes, 1 << 30);
    EXPECT_EQ(out.text(), "1.07 TB");
}

struct DecimalCase {
    const char* text;
    U64 whole;
    U32 thousandths;
};

TEST(SizeConv, DecimaltoIntSplitsWholeAndThousandths) {
    const std::vector<DecimalCase> cases = {
        {"7", 7, 0},
        {"2.0", 2, 0},
        {"1.5", 1, 500},
        {".5", 0, 500},
        {"0.25", 0, 250},
        {"1.05", 1, 50},
        {"1.10", 1, 100},
        {"0.125", 0, 125},
        {"0.005", 0, 5},
        {"10.10", 10, 100},
        // Past the third digit the fraction is below a thousandth and dropped.
        {"1.2345", 1, 234},
        {"1.0005", 1, 0},
        {"3.99999999999999999999", 3, 999},
        {"1.", 1, 0},
    };
    for (const auto& c : cases) {
        U64 whole = 12345;
        U32 thousandths = 678;
        EXPECT_EQ(ConvertDecimaltoInt(c.text, &whole, &thousandths), 0);
        EXPECT_EQ(whole, c.whole) << c.text;
        EXPECT_EQ(thousandths, c.thousandths) << c.text;
    }
}

TEST(SizeConv, DecimaltoIntReadsTheWholePartLikeAtol) {
    const std::vector<DecimalCase> cases = {
        {"", 0, 0},
        {"abc", 0, 0},
        {"-", 0, 0},
        {".", 0, 0},
        {"12abc", 12, 0},
        {"  \t42", 42, 0},
        {"+12", 12, 0},
        {"-3", 18446744073709551613ull, 0},
        // Beyond 64 bits: the low 64 bits, where atol's overflow is undefined.
        {"18446744073709551615", UINT64_MAX, 0},
        {"18446744073709551616", 0, 0},
        {"18446744073709551617.5", 1, 500},
        {"99999999999999999999999", 200376420520689663ull, 0},
    };
    for (const auto& c : cases) {
        U64 whole = 12345;
        U32 thousandths = 678;
        ConvertDecimaltoInt(c.text, &whole, &thousandths);
        EXPECT_EQ(whole, c.whole) << '"' << c.text << '"';
        EXPECT_EQ(thousandths, c.thousandths) << '"' << c.text << '"';
    }
}

struct BlocksCase {
    U16 unit;
    U64 whole;
    U32 thousandths;
    bool dec;
    U64 blocks;
};

TEST(SizeConv, SztoBlocksCountsHalfKilobyteBlocks) {
    const std::vector<BlocksCase> cases = {
        {SZ_GB, 1, 500, true, 3145728},      {SZ_TB, 0, 250, true, 536870912},
        {SZ_MB, 100, 0, false, 204800},      {SZ_KB, 1, 500, true, 3},
        {SZ_MB, 1, 5, true, 2058},           {SZ_GB, 10, 100, true, 21181235},
        {SZ_GB, 1, 500, false, 2097152},  // no fraction: Decimal is ignored
        {SZ_KB, 7, 999, false, 14},          {SZ_TB, 2, 0, false, 4294967296},
        {SZ_TB, 0, 5000, true, 10737418240},  // TB forms the product in 64 bits
    };
    for (const auto& c : cases) {
        U64 blocks = 1;
        EXPECT_EQ(ConvertSztoBlocks(c.unit, c.whole, c.thousandths, c.dec, &blocks), 0);
        EXPECT_EQ(blocks, c.blocks) << c.unit << " " << c.whole << "." << c.thousandths;
    }
}

TEST(SizeConv, SztoBlocksLeavesValueAloneForAnUnknownUnit) {
    for (U16 unit : {U16{4}, U16{235}, U16{0xFFFF}}) {
        U64 blocks = 4242;
        EXPECT_EQ(ConvertSztoBlocks(unit, 10, 500, true, &blocks), 0);
        EXPECT_EQ(blocks, 4242u) << unit;
    }
}

TEST(SizeConv, TypedSizeTextBecomesBlocks) {
    // Callers hold their counts as unsigned long long.
    unsigned long long whole = 0;
    unsigned thousandths = 0;
    unsigned long long blocks = 0;
    ConvertDecimaltoInt("1.5", &whole, &thousandths);
    ConvertSztoBlocks(SZ_GB, whole, thousandths, thousandths != 0, &blocks);
    EXPECT_EQ(blocks, 3145728ull);
    ConvertDecimaltoInt("0.125", &whole, &thousandths);
    ConvertSztoBlocks(SZ_MB, whole, thousandths, true, &blocks);
    EXPECT_EQ(blocks, 256ull);
}

TEST(SizeConv, ItoaAndStrlen) {
    const std::vector<std::pair<U32, const char*>> cases = {
        {0, "0"}, {7, "7"}, {1000, "1000"}, {UINT32_MAX, "4294967295"}};
    for (const auto& c : cases) {
        Area out;
        EXPECT_EQ(Convertitoa(c.first, out.bytes), 0);
        EXPECT_EQ(out.text(), c.second);
        EXPECT_EQ(Calcstrlen(out.bytes), strlen(c.second));
    }
    EXPECT_EQ(Calcstrlen(""), 0u);
}

}  // namespace
