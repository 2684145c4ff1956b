#pragma once
// Writing many files at once, each whole or not at all. QSaveFile syncs every file to disk
// on its own, which costs milliseconds per file; a folder of two thousand daily reports
// then takes seconds. Here every file goes to a temporary name first, the file system is
// synced once, and only then is each file renamed into place.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace velmor {

class TAtomicFileBatch
{
public:
    TAtomicFileBatch() = default;
    TAtomicFileBatch(const TAtomicFileBatch &) = delete;
    TAtomicFileBatch &operator=(const TAtomicFileBatch &) = delete;
    // Removes the temporary files of a batch that was not committed.
    ~TAtomicFileBatch();

    // Stages the file's new content; a later add for the same name replaces it.
    // A file whose content on disk is already the same is left alone.
    void add(const QString &fileName, const QByteArray &data);
    // Writes, syncs and renames; raises Exception with the failing file's name. Files not yet
    // renamed when something fails keep their old content.
    void commit();
    bool isEmpty() const { return m_files.isEmpty(); }

private:
    QList<std::pair<QString, QByteArray>> m_files;
    QHash<QString, qsizetype> m_index; // position in m_files by name: thousands of adds stay linear
    QStringList m_temps;
};

} // namespace velmor
