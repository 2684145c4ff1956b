#pragma once
// The communication log: an optional text file of every byte sequence exchanged with a
// device and of labelled progress notes. One instance for the program, passed by reference.
// Worker threads log too, so entries are serialised by a mutex.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>

namespace velmor {

class TLogger
{
public:
    using Clock = std::function<QDateTime()>;

    TLogger() = default;
    // Starts at once when enabled (the stored setting at launch).
    TLogger(bool enabled, const QString &logFolder);
    ~TLogger();
    TLogger(const TLogger &) = delete;
    TLogger &operator=(const TLogger &) = delete;

    // Opens a new file "Velmor <time>.log" in the folder; does nothing when one is open;
    // any failure leaves logging off without a message.
    void Start(const QString &logFolder);
    void Stop();
    bool IsActive() const;
    QString LogName() const;

    // One entry "[hh:nn:ss.zzz] label  text", flushed to disk. The time stamp and the text are
    // rendered printable (control bytes named, bytes above 122 in hex); the label stays.
    // Text given as QString is taken to Windows-1250 first.
    void Log(const QString &label, const QByteArray &text);
    void Log(const QString &label, const QString &text);
    void Log(const QString &label, const char *text) { Log(label, QByteArray(text)); }
    void LogWrite(const QByteArray &data) { Log(QStringLiteral("->"), data); }
    void LogRead(const QByteArray &data) { Log(QStringLiteral("<-"), data); }

    // The file name for a start at the given moment (without the folder).
    static QString FileNameFor(const QDateTime &start);
    // The line written for an entry at the given moment, CR LF included.
    static QByteArray EntryFor(const QDateTime &at, const QString &label, const QByteArray &text);

    // Tests pin the clock; the default is the local time.
    void setClock(Clock clock);

private:
    QDateTime now() const;

    mutable QMutex m_mutex;
    std::unique_ptr<QFile> m_stream;
    QString m_logName;
    Clock m_clock;
};

} // namespace velmor
