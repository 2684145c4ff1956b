#include "atomicfiles.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace velmor {

namespace {

Exception writeError(const QString &fileName, const QString &why)
{
    return Exception(QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(fileName), why));
}

// Unbuffered: each file is read whole at once, and a batch may compare thousands.
bool sameContent(const QString &fileName, const QByteArray &data)
{
    QFile existing(fileName);
    return existing.size() == data.size() && existing.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
        && existing.readAll() == data;
}

// One sync of the whole file system holding the files; where that is not available each
// file is synced by itself.
bool syncAll(const QStringList &temps)
{
#ifdef __linux__
    const int fd = ::open(QFile::encodeName(temps.first()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
#else
    for (const QString &t : temps) {
        const int fd = ::open(QFile::encodeName(t).constData(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        ::close(fd);
    }
    return true;
#endif
}

} // namespace

TAtomicFileBatch::~TAtomicFileBatch()
{
    for (const QString &t : std::as_const(m_temps))
        QFile::remove(t);
}

void TAtomicFileBatch::add(const QString &fileName, const QByteArray &data)
{
    const auto known = m_index.constFind(fileName);
    if (known != m_index.constEnd()) {
        m_files[*known].second = data;
        return;
    }
    m_index.insert(fileName, m_files.size());
    m_files.append({fileName, data});
}

void TAtomicFileBatch::commit()
{
    QList<std::pair<QString, QString>> renames; // temp -> final
    for (const auto &[fileName, data] : std::as_const(m_files)) {
        if (sameContent(fileName, data))
            continue;
        const QFileInfo fi(fileName);
        if (!QDir().mkpath(fi.absolutePath()))
            throw writeError(fileName, QStringLiteral("brak folderu"));
        const QString temp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".new");
        m_temps.append(temp);
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush())
            throw writeError(fileName, f.errorString());
        f.close();
        renames.append({temp, fileName});
    }
    m_files.clear();
    m_index.clear();
    if (renames.isEmpty())
        return;
    if (!syncAll(m_temps))
        throw writeError(renames.first().second, QStringLiteral("synchronizacja z dyskiem nie powiodła się"));
    for (const auto &[temp, fileName] : std::as_const(renames)) {
        // rename(2) replaces the old file in one step, so a reader sees old or new, never half.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(fileName).constData()) != 0)
            throw writeError(fileName, QString::fromLocal8Bit(strerror(errno)));
        m_temps.removeOne(temp);
    }
}

} // namespace velmor
