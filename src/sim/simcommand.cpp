/*
 * Helpers shared by the simulator commands: one splits a "HOST:PORT" listen address, the other
 * builds the shared log function from --log and --quiet.
 */
#include "simcommand.h"

#include <QFile>
#include <QMutex>
#include <QTime>
#include <memory>

namespace velmor::sim {

bool ParseListenAddress(const QString &text, QString &host, quint16 &port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint value = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
    if (!ok || value > 65535)
        return false;
    host = text.left(colon);
    port = quint16(value);
    return true;
}

bool MakeSimLog(const QCommandLineParser &parser, SimLog &log, QTextStream &err)
{
    // The options given; a command without --log or --quiet never finds them here.
    const QStringList given = parser.optionNames();
    const QString logFile = QStringLiteral("log");
    if (given.contains(QStringLiteral("quiet"))) {
        log = nullptr;
        return true;
    }
    // Held by shared pointer, so every copy of the log keeps the file open and shares one lock.
    auto sink = std::make_shared<QFile>();
    if (given.contains(logFile)) {
        sink->setFileName(parser.value(logFile));
        if (!sink->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            err << "cannot open the log " << parser.value(logFile) << "\n";
            return false;
        }
    } else {
        sink->open(stderr, QIODevice::WriteOnly | QIODevice::Text);
    }
    // Device threads log at once: one line at a time.
    auto mutex = std::make_shared<QMutex>();
    log = [sink, mutex](const QString &line) {
        const QMutexLocker lock(mutex.get());
        // Each line is flushed at once, so the log keeps up with a running simulator.
        sink->write((QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + line + QLatin1Char('\n')).toUtf8());
        sink->flush();
    };
    return true;
}

} // namespace velmor::sim
