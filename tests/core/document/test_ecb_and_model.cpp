// ".ecb" dump files and the printouts table model.
#include "fixtures.h"

#include "document/ecbfile.h"
#include "document/printoutsdata.h"
#include "document/printoutstable.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

// Records of 4 + (L + 1) + 8 bytes; the label sits inside the first line.
QByteArray EcbBytes(const QByteArray &lengthText, const QList<QByteArray> &lines, int lineLength)
{
    QByteArray out;
    QList<QByteArray> all = lines;
    // The label goes in as the first record, ending in the 0xA4 byte ECBLineLength looks for.
    all.prepend("Rozmiar linii:" + lengthText + "\xA4");
    for (QByteArray line : all) {
        // Truncation is on, so each line is padded or cut to exactly L + 1 bytes, e.g. 21 for a
        // length of 20.
        line = line.leftJustified(lineLength + 1, ' ', true);
        // Four 0x01 bytes before and eight 0x02 bytes after each line stand for the record's
        // surrounding fields.
        out += QByteArray(4, '\x01') + line + QByteArray(8, '\x02');
    }
    return out;
}

} // namespace

// The label may sit anywhere in the data, spaces between its digits are skipped ("  1 2" gives
// 12), and only 0 to 100 are accepted; a value over 100, a negative or empty value, a missing
// terminator or colon, and empty data all give -1.
TEST(EcbFile, LineLengthLabel)
{
    const struct
    {
        QByteArray data;
        int expected;
    } cases[] = {
        {"xxRozmiar linii: 40\xA4yy", 40},
        {"Rozmiar linii:  1 2\xA4", 12}, // spaces are skipped
        {"Rozmiar linii:0\xA4", 0},
        {"Rozmiar linii:100\xA4", 100},
        {"Rozmiar linii:120\xA4", -1}, // beyond 100
        {"Rozmiar linii:-4\xA4", -1},
        {"Rozmiar linii:\xA4", -1},
        {"Rozmiar linii:40", -1}, // no terminator
        {"Rozmiar linii 40\xA4", -1},
        {"", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ECBLineLength(c.data), c.expected) << c.data.constData();
}

TEST(EcbFile, RecordsBecomeLinesAndALastShortRecordGivesWhatRemains)
{
    // With length 2 a record is 4 + 3 + 8 = 15 bytes, so "abc" is taken from the first; the rest
    // is only 6 bytes and gives "de", what follows its 4-byte prefix.
    const QByteArray data = QByteArray("HEAD") + "abc" + "SUFFIX!!" + "head" + "de";
    EXPECT_EQ(ECBLines(data, 2), (QList<QByteArray>{"abc", "de"}));
    // The 17-byte label line is padded to 21 bytes like every line, and each line gets CR LF.
    EXPECT_EQ(ConvertECBToText(EcbBytes("20", {"ab"}, 20)),
              QByteArray("Rozmiar linii:20\xA4    \r\n") + QByteArray("ab").leftJustified(21, ' ') + "\r\n");
}

class EcbOpenTest : public ::testing::Test
{
protected:
    ArchiveFixture archive;
    ScriptedPrompt prompt;
    // data is built after archive, so it reads the configuration whose save directory already
    // points into the temporary folder.
    TPrintoutsData data{archive.config, prompt};
};

TEST_F(EcbOpenTest, SavedAsTextInTheArchiveRootAndListed)
{
    // Only the last suffix is replaced and the text lands in the archive root, not beside the
    // ".ecb" file: "in/dump.2014.ecb" becomes "dump.2014.txt".
    const QString ecb = archive.tmp.path() + QStringLiteral("/in/dump.2014.ecb");
    const QByteArray zolw = toCp1250(QStringLiteral("ŻÓŁW"));
    WriteBytes(ecb, EcbBytes("20", {"PARAGON FISKALNY", zolw}, 20));

    data.OpenECBFile(ecb);

    const QString txt = archive.root() + QStringLiteral("dump.2014.txt");
    ASSERT_TRUE(prompt.messages().isEmpty()) << qPrintable(prompt.texts().join(QLatin1Char('|')));
    ASSERT_EQ(data.RowCount(), 1);
    EXPECT_EQ(data.Rows().first().File, txt);
    EXPECT_EQ(data.Rows().first().PrintoutNo, 1);
    EXPECT_TRUE(data.DumpFile());
    // Splitting on LF gives the label line, two data lines and an empty part after the last CR LF,
    // four in all; each line keeps its CR.
    const QList<QByteArray> lines = ReadBytes(txt).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(1), QByteArray("PARAGON FISKALNY     \r"));
    // Polish letters stay as their Windows-1250 bytes, padded to 21 like the other lines.
    EXPECT_EQ(lines.at(2), zolw.leftJustified(21, ' ') + '\r');
}

