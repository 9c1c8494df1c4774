// What a library thread has handed a test's callback, kept for the test's
// own thread to wait on. The wait follows the callback, not a count of sleeps
// or of nudges: telling the stand-in's driver of new events while waiting
// counts as an event, holds back its virtual clock and with it the very pause
// of the library's new-event handler that the records wait behind.
// Header-only on the standard library.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace testsupport {

// Only a guard against a run that would hang: the library's waits run on the
// stand-in's clock, so what a test waits for comes within moments.
constexpr std::chrono::seconds kCallbackGuard{60};

template <class Record>
class CallbackRecords {
  public:
    // Called on the library's thread, from the test's callback.
    void add(const Record& record) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            records_.push_back(record);
        }
        arrived_.notify_all();
    }

    std::vector<Record> all() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }

    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.clear();
    }

    // True once `done(records)` holds for what has come; false only at the
    // guard.
    template <class Done>
    bool waitUntil(Done done) {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, kCallbackGuard, [&] { return done(records_); });
    }

    bool waitForCount(size_t count) {
        return waitUntil([count](const std::vector<Record>& r) { return r.size() >= count; });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Record> records_;
};

}  // namespace testsupport
