// velmor-cli burn: arguments, an ISO image of the archive, and the messages of failures.
#include "programrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString makeArchive(const QTemporaryDir &dir)
{
    // The device folder under CDData holds one small ID file, the least the burn command needs to
    // find a device to write.
    const QString device = dir.filePath(QStringLiteral("archive/Talvero/CDData/ABC12345678"));
    QDir().mkpath(device);
    QFile f(device + QStringLiteral("/id.txt"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ID\r\n");
    return dir.filePath(QStringLiteral("archive"));
}

} // namespace

TEST(CliBurn, ArgumentsAndFailures)
{
    QTemporaryDir dir;
    const QString archive = makeArchive(dir);
    const QString iso = dir.filePath(QStringLiteral("obraz.iso"));
    // Each case gives arguments, exit code, expected stdout and a pattern for stderr; the ".*" and
    // the escaped dot show it is matched as a regular expression. Exit 2 marks wrong arguments and
    // exit 1 failed work: an unknown device, an image path whose folder does not exist, and a
    // drive that cannot be initialised.
    CheckProgramCases(QStringLiteral("velmor-cli"),
                      {
                          {{"burn", "--iso", iso}, 2, "", "Podaj urządzenie albo --all\nUżycie: velmor-cli burn .*"},
                          {{"burn", "--all"}, 2, "", "Podaj --drive albo --iso\n.*"},
                          {{"burn", "--all", "--drive", "/dev/sr0", "--iso", iso}, 2, "", "Podaj --drive albo --iso\n.*"},
                          {{"burn", "A", "B"}, 2, "", "Nieznany argument: B\n.*"},
                          {{"--archive", archive, "burn", "QQQ12345678", "--iso", iso},
                           1,
                           "",
                           "Nie znaleziono urządzenia QQQ12345678 w katalogu .*CDData/\\.\n"},
                          {{"--archive", archive, "burn", "--all", "--iso", dir.filePath("brak/obraz.iso")},
                           1,
                           "",
                           "Weryfikacja danych...\nNie można zapisać pliku .*brak/obraz.iso: .+\n"},
                          {{"--archive", archive, "burn", "--all", "--drive", "/dev/sr97"},
                           1,
                           "",
                           "Weryfikacja danych...\nNie powiodła się inicjalizacja IDiscRecorder2.\n"},
                      });
    // No failing case may leave an image file behind.
    EXPECT_FALSE(QFile::exists(iso));
}

TEST(CliBurn, WritesTheArchiveToAnIsoFile)
{
    // xorriso is used only to list the files inside the finished image; without it the test is
    // skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty())
        GTEST_SKIP() << "xorriso is needed to read the image back";
    QTemporaryDir dir;
    const QString archive = makeArchive(dir);
    const QString iso = dir.filePath(QStringLiteral("obraz.iso"));
    const CliRun run = Cli({"--archive", archive, "burn", "--all", "--iso", iso});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The progress lines are checked word for word, and the image must be readable by others.
    EXPECT_EQ(run.err, QString::fromUtf8("Weryfikacja danych...\nNagrywanie...\nNagrywanie zakończone\nKoniec\n"));
    EXPECT_TRUE(QFileInfo(iso).permissions() & QFileDevice::ReadOther);

    QProcess p;
    p.start(QStringLiteral("xorriso"), {"-indev", iso, "-find", "/", "-type", "f"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The image must hold exactly the device folder and its file at its root, with the Talvero and
    // CDData levels left out.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("'/ABC12345678/id.txt'\n"));
}

TEST(CliBurn, ListDrivesWithoutRecorders)
{
    const CliRun run = Cli({"burn", "--list-drives"});
    // Exit code 0 means a recorder was found, so the no-drive message cannot be checked on this
    // machine.
    if (run.exitCode == 0)
        GTEST_SKIP() << "this machine has an optical recorder";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QString::fromUtf8("Nie znaleziono napędów CD/DVD.\n"));
}

// The window program started where there is no screen says so in one line of its own.
TEST(CliBurn, WindowProgramWithoutDisplayExitsWithOneLine)
{
    if (!QFileInfo::exists(QStringLiteral(VELMOR_BIN_DIR "/velmor")))
        GTEST_SKIP() << "velmor not built";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing every display variable, and any forced Qt platform, makes the window program start
    // as if there were no screen.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMOR_BIN_DIR "/velmor"), {});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
              QString::fromUtf8("velmor: brak ekranu graficznego (nie ustawiono DISPLAY ani WAYLAND_DISPLAY); "
                                "do pracy bez ekranu służy velmor-cli.\n"));
}
