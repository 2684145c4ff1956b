// The file-system side of TFileWriter: plain descriptors, so that every write, sync and close
// reports its own error number.
#include "atomicfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmor {

namespace {

// mkdir -p, with the error number of the step that failed (0 when the folder is there).
int makeFolders(const QByteArray &path)
{
    // Answers 0 or the error number of the step that failed, and never throws, so the constructor
    // can turn it into a message.
    struct stat st;
    // A path that exists but is not a folder answers ENOTDIR, so a regular file in the way stops
    // the walk here instead of at the later open.
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    // The parent is made first: for /a/b/c with only /a present, /a/b then /a/b/c; a slash at 0
    // (the root) or none ends the recursion.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0)
        if (const int e = makeFolders(path.left(slash)))
            return e;
    // EEXIST counts as success, as another process may make the folder between the stat and the
    // mkdir.
    if (::mkdir(path.constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// The system's own words (strerror_r comes in two forms; either is taken).
QString systemText(int errorNumber)
{
    char buffer[256] = {};
    // The GNU form answers a text pointer, the POSIX form 0 with the text in buffer; a nonzero
    // POSIX result gives an empty reason.
    const auto text = [&buffer](auto result) -> const char * {
        if constexpr (std::is_same_v<decltype(result), int>)
            return result == 0 ? buffer : "";
        else
            return result;
    };
    return QString::fromLocal8Bit(text(::strerror_r(errorNumber, buffer, sizeof buffer)));
}

} // namespace

QString FileErrorReason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC: return QStringLiteral("Brak miejsca na urządzeniu");
    case EDQUOT: return QStringLiteral("Przekroczony przydział miejsca na dysku");
    case EROFS: return QStringLiteral("System plików tylko do odczytu");
    case EACCES: return QStringLiteral("Brak dostępu");
    case EFBIG: return QStringLiteral("Plik jest za duży");
    case EIO: return QStringLiteral("Błąd wejścia/wyjścia");
    case ENOENT: return QStringLiteral("Nie ma takiego pliku ani katalogu");
    case ENOTDIR: return QStringLiteral("To nie jest katalog");
    case EPERM: return QStringLiteral("Operacja niedozwolona");
    default: return systemText(errorNumber);
    }
}

TFileWriter::TFileWriter(const QString &fileName, TFolders folders) : m_final(QFileInfo(fileName).absoluteFilePath())
{
    const QFileInfo final(m_final);
    if (folders == TFolders::Create)
        if (const int e = makeFolders(QFile::encodeName(final.absolutePath())))
            failErrno(e);
    // A name of its own: two writers of one file never write into each other's.
    for (int attempt = 0; m_fd < 0; ++attempt) {
        // Beside the final name, so the later rename stays on one file system; the leading dot and
        // a base-36 random part make the name.
        m_temp = final.absolutePath() + QStringLiteral("/.") + final.fileName() + QLatin1Char('.') +
                 QString::number(QRandomGenerator::global()->generate(), 36);
        m_fd = ::open(QFile::encodeName(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL turns a name clash into EEXIST, which tries another name; any other error, or a
        // clash after a hundred tries, fails.
        if (m_fd < 0 && (errno != EEXIST || attempt >= 100)) {
            const int e = errno;
            // Cleared before failing so the destructor never unlinks a file this writer did not
            // create.
            m_temp.clear();
            failErrno(e);
        }
    }
    // A file written again keeps its permissions.
    struct stat st;
    if (::stat(QFile::encodeName(m_final).constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(m_fd, st.st_mode & 07777);
}

TFileWriter::~TFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Only the temporary is removed; after replace() m_temp is empty, so the renamed file stays.
    if (!m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
}

void TFileWriter::writeOut(const char *data, qint64 size)
{
    while (size > 0) {
        // At most 1 GiB per call; a partial write advances data and loops.
        const ssize_t n = ::write(m_fd, data, size_t(std::min<qint64>(size, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failErrno(errno);
        // A write of zero bytes would loop forever, so it is reported as EIO.
        if (n == 0)
            failErrno(EIO);
        data += n;
        size -= n;
    }
}

void TFileWriter::finish(bool sync)
{
    if (!m_failure.isEmpty())
        throw EFileWriteError(m_failure);
    // A writer already finished returns here, so replace() after finish(false) only renames.
    if (m_fd < 0)
        return;
    flushBuffer();
    if (sync && ::fsync(m_fd) != 0)
        failErrno(errno);
    // What the file system holds, not what the calls said: the check no buffer can fool.
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        failErrno(errno);
    // m_given counts every byte passed to write(), buffered or not.
    if (qint64(st.st_size) != m_given)
        fail(ShortFileReason(st.st_size, m_given));
    // m_fd is -1 before close() reports, so the destructor never closes it a second time.
    if (::close(std::exchange(m_fd, -1)) != 0)
        failErrno(errno);
}

void TFileWriter::replace()
{
    finish(true);
    if (m_temp.isEmpty())
        return;
    if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_final).constData()) != 0)
        failErrno(errno);
    m_temp.clear();
}

void CheckWrittenFile(const QString &fileName, qint64 leastSize, const QString &shownName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    // Each step runs only while the ones before succeeded; e keeps the first error number.
    int e = fd < 0 ? errno : 0;
    struct stat st = {};
    if (e == 0 && ::fsync(fd) != 0)
        e = errno;
    if (e == 0 && ::fstat(fd, &st) != 0)
        e = errno;
    if (fd >= 0)
        ::close(fd);
    if (e != 0)
        throw FileWriteError(shownName, FileErrorReason(e));
    // Only a shortfall fails; a file larger than leastSize passes.
    if (qint64(st.st_size) < leastSize)
        throw FileWriteError(shownName, ShortFileReason(st.st_size, leastSize));
}

void SyncFileSystemOf(const QString &fileName)
{
#ifdef __linux__
    const int fd = ::open(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs flushes only the file system holding the folder; elsewhere sync() flushes all and
    // reports no error.
    const int e = fd < 0 ? errno : ::syncfs(fd) == 0 ? 0 : errno;
    if (fd >= 0)
        ::close(fd);
    if (e != 0)
        throw FileWriteError(fileName, FileErrorReason(e));
#else
    Q_UNUSED(fileName);
    ::sync();
#endif
}

} // namespace velmor
