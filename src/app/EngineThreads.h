// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace karvo {

// Tesseract's OpenMP loops spin up a team of threads inside every recognition; Karvo runs one
// engine per worker instead, and the teams only fight over the cores (on two cores a text
// capture takes twice as long). The OpenMP runtime reads its limit once, when it loads, and
// the recognition module loads it late; but on Debian Qt's hashing library (libb2) brings it
// before main(). So where it is loaded already the process starts itself again with the
// limit, once; where it is not, setting the limit is enough. Where the user set a limit of
// their own, or the restart fails, nothing changes. Call it before any thread starts.
void restartWithOneEngineThread(char** argv);

} // namespace karvo
