// The search over a data set: which files are read, the rows a search gives, files that
// cannot be read, stopping, the result table and the totals of a single-file data set.
#include "analysis/dailyreportextractor.h"
#include "analysis/search.h"
#include "analysis/searchtitle.h"
#include "common/valuehelpers.h"
#include "searchfixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace velmor;
namespace fx = velmor::testfixture;

namespace {

// A file header spanning the given printouts, with receipts 1..3, invoices 10..12 and dates
// 10-01-2020 08:00 to 12-01-2020 21:00.
TReportFileHeader Span(int firstPrintout, int lastPrintout)
{
    TReportFileHeader h;
    h.FirstPrintout = firstPrintout;
    h.LastPrintout = lastPrintout;
    h.FirstReceipt = 1;
    h.LastReceipt = 3;
    h.FirstInvoiceNo = 10;
    h.LastInvoiceNo = 12;
    h.FirstPrintoutDate = *TDateTime::encode(2020, 1, 10, 8, 0);
    h.LastPrintoutDate = *TDateTime::encode(2020, 1, 12, 21, 0);
    return h;
}

TDateTime Day(int y, int m, int d, int hh = 0, int mm = 0)
{
    return *TDateTime::encode(y, m, d, hh, mm);
}

// The price is in whole currency units; the tax letter defaults to A.
fx::Item Good(const QString &name, int quantity, int price, char letter = 'A')
{
    return {name, quantity, Currency::fromUnits(price), QLatin1Char(letter)};
}

// Three days of receipts, printouts 1..9, receipts 1..8 (printout 5 is a cancelled one).
class SearchTest : public ::testing::Test
{
protected:
    // The files are written inside a temporary directory that is removed with the fixture.
    QTemporaryDir dir;
    QStringList files;

    // Each file is named after its report number padded to four digits; the first day keeps
    // DailyFile's default number and date; document number 0 marks the cancelled printout 5, and
    // printout 6 also carries a buyer's tax number and the line "Zamówienie 77".
    void SetUp() override
    {
        QList<fx::DailyFile> days(3);
        days[0].receipts = {fx::Rcp(1, 1, QTime(8, 5), {Good(QStringLiteral("Woda mineralna"), 2, 2)}),
                            fx::Rcp(2, 2, QTime(9, 10), {Good(QStringLiteral("Chleb"), 1, 4, 'C')})};
        days[1].reportNo = 2;
        days[1].date = QDate(2014, 1, 3);
        days[1].eCopyVersion = QStringLiteral("1.00.400");
        days[1].receipts = {fx::Rcp(4, 3, QTime(10, 0), {Good(QStringLiteral("Kawa ziarnista"), 1, 30, 'B')}),
                            fx::Rcp(5, 0, QTime(10, 30), {Good(QStringLiteral("Woda mineralna"), 1, 2)}),
                            fx::Rcp(6, 4, QTime(12, 0), {Good(QStringLiteral("Jabłka"), 3, 3, 'C')},
                             QStringLiteral("5260250274"), QStringLiteral("Zamówienie 77"))};
        days[2].reportNo = 3;
        days[2].date = QDate(2014, 1, 4);
        days[2].receipts = {fx::Rcp(8, 5, QTime(9, 0), {Good(QStringLiteral("Woda mineralna"), 1, 2),
                                                  Good(QStringLiteral("Chleb"), 2, 4, 'C')}),
                            fx::Rcp(9, 6, QTime(18, 0), {Good(QStringLiteral("Masło"), 1, 7)})};
        for (const fx::DailyFile &day : days)
            files << fx::WriteFile(dir.filePath(QStringLiteral("%1.txt").arg(day.reportNo, 4, 10, QLatin1Char('0'))),
                                   fx::FileBytes(day));
    }

