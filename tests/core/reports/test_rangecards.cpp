// Range texts from the operator's input, and notes about other cards holding part of it.
#include "reportfixture.h"

#include "archive/fmrecord.h"
#include "archive/idfile.h"
#include "reports/reportrange.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::testing;

TEST(ReportRange, NumbersAreCheckedLikeTheWindowEdits)
{
    // Spaces around the numbers are trimmed. HeaderFrom keeps the bare number, while HeaderTo is
    // right-aligned to 11 characters.
    const TReportRange r = MakeNumberRange(QStringLiteral(" 5"), QStringLiteral("8 "));
    EXPECT_EQ(r.RangeType, rtFromNumber);
    EXPECT_EQ(r.FromNo, 5);
    EXPECT_EQ(r.ToNo, 8);
    EXPECT_FALSE(r.IsWhole());
    EXPECT_EQ(r.HeaderFrom, QStringLiteral("5"));
    EXPECT_EQ(r.HeaderTo, QStringLiteral("          8"));
    // Two empty texts give the whole range, not an error.
    EXPECT_TRUE(MakeNumberRange(QString(), QString()).IsWhole());
    // The rejected inputs are letters, one side empty while the other is filled, and a decimal.
    // Each must throw with the same message.
    for (auto [from, to] : {std::pair{"a", "8"}, {"5", "x"}, {"5", ""}, {"", "8"}, {"5.5", "8"}}) {
        try {
            MakeNumberRange(QString::fromLatin1(from), QString::fromLatin1(to));
            // Reached only when no exception was thrown.
            ADD_FAILURE() << from << "-" << to << " accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Wprowadź poprawne dane"));
        }
    }
}

TEST(ReportRange, DatesAreCarriedAsValues)
{
    const TReportRange r = MakeDateRange(QDate(2014, 1, 5), QDate(2014, 1, 7));
    EXPECT_EQ(r.RangeType, rtFromDate);
    EXPECT_EQ(r.FromDate.date(), QDate(2014, 1, 5));
    EXPECT_EQ(r.ToDate.date(), QDate(2014, 1, 7));
    // Date range headers are written as dd-MM-yyyy, whatever the dates' time of day.
    EXPECT_EQ(r.HeaderFrom, QStringLiteral("05-01-2014"));
    EXPECT_EQ(r.HeaderTo, QStringLiteral("07-01-2014"));
    // An invalid from date makes MakeDateRange throw.
    EXPECT_THROW(MakeDateRange(QDate(), QDate(2014, 1, 7)), Exception);
}

TEST(ReportRange, CompareTakesWholeDaysAndBothEnds)
{
    const TReportRange byDate = MakeDateRange(QDate(2014, 1, 5), QDate(2014, 1, 7));
    const TReportRange byNumber = MakeNumberRange(QStringLiteral("5"), QStringLiteral("7"));
    const TTaxStrings none;
    struct Case
    {
        int number;
        TDateTime date;
        int expected;
    } cases[] = {
        {4, dt(2014, 1, 4, 23, 59), -1},
        {5, dt(2014, 1, 5, 0, 0), 0},
        {7, dt(2014, 1, 7, 23, 59), 0},
        {8, dt(2014, 1, 8, 0, 0), 1},
    };
    for (const Case &c : cases) {
        const RFMRecord rec = daily(c.number, c.date, none, {}, "0", "0", "0");
        EXPECT_EQ(byDate.Compare(rec), c.expected) << c.number;
        EXPECT_EQ(byNumber.Compare(rec), c.expected) << c.number;
        // A default range compares every record as inside it.
        EXPECT_EQ(TReportRange().Compare(rec), 0);
    }
}

// A damaged ".fmr" may carry any finite date: far beyond the calendar it is after (or before)
// every range by dates.
TEST(ReportRange, RecordDatedBeyondTheCalendarComparesByItsDay)
{
    const TReportRange byDate = MakeDateRange(QDate(2014, 1, 5), QDate(2014, 1, 7));
    // The day counts 1e300 and 3e9 lie far past any calendar date and must compare as after the
    // range; -1e300 must compare as before it.
    for (const auto [days, expected] : {std::pair{1e300, 1}, {-1e300, -1}, {3e9, 1}}) {
        RFMRecord stored = daily(6, dt(2014, 1, 6, 12, 0), TTaxStrings(), {}, "0", "0", "0");
        stored.Date = TDateTime(days);
        RFMRecord read;
        // The record goes through encoding and decoding, so the comparison sees the date as it is
        // read back from a file.
        DecodeFMRecord(EncodeFMRecord(stored), read);
        EXPECT_EQ(byDate.Compare(read), expected) << days;
    }
}

