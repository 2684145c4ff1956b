#pragma once
// What every device simulator command shares: the listening address, the log and the
// "ready" line a waiting test reads before it connects.

#include <QCommandLineParser>
#include <QString>
#include <QTextStream>
#include <functional>

namespace velmor::sim {

using SimLog = std::function<void(const QString &line)>;

// "HOST:PORT" (port 0: any free one).
bool ParseListenAddress(const QString &text, QString &host, quint16 &port);

// The log the options ask for: lines to the file of --log (appended) or to stderr, each
// with the time; none with --quiet. False, with the reason on err, when the file cannot be
// opened.
bool MakeSimLog(const QCommandLineParser &parser, SimLog &log, QTextStream &err);

// Starts the simulator, prints where it listens as the first line on stdout and serves
// until it stops. Exit code 1 when it cannot start.
template <class Simulator>
int ServeSimulator(Simulator &sim, const char *command, bool usePty, const QString &host)
{
    QString error;
    if (!sim.start(&error)) {
        QTextStream(stderr) << "velmor-sim " << command << ": " << error << "\n";
        return 1;
    }
    QTextStream out(stdout);
    if (usePty)
        out << "ready pty " << sim.portPath() << "\n";
    else
        out << "ready tcp " << host << ":" << sim.tcpPort() << "\n";
    out.flush();
    sim.wait();
    return 0;
}

} // namespace velmor::sim
