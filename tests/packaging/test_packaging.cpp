// What the package adds to the desktop and the shell: the bash completion written from the
// programs' help, run by bash itself; and the file types, read by Qt's MIME database as the
// desktop reads them.
#include "programrun.h"
#include "qtprint.h"
#include "testenv.h"
#include "waiting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using velmor::test::WaitFor;

namespace {

// Bash completes the last of the words on the command line of program; the words offered.
QStringList Complete(const QString &program, const QStringList &words, const QString &folder = QString())
{
    // The completion function is the one the script registers for the program.
    static const char *const kDriver = R"(
        source "$1" || exit 9
        shift
        f=$(complete -p "$1" 2>/dev/null | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
        [ -n "$f" ] || exit 8
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        "$f" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf '%s\n' "${COMPREPLY[@]}"
    )";
    // The driver sources the completion file ($1) and, after the shift, finds the function
    // registered with complete -F for the program ($1 now). It sets COMP_WORDS, COMP_CWORD and
    // COMP_LINE as bash would, calls the function with the program, current word and previous
    // word, and prints COMPREPLY one per line. Exit 9 (source failed) and 8 (no function) fail the
    // exit-code check.
    QProcess bash;
    // The tests' Polish locale need not be installed, and bash would warn about it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    bash.setProcessEnvironment(env);
    // File and folder completions then list the test's folder.
    if (!folder.isEmpty())
        bash.setWorkingDirectory(folder);
    // "bash" fills $0, so the script sees the completion file, the program and the words in that
    // order. E.g. {"re"} gives COMP_WORDS=(velmor-cli re), COMP_CWORD=1, current "re", previous
    // "velmor-cli".
    bash.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), QString::fromLatin1(kDriver),
                                                   QStringLiteral("bash"),
                                                   QStringLiteral(VELMOR_PACKAGING_BUILD_DIR "/completions/") + program,
                                                   program} +
                                           words);
    EXPECT_TRUE(bash.waitForFinished(60000));
    EXPECT_EQ(bash.exitCode(), 0);
    // Any warning from bash or the script fails the test.
    EXPECT_EQ(QString::fromUtf8(bash.readAllStandardError()), QString());
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted, so callers compare without regard to the order the script offers.
    offered.sort();
    return offered;
}

// Lets option lists be compared without regard to order or repeats.
QSet<QString> AsSet(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

// The commands "PROGRAM --help" lists: the indented lines under its header line.
QStringList Commands(const QString &program)
{
    const QString help = RunProgram(program, {QStringLiteral("--help")}).out;
    QStringList commands;
    static const QRegularExpression line(QStringLiteral("^  ([a-z][a-z0-9-]*)(?: |$)"),
                                         QRegularExpression::MultilineOption);
    // The search starts at the first line ending in a colon; a line counts only with two spaces of
    // indent and a lowercase name ending in a space or the line's end. Repeated names are kept
    // once, in first-seen order.
    for (auto it = line.globalMatch(help.mid(help.indexOf(QLatin1String(":\n")))); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!commands.contains(name))
            commands << name;
    }
    return commands;
}