namespace {

// Converts a UTF-8 literal into Windows-1250 bytes, the encoding the built file lines are written
// in.
QByteArray cp(const char *utf8)
{
    return toCp1250(QString::fromUtf8(utf8));
}

// An "idhist.txt" of cards given as (first report, last report, first date, last date).
QByteArray idHist(const QList<std::tuple<int, int, QString, QString>> &cards)
{
    QByteArray out;
    // Each line is ended with CRLF. The second signature line is computed by
    // TIDFileReader::SignLines over the same lines, so the reader accepts the block.
    auto signedBlock = [&](const QList<QByteArray> &lines) {
        for (const QByteArray &l : lines)
            out += l + "\r\n";
        out += "Podpis N: 00\r\n";
        out += "Podpis NP: " + TIDFileReader::SignLines(lines).toLatin1() + "\r\n";
    };
    // The header's item count is set to the number of cards. The other header values are fixed.
    signedBlock({cp("Plik: idhist.txt"), cp("Zawartość pliku: lista"), cp("Wersja pliku: 1.00.019"),
                 cp("Typ urządzenia: D"), cp("Rozmiar linii: 40"), cp("Urządzenie: X"),
                 cp("Nr unikatowy: ABC12345678"), cp("Wersja Kopii E: 1"), cp("Nośnik Kopii E: SD"),
                 cp("Plik utworzono: 01-01-2024 10:00"), cp("Rozmiar nagłówka pliku: 1"),
                 cp("Offset listy nośników: 1"), cp("Ilość pozycji listy: ") + QByteArray::number(cards.size()),
                 cp("Rozmiar pozycji listy: 1"), cp("Rozmiar etykiety pozycji listy: 1"), cp("Rozmiar listy: 1")});
    int no = 0;
    for (const auto &[first, last, firstDate, lastDate] : cards) {
        out += "-\r\n-\r\n-\r\n";
        // Cards are labelled 1, 2, 3 in order. Only the report dates and numbers vary; the print,
        // receipt and invoice fields are fixed or left empty.
        QList<QByteArray> lines{cp("Plik: id.txt"), cp("Zawartość pliku: karta"), cp("Wersja pliku: 1.00.019"),
                                cp("Typ urządzenia: D"), cp("Rozmiar linii: 40"), cp("Urządzenie: X"),
                                cp("Nr unikatowy: ABC12345678"), cp("Wersja Kopii E: 1"), cp("Nośnik Kopii E: SD"),
                                cp("Plik utworzono: 01-01-2024 10:00"),
                                cp("Etykieta karty: ") + QByteArray::number(++no), cp("Data otwarcia: 01-01-2024 10:00"),
                                cp("Data raportu od: ") + firstDate.toLatin1(), cp("Data raportu do: ") + lastDate.toLatin1(),
                                cp("Nr raportu od: ") + QByteArray::number(first),
                                cp("Nr raportu do: ") + QByteArray::number(last)};
        for (const char *l : {"Data wydruku od: ", "Data wydruku do: "})
            lines << cp(l);
        for (const char *l : {"Nr wydruku od: 1", "Nr wydruku do: 1"})
            lines << cp(l);
        for (const char *l : {"Data paragon od: ", "Data paragon do: "})
            lines << cp(l);
        for (const char *l : {"Nr paragon od: 1", "Nr paragon do: 1"})
            lines << cp(l);
        for (const char *l : {"Data faktury od: ", "Data faktury do: "})
            lines << cp(l);
        for (const char *l : {"Nr faktury od: 1", "Nr faktury do: 1"})
            lines << cp(l);
        // Each card has fourteen identical zero PTU lines.
        for (int k = 0; k < 14; ++k)
            lines << QByteArray("PTU: 0,00 0,00");
        lines << cp("Data zamknięcia nośnika: 01-12-2024 10:00") << cp("Rozmiar nagłówka pliku: 1");
        signedBlock(lines);
    }
    return out;
}

TIDFileReader threeCards()
{
    TIDFileReader reader;
    // The three cards hold reports 1-100, 101-200 and 201-300, with dates that follow on from one
    // card to the next.
    EXPECT_TRUE(reader.LoadFromData(idHist({{1, 100, QStringLiteral("01-01-2024 10:00"), QStringLiteral("10-04-2024 20:00")},
                                            {101, 200, QStringLiteral("11-04-2024 20:00"), QStringLiteral("20-07-2024 20:00")},
                                            {201, 300, QStringLiteral("21-07-2024 20:00"), QStringLiteral("28-10-2024 20:00")}}),
                                    false));
    EXPECT_EQ(reader.Count(), 4);
    return reader;
}

} // namespace

