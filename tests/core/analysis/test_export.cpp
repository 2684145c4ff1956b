// The CSV export of found printouts and the inventory of goods sold.
#include "analysis/export.h"
#include "analysis/search.h"
#include "common/errors.h"
#include "common/valuehelpers.h"
#include "searchfixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace velmor;
namespace fx = velmor::testfixture;

namespace {

// Parses with '.' as the decimal separator whatever the settings. Text that does not parse records
// a test failure and returns a default Currency.
Currency Money(const char *text)
{
    Currency c;
    EXPECT_TRUE(TryStrToCurr(QString::fromLatin1(text), c, QLatin1Char('.'))) << text;
    return c;
}

// An unopenable file reads as empty bytes, so it differs from any expected contents.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The price counts whole units via Currency::fromUnits, letter is the tax class, and storno marks
// a voided line.
fx::Item Good(const QString &name, int quantity, int price, char letter = 'A', bool storno = false)
{
    return {name, quantity, Currency::fromUnits(price), QLatin1Char(letter), storno};
}

// Each test gets a fresh temporary folder holding one daily file of four receipts. Found searches
// that file through TReceiptSearch with Polish settings.
class ExportTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QStringList files;
    TFormatSettings fs = TFormatSettings::polish();

    void SetUp() override
    {
        fx::DailyFile day;
        // The first Rcp argument is the printout number and the second is the receipt number; a
        // receipt number of 0 marks a cancelled printout. Printout 4 also carries a buyer tax
        // number.
        day.receipts = {
            fx::Rcp(1, 1, QTime(8, 5), {Good(QStringLiteral("Woda \"Żywiec\""), 2, 2), Good(QStringLiteral("Chleb"), 1, 4, 'C')}),
            // Two bottles voided again: the value nets to nothing, and so does the quantity.
            fx::Rcp(2, 2, QTime(9, 0), {Good(QStringLiteral("Woda \"Żywiec\""), 3, 2), Good(QStringLiteral("Woda \"Żywiec\""), 2, 2, 'A', true)}),
            fx::Rcp(3, 0, QTime(9, 30), {Good(QStringLiteral("Chleb"), 5, 4, 'C')}), // cancelled
            fx::Rcp(4, 3, QTime(10, 0), {Good(QStringLiteral("chleb"), 1, 4, 'C')}, QStringLiteral("526-025-02-74")),
        };
        files << fx::WriteFile(dir.filePath(QStringLiteral("0001.txt")), fx::FileBytes(day));
    }

    // A default TSearchRec matches every printout, which gives the four rows the tests count on.
    QList<TSearchResultRow> Found(const TSearchRec &rec = TSearchRec())
    {
        TSearchResults results;
        TReceiptSearch(fs).Run(files, rec, results);
        return results.Rows();
    }
};

} // namespace

TEST(CsvTest, FieldsQuotedAndEmbeddedQuotesDoubled)
{
    // Every field is quoted, even an empty one, and an embedded quote is doubled. CsvFileBytes
    // encodes each line in code page 1250 and ends every line, the last one too, with CR LF.
    EXPECT_EQ(CsvLine({QStringLiteral("a"), QString(), QStringLiteral("x;y")}), QStringLiteral("\"a\";\"\";\"x;y\""));
    EXPECT_EQ(CsvLine({QStringLiteral("Woda \"Żywiec\"")}), QStringLiteral("\"Woda \"\"Żywiec\"\"\""));
    EXPECT_EQ(CsvFileBytes({QStringLiteral("Ilość"), QStringLiteral("b")}), QByteArray("Ilo\x9c\xe6\r\nb\r\n"));
}

TEST(ExportLineTest, LayoutWithCommaAsDecimalSeparator)
{
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    fs.LongTimeFormat = QStringLiteral("HH:mm:ss t"); // a zone name is not written
    TReceipt r;
    r.Timestamp = *TDateTime::encode(2014, 1, 2, 8, 5);
    r.No = 17;
    r.TaxPayerId = QStringLiteral("526-025-02-74");
    r.Total = Money("12.50");
    r.TotalTax = Money("1.34");
    r.SaleInPTU[0] = Money("8.50");
    r.Taxes[0] = Money("1.15");
    r.SaleInPTU[2] = Money("4.00");
    r.Taxes[2] = Money("0.19");
    r.SaleWithoutTax = Money("0.005");

    const QString zeros = QStringLiteral(";\"0,00\";\"0,00\";\"0,00\"");
    // Net is gross minus tax: 12,50 - 1,34 = 11,16, 8,50 - 1,15 = 7,35 and 4,00 - 0,19 = 3,81.
    // Empty classes B and D to G write zeros, and 0.005 prints rounded to 0,01.
    EXPECT_EQ(ExportLine(3, r, fs), QStringLiteral("\"3\";\"2014-01-02 08:05:00\";\"17\";\"526-025-02-74\";"
                                                   "\"12,50\";\"11,16\";\"1,34\";"
                                                   "\"8,50\";\"7,35\";\"1,15\"") +
                                        zeros + QStringLiteral(";\"4,00\";\"3,81\";\"0,19\"") + zeros + zeros + zeros +
                                        zeros + QStringLiteral(";\"0,01\""));
    // 29 fields give 28 separators: LP, date, number, tax number, three totals, three per class A
    // to G, and untaxed sales.
    EXPECT_EQ(ExportHeaderLine().count(QLatin1Char(';')), 28);
    EXPECT_TRUE(ExportHeaderLine().startsWith(QStringLiteral("\"LP\";\"Data/Czas\";\"Nr paragonu\";\"NIP nabywcy\";"
                                                             "\"Brutto ogółem\";\"Netto ogółem\";\"Vat ogółem\";"
                                                             "\"Brutto A\";\"Netto A\";\"VAT A\";\"Brutto B\"")));
    EXPECT_TRUE(ExportHeaderLine().endsWith(QStringLiteral("\"VAT G\";\"Sprzedaż nie podlegająca PTU\"")));

    // A document without a time shows the date alone; no date, nothing.
    EXPECT_EQ(DateTimeText(*TDateTime::encode(2014, 1, 2), fs), QStringLiteral("2014-01-02"));
    EXPECT_EQ(DateTimeText(TDateTime(), fs), QString());
}

