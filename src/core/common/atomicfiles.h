#pragma once
// Writing files whole or not at all. Every archive and output file goes through TFileWriter:
// the bytes go to a temporary file beside the final name, and only a file whose every write,
// flush, sync and close succeeded and whose size on disk is the number of bytes given
// replaces the old one. A buffered writer that reports success and loses its last block on a
// full disk must never put a short or empty file under an archived name.

#include "errors.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

class QIODevice;

namespace velmor {

// A file that could not be written; the message names it and gives the system's reason.
class EFileWriteError : public Exception
{
public:
    using Exception::Exception;
};

// The system's reason for an error number: the common ones of writing in Polish, others as
// the system words them.
QString FileErrorReason(int errorNumber);
// "Błąd zapisu pliku NAME: REASON".
EFileWriteError FileWriteError(const QString &fileName, const QString &reason);

// Whether a writer makes the missing folders of its file (the archive's) or refuses a name in
// a folder that is not there (an output the operator named).
enum class TFolders { MustExist, Create };

class TFileWriter
{
public:
    // Creates the temporary file; raises EFileWriteError.
    explicit TFileWriter(const QString &fileName, TFolders folders = TFolders::MustExist);
    // Removes the temporary file unless it was put in place; the old file stays as it was.
    ~TFileWriter();
    TFileWriter(const TFileWriter &) = delete;
    TFileWriter &operator=(const TFileWriter &) = delete;

    // Appends; raises EFileWriteError (also for every write after one that failed).
    void write(const QByteArray &data) { write(data.constData(), data.size()); }
    void write(const char *data, qint64 size);
    // Writes and checks the file, then puts it under the final name; raises EFileWriteError.
    void commit();
    // commit() in two steps for many files: finish(false) writes and checks each file
    // without syncing it, the caller syncs the file system once, then replace() each.
    void finish(bool sync = true);
    void replace();

    // For a writer that takes a device (PDF): writes go on here; a failure shows at commit().
    QIODevice *device();
    QString fileName() const { return m_final; }

private:
    void flushBuffer();
    void writeOut(const char *data, qint64 size);
    [[noreturn]] void fail(const QString &reason);
    [[noreturn]] void failErrno(int errorNumber);

    QString m_final;
    QString m_temp;
    int m_fd = -1;
    QByteArray m_buffer;
    qint64 m_given = 0;
    QString m_failure; // the first failure; every later call raises it again
    std::unique_ptr<QIODevice> m_device;
};

// One file, whole or not at all (TFileWriter).
void WriteFileWhole(const QString &fileName, const QByteArray &data, TFolders folders = TFolders::MustExist);
// Makes everything written to the file system holding fileName durable; raises
// EFileWriteError naming fileName.
void SyncFileSystemOf(const QString &fileName);
// For a file another writer made (a library that writes to a path): syncs it and checks that
// it holds at least leastSize bytes; raises EFileWriteError naming shownName.
void CheckWrittenFile(const QString &fileName, qint64 leastSize, const QString &shownName);
// "zapisano 4096 z 10000 bajtów": the reason of a file shorter than what was given.
QString ShortFileReason(qint64 written, qint64 given);

// Many files at once, each whole or not at all. Syncing every file on its own costs
// milliseconds per file; a folder of two thousand daily reports then takes seconds. Here
// every file is written and checked under a temporary name, the file system is synced once,
// and only then is each file renamed into place.
class TAtomicFileBatch
{
public:
    TAtomicFileBatch() = default;
    TAtomicFileBatch(const TAtomicFileBatch &) = delete;
    TAtomicFileBatch &operator=(const TAtomicFileBatch &) = delete;

    // Stages the file's new content; a later add for the same name replaces it.
    // A file whose content on disk is already the same is left alone.
    void add(const QString &fileName, const QByteArray &data);
    // Writes, syncs and renames; raises EFileWriteError with the failing file's name. Files
    // not yet renamed when something fails keep their old content.
    void commit();
    bool isEmpty() const { return m_files.isEmpty(); }

private:
    QList<std::pair<QString, QByteArray>> m_files;
    QHash<QString, qsizetype> m_index; // position in m_files by name: thousands of adds stay linear
};

} // namespace velmor