    // Runs a fresh search over the fixture files; the outcome is copied out only when a pointer is
    // given.
    QList<TSearchResultRow> Search(const TSearchRec &rec, TSearchOutcome *outcome = nullptr)
    {
        TSearchResults results;
        TReceiptSearch search(TFormatSettings::polish());
        const TSearchOutcome o = search.Run(files, rec, results);
        if (outcome)
            *outcome = o;
        return results.AllRows();
    }

    static QList<int> Printouts(const QList<TSearchResultRow> &rows)
    {
        QList<int> numbers;
        for (const TSearchResultRow &row : rows)
            numbers << row.PrintoutNo;
        return numbers;
    }
};

} // namespace

TEST(SearchHeaderTest, RangesMustOverlapTheFileSpan)
{
    // -1 leaves a number bound open; each case tells whether the bounds overlap the header's span,
    // so that the file needs to be read.
    const auto rec = [](int pFrom, int pTo, int dFrom, int dTo, int type) {
        TSearchRec r;
        r.PrintoutNoFrom = pFrom;
        r.PrintoutNoTo = pTo;
        r.DocNoFrom = dFrom;
        r.DocNoTo = dTo;
        r.DocumentType = type;
        return r;
    };
    const struct
    {
        const char *what;
        TReportFileHeader header;
        TSearchRec rec;
        bool read;
    } cases[] = {
        {"nothing set", Span(1, 20), rec(-1, -1, -1, -1, 255), true},
        {"printouts from 100, file ends at 99", Span(50, 99), rec(100, -1, -1, -1, 255), false},
        {"printouts from 100, file spans 90..120", Span(90, 120), rec(100, -1, -1, -1, 255), true},
        {"printouts up to 89, file starts at 90", Span(90, 120), rec(-1, 89, -1, -1, 255), false},
        {"range inside the file", Span(90, 120), rec(100, 101, -1, -1, 255), true},
        {"range around the file", Span(90, 120), rec(1, 500, -1, -1, 255), true},
        // All invoices: from the smaller first number (receipt 1) to the larger last (invoice 12).
        {"all invoices 5..6", Span(1, 20), rec(-1, -1, 5, 6, DOC_TYPE_ALL_INVOICES), true},
        {"invoice 5..6", Span(1, 20), rec(-1, -1, 5, 6, DOC_TYPE_INVOICE), false},
        {"receipt 5..6", Span(1, 20), rec(-1, -1, 5, 6, DOC_TYPE_RECEIPT), false},
        {"receipt 3..", Span(1, 20), rec(-1, -1, 3, -1, DOC_TYPE_RECEIPT), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HeaderMayMatch(c.header, c.rec), c.read) << c.what;
}

TEST(SearchHeaderTest, DatesCompareWithoutTime)
{
    const TReportFileHeader h = Span(1, 20); // 10-01-2020 08:00 .. 12-01-2020 21:00
    const struct
    {
        TDateTime from, to;
        bool read;
    } cases[] = {
        {Day(2020, 1, 12, 22, 0), TDateTime(), true}, // the day counts, not the hour
        {Day(2020, 1, 13), TDateTime(), false},
        {TDateTime(), Day(2020, 1, 10, 7, 0), true},
        {TDateTime(), Day(2020, 1, 9, 23, 59), false},
        {Day(2020, 1, 1), Day(2020, 1, 31), true},
    };
    for (const auto &c : cases) {
        TSearchRec rec;
        rec.PrintoutDateFrom = c.from;
        rec.PrintoutDateTo = c.to;
        EXPECT_EQ(HeaderMayMatch(h, rec), c.read) << c.from.value() << " " << c.to.value();
    }
    // A single-file data set spans everything up to now.
    TSearchRec rec;
    rec.PrintoutNoFrom = 2000000000;
    rec.PrintoutDateFrom = Day(1990, 1, 1);
    EXPECT_TRUE(HeaderMayMatch(DumpFileHeader(), rec));
}

TEST(SearchCriteriaTest, ControlsBecomeTheFilter)
{
    TSearchCriteria c;
    // Number fields are trimmed before parsing, and one that does not parse, like "x", leaves its
    // bound at -1.
    c.PrintoutNoFrom = QStringLiteral(" 12 ");
    c.PrintoutNoTo = QStringLiteral("x");
    c.DocNoTo = QStringLiteral("7");
    c.DocumentType = DOC_TYPE_ALL_RECEIPTS_;
    c.DateFrom = QDate(2020, 1, 1);
    c.TimeTo = QTime(12, 0); // without its date the bound stays open
    // Goods are trimmed and uppercased, a blank name drops the whole entry, and the letter is
    // uppercased too: three entries give two.
    c.Items = {{QStringLiteral(" woda "), QStringLiteral(" a")}, {QStringLiteral("  "), QStringLiteral("B")},
               {QStringLiteral("Żółw"), QString()}};
    c.AllItems = true;
    c.OnlyStorno = true;
    const TSearchRec rec = BuildSearchRec(c);
    EXPECT_EQ(rec.PrintoutNoFrom, 12);
    EXPECT_EQ(rec.PrintoutNoTo, -1);
    EXPECT_EQ(rec.DocNoFrom, -1);
    EXPECT_EQ(rec.DocNoTo, 7);
    EXPECT_EQ(rec.PrintoutDateFrom, Day(2020, 1, 1));
    EXPECT_TRUE(rec.PrintoutDateTo.isNull());
    ASSERT_EQ(rec.Items.Count(), 2);
    EXPECT_EQ(rec.Items.GetItem(0)->Name, QStringLiteral("WODA"));
    EXPECT_EQ(rec.Items.GetItem(0)->PTU, QStringLiteral("A"));
    EXPECT_EQ(rec.Items.GetItem(1)->Name, QStringLiteral("ŻÓŁW"));
    // OnlyStorno becomes HasStorno; flags the criteria never set stay false.
    EXPECT_TRUE(rec.AllItems && rec.HasStorno && !rec.TaxPayerId && !rec.OneDocMode && !rec.HasDiscount);

    EXPECT_EQ(BoundDateTime(QDate(2020, 1, 31), QTime(18, 0)), Day(2020, 1, 31, 18, 0));
    // The message names receipts or invoices according to the document type.
    EXPECT_EQ(NotFoundMessage(DOC_TYPE_ANY), QStringLiteral("Nie znaleziono paragonów spełniających zadane kryteria"));
    EXPECT_EQ(NotFoundMessage(DOC_TYPE_ALL_INVOICES), QStringLiteral("Nie znaleziono faktur spełniających zadane kryteria"));
}

TEST(SearchBytesTest, TextTestOnRawBytes)
{
    const QByteArray bytes = toCp1250(QStringLiteral("00000000 Jabłka\u00A0 1 x3,00"));
    // The test runs on the raw Windows-1250 bytes of a file, before any line is decoded.
    const auto mayHold = [&](const QString &text) { return TRawTextTest(text).MayHold(bytes); };
    EXPECT_TRUE(mayHold(QString()));
    EXPECT_TRUE(mayHold(QStringLiteral("Jabłka")));
    EXPECT_FALSE(mayHold(QStringLiteral("jabłka"))); // case counts
    EXPECT_FALSE(mayHold(QStringLiteral("Gruszki")));
    // No Windows-1250 form: the walk decides.
    EXPECT_TRUE(mayHold(QStringLiteral("\u4E2D")));
}

TEST_F(SearchTest, RowsOfEveryDocumentWithTheirFields)
{
    TSearchOutcome outcome;
    const QList<TSearchResultRow> rows = Search(TSearchRec(), &outcome);
    // Printout 7 exists in no file, so seven rows come from three files.
    EXPECT_EQ(Printouts(rows), (QList<int>{1, 2, 4, 5, 6, 8, 9}));
    EXPECT_EQ(outcome.FilesWalked, 3);
    // Errors names unreadable files; none here.
    EXPECT_TRUE(outcome.Errors.isEmpty());
    EXPECT_FALSE(outcome.Cancelled);

    const TSearchResultRow &row = rows.at(4); // printout 6 of the second file
    EXPECT_EQ(row.RCPNo, 4);
    EXPECT_EQ(row.DocumentType, DOC_TYPE_RECEIPT);
    // Type holds the display text of the document type.
    EXPECT_EQ(row.Type, QStringLiteral("Paragon"));
    EXPECT_EQ(row.Date, Day(2014, 1, 3, 12, 0));
    EXPECT_EQ(row.File, files.at(1));
    // Both row bounds are line numbers in the row's file.
    EXPECT_LT(row.StartLine, row.EndLine);
    EXPECT_EQ(rows.at(3).RCPNo, 0); // the cancelled one
}

TEST_F(SearchTest, CriteriaAloneAndCombined)
{
    const auto rec = [](auto set) {
        TSearchRec r;
        set(r);
        return r;
    };
    const struct
    {
        const char *what;
        TSearchRec rec;
        QList<int> printouts;
    } cases[] = {
        {"printouts 4..8", rec([](TSearchRec &r) { r.PrintoutNoFrom = 4; r.PrintoutNoTo = 8; }), {4, 5, 6, 8}},
        {"printouts from 6", rec([](TSearchRec &r) { r.PrintoutNoFrom = 6; }), {6, 8, 9}},
        // The open lower bound is 0: the cancelled receipt, without a number, is in it.
        {"documents ..2", rec([](TSearchRec &r) { r.DocNoTo = 2; }), {1, 2, 5}},
        {"documents 3..4", rec([](TSearchRec &r) { r.DocNoFrom = 3; r.DocNoTo = 4; }), {4, 6}},
        {"text", rec([](TSearchRec &r) { r.Text = QStringLiteral("Woda"); }), {1, 5, 8}},
        {"text with a Polish letter", rec([](TSearchRec &r) { r.Text = QStringLiteral("Jabłka"); }), {6}},
        {"text nowhere", rec([](TSearchRec &r) { r.Text = QStringLiteral("Herbata"); }), {}},
        {"tax letter", rec([](TSearchRec &r) { r.PTU = QStringLiteral("C"); }), {2, 6, 8}},
        {"buyer's tax number", rec([](TSearchRec &r) { r.TaxPayerId = true; }), {6}},
        {"date range", rec([](TSearchRec &r) { r.PrintoutDateFrom = Day(2014, 1, 3, 10, 15); r.PrintoutDateTo = Day(2014, 1, 4, 9, 0); }), {5, 6, 8}},
        {"dates without time", rec([](TSearchRec &r) { r.PrintoutDateTo = Day(2014, 1, 3); }), {1, 2, 4, 5, 6}},
        {"text and tax letter", rec([](TSearchRec &r) { r.Text = QStringLiteral("Woda"); r.PTU = QStringLiteral("C"); }), {8, 8}},
        {"text and printouts", rec([](TSearchRec &r) { r.Text = QStringLiteral("Woda"); r.PrintoutNoTo = 5; }), {1, 1, 5, 5}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Printouts(Search(c.rec)), c.printouts) << c.what;
}

TEST_F(SearchTest, SkippingFilesWithoutTheTextGivesTheWalksOwnRows)
{
    // Every file walked on its own, without the search's shortcuts.
    for (const QString &text : {QStringLiteral("Woda"), QStringLiteral("Masło"), QStringLiteral("KIEROWNIK")}) {
        TSearchRec rec;
        rec.Text = text;
        QList<TSearchResultRow> expected;
        for (const QString &file : files) {
            TDailyReportExtractor extractor({}, TFormatSettings::polish());
            TReceipt receipt;
            // Each expected row copies the hit data field by field, the hit line last, in the
            // order the search builds its rows.
            extractor.ExtractReceipt(rec, file, {}, [&](const TRcpData &d, int line) {
                expected.append({d.PrintoutNumber, d.DocumentNumber, d.DocType, DocumentTypeText(d.DocType), d.Date,
                                 d.FileName, d.FirstLine, d.LastLine, line});
            }, receipt);
        }
        EXPECT_EQ(Search(rec), expected) << qPrintable(text);
    }
}

TEST_F(SearchTest, UnreadableFilesAreNamedAndTheSearchGoesOn)
{
    // The missing file is never written; the damaged one holds a header line and text the walk
    // cannot read.
    const QString missing = dir.filePath(QStringLiteral("0004.txt"));
    const QString damaged = fx::WriteFile(dir.filePath(QStringLiteral("0005.txt")), "Plik: 0005.txt\r\nbzdura\r\n");
    files.insert(1, missing);
    files.append(damaged);
    TSearchOutcome outcome;
    const QList<TSearchResultRow> rows = Search(TSearchRec(), &outcome);
    EXPECT_EQ(Printouts(rows), (QList<int>{1, 2, 4, 5, 6, 8, 9}));
    ASSERT_EQ(outcome.Errors.size(), 2);
    EXPECT_EQ(outcome.Errors.at(0).File, missing);
    // Errors are listed in the order of the files, and neither unreadable file counts as walked.
    EXPECT_EQ(outcome.Errors.at(1).File, damaged);
    EXPECT_FALSE(outcome.Errors.at(1).Message.isEmpty());
    EXPECT_EQ(SearchStatusText(outcome), QStringLiteral("Przeszukano plików: 3, znalezione wiersze: 7, nieodczytane pliki: 2"));
}

TEST_F(SearchTest, DocumentCutOffByTheEndOfItsFile)
{
    fx::DailyFile day;
    day.reportNo = 4;
    day.receipts = {fx::Rcp(20, 10, QTime(8, 0), {Good(QStringLiteral("Woda mineralna"), 1, 2)}),
                    fx::Rcp(21, 11, QTime(9, 0), {Good(QStringLiteral("Chleb"), 1, 4)})};
    // The last receipt has no end, so its file ends mid-document.
    day.receipts.last().unclosed = true;
    files = {fx::WriteFile(dir.filePath(QStringLiteral("0004.txt")), fx::FileBytes(day))};
    TSearchOutcome outcome;
    EXPECT_EQ(Printouts(Search(TSearchRec(), &outcome)), QList<int>{20});
    ASSERT_EQ(outcome.Incomplete.size(), 1);
    // The cut document is listed as incomplete, not as an error, and gives no row.
    EXPECT_EQ(outcome.Incomplete.at(0).PrintoutNo, 21);
    EXPECT_TRUE(outcome.Errors.isEmpty());
}

TEST_F(SearchTest, StopsBetweenFilesWhenCancelled)
{
    CancelToken token;
    TReceiptSearch search(TFormatSettings::polish());
    search.SetCancelToken(&token);
    QList<int> positions;
    // The callback gets the index of the file about to be read and the file count.
    search.SetProgress([&](int position, int maximum, const QString &) {
        EXPECT_EQ(maximum, 3);
        positions << position;
        if (position == 1)
            token.cancel();
    });
    TSearchResults results;
    const TSearchOutcome outcome = search.Run(files, TSearchRec(), results);
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_EQ(positions, (QList<int>{0, 1}));
    EXPECT_EQ(Printouts(results.AllRows()), (QList<int>{1, 2, 4, 5, 6})); // the file under way is finished
}

TEST(SearchResultsTest, CancelledFiltersAndSort)
{
    TSearchResults results;
    const auto row = [](int printout, int doc, const QString &type, int line) {
        TSearchResultRow r;
        r.PrintoutNo = printout;
        r.RCPNo = doc;
        r.Type = type;
        r.Line = line;
        return r;
    };
    results.Append(row(7, 3, QStringLiteral("Paragon"), 70));
    results.Append(row(5, 0, QStringLiteral("faktura"), 50));
    results.Append(row(6, 2, QStringLiteral("Faktura apteczna"), 60));
    results.Append(row(5, 0, QStringLiteral("faktura"), 51));

    const auto lines = [&] {
        QList<int> l;
        for (const TSearchResultRow &r : results.Rows())
            l << r.Line;
        return l;
    };
    // A row with document number 0 counts as cancelled.
    results.SetCancelledFilter(TCancelledFilter::HideCancelled);
    EXPECT_EQ(lines(), (QList<int>{70, 60}));
    results.SetCancelledFilter(TCancelledFilter::OnlyCancelled);
    EXPECT_EQ(lines(), (QList<int>{50, 51}));
    // Count follows the filter in force.
    EXPECT_EQ(results.Count(), 2);
    results.SetCancelledFilter(TCancelledFilter::ShowAll);

    // Field names ignore letter case, and the sort is stable: the two printout-5 rows keep 50
    // before 51 in both directions.
    const struct
    {
        const char *field;
        bool descending;
        QList<int> lines;
    } sorts[] = {
        {"PrintoutNo", false, {50, 51, 60, 70}},
        {"PrintoutNo", true, {70, 60, 50, 51}}, // equal rows keep their order
        {"Type", false, {50, 51, 60, 70}},     // letter case does not count
        {"rcpno", true, {70, 60, 50, 51}},
    };
    for (const auto &s : sorts) {
        ASSERT_TRUE(results.SortBy(QLatin1String(s.field), s.descending));
        EXPECT_EQ(lines(), s.lines) << s.field << s.descending;
    }
    // An unknown field name is refused with false.
    EXPECT_FALSE(results.SortBy(QStringLiteral("Bogus")));
}

TEST_F(SearchTest, DumpFileTotalsKeepTheRateOfEveryLetter)
{
    // Printout 8 carries A and C, printout 9 only A: C keeps its rate.
    TReceiptSearch search(TFormatSettings::polish());
    search.SetDumpFile(true);
    TSearchResults results;
    // Totals are kept only with SetDumpFile and a single file, here the third day.
    search.Run({files.at(2)}, TSearchRec(), results);
    const TFileTotals &t = search.Totals();
    EXPECT_EQ(t.TaxRates[0], Currency::fromUnits(23));
    EXPECT_EQ(t.TaxRates[1], Currency::fromUnits(-1));
    EXPECT_EQ(t.TaxRates[2], Currency::fromUnits(5));
    // Rate A holds Woda 2 + Masło 7 = 9, C holds 2 × 4 = 8, and the file total is 17; B, never
    // sold, keeps rate -1.
    EXPECT_EQ(t.TotalsInTax[0], Currency::fromUnits(9));
    EXPECT_EQ(t.TotalsInTax[2], Currency::fromUnits(8));
    EXPECT_EQ(t.FileTotal, Currency::fromUnits(17));
    EXPECT_EQ(t.FileTaxTotal, t.Taxes[0] + t.Taxes[2]);
    // The third day holds receipts 5 and 6, the last printed at 18:00.
    EXPECT_EQ(t.FirstReceiptNo, 5);
    EXPECT_EQ(t.LastReceiptNo, 6);
    EXPECT_EQ(t.LastReceiptDate, Day(2014, 1, 4, 18, 0));

    // A search of several files sums nothing.
    TReceiptSearch plain(TFormatSettings::polish());
    plain.Run(files, TSearchRec(), results);
    // This search never called SetDumpFile, and its total stays at the empty value.
    EXPECT_EQ(plain.Totals().FileTotal, Currency());
}

TEST_F(SearchTest, DocumentTextAsThePreviewShowsIt)
{
    TSearchRec rec;
    rec.Text = QStringLiteral("Zamówienie");
    const QList<TSearchResultRow> rows = Search(rec);
    ASSERT_EQ(rows.size(), 1);
    TDocumentTextReader reader;
    const TDocumentView view = reader.View(rows.at(0));
    ASSERT_FALSE(view.Lines.isEmpty());
    EXPECT_EQ(view.Lines.first().trimmed(), QStringLiteral("P A R A G O N   F I S K A L N Y")); // "¤" cleaned
    // Lines the preview hides are dropped and the eight-zero prefix is cut from the lines kept.
    EXPECT_FALSE(view.Lines.join(QString()).contains(QStringLiteral("ukryta linia")));
    EXPECT_FALSE(view.Lines.join(QString()).contains(QStringLiteral("00000000")));
    ASSERT_GE(view.HitIndex, 0);
    EXPECT_EQ(view.Lines.at(view.HitIndex).trimmed(), QStringLiteral("Zamówienie 77"));
    // ScrollLines is the hit's distance from the document's start line.
    EXPECT_EQ(view.ScrollLines, rows.at(0).Line - rows.at(0).StartLine);

    TSearchResultRow changed = rows.at(0);
    // With an end line past the end of the file the reader returns no lines.
    changed.EndLine = 100000; // the file changed since the search
    EXPECT_TRUE(reader.View(changed).Lines.isEmpty());
}

TEST_F(SearchTest, AllResultsPrintEachPrintoutOnce)
{
    TSearchRec rec;
    rec.Text = QStringLiteral("Woda");
    rec.PTU = QStringLiteral("C"); // printout 8 hits twice
    TSearchResults results;
    TReceiptSearch(TFormatSettings::polish()).Run(files, rec, results);
    ASSERT_EQ(results.Count(), 2);
    const QStringList lines = GetAllSearchResults(results);
    // Both rows belong to printout 8, whose text is printed once.
    EXPECT_EQ(lines.filter(QStringLiteral("P A R A G O N")).size(), 1);
    // The text ends with an empty line; no rows give no text at all.
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_TRUE(GetAllSearchResults(TSearchResults()).isEmpty());
}

// The printed title names every criterion set, in the order of the window's controls.
TEST(SearchReportTitle, NamesEveryCriterionSet)
{
    TSearchCriteria none;
    EXPECT_EQ(SearchReportTitle(QStringLiteral("ABC12345678"), none, TFormatSettings::polish()),
              QStringLiteral("Wyniki wyszukiwania (ABC12345678)\r\nTyp dokumentu: Wszystkie"));

    TSearchCriteria c;
    c.PrintoutNoFrom = QStringLiteral("3");
    c.PrintoutNoTo = QStringLiteral("7");
    c.Text = QStringLiteral("Kawa");
    c.DocNoTo = QStringLiteral("12");
    c.DocumentType = DOC_TYPE_PHARMACY_INVOICE;
    c.PTU = QStringLiteral("A");
    c.DateFrom = QDate(2024, 2, 1);
    c.DateTo = QDate(2024, 2, 3);
    c.TimeTo = QTime(18, 30);
    c.Items = {TItem{QStringLiteral(" chleb "), QString()}, TItem{QStringLiteral("woda"), QStringLiteral("b")}};
    // The time is joined to the "to" date only, goods come out trimmed and uppercased with the
    // lowercase "b" raised to B, and unset criteria such as the document number's lower bound are
    // left out.
    EXPECT_EQ(SearchReportTitle(QStringLiteral("X"), c, TFormatSettings::polish()).split(QStringLiteral("\r\n")),
              (QStringList{"Wyniki wyszukiwania (X)", "Nr wydruku od: 3", "Nr wydruku do: 7", "Zawiera tekst: Kawa",
                           "Nr dokumentu do: 12", "Typ dokumentu: Faktura apteczna", "Zawiera towar w stawce: A",
                           "Data wydruku od: 1.02.2024", "Data wydruku do: 3.02.2024 18:30:00",
                           "Zawiera towar \"CHLEB\"", "Zawiera towar \"WODA\" w stawce B"}));
}
