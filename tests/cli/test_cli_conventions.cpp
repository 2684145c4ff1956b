// What every command-line program answers to --help, -h, --version and a wrong option:
// help and version on standard output with exit 0, usage errors on standard error with exit 2.
#include "config/programversion.h"

#include "programrun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace velmor;

TEST(CliConventions, HelpVersionAndUsageErrors)
{
    const std::vector<ProgramCase> cases = {
        {{"--help"}, 0, "Użycie: velmor-cli .*", ""},
        {{"-h"}, 0, "Użycie: velmor-cli .*", ""},
        {{"--json", "--yes", "--help"}, 0, "Użycie: velmor-cli .*", ""},
        {{"--version"}, 0, R"(velmor-cli \d+\.\d+\.\d+\n)", ""},
        // A command's help is its own usage line; the command itself does not run (demo and
        // import would start a simulator or open a port).
        {{"report", "--help"}, 0, R"(Użycie: velmor-cli report FMDIR \[--numbers [^\n]*\n)", ""},
        {{"report", "FMDIR", "--summary", "-h"}, 0, R"(Użycie: velmor-cli report FMDIR [^\n]*\n)", ""},
        {{"list", "--help"}, 0, R"(Użycie: velmor-cli list KATALOG \[--fm\]\n)", ""},
        {{"show", "--help"}, 0, R"(Użycie: velmor-cli show PLIK \[--raw\]\n)", ""},
        {{"import", "--help"}, 0, R"(Użycie: velmor-cli import --device [^\n]*\n)", ""},
        {{"demo", "--help"}, 0, R"(Użycie: velmor-cli demo \[--work KATALOG\]\n)", ""},
        {{"--bogus"}, 2, "", "Nieznana opcja: --bogus\nUżycie: velmor-cli .*"},
        {{"-x", "list", "."}, 2, "", "Nieznana opcja: -x\nUżycie: velmor-cli .*"},
        {{"--config"}, 2, "", "Brak wartości opcji --config\nUżycie: velmor-cli .*"},
        {{"bogus"}, 2, "", "Nieznane polecenie: bogus\nUżycie: velmor-cli .*"},
        {{}, 2, "", "Użycie: velmor-cli .*"},
        {{"list", ".", "--bogus"}, 2, "", R"(.*Użycie: velmor-cli list KATALOG \[--fm\]\n)"},
    };
    CheckProgramCases(QStringLiteral("velmor-cli"), cases);
}

TEST(CliConventions, HelpListsEveryCommandAndVersionIsTheBuildOne)
{
    EXPECT_EQ(RunProgram(QStringLiteral("velmor-cli"), {QStringLiteral("--help")}).out.toStdString(),
              Expected(QStringLiteral("usage.txt")).toStdString());
    // The usage error shows the same text as the help.
    EXPECT_TRUE(RunProgram(QStringLiteral("velmor-cli"), {}).err.endsWith(Expected(QStringLiteral("usage.txt"))));
    EXPECT_EQ(RunProgram(QStringLiteral("velmor-cli"), {QStringLiteral("--version")}).out,
              QStringLiteral("velmor-cli %1\n").arg(ProgramVersion()));
}

TEST(CliConventions, WindowProgramAnswersHelpAndVersion)
{
    if (!QFileInfo::exists(QStringLiteral(VELMOR_BIN_DIR "/velmor")))
        GTEST_SKIP() << "velmor not built";
    const std::vector<ProgramCase> cases = {
        {{"--help"}, 0, "użycie: velmor .*", ""},
        {{"-h"}, 0, "użycie: velmor .*", ""},
        {{"--version"}, 0, R"(velmor \d+\.\d+\.\d+\n)", ""},
        {{"--demo-seconds", "x"}, 2, "", "użycie: velmor .*"},
        {{"--bogus"}, 2, "", "Nieznana opcja: --bogus\nużycie: velmor .*"},
    };
    CheckProgramCases(QStringLiteral("velmor"), cases);
}