TEST_F(ExportTest, OneLinePerPrintoutEvenWithTwoHits)
{
    TSearchRec rec;
    rec.Text = QStringLiteral("Woda");
    // Printout 1 holds both the water item and a class C item, so it is found twice.
    rec.PTU = QStringLiteral("C"); // printout 1 hits on both of its items
    QList<TSearchResultRow> rows = Found(rec);
    ASSERT_EQ(rows.size(), 2);
    const QList<TSearchResultRow> all = Found();
    // The rows now hold printout 4 and printout 1 twice. The export must drop the duplicate and
    // write printout 1 before printout 4, numbering them 1 and 2.
    rows.prepend(all.last()); // out of order: the export goes by printout number

    const QString out = dir.filePath(QStringLiteral("eksport.csv"));
    // The return value counts the data lines written, not the rows passed in.
    EXPECT_EQ(WriteExportFile(out, rows, nullptr, fs), 2);
    const QByteArray bytes = ReadAll(out);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 4); // header, two lines, and what follows the last CR LF
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Printout 1's gross total is 8,00, from 2 x 2 plus 1 x 4.
    EXPECT_TRUE(lines.at(1).startsWith("\"1\";\"2.01.2014 08:05:00\";\"1\";\"\";\"8,00\";")) << lines.at(1).constData();
    EXPECT_TRUE(lines.at(2).startsWith("\"2\";\"2.01.2014 10:00:00\";\"3\";\"526-025-02-74\";\"4,00\";"));
    EXPECT_TRUE(lines.at(0).contains("\"Brutto og\xf3\xb3" "em\"")); // Windows-1250
}

TEST_F(ExportTest, FailedOrStoppedRunKeepsTheOldFile)
{
    const QString out = fx::WriteFile(dir.filePath(QStringLiteral("eksport.csv")), "stary plik\r\n");
    CancelToken token;
    token.cancel();
    // A token cancelled before the call makes WriteExportFile throw EAbort, and the existing
    // contents must survive.
    EXPECT_THROW(WriteExportFile(out, Found(), &token, fs), EAbort);
    EXPECT_EQ(ReadAll(out), QByteArray("stary plik\r\n"));

    // A printout that cannot be found again leaves no gap in the numbering.
    QList<TSearchResultRow> rows = Found();
    ASSERT_EQ(rows.size(), 4);
    // Printout 99 is not in the file, so it is skipped. The remaining three get the numbers 1 to 3
    // with no gap.
    rows.first().PrintoutNo = 99;
    EXPECT_EQ(WriteExportFile(out, rows, nullptr, fs), 3);
    EXPECT_TRUE(ReadAll(out).contains("\r\n\"3\";"));

    try {
        WriteExportFile(dir.filePath(QStringLiteral("brak/eksport.csv")), rows, nullptr, fs);
        FAIL() << "a file in a missing folder was written";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Błąd zapisu pliku "))) << qPrintable(e.message());
        // A length over 30 is only a coarse check that more than the fixed opening text was added.
        EXPECT_GT(e.message().size(), 30); // with the system's reason
    }
}