// Every option "PROGRAM COMMAND --help" names: in an option list only the options listed,
// in a usage text every "--word".
QSet<QString> HelpOptions(const QString &program, const QStringList &command)
{
    const QString help = RunProgram(program, command + QStringList{QStringLiteral("--help")}).out;
    // A help with an "Options:" section is read as a list; any other is read as a usage text.
    const bool list = help.contains(QLatin1String("\nOptions:\n"));
    static const QRegularExpression listed(QStringLiteral("^  (?:-\\w, )?(--[a-z0-9-]+)"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression any(QStringLiteral("--[a-z0-9][a-z0-9-]*"));
    QSet<QString> options;
    for (auto it = (list ? listed : any).globalMatch(help); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // With the list pattern the last capture is group 1, the option itself (e.g. "--yes" from
        // "  -y, --yes"); with the usage pattern it is group 0, the whole match.
        options << m.captured(m.lastCapturedIndex());
    }
    // Added because the completion offers --help even where the help does not name it.
    options << QStringLiteral("--help");
    return options;
}

} // namespace

TEST(Completion, OffersEveryCommandAndEveryOptionTheHelpNames)
{
    for (const QString &program : {QStringLiteral("velmor-cli"), QStringLiteral("velmor-sim")}) {
        SCOPED_TRACE(qPrintable(program));
        const QStringList commands = Commands(program);
        // At least five commands, so a parser that finds nothing cannot pass by comparing two
        // empty lists.
        ASSERT_GE(commands.size(), 5);
        QStringList sorted = commands;
        sorted.sort();
        // An empty word right after the program must offer every command.
        EXPECT_EQ(Complete(program, {QString()}), sorted);
        for (const QString &command : commands) {
            SCOPED_TRACE(qPrintable(command));
            // "--" after a command must offer exactly the options that command's help names.
            EXPECT_EQ(AsSet(Complete(program, {command, QStringLiteral("--")})), HelpOptions(program, {command}));
        }
    }
    // A command's second usage line with options of its own.
    const QStringList taxi = {QStringLiteral("make-data"), QStringLiteral("--device"), QStringLiteral("taxi")};
    EXPECT_EQ(AsSet(Complete(QStringLiteral("velmor-sim"), taxi + QStringList{QStringLiteral("--")})),
              HelpOptions(QStringLiteral("velmor-sim"), taxi));
}

TEST(Completion, ValuesAndArgumentsByTheirPlaceholders)
{
    QTemporaryDir dir;
    // One folder and three empty files, so completions can be told apart by what they offer.
    QDir(dir.path()).mkdir(QStringLiteral("ABC12345678"));
    for (const char *name : {"config.xml", "raport.pdf", "wynik.csv"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct
    {
        const char *program;
        QStringList words;
        // Expected lists are sorted as strings before comparison, so "13" comes before "2".
        // --output offers only the .csv file, --pdf only the .pdf file, both besides the folder;
        // --text offers nothing.
        QStringList offered;
    } cases[] = {
        {"velmor-cli", {"re"}, {"records", "report"}},
        {"velmor-cli", {"--"}, {"--archive", "--config", "--help", "--json", "--log", "--no", "--version", "--yes"}},
        {"velmor-cli", {"--config", ""}, {"ABC12345678", "config.xml", "raport.pdf", "wynik.csv"}},
        {"velmor-cli", {"--config", "config.xml", "--archive", "ABC12345678", "li"}, {"list"}},
        {"velmor-cli", {"--yes", "report", ""}, {"ABC12345678"}},
        {"velmor-cli", {"import", "--device", ""}, {"card", "cash", "printer", "taxi"}},
        {"velmor-cli", {"import", "--range", ""}, {"all", "dates:", "new", "numbers:"}},
        {"velmor-cli", {"search", "ABC12345678", "--type", ""}, {"1", "13", "16", "18", "2", "255", "4", "8"}},
        {"velmor-cli", {"search", "ABC12345678", "--text", ""}, {}},
        {"velmor-cli", {"export", "ABC12345678", "--output", ""}, {"ABC12345678", "wynik.csv"}},
        {"velmor-cli", {"print", "ABC12345678", "--pdf", ""}, {"ABC12345678", "raport.pdf"}},
        {"velmor-cli", {"show", "--raw", ""}, {"ABC12345678", "config.xml", "raport.pdf", "wynik.csv"}},
        {"velmor-sim", {"make-data", "--device", ""}, {"cash", "printer", "taxi"}},
        {"velmor-sim", {"printer", "--data", ""}, {"ABC12345678"}},
        {"velmor-sim", {"hub", "--device", "w"}, {"wynik.csv"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(QString::fromLatin1(c.program) + QLatin1Char(' ') + c.words.join(QLatin1Char(' '))));
        QStringList expected = c.offered;
        expected.sort();
        // Run in the prepared folder so file completions list its entries.
        EXPECT_EQ(Complete(QString::fromLatin1(c.program), c.words, dir.path()), expected);
    }
}

TEST(FileTypes, TheDesktopTellsTheProgramsFilesByNameAndContent)
{
    // The definition where a user's own would lie; the database looks for new ones by itself.
    const QString packages = velmor::test::TestHomeRoot() + QStringLiteral("/.local/share/mime/packages");
    ASSERT_TRUE(QDir().mkpath(packages));
    // The packaged definition is copied as velmor.xml into that folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/packaging/velmor-mime.xml"),
                            packages + QStringLiteral("/velmor.xml")));
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QByteArray content;
        const char *type;
    } cases[] = {
        {"0001.fmr", QByteArray("\x02\x02\x11", 3), "application/x-velmor-fmr"},
        {"KARTA.ECB", "Rozmiar linii: 40\xa4", "application/x-velmor-ecb"},
        {"raport.fp3", "VELMOR-RAPORT 1\r\nUklad: narrow\r\n", "application/x-velmor-report"},
        {"raport bez rozszerzenia", "VELMOR-RAPORT 1\r\nUklad: narrow\r\n", "application/x-velmor-report"},
        {"0001.txt", "  NIP 123-456-78-90\r\n", "text/plain"},
    };
    for (const auto &c : cases) {
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
    }
    const QMimeDatabase db;
    // The database reads new definitions on its own, so the test waits until the new type is
    // known.
    EXPECT_TRUE(WaitFor([&]() { return db.mimeTypeForName(QStringLiteral("application/x-velmor-fmr")).isValid(); }))
        << "the definition was not read";
    for (const auto &c : cases) {
        const QMimeType type = db.mimeTypeForFile(dir.filePath(QString::fromLatin1(c.name)));
        EXPECT_EQ(type.name(), QString::fromLatin1(c.type)) << c.name;
    }
    // The report type must be a kind of text/plain, so plain text tools can open it.
    EXPECT_TRUE(db.mimeTypeForName(QStringLiteral("application/x-velmor-report"))
                    .inherits(QStringLiteral("text/plain")));
}
