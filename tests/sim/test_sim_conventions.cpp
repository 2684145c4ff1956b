// velmor-sim answers --help, -h and --version on standard output with exit 0, and a wrong
// command or option on standard error with exit 2, for the program and each command.
#include "config/programversion.h"

#include "programrun.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

using namespace velmor;

TEST(SimConventions, HelpVersionAndUsageErrors)
{
    const QString version = QRegularExpression::escape(ProgramVersion());
    const QByteArray versionLine = QStringLiteral("velmor-sim %1\n").arg(version).toUtf8();
    const std::vector<ProgramCase> cases = {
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
    CheckProgramCases(QStringLiteral("velmor-sim"), cases);
}