TEST(OtherCards, NotesForOverlapsOnCardsOtherThanSelectedAndLast)
{
    const TIDFileReader reader = threeCards();
    const TReportRange range = MakeNumberRange(QStringLiteral("50"), QStringLiteral("250"));
    // Range 50-250 with index 0 gives one two-line note for card 1 (clipped to 50-100) and one for
    // card 2 (all of 101-200). The 201-250 part on card 3, the last card, gives no note.
    const QStringList all = CheckOtherCards(reader, 0, range, 40);
    ASSERT_EQ(all.size(), 4);
    // Both note lines are right-aligned to the width. "Uwaga, raporty z zakresu od 50 do 100" has
    // 37 characters, so it gets 3 leading spaces.
    EXPECT_EQ(all[0], QStringLiteral("   Uwaga, raporty z zakresu od 50 do 100"));
    EXPECT_EQ(all[1], QStringLiteral("             znajdują się na karcie nr 1"));
    EXPECT_EQ(all[2], QStringLiteral("  Uwaga, raporty z zakresu od 101 do 200"));
    EXPECT_EQ(all[3], QStringLiteral("             znajdują się na karcie nr 2"));

    // Selecting index 1 removes the card 1 note, which leaves only the card 2 lines.
    EXPECT_EQ(CheckOtherCards(reader, 1, range, 40), all.mid(2));
    // A range that lies wholly on the selected card gives no notes.
    EXPECT_TRUE(CheckOtherCards(reader, 2, MakeNumberRange(QStringLiteral("150"), QStringLiteral("160")), 40).isEmpty());

    TFormatSettings fs = TFormatSettings::polish();
    fs.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    // 1 to 15 April is clipped at card 1's last date (10 April) and card 2's first date (11
    // April). The dates are printed in the given short date form.
    const QStringList byDate = CheckOtherCards(reader, 3, MakeDateRange(QDate(2024, 4, 1), QDate(2024, 4, 15)), 40, fs);
    ASSERT_EQ(byDate.size(), 4);
    EXPECT_EQ(byDate[0].trimmed(), QStringLiteral("Uwaga, raporty z zakresu od 01.04.2024 do 10.04.2024"));
    EXPECT_EQ(byDate[2].trimmed(), QStringLiteral("Uwaga, raporty z zakresu od 11.04.2024 do 15.04.2024"));
}

TEST(OtherCards, TwoCardsWithTheFirstSelectedGiveNoNote)
{
    TIDFileReader reader;
    ASSERT_TRUE(reader.LoadFromData(idHist({{1, 100, QStringLiteral("01-01-2024 10:00"), QStringLiteral("10-04-2024 20:00")},
                                            {101, 200, QStringLiteral("11-04-2024 20:00"), QStringLiteral("20-07-2024 20:00")}}),
                                    false));
    // Card 1 is selected and card 2 is the last, so neither gets a note even though the range
    // covers both. A reader with nothing loaded gives no notes either.
    EXPECT_TRUE(CheckOtherCards(reader, 1, MakeNumberRange(QStringLiteral("1"), QStringLiteral("300")), 40).isEmpty());
    TIDFileReader one;
    EXPECT_TRUE(CheckOtherCards(one, 0, MakeNumberRange(QStringLiteral("1"), QStringLiteral("300")), 40).isEmpty());
}
