/*
 * Tests the archive layout helpers: converting unique numbers to and from their short form, naming
 * device folders and report files, building the per-device tree with CreateDataDir, and keeping
 * names sent by a device inside its folder. It also tests the staged replacement of a single file
 * (TStagedFile) and of a whole fiscal-memory folder (TFMFolderStaging). The staging tests call
 * begin(), commit(), abort() or plain destruction in that order, then check which of the device
 * folder and its ".previous" and ".incoming" siblings are left. TDeviceInfo tests round-trip its
 * XML record and check that bad values throw without changing the object. The helpers touch and
 * slurp write and read whole files.
 */
#include "archive/archivelayout.h"
#include "archive/deviceinfo.h"
#include "common/errors.h"
#include "nonregularfiles_posix.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;

namespace {

// Parent folders are made first, so nested names such as "0001/0007.txt" can be written. WriteOnly
// truncates, so touching an existing file replaces its content. ASSERT_TRUE in a void helper only
// returns from the helper; the calling test goes on.
void touch(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Returns the "<missing>" marker instead of failing, so a test can assert that a file is absent by
// comparing content.
QByteArray slurp(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(UniqueNumber, ShortFormBothWays)
{
    // Decoding always gives 13 characters after the prefix, so the 11-character "ABC12345678"
    // comes back as "ABC1234567800", not as itself; only the 13-character number round-trips
    // exactly.
    EXPECT_EQ(ConvertUniqueNo("ABC12345678"), QByteArray("ABCEAOOB00"));
    EXPECT_EQ(DecodeUniqueNo("ABCEAOOB00"), QByteArray("ABC1234567800"));
    EXPECT_EQ(ConvertUniqueNo("ABC1234567890"), QByteArray("ABCIM0CP41"));
    EXPECT_EQ(DecodeUniqueNo("ABCIM0CP41"), QByteArray("ABC1234567890"));
    // Only bits 0-4 of a digit count: "W" (32) adds nothing, an unknown character (33) adds 1;
    // bits 32-34 of the last digit fold onto bits 0-2
    EXPECT_EQ(DecodeUniqueNo("ABCW000000"), QByteArray("ABC0000000000"));
    EXPECT_EQ(DecodeUniqueNo("ABC?000000"), QByteArray("ABC1000000000"));
    EXPECT_EQ(DecodeUniqueNo("ABC000000V"), QByteArray("ABC3221225479"));
    // A short form with fewer than ten characters decodes as if the missing places held unknown
    // characters.
    EXPECT_EQ(DecodeUniqueNo("ABC"), DecodeUniqueNo("ABC???????"));
    // A non-digit in the number part, or fewer than three characters, is refused with
    // EConvertError rather than guessed.
    EXPECT_THROW(ConvertUniqueNo("ABC12X45678"), EConvertError);
    EXPECT_THROW(ConvertUniqueNo("AB"), EConvertError);

    // A ten-character short form is decoded and an eleven-character number passes through; the
    // lengths 0, 6 and 12 tried below all fail with the same fixed message.
    EXPECT_EQ(NormalizeUniqueNo("ABCEAOOB00"), QByteArray("ABC1234567800"));
    EXPECT_EQ(NormalizeUniqueNo("ABC12345678"), QByteArray("ABC12345678"));
    for (const QByteArray &bad : {QByteArray(), QByteArray("ABC123"), QByteArray("ABC123456789")}) {
        try {
            NormalizeUniqueNo(bad);
            ADD_FAILURE() << bad.constData();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Brak numeru unikatowego lub komunikacji"));
        }
    }
}

TEST(ArchiveLayout, FolderAndFileNames)
{
    // With true, spaces are stripped; with false, the first character becomes "-", so the two
    // kinds of device never share a folder name.
    EXPECT_EQ(DeviceFolderName(" ABC 12345678 ", true), QByteArray("ABC12345678"));
    EXPECT_EQ(DeviceFolderName("ABC12345678", false), QByteArray("-BC12345678"));
    // Numbers below 100, and 0, go to "0001"; others go to their hundred rounded down, e.g. 2143
    // to "2100" and 199 to "0100".
    const std::pair<int, const char *> sub[] = {{1, "0001"},   {7, "0001"},   {99, "0001"}, {100, "0100"},
                                                {199, "0100"}, {200, "0200"}, {2143, "2100"}, {0, "0001"}};
    for (const auto &[n, folder] : sub)
        EXPECT_EQ(ReportSubfolder(n), QLatin1String(folder)) << n;
    // The name is the subfolder plus the four-digit number; the second argument switches the
    // extension from ".txt" to ".bz".
    EXPECT_EQ(ReportRelativePath(7), QStringLiteral("0001/0007.txt"));
    EXPECT_EQ(ReportRelativePath(123, true), QStringLiteral("0100/0123.bz"));

    // Only a final name of exactly "cache.txt" matches, with either separator; the match is
    // case-sensitive and the name is not treated as a prefix.
    EXPECT_TRUE(IsCacheMemory(QStringLiteral("/a/b/cache.txt")));
    EXPECT_TRUE(IsCacheMemory(QStringLiteral("C:\\a\\cache.txt")));
    EXPECT_FALSE(IsCacheMemory(QStringLiteral("/a/Cache.txt")));
    EXPECT_FALSE(IsCacheMemory(QStringLiteral("/a/cache.txt.bak")));

    // Letters, Polish ones included, are upper-cased and digits kept; spaces and punctuation are
    // dropped, and the result is Windows-1250 bytes.
    EXPECT_EQ(ClearNoText(QStringLiteral("Zażółć gęślą jaźń, nr 12/3!")),
              QByteArray(QStringEncoder("windows-1250").encode(QStringLiteral("ZAŻÓŁĆGĘŚLĄJAŹŃNR123"))));
}

TEST(ArchiveLayout, CreateDataDirBuildsTheTreeLogsAndDeletesNothing)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("Talvero"));
    TLogger log(true, tmp.path());
    // The returned path ends with a separator. A true third argument selects CDData and false
    // selects FMData; the fourth is the folder-name flag, so false gives the "-" form seen on the
    // next line.
    const QString ec = CreateDataDir(&log, "ABC12345678", true, true, root);
    EXPECT_EQ(ec, root + QStringLiteral("/CDData/ABC12345678/"));
    EXPECT_TRUE(QDir(ec).exists());
    EXPECT_EQ(CreateDataDir(&log, "ABC12345678", false, false, root), root + QStringLiteral("/FMData/-BC12345678/"));
    // A sixth argument replaces root plus kind folder, so the result is that folder plus the
    // device name; a null logger is accepted.
    const QString ext = CreateDataDir(nullptr, "ABC12345678", true, true, root, tmp.filePath(QStringLiteral("auto")));
    EXPECT_EQ(ext, tmp.filePath(QStringLiteral("auto/ABC12345678/")));

    // What a card or an earlier download left stays.
    for (const char *name : {"id.txt", "idhist.txt", "cache.txt", "0007.txt", "0001/0007.txt"})
        touch(ec + QLatin1String(name), name);
    // A second call on a populated folder must only create what is missing; each file touched
    // above keeps its own name as content.
    CreateDataDir(&log, "ABC12345678", true, true, root);
    for (const char *name : {"id.txt", "idhist.txt", "cache.txt", "0007.txt", "0001/0007.txt"})
        EXPECT_EQ(slurp(ec + QLatin1String(name)), QByteArray(name));

    log.Stop();
    const QByteArray text = slurp(log.LogName());
    // The call logs its arguments, booleans as -1 for true and 0 for false, and the temporary
    // path.
    for (const char *entry : {"aFiscalNo:ABC12345678", "aECopy:-1", "aFiscal:-1", "aECopy:0", "aFiscal:0", "lTmp:"})
        EXPECT_TRUE(text.contains(entry)) << entry;
    EXPECT_TRUE(text.contains("CreateDataDir"));

    // A device number that is empty or holds "..", "/" or "\" would lead outside the kind folder,
    // so it throws before anything is created.
    for (const QByteArray &bad : {QByteArray("../../etc"), QByteArray(), QByteArray("A/B"), QByteArray("AB..C"),
                                 QByteArray("ABC\\123")})
        EXPECT_THROW(CreateDataDir(nullptr, bad, true, true, root), Exception) << bad.constData();
}

TEST(ArchiveLayout, NamesFromDevicesStayInTheFolder)
{
    // Backslashes sent by the device become separators, and a separator is added when the base
    // lacks one.
    EXPECT_EQ(ResolveInDeviceFolder(QStringLiteral("/d/X/"), QStringLiteral("0100\\0123.txt")),
              QStringLiteral("/d/X/0100/0123.txt"));
    EXPECT_EQ(ResolveInDeviceFolder(QStringLiteral("/d/X"), QStringLiteral("id.txt")), QStringLiteral("/d/X/id.txt"));
    // Refused: parent steps, absolute paths, a leading backslash, a drive prefix, an empty
    // segment, an empty name, "." and control characters.
    for (const char *bad : {"../x", "a/../../x", "/etc/passwd", "\\x", "C:x", "a//b", "", ".", "a\nb"})
        EXPECT_THROW(ResolveInDeviceFolder(QStringLiteral("/d/X"), QString::fromUtf8(bad)), Exception) << bad;
}

TEST(ArchiveLayout, StagedFileReplacesOnlyWithACompleteCopy)
{
    QTemporaryDir tmp;
    const QString id = tmp.filePath(QStringLiteral("id.txt"));
    touch(id, "old");
    {
        // Committing with no staging file returns false and leaves the target as it was.
        TStagedFile staged(id);
        EXPECT_FALSE(staged.commit()); // nothing arrived
    }
    EXPECT_EQ(slurp(id), QByteArray("old"));
    {
        TStagedFile staged(id);
        touch(staged.stagingPath(), "half");
        // dropped without commit: a failed transfer
    }
    EXPECT_EQ(slurp(id), QByteArray("old"));
    // Dropping without commit also deletes the half-written staging file: the hidden-inclusive
    // listing holds only id.txt.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    {
        TStagedFile staged(id);
        touch(staged.stagingPath(), "new");
        EXPECT_TRUE(staged.commit());
    }
    EXPECT_EQ(slurp(id), QByteArray("new"));

