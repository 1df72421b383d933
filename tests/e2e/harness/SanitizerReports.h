// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "harness/Process.h"

#include <cstdint>
#include <string>

namespace karvo::e2e {

// Sanitizer findings in the processes a test starts (karvo and the test's own tools, when
// built with sanitizers) fail the test, whether or not it looks at their exit status or
// output. The runtimes print their reports on stderr, so every child's stderr goes to a file
// and is read once the child has ended.

// Copies the runner's ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS into a child's
// environment, unless the test set them itself.
void addSanitizerOptions(Environment& env);

// A file for the stderr of a child whose output the test does not want.
std::string discardedOutputPath();

// Fails the running test if what `program` wrote to `errPath` from `offset` on holds a
// sanitizer report.
void checkForSanitizerReport(const std::string& program, const std::string& errPath,
                             std::uintmax_t offset);

} // namespace karvo::e2e