TEST_F(ExportTest, InventoryCountsOnlyWhatWasSold)
{
    TPLUList list(fs);
    FillInventory(Found(), list, nullptr, fs);
    // Names differing in letter case stay apart; the cancelled receipt adds nothing; the
    // voided bottles take their quantity back.
    ASSERT_EQ(list.Count(), 3);
    // Items stay in order of first appearance. The water totals come from 2 x 2 on receipt 1 plus
    // 3 x 2 - 2 x 2 on receipt 2, giving quantity 3 and value 6. The cancelled receipt's five
    // loaves are not counted.
    const QList<TPluItem> &items = list.Items();
    EXPECT_EQ(items.at(0).Name, QStringLiteral("Woda \"Żywiec\""));
    EXPECT_EQ(items.at(0).Quantity, Currency::fromUnits(3));
    EXPECT_EQ(items.at(0).Total, Currency::fromUnits(6));
    EXPECT_EQ(items.at(1).Name, QStringLiteral("Chleb"));
    EXPECT_EQ(items.at(1).Quantity, Currency::fromUnits(1));
    EXPECT_EQ(items.at(2).Name, QStringLiteral("chleb"));

    QStringList csv;
    // The header row comes first, then each item with quoted name, quantity and value using comma
    // decimals.
    list.FillCSVList(csv);
    EXPECT_EQ(csv, (QStringList{QStringLiteral("\"Nazwa\";\"Ilość\";\"Wartość sprzedaży\""),
                                QStringLiteral("\"Woda \"\"Żywiec\"\"\";\"3,00\";\"6,00\""),
                                QStringLiteral("\"Chleb\";\"1,00\";\"4,00\""),
                                QStringLiteral("\"chleb\";\"1,00\";\"4,00\"")}));
}

TEST_F(ExportTest, PrintoutsReadAgainAsOneByOne)
{
    // Printout 6 lost its closing lines, so the walk takes printout 7 into it; read on its
    // own, printout 7 is whole. Printout 5 is found twice and is read once.
    fx::DailyFile day;
    day.reportNo = 2;
    day.receipts = {fx::Rcp(5, 5, QTime(8, 0), {Good(QStringLiteral("Mąka"), 1, 3)}),
                    fx::Rcp(6, 6, QTime(9, 0), {Good(QStringLiteral("Cukier"), 1, 4)}),
                    fx::Rcp(7, 7, QTime(10, 0), {Good(QStringLiteral("Sól"), 2, 1)})};
    // The closing lines of printout 6 are left out of the file.
    day.receipts[1].unclosed = true;
    const QString file = fx::WriteFile(dir.filePath(QStringLiteral("0002.txt")), fx::FileBytes(day));
    QList<TSearchResultRow> rows(3);
    rows[0].PrintoutNo = 7;
    rows[1].PrintoutNo = rows[2].PrintoutNo = 5;
    for (TSearchResultRow &row : rows)
        row.File = file;

    QList<int> read;
    TPLUList list(fs);
    // Rows come in as 7, 5, 5 and are read in printout order, once each. Printout 6 is not among
    // them, so its item never enters the list.
    ForEachFoundPrintout(rows, [&](const TSearchResultRow &row, const TReceipt &receipt) {
        read << row.PrintoutNo;
        AddSoldGoods(receipt, list);
    }, nullptr, fs);
    EXPECT_EQ(read, (QList<int>{5, 7}));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items().at(0).Name, QStringLiteral("Mąka"));
    EXPECT_EQ(list.Items().at(1).Name, QStringLiteral("Sól"));
    EXPECT_EQ(list.Items().at(1).Quantity, Currency::fromUnits(2));
}

TEST(PLUListTest, PlainListPadsToFortyEightCharacters)
{
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char(',');
    TPLUList list(fs);
    // The figures take 30 characters: a name of 17 fits (47 in all), one of 18 does not.
    list.Add(QStringLiteral("Siedemnaście znak"), Money("10.00"), Money("2"));
    list.Add(QStringLiteral("Osiemnaście znaków"), Money("5.5"), Money("1.5"));
    list.Add(QStringLiteral("Siedemnaście znak"), Money("-2.50"), Money("-1"));
    list.Add(QStringLiteral("Duża ilość"), Money("1.00"), Money("123456789012"));

    QStringList lines;
    list.FillList(lines);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(0), QStringLiteral("Siedemnaście znak I:        1,00  C:        7,50"));
    EXPECT_EQ(lines.at(0).size(), 48);
    EXPECT_EQ(lines.at(1), QStringLiteral("Osiemnaście znaków: I:        1,50  C:        5,50"));
    EXPECT_EQ(lines.at(2), QStringLiteral("Duża ilość    I: 123456789012,00  C:        1,00")); // kept whole
    EXPECT_EQ(lines.at(3), QString(58, QLatin1Char('-')));
    // The sum adds the net values: 7,50 + 5,50 + 1,00 = 14,00.
    EXPECT_EQ(lines.at(4), QStringLiteral("Suma sprzedaży: 14,00"));
}

TEST(PLUListTest, SoldGoodsOfOneDocument)
{
    TReceipt r;
    r.No = 5;
    r.AddItem(QStringLiteral("Woda"), QStringLiteral("A"), Money("4.00"), Money("2"));
    r.AddItem(QStringLiteral("Woda"), QStringLiteral("A"), Money("-4.00"), Money("2"));
    // The second line is marked storno, so its quantity of 2 is taken back. The item stays in the
    // list with zero quantity and zero value.
    r.Items(1)->Storno = true;
    TPLUList list;
    AddSoldGoods(r, list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items().at(0).Quantity, Currency());
    EXPECT_EQ(list.Items().at(0).Total, Currency());

    r.No = 0; // cancelled
    TPLUList none;
    AddSoldGoods(r, none);
    EXPECT_EQ(none.Count(), 0);
}