    // Missing parent folders are created.
    WriteArchiveFile(tmp.filePath(QStringLiteral("0001/0002.txt")), "data");
    EXPECT_EQ(slurp(tmp.filePath(QStringLiteral("0001/0002.txt"))), QByteArray("data"));
    touch(tmp.filePath(QStringLiteral("blocker")));
    // A parent path that is a regular file makes the write throw Exception.
    EXPECT_THROW(WriteArchiveFile(tmp.filePath(QStringLiteral("blocker/x.txt")), "data"), Exception);
}

TEST(ArchiveLayout, FiscalMemorySetIsSwappedOnlyWhenComplete)
{
    QTemporaryDir tmp;
    const QString dev = tmp.filePath(QStringLiteral("FMData/ABC12345678/"));
    touch(dev + QStringLiteral("0001.fmr"), "old1");
    touch(dev + QStringLiteral("range.txt"), "oldrange");
    touch(dev + QStringLiteral("keep/sub.txt"), "sub");
    {
        // begin() returns an empty staging folder. Leaving scope without commit() discards it and
        // leaves the device folder and its parent as they were.
        TFMFolderStaging st(dev);
        const QString s = st.begin();
        touch(s + QStringLiteral("0001.fmr"), "half");
        // the download fails: st goes out of scope
    }
    EXPECT_EQ(slurp(dev + QStringLiteral("0001.fmr")), QByteArray("old1"));
    EXPECT_EQ(QDir(tmp.filePath(QStringLiteral("FMData"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("ABC12345678")});
    {
        TFMFolderStaging st(dev);
        const QString s = st.begin();
        touch(s + QStringLiteral("0001.fmr"), "new1");
        touch(s + QStringLiteral("0002.fmr"), "new2");
        // commit() takes the new top-level set as a whole: range.txt, absent from the new set,
        // disappears, while the subfolder keep/ is carried over.
        st.commit();
    }
    EXPECT_EQ(slurp(dev + QStringLiteral("0001.fmr")), QByteArray("new1"));
    EXPECT_EQ(slurp(dev + QStringLiteral("0002.fmr")), QByteArray("new2"));
    EXPECT_FALSE(QFile::exists(dev + QStringLiteral("range.txt")));
    EXPECT_EQ(slurp(dev + QStringLiteral("keep/sub.txt")), QByteArray("sub"));
    // Neither the old set nor the staging folder stays beside the new one.
    EXPECT_EQ(QDir(tmp.filePath(QStringLiteral("FMData"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("ABC12345678")});

    // A swap cut off after the old set was moved aside is repaired by the next begin().
    const QString previous = tmp.filePath(QStringLiteral("FMData/.ABC12345678.previous"));
    // Simulates a swap cut off after the device folder was renamed to ".previous": the device
    // folder no longer exists.
    ASSERT_TRUE(QDir().rename(QDir::cleanPath(dev), previous));
    TFMFolderStaging st(dev);
    // begin() puts ".previous" back as the device folder, so the last committed set ("new2") is
    // visible again.
    st.begin();
    EXPECT_EQ(slurp(dev + QStringLiteral("0002.fmr")), QByteArray("new2"));
    st.abort();

    // A first download into a folder that does not exist yet.
    const QString fresh = tmp.filePath(QStringLiteral("FMData/XYZ12345678/"));
    // No device folder and no ".previous": begin() and commit() create the folder from the staged
    // set.
    TFMFolderStaging st2(fresh);
    touch(st2.begin() + QStringLiteral("0001.fmr"), "r");
    st2.commit();
    EXPECT_EQ(slurp(fresh + QStringLiteral("0001.fmr")), QByteArray("r"));
}

TEST(ArchiveLayout, InterruptedSwapIsRepairedFromWhatTheFoldersHold)
{
    // commit() carries subfolders into ".incoming", moves the device folder to ".previous",
    // then ".incoming" to the device folder. Each row is a program stopped somewhere in it;
    // the next download calls CreateDataDir and then begin(), as the printer download does.
    struct Case
    {
        const char *what;
        const char *device;   // 0001.fmr in the device folder; nullptr: no folder, "": Thumbs.db only
        const char *previous; // in ".previous"; nullptr: none
        const char *incoming; // in ".incoming"; nullptr: none
        bool carried;         // keep/sub.txt sits in ".incoming"
        const char *expected; // 0001.fmr in the device folder after begin()
    } cases[] = {
        {"old set moved aside", nullptr, "old", nullptr, false, "old"},
        {"old set moved aside, new one not yet in", nullptr, "old", "new", true, "old"},
        {"new set in, old one not yet dropped", "new", "old", nullptr, false, "new"},
        {"cut while carrying subfolders", "old", nullptr, "new", true, "old"},
        {"old set moved aside, a stray file in the new device folder", "", "old", nullptr, false, "old"},
        {"nothing interrupted", "old", nullptr, nullptr, false, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString root = tmp.filePath(QStringLiteral("Talvero"));
        const QString fm = root + QStringLiteral("/FMData/");
        const QString dev = fm + QStringLiteral("ABC12345678/");
        const QString previous = fm + QStringLiteral(".ABC12345678.previous/");
        const QString incoming = fm + QStringLiteral(".ABC12345678.incoming/");
        // An empty string stands for a device folder holding only a stray Thumbs.db, which must
        // not count as a set.
        if (c.device)
            touch(dev + (*c.device ? QStringLiteral("0001.fmr") : QStringLiteral("Thumbs.db")), c.device);
        if (c.previous)
            touch(previous + QStringLiteral("0001.fmr"), c.previous);
        if (c.incoming)
            touch(incoming + QStringLiteral("0001.fmr"), c.incoming);
        // keep/sub.txt goes either to ".incoming", as if commit() had already carried it, or to a
        // device folder that holds a set.
        if (c.carried)
            touch(incoming + QStringLiteral("keep/sub.txt"), "sub");
        else if (c.device && *c.device)
            touch(dev + QStringLiteral("keep/sub.txt"), "sub");

        // CreateDataDir creates an empty device folder when it is missing, so begin() has to tell
        // an empty or stray-only folder from a real set.
        ASSERT_EQ(CreateDataDir(nullptr, "ABC12345678", false, true, root), dev);
        TFMFolderStaging st(dev);
        const QString s = st.begin();
        // A device folder with a set wins and ".previous" is dropped; otherwise ".previous" is
        // restored. A leftover ".incoming" never becomes the set.
        EXPECT_EQ(slurp(dev + QStringLiteral("0001.fmr")), QByteArray(c.expected));
        // The subfolder must survive whether it was still in the device folder or already carried
        // into ".incoming".
        const bool keep = c.carried || (c.device && *c.device);
        EXPECT_EQ(slurp(dev + QStringLiteral("keep/sub.txt")), QByteArray(keep ? "sub" : "<missing>"));
        // Whatever an interrupted run left in ".incoming", begin() hands out an empty staging
        // folder.
        EXPECT_TRUE(QDir(s).isEmpty());
        st.abort();
        // After abort() only the device folder remains: no ".previous", ".incoming" or staging
        // folder.
        EXPECT_EQ(QDir(fm).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("ABC12345678")});
    }
}

TEST(ArchiveLayout, FailedSwapPutsTheOldSetBack)
{
    // The device folder cannot be moved aside, or the new set cannot be moved in.
    for (const char *failing : {".previous", ".incoming"}) {
        SCOPED_TRACE(failing);
        QTemporaryDir tmp;
        const QString fm = tmp.filePath(QStringLiteral("FMData/"));
        const QString dev = fm + QStringLiteral("ABC12345678/");
        touch(dev + QStringLiteral("0001.fmr"), "old");
        touch(dev + QStringLiteral("keep/sub.txt"), "sub");
        // Only the folder itself: subfolders carried in and out of it still move.
        const auto rename = [failing](const QString &from, const QString &to) {
            // Only the name of the moved folder itself is checked. A subfolder carried into
            // ".incoming" has the name "keep", so it still moves and only the folder-level step
            // fails.
            if (QFileInfo(to).fileName().contains(QLatin1String(failing)) ||
                QFileInfo(from).fileName().contains(QLatin1String(failing)))
                return false;
            return QDir().rename(from, to);
        };
        {
            // The injected rename is used for every folder move, so commit() fails either when
            // moving the device folder aside or when moving the new set in.
            TFMFolderStaging st(dev, rename);
            touch(st.begin() + QStringLiteral("0001.fmr"), "new");
            // In both cases commit() throws, and the old set and its subfolder must be back in the
            // device folder with no siblings left.
            EXPECT_THROW(st.commit(), Exception);
        }
        EXPECT_EQ(slurp(dev + QStringLiteral("0001.fmr")), QByteArray("old"));
        EXPECT_EQ(slurp(dev + QStringLiteral("keep/sub.txt")), QByteArray("sub"));
        EXPECT_EQ(QDir(fm).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("ABC12345678")});
    }
}

TEST(DeviceInfo, SavesAndLoadsWithDefaults)
{
    QTemporaryDir tmp;
    const QString f = tmp.filePath(QStringLiteral("device.xml"));
    TDeviceInfo info;
    info.IsFiscal = true;
    info.NIP = QStringLiteral("526-025-02-74");
    info.LineLen = 40;
    info.NewCalcTax = true;
    info.DailyReportVersion = 2;
    // Fields are written as attributes of a Data element, in declaration order, e.g. IsFiscal
    // before DailyReportVersion.
    info.SaveToFile(f);
    const QByteArray xml = slurp(f);
    EXPECT_TRUE(xml.contains("<Data"));
    EXPECT_TRUE(xml.contains("IsFiscal=\"true\""));
    EXPECT_LT(xml.indexOf("IsFiscal"), xml.indexOf("DailyReportVersion"));
    TDeviceInfo back;
    ASSERT_TRUE(back.LoadFromFile(f));
    EXPECT_EQ(back, info);

    // A record with only IsFiscal loads; a fresh object keeps LineLen 44 and DailyReportVersion 0.
    touch(f, "<?xml version=\"1.0\"?><Data IsFiscal=\"true\"/>");
    TDeviceInfo defaults;
    ASSERT_TRUE(defaults.LoadFromFile(f));
    EXPECT_TRUE(defaults.IsFiscal);
    EXPECT_EQ(defaults.LineLen, 44);
    EXPECT_EQ(defaults.DailyReportVersion, 0);

    // The formatter's dates: kept exactly, absent in older records, a comma read as well.
    info.FiscalStartDate = *TDateTime::encode(2014, 1, 2, 7, 0);
    info.FiscalEndDate = TDateTime();
    info.ResetFullDateFormat = true;
    info.SaveToFile(f);
    ASSERT_TRUE(back.LoadFromFile(f));
    EXPECT_EQ(back, info);
    EXPECT_FALSE(defaults.FiscalStartDate || defaults.FiscalEndDate || defaults.ResetFullDateFormat);
    // A comma is accepted as the decimal separator: "41641,5" is day 41641 plus half a day, i.e.
    // 2014-01-02 at 12:00.
    touch(f, "<Data FiscalStartDate=\"41641,5\"/>");
    ASSERT_TRUE(back.LoadFromFile(f));
    EXPECT_EQ(back.FiscalStartDate->date(), QDate(2014, 1, 2));
    EXPECT_EQ(back.FiscalStartDate->time(), QTime(12, 0));
    touch(f, "<Data FiscalEndDate=\"yesterday\"/>");
    EXPECT_THROW(back.LoadFromFile(f), EConvertError);

    TDeviceInfo unchanged;
    unchanged.LineLen = 48;
    // A missing file or non-XML content returns false. An unreadable value throws EConvertError
    // before anything is stored: IsFiscal="true" after a bad LineLen is not applied, so LineLen
    // stays 48.
    EXPECT_FALSE(unchanged.LoadFromFile(tmp.filePath(QStringLiteral("missing.xml"))));
    touch(f, "not xml at all <<<");
    EXPECT_FALSE(unchanged.LoadFromFile(f));
    touch(f, "<Data LineLen=\"wide\" IsFiscal=\"true\"/>");
    EXPECT_THROW(unchanged.LoadFromFile(f), EConvertError);
    touch(f, "<Data IsClosed=\"maybe\"/>");
    EXPECT_THROW(unchanged.LoadFromFile(f), EConvertError);
    EXPECT_EQ(unchanged.LineLen, 48);
    EXPECT_FALSE(unchanged.IsFiscal);
}

// A number that sizes the reports made from the folder, or a date no conversion holds, is
// refused by the file's name and the field's; so is a record that is not a regular file.
TEST(DeviceInfo, RefusesValuesOutOfRangeAndRecordsThatAreNotFiles)
{
    QTemporaryDir tmp;
    const QString f = tmp.filePath(QStringLiteral("device.xml"));
    const struct
    {
        const char *xml;
        const char *field; // empty: the record loads
    } cases[] = {
        {"<Data LineLen=\"0\"/>", ""},
        {"<Data LineLen=\"255\"/>", ""},
        {"<Data LineLen=\"256\"/>", "LineLen"},
        {"<Data LineLen=\"1000000\"/>", "LineLen"},
        {"<Data LineLen=\"-1\"/>", "LineLen"},
        {"<Data LineLen=\"100000000000\"/>", "LineLen"},
        {"<Data FiscalStartDate=\"2958465.5\"/>", ""}, // 31-12-9999 noon
        {"<Data FiscalStartDate=\"1e300\"/>", "FiscalStartDate"},
        {"<Data FiscalEndDate=\"-1e9\"/>", "FiscalEndDate"},
    };
    // LineLen is accepted from 0 to 255; 256, negatives and values beyond integer range are
    // refused. A date serial is accepted up to 2958465.5, and huge or negative magnitudes are
    // refused.
    for (const auto &c : cases) {
        touch(f, c.xml);
        TDeviceInfo info;
        info.LineLen = 48;
        if (!*c.field) {
            EXPECT_TRUE(info.LoadFromFile(f)) << c.xml;
            continue;
        }
        try {
            info.LoadFromFile(f);
            ADD_FAILURE() << "loaded " << c.xml;
        } catch (const EConvertError &e) {
            // The message starts with the fixed prefix followed by the file path, and it names the
            // refused field.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Uszkodzony plik ") + f)) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.field))) << qPrintable(e.message());
        }
        // A refused record leaves every field, here LineLen 48, unchanged.
        EXPECT_EQ(info.LineLen, 48) << c.xml;
    }

    QFile::remove(f);
    // A FIFO, or a link made by test::LinkToZeroDevice, at the record path must throw Exception
    // instead of being read.
    ASSERT_TRUE(test::MakeFifo(f));
    TDeviceInfo info;
    EXPECT_THROW(info.LoadFromFile(f), Exception);
    QFile::remove(f);
    ASSERT_TRUE(test::LinkToZeroDevice(f));
    EXPECT_THROW(info.LoadFromFile(f), Exception);
}
