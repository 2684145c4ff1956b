#pragma once
// The communication log: an optional text file of every byte sequence exchanged with a
// device and of labelled progress notes. One instance for the program, passed by reference.
// Worker threads log too, so entries are serialised by a mutex.

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>
#include <memory>

namespace velmor {

class TLogger
{
public:
    TLogger() = default;
    // Starts at once when enabled (the stored setting at launch).
    TLogger(bool enabled, const QString &logFolder);
    ~TLogger();

    // Opens a new file "Velmor <time>.log" in the folder; does nothing when one is open;
    // any failure leaves logging off without a message.
    void Start(const QString &logFolder);
    void Stop();
    bool IsActive() const;
    QString LogName() const;

    void Log(const QByteArray &label, const QByteArray &text);
    void Log(const QString &label, const QString &text);
    void LogWrite(const QByteArray &data) { Log(QByteArrayLiteral("->"), data); }
    void LogRead(const QByteArray &data) { Log(QByteArrayLiteral("<-"), data); }

    // The file name for a start at the given moment (without the folder).
    static QString FileNameFor(const QDateTime &start);

private:
    mutable QMutex m_mutex;
    std::unique_ptr<QFile> m_stream;
    QString m_logName;
};

} // namespace velmor
