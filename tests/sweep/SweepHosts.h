// The hosts the sweep's commands start from: a scenario (or a JSON Patch of
// the built-in host), files made in the working folder, and commands run
// cleanly before the command under test; all of it made once into a seed
// folder that every run of the command copies.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sweep {

// A file of the working folder: its name and its bytes.
struct MadeFile {
    std::string name;
    std::string bytes;
};

// The bytes of a file named by `maker` in commands.tsv: "ctrl-image" (a
// controller firmware image of the built-in host's first board),
// "pack-image" (an energy-pack image), "drive-image" (a drive or enclosure
// image), or "@path" (a file under tests/fixtures/). False when the maker is
// unknown or the file cannot be read.
bool makeFile(const std::string& maker, std::string& bytes);

// The built-in host as the simulator starts it, changed by the JSON Patch
// `patch`; empty with `problem` set when it cannot be had.
nlohmann::json patchedBuiltInHost(const std::string& tool, const nlohmann::json& patch,
                                  int seconds, std::string& problem);

// A seed folder holding `files` and what the `before` commands leave behind
// (their transcript and log removed); empty with `problem` set when a
// command of `before` does not succeed.
std::string makeSeed(const std::string& tool, const std::string& scenario,
                     const std::vector<MadeFile>& files,
                     const std::vector<std::vector<std::string>>& before, int seconds,
                     std::string& problem);

}  // namespace sweep