TEST_F(EcbOpenTest, WrongLineLengthIsRefusedAndNothingIsWritten)
{
    const QString ecb = archive.tmp.path() + QStringLiteral("/bad.ecb");
    // A length of 120 is over the limit of 100, so the file must be refused before any text file
    // is written.
    WriteBytes(ecb, EcbBytes("120", {"x"}, 120));
    data.OpenECBFile(ecb);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Błędny format pliku ECB")});
    EXPECT_EQ(prompt.messages().first().caption, QStringLiteral("Błąd"));
    EXPECT_EQ(data.RowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(archive.root() + QStringLiteral("bad.txt")));
}

TEST(PrintoutsModel, ShowsTheRowsFieldsInTableOrder)
{
    TPrintoutsModel model;
    TPrintoutRow row = MakePrintoutRow(7, QStringLiteral("/a/0001/0007.txt"),
                                       TDateTime::fromQDateTime(QDateTime(QDate(2014, 1, 8), QTime(10, 30))));
    // The second row has a null date, used below to check that such a date shows as empty text.
    model.setRows({row, MakePrintoutRow(8, QStringLiteral("/a/0001/0008.txt"), TDateTime())});

    EXPECT_EQ(model.rowCount(), 2);
    // All eleven fields have columns, while listColumns picks only the three the list shows.
    EXPECT_EQ(model.columnCount(), 11);
    QStringList fields;
    for (int c = 0; c < model.columnCount(); ++c)
        fields << TPrintoutsModel::fieldName(c);
    EXPECT_EQ(fields.join(QLatin1Char(',')),
              QStringLiteral("ID,Date,PrintoutNo,Type,FiscalNo,Sign1,File,Sign2,StartLine,EndLine,Status"));
    QStringList headers;
    for (int c : TPrintoutsModel::listColumns())
        headers << model.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Nr Raportu dobowego"), QStringLiteral("Data"),
                                    QStringLiteral("Plik")}));

    EXPECT_EQ(model.data(model.index(0, TPrintoutsModel::colPrintoutNo)).toInt(), 7);
    // The displayed date is day first without time; ValueRole gives the full date and time
    // instead.
    EXPECT_EQ(model.data(model.index(0, TPrintoutsModel::colDate)).toString(), QStringLiteral("08-01-2014"));
    EXPECT_EQ(model.data(model.index(0, TPrintoutsModel::colDate), TPrintoutsModel::ValueRole).toDateTime(),
              QDateTime(QDate(2014, 1, 8), QTime(10, 30)));
    EXPECT_EQ(model.data(model.index(0, TPrintoutsModel::colFile)).toString(), QStringLiteral("/a/0001/0007.txt"));
    // Fields the listing does not fill stay empty (null), not zero.
    EXPECT_FALSE(model.data(model.index(0, TPrintoutsModel::colStartLine)).isValid());
    EXPECT_FALSE(model.data(model.index(0, TPrintoutsModel::colFiscalNo)).isValid());
    EXPECT_EQ(model.data(model.index(1, TPrintoutsModel::colDate)).toString(), QString());
}
