// Opening data sets from folders, single files and (through a stand-in flow) devices.
#include "fixtures.h"

#include "archive/archivelayout.h"
#include "archive/fmrecord.h"
#include "archive/importlock.h"
#include "common/errors.h"
#include "common/pathutils.h"
#include "document/downloadflow.h"
#include "document/printoutsdata.h"
#include "waiting.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

// Reduces the rows to their printout numbers so that a whole listing can be compared at once. A
// row without a number shows as -1, which no expected list here contains.
QList<int> Numbers(const TPrintoutsData &data)
{
    QList<int> out;
    for (const TPrintoutRow &r : data.Rows())
        out << r.PrintoutNo.value_or(-1);
    return out;
}

// Stands in for a device download flow: records what the data set handed it and lists
// the files its download "brings".
class FakeFlow : public IDownloadFlow
{
public:
    // Serves answers only for the sources in this list. A test that moves the data set to another
    // source must change the list too, as the cache-memory case does.
    QList<TSourceTypes> sources{SDCardTransmission};
    // The spaces around the number are padding. The captions checked after a download show
    // ABC12345678 without them.
    QByteArray uniqueNo = " ABC12345678 ";
    QStringList calls;
    // -1 marks that Download has not been called. seenClear records what ClearData returned at the
    // moment Download ran.
    int seenFrom = -1, seenTo = -1;
    bool seenClear = true;
    // Optional body for Download. It runs after the range has been recorded, so it can write files
    // and add rows the way a real download would.
    std::function<void(TPrintoutsData &)> download;

    bool Serves(TSourceTypes s) const override { return sources.contains(s); }
    void CheckK17(TPrintoutsData &) override { calls << QStringLiteral("CheckK17"); }
    QByteArray ReadUniqueNo(TPrintoutsData &data) override
    {
        calls << QStringLiteral("ReadUniqueNo");
        // Marks the data set fiscal before the unique number is returned. A download body that
        // passes IsFiscal() to CreateDataDir therefore gets true.
        data.SetIsFiscal(true);
        return uniqueNo;
    }
    void Download(TPrintoutsData &data) override
    {
        calls << QStringLiteral("Download");
        // Captured before the download body runs, so these show the range OpenData chose and not
        // anything the body changes.
        seenFrom = data.FromNo;
        seenTo = data.ToNo;
        seenClear = data.ClearData();
        if (download)
            download(data);
    }
};

// Each test gets a fresh archive and a scripted prompt, whose answers are queued and whose
// messages are recorded, plus a data set wired to both.
class DataSetTest : public ::testing::Test
{
protected:
    ArchiveFixture archive;
    ScriptedPrompt prompt;
    // Declared after archive and prompt, so both exist before the data set that takes them is
    // constructed.
    TPrintoutsData data{archive.config, prompt};
    QStringList statuses;

    void SetUp() override
    {
        // Keeps only the status text. The tests check the last entry and the count, for example
        // five updates ending with "Koniec" for a four-file card folder.
        data.OnUpdateStatus = [this](const QString &, const QString &text, int) { statuses << text; };
    }
    QString tmp(const QString &name) const { return archive.tmp.path() + QLatin1Char('/') + name; }
};

} // namespace

