// velmor-sim answers --help, -h and --version on standard output with exit 0, and a wrong
// command or option on standard error with exit 2, for the program and each command.
#include "config/programversion.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

using namespace velmor;

namespace {

struct Case
{
    QStringList args;
    int exitCode;
    const char *out; // pattern the whole of standard output matches
    const char *err; // pattern the whole of standard error matches
};

} // namespace

TEST(SimConventions, HelpVersionAndUsageErrors)
{
    const QString version = QRegularExpression::escape(ProgramVersion());
    const QByteArray versionLine = QStringLiteral("velmor-sim %1\n").arg(version).toUtf8();
    const std::vector<Case> cases = {
        {{"--help"}, 0, R"(usage: velmor-sim .*  make-data .*  printer .*  hub .*)", ""},
        {{"-h"}, 0, R"(usage: velmor-sim .*)", ""},
        {{"--version"}, 0, versionLine.constData(), ""},
        {{"hub", "--help"}, 0, R"(usage: velmor-sim hub --device [^\n]*\n)", ""},
        {{"hub", "--listen", "127.0.0.1:0", "-h"}, 0, R"(usage: velmor-sim hub [^\n]*\n)", ""},
        // The two commands with many options list them all, under their own name.
        {{"printer", "--help"}, 0, R"(Usage: velmor-sim printer \[options\]\n.*--silent-after <K>.*)", ""},
        {{"make-data", "-h"}, 0, R"(Usage: velmor-sim make-data \[options\]\n.*--reports <N>.*)", ""},
        {{}, 2, "", "usage: velmor-sim .*"},
        {{"--bogus"}, 2, "", "unknown option --bogus\nusage: velmor-sim .*"},
        {{"bogus"}, 2, "", "unknown command bogus\nusage: velmor-sim .*"},
        {{"hub", "--bogus"}, 2, "", R"(.*usage: velmor-sim hub [^\n]*\n)"},
        {{"printer", "--bogus"}, 2, "", R"(.*Usage: velmor-sim printer \[options\].*)"},
        {{"make-data", "--bogus"}, 2, "", R"(.*Usage: velmor-sim make-data \[options\].*)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(QLatin1Char(' '))));
        QProcess p;
        p.start(QStringLiteral(VELMOR_BIN_DIR "/velmor-sim"), c.args);
        ASSERT_TRUE(p.waitForFinished(60000)); // a hang guard only
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const auto matches = [](const char *pattern, const QString &text) {
            return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)),
                                      QRegularExpression::DotMatchesEverythingOption)
                .match(text)
                .hasMatch();
        };
        EXPECT_TRUE(matches(c.out, out)) << "stdout: " << qPrintable(out);
        EXPECT_TRUE(matches(c.err, err)) << "stderr: " << qPrintable(err);
    }
}
