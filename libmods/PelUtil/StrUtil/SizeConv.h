// Size texts of the reports and block counts of typed sizes.
//
// Every function writes into the caller's area and returns 0. The texts are
// short (never 40 characters or more, terminating NUL included), whatever the
// input. The size texts use single-precision arithmetic and truncate, as the
// reports have always shown them.
#pragma once

#include <type_traits>

#include "libmods/PelUtil/TvTypes.h"

// Units of a typed size (the `Tid` of ConvertSztoBlocks).
enum SizeUnit : U16 {
    SZ_KB = 0,
    SZ_MB = 1,
    SZ_GB = 2,
    SZ_TB = 3,
};

// Decimal digits of value, no sign, no leading zeros.
int Convertitoa(U32 value, char* string);

U32 Calcstrlen(const char* text);

// Size / 1024 with three truncated decimals and a trailing blank ("1.500 ").
int GetValToString(float Size, char* Str);

// Size in KB, in steps of 1024: "1023 KB", "1.500 MB", ... "YB".
int ConvertSizetoUnits(U64 Size, char* SizenUnit);

// Size in KiB, with whole-number steps: "512 KiB", "1.500 MiB", ... "YiB".
int ConvertVdSizetoGiBUnits(U64 Size, char* SizenUnit);

// As ConvertVdSizetoGiBUnits, the number (with its blank) and the unit ("KB" ...
// "YB") written apart.
int CnvrtBlksToUnits(U64 Size, char* SizenUnit, char* szUnit);

// Advertised decimal capacity of a drive of rawSize blocks of sectorSize bytes,
// "%.2f" with GB, TB, ...
int ConvertSizetoGibUnits(U64 rawSize, char* SizenUnit, int sectorSize);

// Integer part of a typed decimal number and its fraction in thousandths.
int ConvertDecimaltoInt(const char* str, U64* IntSize, U32* Decimal);

// 512-byte blocks of IntSize.Decimal units of Tid; an unknown unit leaves Value alone.
int ConvertSztoBlocks(U16 Tid, U64 IntSize, U32 Decimal, bool dec, U64* Value);

// Callers hold their counts as either spelling of an unsigned 64-bit number.
template <typename T, typename = std::enable_if_t<std::is_same_v<T, unsigned long long> &&
                                                  !std::is_same_v<T, U64>>>
inline int ConvertDecimaltoInt(const char* str, T* IntSize, U32* Decimal) {
    U64 size = *IntSize;
    int rc = ConvertDecimaltoInt(str, &size, Decimal);
    *IntSize = size;
    return rc;
}
template <typename T, typename = std::enable_if_t<std::is_same_v<T, unsigned long long> &&
                                                  !std::is_same_v<T, U64>>>
inline int ConvertSztoBlocks(U16 Tid, U64 IntSize, U32 Decimal, bool dec, T* Value) {
    U64 value = *Value;
    int rc = ConvertSztoBlocks(Tid, IntSize, Decimal, dec, &value);
    *Value = value;
    return rc;
}