TEST_F(DataSetTest, CardFolderIn83FormListsItsFilesSortedByPath)
{
    // A folder name in 8.3 form: the unique number split by a dot, which FiscalNo joins back into
    // ABC12345678.
    const QString card = tmp(QStringLiteral("ABC12345.678"));
    WriteECopyFolder(card, 98, 101); // 0001/0098.txt ... 0100/0101.txt
    data.FSourceIndex = SDCard;
    data.DeviceFolder = card;
    // FullRange is set, yet the range still follows the headers found, 98 to 101.
    data.FullRange = true;

    data.OpenData();

    EXPECT_EQ(data.FiscalNo(), QByteArray("ABC12345678"));
    EXPECT_EQ(data.Caption(), QStringLiteral("Pliki kopii elektronicznej - ABC12345678"));
    // An electronic-copy set shows the search page and hides the range-report page. The
    // fiscal-memory folder test checks the opposite.
    EXPECT_TRUE(data.ECopy());
    EXPECT_TRUE(data.SearchPageVisible());
    EXPECT_FALSE(data.RangeReportPageVisible());
    EXPECT_EQ(Numbers(data), (QList<int>{98, 99, 100, 101}));
    EXPECT_EQ(data.Rows().first().File, card + QStringLiteral("/0001/0098.txt"));
    EXPECT_EQ(data.Rows().last().File, card + QStringLiteral("/0100/0101.txt"));
    // The analysis range comes from the first and last headers.
    EXPECT_EQ(data.RangeType, rtFromNumber);
    EXPECT_EQ(data.FromNo, 98);
    EXPECT_EQ(data.ToNo, 101);
    EXPECT_TRUE(data.FirstTaxRate());
    EXPECT_EQ(data.SearchRangeCaption(), QStringLiteral("  Zakres nr wydruku (980 - 1019)"));
    EXPECT_FALSE(data.Loading());
    // After loading, the first row is current and its file's contents fill the preview.
    EXPECT_EQ(data.CurrentRow(), 0);
    EXPECT_TRUE(data.PreviewText().contains(QStringLiteral("Zawartość pliku")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Koniec"));
    EXPECT_EQ(statuses.size(), 5);
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(DataSetTest, FolderNameThatIsNoUniqueNumberIsRefused)
{
    // Neither a dotted name with the dot in the wrong place nor a plain word passes as a unique
    // number. Each run must leave the data set idle and empty, the second one after the first has
    // already failed.
    for (const QString &name : {QStringLiteral("ABC1234.5678x"), QStringLiteral("dane")}) {
        const QString dir = tmp(name);
        WriteECopyFolder(dir, 1, 2);
        data.FSourceIndex = SDCard;
        data.DeviceFolder = dir;
        try {
            data.OpenData();
            ADD_FAILURE() << qPrintable(name);
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Brak numeru unikatowego lub komunikacji"));
        }
        EXPECT_FALSE(data.Loading());
        EXPECT_TRUE(data.Rows().isEmpty());
    }
}

TEST_F(DataSetTest, DamagedLastHeaderDropsThatRowAndEndsTheRangeBefore)
{
    const QString dir = tmp(QStringLiteral("ABC12345678"));
    const QStringList files = WriteECopyFolder(dir, 1, 4);
    // A download that stopped half-way leaves a file cut inside its header.
    QByteArray cut = ReadBytes(files.last());
    // Keeping only 200 bytes cuts the file inside its header.
    cut.truncate(200);
    WriteBytes(files.last(), cut);

    data.FSourceIndex = SDCard;
    data.DeviceFolder = dir;
    data.OpenData();

    // Only the last file is dropped, and without any prompt, so ToNo becomes 3 rather than 4.
    EXPECT_EQ(Numbers(data), (QList<int>{1, 2, 3}));
    EXPECT_EQ(data.FromNo, 1);
    EXPECT_EQ(data.ToNo, 3);
    EXPECT_TRUE(prompt.messages().isEmpty());
    // The damaged file itself is left alone.
    EXPECT_TRUE(QFileInfo::exists(files.last()));
}

TEST_F(DataSetTest, UnreadableHeadersAreReportedAsBadFiles)
{
    const QString dir = tmp(QStringLiteral("ABC12345678"));
    const QStringList files = WriteECopyFolder(dir, 1, 2);
    // Both files lose their headers, yet the operator sees one message for the whole set rather
    // than one per file.
    WriteBytes(files.first(), "no header\r\n");
    WriteBytes(files.last(), "no header\r\n");
    data.FSourceIndex = SDCard;
    data.DeviceFolder = dir;
    data.OpenData();

    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages().first().text, QStringLiteral("Błędne pliki"));
    EXPECT_EQ(prompt.messages().first().caption, QStringLiteral("Błąd"));
}

TEST_F(DataSetTest, MemoryCardFolderIsCopiedFlatIntoTheArchive)
{
    const QString card = tmp(QStringLiteral("card/ABC12345.678"));
    const QStringList sources = WriteECopyFolder(card, 99, 100);
    WriteBytes(card + QStringLiteral("/id.txt"), "id");
    // Only the owner-read bit is left on the first report, so the copy must work from a read-only
    // source.
    QFile::setPermissions(sources.first(), QFile::ReadOwner); // a write-protected card
    // What the archive already holds stays.
    const QString target = archive.ecopyDir(QStringLiteral("ABC12345678"));
    // Files already in the archive: id.txt must not be overwritten by the card's id.txt, and the
    // nested 0001/0005.txt must survive the flat copy.
    WriteBytes(target + QStringLiteral("/id.txt"), "old id");
    WriteBytes(target + QStringLiteral("/0001/0005.txt"), "old report");

    data.FSourceIndex = SDCardFileTransmission;
    data.DeviceFolder = card;
    data.OpenData();

    // The card's nested report files land directly in the target folder, next to what was already
    // there. The rows still list only 99 and 100.
    EXPECT_EQ(FilesBelow(target), (QStringList{QStringLiteral("0001/0005.txt"), QStringLiteral("0099.txt"),
                                               QStringLiteral("0100.txt"), QStringLiteral("id.txt")}));
    EXPECT_EQ(ReadBytes(target + QStringLiteral("/0099.txt")), ReadBytes(sources.at(0)));
    EXPECT_EQ(ReadBytes(target + QStringLiteral("/0100.txt")), ReadBytes(sources.at(1)));
    EXPECT_EQ(ReadBytes(target + QStringLiteral("/id.txt")), QByteArray("old id"));
    EXPECT_EQ(Numbers(data), (QList<int>{99, 100}));
    EXPECT_EQ(data.Rows().first().File, target + QStringLiteral("/0099.txt"));
    // The rows and the copies keep the card's dates.
    EXPECT_EQ(data.Rows().first().Date, GetFileDate(sources.first()));
    EXPECT_EQ(GetFileDate(target + QStringLiteral("/0099.txt")), GetFileDate(sources.first()));
    EXPECT_EQ(data.FromNo, 99);
    EXPECT_EQ(data.ToNo, 100);
    // The card is only read.
    EXPECT_EQ(FilesBelow(card).size(), 3);
}

TEST_F(DataSetTest, CopyingTheArchiveFolderOntoItselfKeepsTheFiles)
{
    const QString target = archive.ecopyDir(QStringLiteral("ABC12345678"));
    WriteBytes(target + QStringLiteral("/0007.txt"), ECopyFileBytes({}));
    const QByteArray before = ReadBytes(target + QStringLiteral("/0007.txt"));

    data.FSourceIndex = SDCardFileTransmission;
    // Source and target are one folder. The report must come through byte for byte and still be
    // listed as 7.
    data.DeviceFolder = target;
    data.OpenData();

    EXPECT_EQ(ReadBytes(target + QStringLiteral("/0007.txt")), before);
    EXPECT_EQ(Numbers(data), QList<int>{7});
}

TEST_F(DataSetTest, CancelStopsTheListingOnlyWhenTheOperatorConfirms)
{
    const QString dir = tmp(QStringLiteral("ABC12345678"));
    WriteECopyFolder(dir, 1, 3);
    CancelToken cancel;
    data.SetCancelToken(&cancel);
    data.FSourceIndex = SDCard;
    data.DeviceFolder = dir;

    // Cancellation is requested before OpenData starts, so the listing asks the operator once.
    cancel.cancel();
    // Answering No resumes the listing in full and clears the token, so the next run starts
    // uncancelled.
    prompt.queueAnswer(mrNo);
    data.OpenData();
    EXPECT_EQ(Numbers(data), (QList<int>{1, 2, 3}));
    EXPECT_FALSE(cancel.isCancelled());
    ASSERT_EQ(prompt.texts(), QStringList{QStringLiteral("Czy przerwac odczyt?")});
    EXPECT_EQ(prompt.messages().first().caption, QStringLiteral("Pytanie"));

    cancel.cancel();
    // Answering Yes abandons the listing: no rows remain, but the status sequence still closes
    // with "Koniec".
    prompt.queueAnswer(mrYes);
    data.OpenData();
    EXPECT_TRUE(data.Rows().isEmpty());
    EXPECT_EQ(statuses.last(), QStringLiteral("Koniec"));
}

TEST_F(DataSetTest, ListingTheArchiveNeverDeletes)
{
    const QString dir = archive.ecopyDir(QStringLiteral("ABC12345678"));
    WriteECopyFolder(dir, 1, 3);
    // These must survive the listing: the names the archive keeps, plus a top-level 0009.txt whose
    // content is not a report.
    for (const char *name : {"id.txt", "idhist.txt", "cache.txt", "0009.txt"})
        WriteBytes(dir + QLatin1Char('/') + QLatin1String(name), "keep");
    ECopyFileSpec cut;
    cut.reportNo = 8;
    // Report 8 is written with its last five bytes chopped off.
    WriteBytes(dir + QStringLiteral("/0001/0008.txt"), ECopyFileBytes(cut).chopped(5));
    const QStringList before = FilesBelow(dir);

    // With this source the data set opens the archive through the flow, whose download body is
    // empty here.
    data.FSourceIndex = SDCardTransmission; // an electronic-copy data set
    FakeFlow flow;
    data.AddDownloadFlow(&flow);
    data.OpenData(); // the flow adds nothing
    // The fiscal number passed here contains a space, yet reports from this folder are found. The
    // range 2 to 3 leaves out report 1, and the return value is the highest number listed, 3.
    const int highest = data.AddExistingFiles(2, 3, "ABC 12345678");

    // The file list is identical before and after: nothing was removed, renamed or added.
    EXPECT_EQ(FilesBelow(dir), before);
    // 0009.txt has no header and 0008.txt lacks the end of its data (what a failed write
    // leaves): neither is there, so a download of the new reports fetches them again.
    EXPECT_EQ(highest, 3);
    EXPECT_EQ(Numbers(data), (QList<int>{2, 3}));
}

TEST_F(DataSetTest, NewDataContinuesAfterTheArchiveAndKeepsTheOldRows)
{
    const QString dir = archive.ecopyDir(QStringLiteral("ABC12345678"));
    WriteECopyFolder(dir, 810, 812);
    FakeFlow flow;
    // Stands in for a device holding reports up to 814. It writes and adds each report from the
    // start of the requested range, so with FromNo at 813 it adds exactly 813 and 814.
    flow.download = [](TPrintoutsData &d) {
        // FiscalNo and IsFiscal are already set here, because ReadUniqueNo ran before Download.
        const QString folder = d.CreateDataDir(d.FiscalNo(), true, d.IsFiscal());
        for (int n = d.FromNo; n <= 814; ++n) {
            ECopyFileSpec s;
            s.reportNo = n;
            d.AddRow(n, WriteECopyFile(folder.chopped(1), s), TDateTime::now());
        }
    };
    data.AddDownloadFlow(&flow);
    data.FSourceIndex = SDCardTransmission;
    // OnlyNew asks for the reports that follow the archive rather than a full download.
    data.OnlyNew = true;

    data.OpenData();

    // The order in which the flow is driven: device check, unique number, then the download
    // itself.
    EXPECT_EQ(flow.calls, (QStringList{QStringLiteral("CheckK17"), QStringLiteral("ReadUniqueNo"),
                                       QStringLiteral("Download")}));
    // 813 is one past the highest archived report, 812. The upper bound is the same 2143 as in the
    // empty-archive case.
    EXPECT_EQ(flow.seenFrom, 813);
    EXPECT_EQ(flow.seenTo, 2143);
    // Old rows are not cleared, so the listing holds 810 to 812 from the archive followed by 813
    // and 814 from the download, and FromNo widens back to 810.
    EXPECT_FALSE(flow.seenClear);
    EXPECT_FALSE(data.FullRange);
    EXPECT_EQ(Numbers(data), (QList<int>{810, 811, 812, 813, 814}));
    EXPECT_EQ(data.FromNo, 810);
    EXPECT_EQ(data.ToNo, 814);
    EXPECT_EQ(data.Caption(), QStringLiteral("Pliki kopii elektronicznej - ABC12345678"));
}

TEST_F(DataSetTest, NewDataWithAnEmptyArchiveTakesEverything)
{
    FakeFlow flow;
    data.AddDownloadFlow(&flow);
    data.FSourceIndex = SDCardTransmission;
    data.OnlyNew = true;
    // These hand-set bounds are ignored: with nothing archived, OnlyNew falls back to the whole
    // range starting at 0 and clears old data.
    data.FromNo = 5;
    data.ToNo = 6;
    data.OpenData();
    EXPECT_TRUE(data.FullRange);
    EXPECT_EQ(flow.seenFrom, 0);
    EXPECT_EQ(flow.seenTo, 2143);
    EXPECT_TRUE(flow.seenClear);

    // Sources without "Nowe dane" only take the whole range.
    WriteECopyFolder(archive.ecopyDir(QStringLiteral("ABC12345678")), 1, 3);
    // OnlyNew is still true from above. Even so, for this source the flow sees 0 as the start
    // although 1 to 3 are now archived. Because the body adds nothing, no rows result, not even
    // the archived ones.
    flow.sources = {PrinterCacheMemory};
    data.FSourceIndex = PrinterCacheMemory;
    data.OpenData();
    EXPECT_EQ(flow.seenFrom, 0);
    EXPECT_TRUE(data.Rows().isEmpty());
}

TEST_F(DataSetTest, DeviceSourcesWithoutAFlowAreNotYetAvailable)
{
    // Each device source listed here throws when no flow serving it is registered, and Loading is
    // reset after every failure.
    for (TSourceTypes s : {CashFiscalMemory, SDCardTransmission, PrinterFiscalMemory, CorvaTaxiTransmission,
                           CDCardCashTransmission, PrinterCacheMemory, CashCacheMemory, PrinterInternalCard}) {
        data.FSourceIndex = s;
        EXPECT_THROW(data.OpenData(), Exception) << s;
        EXPECT_FALSE(data.Loading());
    }
}

// Whatever the flow (printer, cash register, taximeter), the device folders it creates are
// its own until OpenData ends, also by an error; another run waits, then gives up.
TEST_F(DataSetTest, DeviceFoldersOfADownloadAreLockedUntilItEnds)
{
    // One flow registered for three device sources; the test drives it through two of them.
    FakeFlow flow;
    flow.sources = {CDCardCashTransmission, CashFiscalMemory, CorvaTaxiTransmission};
    data.AddDownloadFlow(&flow);
    // Probes a folder the way a second run would: a zero-wait acquire that reports Busy means
    // someone else holds the folder's lock.
    const auto heldElsewhere = [](const QString &dir) {
        TImportLock other(dir);
        return other.acquire(0, {}, {}) == TImportLock::TResult::Busy;
    };
    QStringList dirs;
    QList<bool> held;
    flow.download = [&](TPrintoutsData &d) {
        // One folder created with the second argument true and two with false, all inside the
        // download, where each must be locked.
        dirs = {d.CreateDataDir("ABC12345678", true, true), d.CreateDataDir("ABC12345678", false, true),
                d.CreateDataDir("ABC12345678", false, true)};
        for (const QString &dir : dirs)
            held << heldElsewhere(dir);
        // The download fails after the checks, so the test also covers locks being released on the
        // error path.
        throw Exception(QStringLiteral("przerwane"));
    };
    data.FSourceIndex = CDCardCashTransmission;
    EXPECT_THROW(data.OpenData(), Exception);
    EXPECT_EQ(held, (QList<bool>{true, true, true}));
    for (const QString &dir : dirs)
        EXPECT_FALSE(heldElsewhere(dir)) << dir.toStdString();
    // No lock files, hidden or not, remain in the CDData folder after the failed run.
    EXPECT_EQ(QDir(archive.config.GetDataPath() + QStringLiteral("CDData")).entryList(QDir::Files | QDir::Hidden),
              QStringList());
    // Outside OpenData (a card chosen in the window) nothing is locked.
    data.CreateDataDir("ABC12345678", true, true);
    EXPECT_FALSE(heldElsewhere(dirs.first()));

    // Another run holds the fiscal-memory folder: this one waits its time, then ends.
    test::ScopedEnv wait("VELMOR_LOCK_WAIT", "0");
    TImportLock other(dirs.at(1));
    // This test now holds the lock of the second folder, the one the fiscal-memory download asks
    // for.
    ASSERT_EQ(other.acquire(0, {}, {}), TImportLock::TResult::Taken);
    flow.download = [](TPrintoutsData &d) { d.CreateDataDir("ABC12345678", false, true); };
    statuses.clear();
    data.FSourceIndex = CashFiscalMemory;
    try {
        data.OpenData();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        // The error names the lock file using the platform's separators.
        EXPECT_EQ(e.message(), QStringLiteral("Trwa inny import do tego urządzenia (plik blokady %1)")
                                   .arg(QDir::toNativeSeparators(ImportLockPath(dirs.at(1)))));
    }
    EXPECT_TRUE(statuses.contains(QStringLiteral("Trwa inny import do tego urządzenia - oczekiwanie na jego zakończenie")));
}

TEST_F(DataSetTest, ChoosingACardListsOnlyItsArchivedReports)
{
    const QString dir = archive.ecopyDir(QStringLiteral("ABC12345678"));
    WriteECopyFolder(dir, 1, 8);
    FakeFlow flow;
    flow.download = [&](TPrintoutsData &d) {
        // Card history with two cards, numbered 1 to 3 and 4 to 6. The archive also holds 7 and 8,
        // past the last card.
        WriteBytes(dir + QStringLiteral("/idhist.txt"), IDHistBytes({{1, 1, 3}, {2, 4, 6}}));
        ASSERT_TRUE(d.IDFileReader().LoadFromFile(dir + QStringLiteral("/idhist.txt"), false));
        // "Wszystkie" comes first, then one entry per card plus one for what follows card 2. That
        // is why two records give four entries.
        d.RebuildCardList();
        // Lists the whole range, 0 to 2143, so all eight reports are listed at first with index 0
        // selected.
        d.AddExistingFiles(0, 2143, d.FiscalNo());
    };
    data.AddDownloadFlow(&flow);
    data.FSourceIndex = SDCardTransmission;
    data.OpenData();
    EXPECT_EQ(data.CardList(), (QStringList{QStringLiteral("Wszystkie"), QStringLiteral("Karta nr 1"),
                                            QStringLiteral("Karta nr 2"), QStringLiteral("Karta nr 3")}));
    EXPECT_EQ(data.GetCardIndex(), 0);

    // Selecting a card narrows both the rows and FromNo/ToNo to that card's numbers, here 4 to 6.
    data.SelectCard(2);
    EXPECT_EQ(Numbers(data), (QList<int>{4, 5, 6}));
    EXPECT_EQ(data.FromNo, 4);
    EXPECT_EQ(data.ToNo, 6);
    data.SelectCard(3); // the data after the last card
    EXPECT_EQ(Numbers(data), (QList<int>{7, 8}));
    data.SelectCard(0);
    EXPECT_EQ(Numbers(data).size(), 8);

    // A new OpenData starts over with "Wszystkie" only.
    flow.download = nullptr;
    data.OpenData();
    EXPECT_EQ(data.CardList(), QStringList{QStringLiteral("Wszystkie")});
}

TEST(CardRange, NumberRangeForCard)
{
    TIDFileReader reader;
    // With no history loaded, every index, even one past the end, falls back to the full range 0
    // to 2143.
    EXPECT_EQ(GetNumberRangeForCard(reader, 0), (TNumberRange{0, 2143}));
    EXPECT_EQ(GetNumberRangeForCard(reader, 2), (TNumberRange{0, 2143})); // no card information

    // Two card records give the reader a count of 3.
    ASSERT_TRUE(reader.LoadFromData(IDHistBytes({{1, 1, 500}, {2, 501, 812}}), false));
    ASSERT_EQ(reader.GetCount(), 3);
    const struct
    {
        int index;
        TNumberRange range;
    } cases[] = {{0, {0, 2143}}, {1, {1, 500}}, {2, {501, 812}}, {3, {813, 2143}}, {4, {2144, 2143}}};
    for (const auto &c : cases)
        EXPECT_EQ(GetNumberRangeForCard(reader, c.index), c.range) << c.index;
}

// ---------------------------------------------------------------- fiscal-memory folders

namespace {

RFMRecord Record(TFMRecordType type, int reportNo = 0)
{
    // The date moves by one day per report number, so a listed row can be traced back to its
    // record by its date.
    RFMRecord r;
    r.RecordType = type;
    r.ReportNumber = QByteArray::number(reportNo);
    r.Date = TDateTime::fromDate(QDate(2014, 1, 1).addDays(reportNo));
    r.Year = "14";
    r.Month = "01";
    r.Day = "02";
    // The first two tax-rate slots hold 23.00, and the remaining slots hold one fixed other value.
    for (int i = 0; i < TaxRateCount; ++i)
        r.PTU[i] = i < 2 ? QByteArray("23.00") : QByteArray("101");
    return r;
}

} // namespace

TEST_F(DataSetTest, FiscalMemoryFolderListsDailyReportsWithoutDeviceRecord)
{
    // The folder sits below FMData, and the caption still shows the number from its last part.
    const QString dir = tmp(QStringLiteral("FMData/ABC12345678"));
    QDir().mkpath(dir);
    // Of the six records, only the three daily-report kinds, numbered 1 to 3, become rows. The PTU
    // change, RAM reset and currency change records do not.
    const QList<RFMRecord> records = {Record(fmrtPTUChange), Record(fmrtNewDailyReport, 1),
                                      Record(fmrtRAMReset), Record(fmrtNewDailyReport2017, 2),
                                      Record(fmrtNewDailyReport2014, 3), Record(fmrtCurrencyChange)};
    // Record files are numbered by position, 1 to 6, not by report number.
    for (int i = 0; i < records.size(); ++i)
        SaveFMRecToFile(dir + QLatin1Char('/') + FMRecordFileName(i + 1), records.at(i));

    data.FSourceIndex = FMData;
    data.DeviceFolder = dir;
    data.OpenData();

    EXPECT_EQ(data.Caption(), QStringLiteral("Rekordy pamięci fiskalnej - ABC12345678"));
    EXPECT_FALSE(data.ECopy());
    EXPECT_TRUE(data.RangeReportPageVisible());
    EXPECT_TRUE(prompt.messages().isEmpty()) << qPrintable(prompt.texts().join(QLatin1Char('|')));
    EXPECT_EQ(Numbers(data), (QList<int>{1, 2, 3}));
    // Row 1 is report 2, stored as record file 4, yet its text file is 0002.txt: text files follow
    // report numbers. Its date matches records.at(3), the same record.
    EXPECT_EQ(data.Rows().at(1).File, dir + QStringLiteral("/0002.txt"));
    EXPECT_EQ(data.Rows().at(1).Date, records.at(3).Date);
    EXPECT_EQ(data.FromNo, 1);
    EXPECT_EQ(data.ToNo, 3);
    // Opening the folder leaves range.txt and one text file per report inside it.
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/range.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/0002.txt")));
    EXPECT_FALSE(data.RangeReportText().isEmpty());
}

// 2013 and 2014 daily reports are daily reports like the others: a folder of only such
// reports lists them and keeps a "range.txt" that shows them, as "velmor-cli report" does.
TEST_F(DataSetTest, FiscalMemoryFolderOfOlderReportKindsListsThemAndKeepsItsRangeReport)
{
    const QString dir = tmp(QStringLiteral("ABC12345678"));
    QDir().mkpath(dir);
    SaveFMRecToFile(dir + QStringLiteral("/0001.fmr"), Record(fmrtNewDailyReport2013, 1));
    SaveFMRecToFile(dir + QStringLiteral("/0002.fmr"), Record(fmrtNewDailyReport2014, 2));
    data.FSourceIndex = FMData;
    data.DeviceFolder = dir;
    data.OpenData();
    EXPECT_EQ(Numbers(data), (QList<int>{1, 2}));
    EXPECT_EQ(data.FromNo, 1);
    EXPECT_EQ(data.ToNo, 2);
    const QString range = QString::fromLatin1(ReadBytes(dir + QStringLiteral("/range.txt")));
    EXPECT_FALSE(range.contains(QStringLiteral("Brak danych w zakresie"))) << qPrintable(range);
    // The range report must name report 2 rather than show the empty-range text.
    EXPECT_TRUE(range.contains(QStringLiteral("Nr raportu:  0002"))) << qPrintable(range);
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/0001.txt")));
}

// A folder whose only record file is damaged has nothing left to show; the message names the
// file (a folder with readable records as well shows them: CliReport tests).
TEST_F(DataSetTest, DamagedRecordFileFailsTheFiscalMemoryFolder)
{
    const QString dir = tmp(QStringLiteral("ABC12345678"));
    // A two-byte file, far too short to hold a record.
    WriteBytes(dir + QStringLiteral("/0001.fmr"), QByteArray("\x02\x02", 2));
    data.FSourceIndex = FMData;
    data.DeviceFolder = dir;
    // No exception is thrown. The failure reaches the operator as one prompt naming the damaged
    // file's full path, and the rows stay empty.
    data.OpenData();
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Otwarcie katalogu pamięci fiskalnej nie powiodło się: "
                                                         "Uszkodzony plik pamięci fiskalnej ")
                                          + dir + QStringLiteral("/0001.fmr")});
    EXPECT_TRUE(data.Rows().isEmpty());
}

