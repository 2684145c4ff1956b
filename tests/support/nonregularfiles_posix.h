#pragma once
// Entries that are not regular files, for the readers that must refuse them: a named pipe
// (opening it to read waits for a writer for ever), a link to an endless device and a file
// far larger than it takes room on disk.

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace velmor::test {

inline bool MakeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

inline bool LinkToZeroDevice(const QString &path)
{
    return QFile::link(QStringLiteral("/dev/zero"), path);
}

// Nothing is written: the size is only what a reader is told.
inline bool MakeSparseFile(const QString &path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

} // namespace velmor::test
