#pragma once

#include "core/os/OSApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TESK {

// An OS layer for tests: a millisecond clock the test sets, and a record of the critical sections entered
// and left and of the threads joined (in order, as "enter 19", "leave 19", "join 0x..."). Everything else
// is the portable base. Install it with ScopedManualClockOS.
class ManualClockOS : public OSApi {
public:
    uint64_t getTimeMs() override { return now; }
    void enterCriticalSection(int32_t n) override {
        calls.push_back("enter " + std::to_string(n));
        ++depth[static_cast<size_t>(n < 0 ? 0 : n % 27)];
    }
    void leaveCriticalSection(int32_t n) override {
        calls.push_back("leave " + std::to_string(n));
        --depth[static_cast<size_t>(n < 0 ? 0 : n % 27)];
    }
    void joinThread(ThreadHandle handle) override {
        joined.push_back(handle);
        calls.push_back("join");
    }

    // Whether section n is held at the moment.
    bool holds(int32_t n) const { return depth[static_cast<size_t>(n % 27)] > 0; }
    void advance(uint64_t milliseconds) { now += milliseconds; }

    uint64_t now = 0;
    std::vector<std::string> calls;
    std::vector<ThreadHandle> joined;
    int depth[27] = {};
};

// Makes a ManualClockOS the process-wide OS layer for its scope, retained like a plug-in instance would, and
// released (so destroyed) at the end. Nest none: there is one OS layer per process.
class ScopedManualClockOS {
public:
    explicit ScopedManualClockOS(uint64_t startMs = 0) {
        os = new ManualClockOS();
        os->now = startMs;
        globalOS = os;
        os->retain(true);
    }
    ~ScopedManualClockOS() { os->release(true); }
    ScopedManualClockOS(const ScopedManualClockOS&) = delete;
    ScopedManualClockOS& operator=(const ScopedManualClockOS&) = delete;

    ManualClockOS* operator->() const { return os; }
    ManualClockOS& operator*() const { return *os; }

private:
    ManualClockOS* os;
};

} // namespace TESK
