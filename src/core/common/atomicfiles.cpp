#include "atomicfiles.h"

#include <QDir>
#include <QFile>
#include <QIODevice>

#include <vector>

namespace velmor {

namespace {

// Small writes (the lines of an export) are gathered; large ones go out at once.
constexpr qint64 kBufferSize = 64 * 1024;

// Unbuffered: each file is read whole at once, and a batch may compare thousands.
bool sameContent(const QString &fileName, const QByteArray &data)
{
    QFile existing(fileName);
    return existing.size() == data.size() && existing.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
        && existing.readAll() == data;
}

// A device over a writer for code that writes to a QIODevice: a failed write answers -1 and
// the writer keeps the failure for its commit().
class TWriterDevice : public QIODevice
{
public:
    explicit TWriterDevice(TFileWriter &writer) : m_writer(writer) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        try {
            m_writer.write(data, size);
            return size;
        } catch (const EFileWriteError &) {
            return -1;
        }
    }

private:
    TFileWriter &m_writer;
};

} // namespace

EFileWriteError FileWriteError(const QString &fileName, const QString &reason)
{
    return EFileWriteError(QStringLiteral("Błąd zapisu pliku %1: %2").arg(QDir::toNativeSeparators(fileName), reason));
}

QString ShortFileReason(qint64 written, qint64 given)
{
    return QStringLiteral("zapisano %1 z %2 bajtów").arg(written).arg(given);
}

void TFileWriter::write(const char *data, qint64 size)
{
    if (!m_failure.isEmpty())
        throw EFileWriteError(m_failure);
    if (m_fd < 0)
        fail(QStringLiteral("plik jest już zamknięty"));
    m_given += size;
    if (m_buffer.size() + size > kBufferSize)
        flushBuffer();
    if (size >= kBufferSize)
        writeOut(data, size);
    else
        m_buffer.append(data, size);
}

void TFileWriter::flushBuffer()
{
    if (m_buffer.isEmpty())
        return;
    writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
}

void TFileWriter::commit()
{
    finish(true);
    replace();
}

QIODevice *TFileWriter::device()
{
    if (!m_device)
        m_device = std::make_unique<TWriterDevice>(*this);
    return m_device.get();
}

void TFileWriter::fail(const QString &reason)
{
    m_failure = FileWriteError(m_final, reason).message();
    throw EFileWriteError(m_failure);
}

void TFileWriter::failErrno(int errorNumber)
{
    fail(FileErrorReason(errorNumber));
}

void WriteFileWhole(const QString &fileName, const QByteArray &data, TFolders folders)
{
    TFileWriter writer(fileName, folders);
    writer.write(data);
    writer.commit();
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
    const QList<std::pair<QString, QByteArray>> files = std::exchange(m_files, {});
    m_index.clear();
    std::vector<std::unique_ptr<TFileWriter>> written;
    for (const auto &[fileName, data] : files) {
        if (sameContent(fileName, data))
            continue;
        written.push_back(std::make_unique<TFileWriter>(fileName, TFolders::Create));
        written.back()->write(data);
        written.back()->finish(false);
    }
    if (written.empty())
        return;
    SyncFileSystemOf(written.front()->fileName());
    // rename(2) replaces the old file in one step, so a reader sees old or new, never half.
    for (const auto &w : written)
        w->replace();
}

} // namespace velmor
