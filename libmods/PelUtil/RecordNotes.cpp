/*
 * Keeps a list of texts and the index where the current command's texts begin, both guarded by one
 * mutex. The public functions take the lock, then use helpers that do not lock. A new command only
 * moves the index, so the whole run stays readable beside the command's own part.
 */
#include "libmods/PelUtil/RecordNotes.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

namespace recordnotes {

namespace {

// A run notes a handful at most; past this many, nothing more is kept.
constexpr size_t kMostNotes = 16;

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::vector<std::string>& notes() {
    static std::vector<std::string> n;
    return n;
}

size_t& commandStart() {
    static size_t at = 0;
    return at;
}

// The caller must hold lock(); the mutex is not recursive, so it cannot be taken again here.
std::string joinedFrom(size_t first) {
    std::string all;
    const std::vector<std::string>& n = notes();
    for (size_t i = first; i < n.size(); ++i) {
        if (!all.empty())
            all += "; ";
        all += n[i];
    }
    return all;
}

}  // namespace

void note(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock());
    std::vector<std::string>& n = notes();
    // Duplicates are sought only from the command's start: with two earlier notes the start is 2,
    // and a text equal to note 0 is stored again so that joinedInCommand() shows it.
    const auto from = n.begin() + static_cast<std::ptrdiff_t>(std::min(commandStart(), n.size()));
    if (n.size() < kMostNotes && std::find(from, n.end(), text) == n.end())
        n.push_back(text);
}

std::string joined() {
    std::lock_guard<std::mutex> hold(lock());
    return joinedFrom(0);
}

void beginCommand() {
    std::lock_guard<std::mutex> hold(lock());
    commandStart() = notes().size();
}

std::string joinedInCommand() {
    std::lock_guard<std::mutex> hold(lock());
    return joinedFrom(commandStart());
}

void clear() {
    std::lock_guard<std::mutex> hold(lock());
    notes().clear();
    commandStart() = 0;
}

}  // namespace recordnotes
