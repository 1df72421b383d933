// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/SanitizerReports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace karvo::e2e {
namespace {

// The folder for discarded output, removed when the test program ends.
class ScratchFolder final : public ::testing::Environment {
public:
    const std::string& dir() {
        // Made on first use, so a run that discards nothing creates no folder. If mkdtemp fails,
        // dir_ stays empty and the caller falls back to /dev/null, where no report can be found.
        if (dir_.empty()) {
            char tmpl[] = "/tmp/karvo-e2e-stderr-XXXXXX";
            if (mkdtemp(tmpl))
                dir_ = tmpl;
        }
        return dir_;
    }

    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};

ScratchFolder& scratch() {
    // gtest owns and deletes it.
    static auto* folder =
        static_cast<ScratchFolder*>(::testing::AddGlobalTestEnvironment(new ScratchFolder));
    return *folder;
}

// Registered before main() runs the tests, so that its TearDown runs after the last one.
[[maybe_unused]] const bool registered = (scratch(), true);

// What the address, leak and undefined-behaviour runtimes start their reports with.
constexpr const char* kReportMarkers[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                          ": runtime error: "};

} // namespace

void addSanitizerOptions(Environment& env) {
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const char* own = std::getenv(name);
        if (own && !env.count(name))
            env[name] = own;
    }
}

std::string discardedOutputPath() {
    static std::atomic<int> counter{0};
    const std::string& dir = scratch().dir();
    return dir.empty() ? std::string("/dev/null")
                       : dir + "/stderr-" + std::to_string(counter.fetch_add(1));
}

void checkForSanitizerReport(const std::string& program, const std::string& errPath,
                             std::uintmax_t offset) {
    if (errPath == "/dev/null")
        return;
    const std::string text = readFile(errPath);
    // Nothing was written since the child started, so there is nothing to search.
    if (offset >= text.size())
        return;
    for (const char* marker : kReportMarkers) {
        const auto at = text.find(marker, offset);
        if (at == std::string::npos)
            continue;
        const auto lineStart = text.rfind('\n', at);
        // Goes back to the start of the marker's line, because the undefined-behaviour runtime
        // puts the source position before ": runtime error: ". It never goes back past offset,
        // into an earlier child's text.
        const std::size_t from =
            lineStart == std::string::npos || lineStart < offset ? offset : lineStart + 1;
        ADD_FAILURE() << program << " reported a sanitizer finding (stderr in " << errPath << "):\n"
                      << text.substr(from, 6000);
        return;
    }
}

} // namespace karvo::e2e
