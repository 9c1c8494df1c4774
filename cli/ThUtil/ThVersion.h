// The tool's version text and release year, shown by the status blocks and
// the help banner.
#pragma once

constexpr char kCliVersion[] = "007.3811.0300 July 22, 2026";
constexpr char kCliReleaseYear[] = "2026";