// ---------------------------------------------------------------- single files

TEST_F(DataSetTest, DumpFileIsOneRow)
{
    // The path is never created, yet a dump file is still listed as one row numbered 1 and dated
    // about now.
    data.OpenFile(QStringLiteral("/x/cache.txt"));
    EXPECT_TRUE(data.DumpFile());
    ASSERT_EQ(data.RowCount(), 1);
    EXPECT_EQ(data.Rows().first().PrintoutNo, 1);
    EXPECT_EQ(data.Rows().first().File, QStringLiteral("/x/cache.txt"));
    // Compared with a tolerance of 0.01 in TDateTime's value, since now() is read twice.
    EXPECT_NEAR(data.Rows().first().Date.value(), TDateTime::now().value(), 0.01);
}

TEST(Preview, FilteredLinesDropControlLinesAndFailuresShowThePlainFile)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/0001.txt");
    // Written in cp1250 with CRLF line ends. Every unfiltered case below must come back decoded,
    // with LF ends.
    WriteBytes(file, toCp1250(QStringLiteral("Zażółć\r\ngęślą\r\n")));
    // From this filter output the two digit lines are dropped and the rest is joined by LF,
    // leaving "A\nB".
    const TPrintoutFilter filter = [](const QString &) {
        return QStringList{QStringLiteral("A"), QStringLiteral("42000000x"), QStringLiteral("40000000"),
                           QStringLiteral("B")};
    };
    const TPrintoutFilter failing = [](const QString &) -> QStringList { throw Exception(QStringLiteral("x")); };

    EXPECT_EQ(PreviewFileText(file, QString(), filter), QStringLiteral("A\nB"));
    // With this second argument the filter is not applied, and the file shows as plain text.
    EXPECT_EQ(PreviewFileText(file, QStringLiteral("CorvaTaxiE"), filter), QStringLiteral("Zażółć\ngęślą\n"));
    // A throwing filter and an empty one both fall back to the plain file instead of failing.
    EXPECT_EQ(PreviewFileText(file, QString(), failing), QStringLiteral("Zażółć\ngęślą\n"));
    EXPECT_EQ(PreviewFileText(file, QString(), TPrintoutFilter()), QStringLiteral("Zażółć\ngęślą\n"));
}

