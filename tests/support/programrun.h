#pragma once
// Runs velmor-cli (or another program of the build) the way a script would: exit code and
// both outputs as text; the expected outputs kept beside the tests; and tables of runs whose
// outputs must match patterns.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct CliRun
{
    int exitCode = -1; // -1: crashed or killed by the hang guard
    QString out;
    QString err;

    QStringList outLines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// `prepare` may set the process up before it starts (a file for its output, a limit).
inline CliRun RunProgram(const QString &program, const QStringList &args, int timeoutMs = 60000,
                         const std::function<void(QProcess &)> &prepare = {})
{
    QProcess p;
    if (prepare)
        prepare(p);
    p.start(QStringLiteral(VELMOR_BIN_DIR "/") + program, args);
    // Only a hang guard: every run is expected to end by itself.
    EXPECT_TRUE(p.waitForFinished(timeoutMs)) << qPrintable(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

inline CliRun Cli(const QStringList &args, int timeoutMs = 60000)
{
    return RunProgram(QStringLiteral("velmor-cli"), args, timeoutMs);
}

inline QString Expected(const QString &name)
{
    QFile f(QStringLiteral(VELMOR_TEST_DATA "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
    return QString::fromUtf8(f.readAll());
}

struct ProgramCase
{
    QStringList args;
    int exitCode;
    const char *out; // pattern the whole of standard output matches
    const char *err; // pattern the whole of standard error matches
};

inline void CheckProgramCases(const QString &program, const std::vector<ProgramCase> &cases)
{
    const auto matches = [](const char *pattern, const QString &text) {
        return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)),
                                  QRegularExpression::DotMatchesEverythingOption)
            .match(text)
            .hasMatch();
    };
    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(qPrintable(program + QLatin1Char(' ') + c.args.join(QLatin1Char(' '))));
        const CliRun r = RunProgram(program, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << qPrintable(r.err);
        EXPECT_TRUE(matches(c.out, r.out)) << "stdout: " << qPrintable(r.out);
        EXPECT_TRUE(matches(c.err, r.err)) << "stderr: " << qPrintable(r.err);
    }
}
