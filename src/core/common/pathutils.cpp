#include "pathutils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

namespace velmor {

namespace {

// "?" stands for one character, "*" for any run of them; case is ignored.
bool matchesPattern(QStringView name, QStringView pattern)
{
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') ||
                                          pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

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
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    // One pass over each folder, matching names here and sorting by a case-folded copy made
    // once per path: name filters and case-insensitive comparisons inside the sort made
    // the listing of a few thousand files the slowest step of opening a folder.
    std::vector<std::pair<QString, QString>> found; // folded, path
    QStringList subfolders;
    const auto scan = [&](const QString &dir, bool top) {
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QFileInfo fi = it.nextFileInfo();
            if (fi.isDir()) {
                if (top)
                    subfolders << fi.filePath();
            } else if (fi.isFile() && matchesPattern(fi.fileName(), pattern)) {
                QString path = fi.filePath();
                found.emplace_back(path.toCaseFolded(), std::move(path));
            }
        }
    };
    scan(folder, true);
    for (const QString &sub : std::as_const(subfolders))
        scan(sub, false);
    std::sort(found.begin(), found.end());
    QStringList paths;
    paths.reserve(qsizetype(found.size()));
    for (auto &entry : found)
        paths << std::move(entry.second);
    return paths;
}

} // namespace velmor