TEST_F(DataSetTest, SavingThePreviewWritesTheShownText)
{
    const QString dir = tmp(QStringLiteral("ABC12345678"));
    const QStringList files = WriteECopyFolder(dir, 1, 2);
    data.FSourceIndex = SDCard;
    data.DeviceFolder = dir;
    data.OpenData();
    // Row 1 is the second file.
    data.SetCurrentRow(1);

    // The out folder does not exist yet, and SaveToFile must still write the file.
    const QString saved = tmp(QStringLiteral("out/podglad.txt"));
    data.SaveToFile(saved, TPrintoutsData::dpFiles);
    // The files page saves the raw bytes of the file being shown.
    EXPECT_EQ(ReadBytes(saved), ReadBytes(files.at(1)));
    data.SaveToFile(tmp(QStringLiteral("search.txt")), TPrintoutsData::dpSearch);
    // With no search run, the search page writes nothing.
    EXPECT_FALSE(QFileInfo::exists(tmp(QStringLiteral("search.txt"))));

    TPrintoutRow row;
    // A default row has no start line and yields no caret position.
    EXPECT_FALSE(TPrintoutsData::PreviewCaretPosition(row));
    row.StartLine = 3;
    EXPECT_EQ(TPrintoutsData::PreviewCaretPosition(row), 135);
}

