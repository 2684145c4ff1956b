#include "standardoutput.h"

#include "commands.h"

#include "common/atomicfiles.h"

#include <QTextStream>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace velmor::cli {

namespace {

std::atomic<int> g_firstError{0};

// The stream's write: all of it, or 0 with the reason kept (the stream then marks its error).
ssize_t writeOut(void *, const char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int none = 0;
            g_firstError.compare_exchange_strong(none, n < 0 ? errno : EIO);
            return 0;
        }
        done += size_t(n);
    }
    return ssize_t(size);
}

} // namespace

void WatchStandardOutput()
{
    FILE *stream = ::fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, writeOut, nullptr, nullptr});
    if (!stream)
        return; // the plain stream still fails the run at the check, without a reason
    // As the standard stream buffers: by lines on a terminal, in blocks elsewhere.
    std::setvbuf(stream, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = stream;
}

int CheckStandardOutput(int exitCode)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int flushError = errno;
    if (flushed && !std::ferror(stdout) && g_firstError == 0)
        return exitCode;
    const int error = g_firstError != 0 ? g_firstError.load() : flushError;
    QString text = QStringLiteral("Błąd zapisu na standardowe wyjście");
    if (error != 0)
        text += QStringLiteral(": ") + FileErrorReason(error);
    QTextStream(stderr) << text << "\n";
    return exitCode == ExitOk ? ExitError : exitCode;
}

} // namespace velmor::cli
