#pragma once
// Bytes of the files under a folder, for the benches' throughput figures: every file, or
// only the electronic copy's daily files ("NNNN.txt"). Shared by the transfer and window
// benches.

#include <QDirIterator>
#include <QFileInfo>
#include <QString>

inline qint64 FolderBytes(const QString &dir, bool dailyFilesOnly = false)
{
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!dailyFilesOnly || (it.fileName().size() == 8 && it.fileName().endsWith(QLatin1String(".txt"))))
            total += it.fileInfo().size();
    }
    return total;
}
