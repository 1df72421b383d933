#pragma once

namespace karvo {

// Tesseract's OpenMP loops spin up a team of threads inside every recognition; Karvo runs one
// engine per worker instead, and the teams only fight over the cores (on two cores a text
// capture takes twice as long). The limit is read when the OpenMP runtime loads, before
// main(), so a process that will recognize text starts itself again with it, once. Where the
// user set a limit of their own, or the restart fails, this returns and nothing changes.
void restartWithOneEngineThread(char** argv);

} // namespace karvo
