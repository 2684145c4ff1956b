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

QStringList FindFilesOneLevel(const QString &folder, const QString &pattern, QStringList *notFiles)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    // One pass over each folder, matching names here and sorting by a case-folded copy made
    // once per path: name filters and case-insensitive comparisons inside the sort made
    // the listing of a few thousand files the slowest step of opening a folder.
    using TFound = std::vector<std::pair<QString, QString>>; // folded, path
    TFound found;
    TFound others;
    QStringList subfolders;
    const auto scan = [&](const QString &dir, bool top) {
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
        while (it.hasNext()) {
            const QFileInfo fi = it.nextFileInfo();
            if (fi.isDir() && top)
                subfolders << fi.filePath();
            if (!matchesPattern(fi.fileName(), pattern))
                continue;
            QString path = fi.filePath();
            TFound &into = fi.isFile() ? found : others;
            if (&into == &found || notFiles)
                into.emplace_back(path.toCaseFolded(), std::move(path));
        }
    };
    scan(folder, true);
    for (const QString &sub : std::as_const(subfolders))
        scan(sub, false);
    const auto sorted = [](TFound &entries) {
        std::sort(entries.begin(), entries.end());
        QStringList paths;
        paths.reserve(qsizetype(entries.size()));
        for (auto &entry : entries)
            paths << std::move(entry.second);
        return paths;
    };
    if (notFiles)
        *notFiles = sorted(others);
    return sorted(found);
}

} // namespace velmor
