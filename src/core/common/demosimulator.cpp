#include "common/demosimulator.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace velmor {

bool MakeDemoDevice(const QString &sim, const QString &deviceDir, QString &error)
{
    QProcess make;
    make.start(sim, {QStringLiteral("make-data"), QStringLiteral("--out"), deviceDir, QStringLiteral("--unique-no"),
                     QLatin1String(kDemoUniqueNo), QStringLiteral("--reports"), QString::number(kDemoReports),
                     QStringLiteral("--cards"), QStringLiteral("1"), QStringLiteral("--resets"), QStringLiteral("2"),
                     QStringLiteral("--rate-changes"), QStringLiteral("1"), QStringLiteral("--seed"),
                     QStringLiteral("7")});
    if (make.waitForFinished(60000) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0)
        return true;
    error = QString::fromLocal8Bit(make.readAllStandardError()).trimmed();
    if (error.isEmpty())
        error = make.errorString();
    return false;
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
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(500)) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const QRegularExpressionMatch m = ready.match(line);
            if (m.hasMatch())
                return m.captured(1);
        }
    }
    error = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
    if (error.isEmpty())
        error = QStringLiteral("brak odpowiedzi symulatora");
    return QString();
}

QString TSimulatorProcess::startPrinter(const QString &sim, const QString &deviceDir, int seconds, QString &error)
{
    return start(sim,
                 {QStringLiteral("printer"), QStringLiteral("--data"), deviceDir, QStringLiteral("--tcp"),
                  QStringLiteral("127.0.0.1:0"), QStringLiteral("--quiet"), QStringLiteral("--seconds"),
                  QString::number(seconds)},
                 error);
}

void TSimulatorProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

} // namespace velmor
