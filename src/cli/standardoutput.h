#pragma once
// Standard output as the core utilities treat it: what the program printed must have
// arrived, or the run fails. A failed write is known only long after it happened (the
// buffers flush at the end), so the first failure's reason is kept until the check.

namespace velmor::cli {

// From here on standard output goes through a stream that keeps the reason of its first
// failed write.
void WatchStandardOutput();
// Flushes standard output; when anything printed did not arrive, says so on standard error
// with the reason and turns a successful exit code into 1.
int CheckStandardOutput(int exitCode);

} // namespace velmor::cli
