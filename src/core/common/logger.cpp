/*
 * Writes a session log of timestamped entries in Windows-1250 to a file named after the moment
 * logging started. Every public method but the constructor takes m_mutex, so entries from several
 * threads do not interleave. Log writes nothing until Start has opened a file, and pushes each
 * entry to disk. setClock replaces the time source used for both the file name and the entry
 * times.
 */
#include "logger.h"

#include "codepage.h"
#include "sequtils.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velmor {

namespace {

void flushToDisk(QFile &file)
{
    file.flush();
    const int fd = file.handle();
    if (fd < 0)
        return;
#ifdef Q_OS_WIN
    // _commit is the Windows counterpart of fsync; both push the operating system's buffers to the
    // disk, not only Qt's.
    _commit(fd);
#else
    ::fsync(fd);
#endif
}

} // namespace

TLogger::TLogger(bool enabled, const QString &logFolder)
{
    if (enabled)
        Start(logFolder);
}

TLogger::~TLogger()
{
    Stop();
}

QString TLogger::FileNameFor(const QDateTime &start)
{
    // The grave accents are part of the name, written literally.
    return QStringLiteral("Velmor %1.log").arg(start.toString(QStringLiteral("dd-MM-yyyy hh`mm`ss`zzz")));
}

QByteArray TLogger::EntryFor(const QDateTime &at, const QString &label, const QByteArray &text)
{
    QByteArray line = StrDecoded(at.toString(QStringLiteral("[hh:mm:ss.zzz] ")).toLatin1());
    line += toCp1250(label);
    line += "  ";
    line += StrDecoded(text);
    line += "\r\n";
    return line;
}

void TLogger::setClock(Clock clock)
{
    QMutexLocker lock(&m_mutex);
    m_clock = std::move(clock);
}

QDateTime TLogger::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void TLogger::Start(const QString &logFolder)
{
    QMutexLocker lock(&m_mutex);
    // A second Start while a file is open keeps the current file.
    if (m_stream)
        return;
    if (logFolder.trimmed().isEmpty())
        return;
    QString folder = logFolder;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QDir::separator()))
        folder += QLatin1Char('/');
    const QString name = folder + FileNameFor(now());
    // The folder and its parents are created first; if that fails, or the file does not open,
    // logging stays off without an error.
    if (!QDir().mkpath(QFileInfo(name).absolutePath()))
        return;
    auto file = std::make_unique<QFile>(name);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    m_stream = std::move(file);
    m_logName = name;
}

void TLogger::Stop()
{
    QMutexLocker lock(&m_mutex);
    if (m_stream) {
        flushToDisk(*m_stream);
        m_stream->close();
        m_stream.reset();
    }
}

bool TLogger::IsActive() const
{
    QMutexLocker lock(&m_mutex);
    return m_stream != nullptr;
}

QString TLogger::LogName() const
{
    QMutexLocker lock(&m_mutex);
    return m_logName;
}

void TLogger::Log(const QString &label, const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    if (!m_stream)
        return;
    m_stream->write(EntryFor(now(), label, text));
    flushToDisk(*m_stream);
}

void TLogger::Log(const QString &label, const QString &text)
{
    Log(label, toCp1250(text));
}

} // namespace velmor
