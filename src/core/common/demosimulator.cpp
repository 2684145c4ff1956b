/*
 * Makes the demonstration device folders by running the simulator's make-data command as a
 * short-lived child process, and runs the simulator itself as a longer-lived child held in
 * TSimulatorProcess. Failures return false or an empty address, with the child's standard error
 * text, or the QProcess error when that is empty. start reads the child's output line by line
 * until the ready line gives its address; stop ends the child gently, then by force, and the
 * destructor calls it.
 */
#include "common/demosimulator.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace velmor {

namespace {

bool runMakeData(const QString &sim, const QStringList &args, QString &error)
{
    QProcess make;
    make.start(sim, QStringList{QStringLiteral("make-data")} + args);
    // Waits at most 60 seconds; success needs a normal exit with code 0, so a crash, a time-out or
    // a failed start all fall to the error branch.
    if (make.waitForFinished(60000) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0)
        return true;
    error = QString::fromLocal8Bit(make.readAllStandardError()).trimmed();
    if (error.isEmpty())
        error = make.errorString();
    return false;
}

QStringList simulatorArgs(const char *command, const QString &deviceDir, int seconds)
{
    // Port 0 leaves the choice of a free loopback port to the simulator, and the ready line then
    // names it; --seconds bounds how long it serves.
    return {QLatin1String(command), QStringLiteral("--data"), deviceDir, QStringLiteral("--tcp"),
            QStringLiteral("127.0.0.1:0"), QStringLiteral("--quiet"), QStringLiteral("--seconds"),
            QString::number(seconds)};
}

} // namespace

bool MakeDemoDevice(const QString &sim, const QString &deviceDir, QString &error)
{
    return runMakeData(sim,
                       {QStringLiteral("--out"), deviceDir, QStringLiteral("--unique-no"), QLatin1String(kDemoUniqueNo),
                        QStringLiteral("--reports"), QString::number(kDemoReports), QStringLiteral("--cards"),
                        QStringLiteral("1"), QStringLiteral("--resets"), QStringLiteral("2"),
                        QStringLiteral("--rate-changes"), QStringLiteral("1"), QStringLiteral("--seed"),
                        QStringLiteral("7")},
                       error);
}

// A register with the extended tax number and the firmware whose records carry the totals.
bool MakeDemoCashDevice(const QString &sim, const QString &deviceDir, QString &error)
{
    return runMakeData(sim,
                       {QStringLiteral("--out"), deviceDir, QStringLiteral("--device"), QStringLiteral("cash"),
                        QStringLiteral("--model"), QStringLiteral("DalbeLAN E"), QStringLiteral("--appl-version"),
                        QStringLiteral("0210"), QStringLiteral("--nip-ex"), QStringLiteral("--unique-no"),
                        QLatin1String(kDemoCashUniqueNo), QStringLiteral("--reports"),
                        QString::number(kDemoCashReports), QStringLiteral("--cards"), QStringLiteral("1"),
                        QStringLiteral("--resets"), QStringLiteral("1"), QStringLiteral("--rate-changes"),
                        QStringLiteral("1"), QStringLiteral("--seed"), QStringLiteral("11")},
                       error);
}

QString TSimulatorProcess::start(const QString &program, const QStringList &args, QString &error)
{
    m_process.setProgram(program);
    m_process.setArguments(args);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        error = m_process.errorString();
        return QString();
    }
    static const QRegularExpression ready(QStringLiteral("^ready tcp (\\S+)"));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        // Waits in half-second steps within a 15-second limit; a child that has exited ends the
        // wait early, otherwise an empty wait just loops until the limit.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(500)) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            continue;
        }
        // Lines before the ready line are read and dropped.
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const QRegularExpressionMatch m = ready.match(line);
            if (m.hasMatch())
                return m.captured(1);
        }
    }
    // Reached on time-out or exit; the child is left as it is, for stop or the destructor.
    error = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
    if (error.isEmpty())
        error = QStringLiteral("brak odpowiedzi symulatora");
    return QString();
}

QString TSimulatorProcess::startPrinter(const QString &sim, const QString &deviceDir, int seconds, QString &error)
{
    return start(sim, simulatorArgs("printer", deviceDir, seconds), error);
}

QString TSimulatorProcess::startCash(const QString &sim, const QString &deviceDir, int seconds, QString &error)
{
    return start(sim, simulatorArgs("cash", deviceDir, seconds), error);
}

void TSimulatorProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // terminate asks the child to end; if it is not finished within three seconds, kill forces it.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

} // namespace velmor
