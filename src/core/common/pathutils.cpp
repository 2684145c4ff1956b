#include "pathutils.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

namespace velmor {

QString WithSeparator(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))
        return dir;
    return dir + QLatin1Char('/');
}

QString LastFolderName(const QString &path)
{
    QString p = QDir::fromNativeSeparators(path);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList FindFilesOneLevel(const QString &folder, const QString &pattern)
{
    if (folder.isEmpty())
        return {};
    const QDir root(folder);
    if (!root.exists())
        return {};
    // Sorted by a case-folded copy made once per path: folding inside every comparison
    // made the sort of a few thousand names the slowest step of opening a folder.
    std::vector<std::pair<QString, QString>> found; // folded, path
    const QStringList filters{pattern};
    const auto addFrom = [&](const QDir &dir) {
        for (const QFileInfo &fi : dir.entryInfoList(filters, QDir::Files | QDir::Hidden)) {
            QString path = fi.filePath();
            found.emplace_back(path.toCaseFolded(), std::move(path));
        }
    };
    addFrom(root);
    for (const QFileInfo &sub : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        addFrom(QDir(sub.filePath()));
    std::sort(found.begin(), found.end());
    QStringList paths;
    paths.reserve(qsizetype(found.size()));
    for (auto &entry : found)
        paths << std::move(entry.second);
    return paths;
}

} // namespace velmor