TEST(FolderSearch, FourCharacterNamesOneLevelDeepSortedByPath)
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    // Valid four-character names sit at the top and one level down. Others must be left out for
    // being five characters long, two levels deep, or not matching the pattern.
    for (const char *name : {"0100/0101.txt", "0001.TXT", "cache.txt", "00003.txt", "0001/0002.txt", "0001/abcd.txt",
                             "0001/deep/0004.txt", "0001/0005.fmr"})
        WriteBytes(d + QLatin1Char('/') + QLatin1String(name), "x");
    const QStringList found = FindFilesOneLevel(d, QStringLiteral("????.txt"));
    // Matching ignores case (0001.TXT), and results are sorted by full path, so the top-level
    // /0001.TXT comes before /0001/0002.txt.
    EXPECT_EQ(found, (QStringList{d + QStringLiteral("/0001.TXT"), d + QStringLiteral("/0001/0002.txt"),
                                  d + QStringLiteral("/0001/abcd.txt"), d + QStringLiteral("/0100/0101.txt")}));
    // FileNumberOf reads the number from the name: 2 for 0002.txt and -1 for abcd.txt.
    EXPECT_EQ(FileNumberOf(found.at(1)), 2);
    EXPECT_EQ(FileNumberOf(found.at(2)), -1);
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(FindFilesOneLevel(d + QStringLiteral("/brak"), QStringLiteral("????.txt")).isEmpty());
    // Case is ignored in both directions: *.FMR finds 0005.fmr.
    EXPECT_EQ(FindFilesOneLevel(d, QStringLiteral("*.FMR")), QStringList{d + QStringLiteral("/0001/0005.fmr")});
    EXPECT_EQ(FindFilesOneLevel(d, QStringLiteral("c*e.t?t")), QStringList{d + QStringLiteral("/cache.txt")});
}
