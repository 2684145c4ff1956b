/*
 * Tests the reader of the card-identifier files against input built in memory: entry() writes one
 * signed id.txt entry as Windows-1250 lines ending in CR LF, and idHist() puts a signed history
 * header in front of several entries. The tests check the parsed fields, the extra entry the
 * reader adds after the last card, the version-dependent "Z:" line, which lines the "Podpis NP:"
 * MD5 covers, and the header's item count. A failed load empties the list in most cases, while a
 * history claiming zero items is rejected with the loaded list left as it was.
 */
#include "archive/idfile.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace velmor;

namespace {

// Polish letters become the single Windows-1250 bytes that the reader and the digest see.
QByteArray cp(const QString &s)
{
    return QStringEncoder("windows-1250").encode(s);
}

// Every line, the last one included, ends in CR LF.
QByteArray joined(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

// One card entry, signed; `withZ` adds the "Z:" line.
QList<QByteArray> entry(int card, int firstReport, int lastReport, const char *version, bool withZ)
{
    QStringList l = {
        QStringLiteral("Plik: id.txt"),
        QStringLiteral("Zawartość pliku: Identyfikator nośnika"),
        QStringLiteral("Wersja pliku: %1").arg(QLatin1String(version)),
        QStringLiteral("Typ urządzenia: Drukarka fiskalna"),
        QStringLiteral("Rozmiar linii: 40"),
        QStringLiteral("Urządzenie: MORVA E"),
        QStringLiteral("Nr unikatowy: ABC12345678"),
        QStringLiteral("Wersja Kopii E: 1.00.400"),
        QStringLiteral("Nośnik Kopii E: Karta SD"),
        QStringLiteral("Plik utworzono: 02-01-2014 08:00"),
        QStringLiteral("Etykieta karty: %1").arg(card),
        QStringLiteral("Data otwarcia: 02-01-2014 08:00"),
        QStringLiteral("Data raportu od: 02-01-2014 21:30"),
        QStringLiteral("Data raportu do: 11-01-2014 21:30"),
        QStringLiteral("Nr raportu od: %1").arg(firstReport),
        QStringLiteral("Nr raportu do: %1").arg(lastReport),
        QStringLiteral("Data wydruku od: 02-01-2014 08:00"),
        QStringLiteral("Data wydruku do: 11-01-2014 21:30"),
        QStringLiteral("Nr wydruku od: 1"),
        QStringLiteral("Nr wydruku do: 40"),
        QStringLiteral("Data paragon od: 02-01-2014 08:00"),
        QStringLiteral("Data paragon do: 11-01-2014 10:14"),
        QStringLiteral("Nr paragon od: 1"),
        QStringLiteral("Nr paragon do: 30"),
        QStringLiteral("Data faktury od: "),
        QStringLiteral("Data faktury do: "),
        QStringLiteral("Nr faktury od: 0"),
        QStringLiteral("Nr faktury do: 0"),
    };
    // The totals carry a space as thousands separator, and the rate is c - 'A' followed by ",10";
    // for C that gives "2,10", read as Currency raw 21000.
    for (char c = 'A'; c <= 'G'; ++c)
        l << QStringLiteral("PTU %1: 1 234,50 / %2,10").arg(QLatin1Char(c)).arg(c - 'A');
    for (char c = 'A'; c <= 'G'; ++c)
        l << QStringLiteral("FV PTU %1:7,00").arg(QLatin1Char(c));
    l << QStringLiteral("Data zamknięcia nośnika: 12-01-2014 07:00");
    // Whether "Z:" is present must match the version, or the load fails (see
    // CloseSignFollowsThePartWiseVersionTest).
    if (withZ)
        l << QStringLiteral("Z: 0F0F0F0F");
    l << QStringLiteral("Rozmiar nagłówka pliku: 1024");
    QList<QByteArray> out;
    for (const QString &s : l)
        out << cp(s);
    // The digest is taken over the lines built so far; "Podpis N:" is added afterwards and is not
    // covered by it.
    const QString sign = TIDFileReader::SignLines(out);
    out << cp(QStringLiteral("Podpis N: ABCDEF")) << cp(QStringLiteral("Podpis NP: ") + sign);
    return out;
}

QByteArray idHist(int itemsCount, const QList<QList<QByteArray>> &entries)
{
    QList<QByteArray> head;
    for (const char *l : {"Plik: idhist.txt", "Zawartość pliku: Historia", "Wersja pliku: 1.00.020",
                          "Typ urządzenia: Drukarka", "Rozmiar linii: 40", "Urządzenie: MORVA E",
                          "Nr unikatowy: ABC12345678", "Wersja Kopii E: 1.00.400", "Nośnik Kopii E: Karta SD",
                          "Plik utworzono: 02-01-2014 08:00", "Rozmiar nagłówka pliku: 512",
                          "Offset listy nośników: 512"})
        head << cp(QString::fromUtf8(l));
    // The item count is written apart from the entries passed, so tests can claim more or fewer
    // items than are present.
    head << cp(QStringLiteral("Ilość pozycji listy: %1").arg(itemsCount));
    for (const char *l : {"Rozmiar pozycji listy: 1024", "Rozmiar etykiety pozycji listy: 3", "Rozmiar listy: 2048"})
        head << cp(QString::fromUtf8(l));
    // The header gets its own "Podpis NP:" over the header lines only, so altering a header value
    // breaks this signature.
    QByteArray out = joined(head) + "Podpis N: 1\r\n" + cp(QStringLiteral("Podpis NP: ")) +
                     TIDFileReader::SignLines(head).toLatin1() + "\r\n";
    for (const auto &e : entries)
        out += "----\r\nPozycja\r\n----\r\n" + joined(e);
    return out;
}

} // namespace

TEST(IDFile, IdTxtGivesTheCardAndTheExtraEntry)
{
    TIDFileReader r;
    // As the tests use it, the second argument is true for a bare id.txt entry and false for an
    // idhist.txt file with a header.
    ASSERT_TRUE(r.LoadFromData(joined(entry(3, 500, 812, "1.00.020", true)), true));
    ASSERT_EQ(r.Count(), 2);
    const TIDFileRecord &card = *r.GetItem(0);
    EXPECT_EQ(card.CardNo, 3);
    EXPECT_EQ(card.FirstReportNo, 500);
    EXPECT_EQ(card.LastReportNo, 812);
    EXPECT_EQ(card.UniqueNo, QStringLiteral("ABC12345678"));
    EXPECT_EQ(card.Content, QStringLiteral("Identyfikator nośnika"));
    EXPECT_EQ(card.CloseDate, *TDateTime::encode(2014, 1, 12, 7, 0));
    // An empty "Data faktury od:" value gives the default TDateTime.
    EXPECT_EQ(card.FirstInvoiceDate, TDateTime());
    EXPECT_EQ(card.Totals[0], Currency::fromRaw(12345000)); // thousands separator removed
    EXPECT_EQ(card.PTUs[2], Currency::fromRaw(21000));
    EXPECT_EQ(card.InvoicesPTUs[6], Currency::fromUnits(7)); // no space: from the ":" on
    EXPECT_EQ(card.InvoicesTotals[6], Currency::fromUnits(7));
    EXPECT_EQ(card.CloseSign, QStringLiteral("0F0F0F0F"));
    EXPECT_EQ(card.SignN, QStringLiteral("ABCDEF"));
    const TIDFileRecord &extra = *r.GetItem(1);
    // The extra entry starts one past the card's last report (812 + 1 = 813) and takes over the
    // card's last report date.
    EXPECT_EQ(extra.FirstReportNo, 813);
    EXPECT_EQ(extra.FirstReportDate, card.LastReportDate);
    EXPECT_EQ(extra.LastReportNo, 2143);
    EXPECT_EQ(extra.LastReportDate.toQDateTime().date(), QDate(9999, 12, 31));
    EXPECT_EQ(extra.CardNo, 0);
    // Indexes out of range give nullptr rather than failing.
    EXPECT_EQ(r.GetItem(2), nullptr);
    EXPECT_EQ(r.GetItem(-1), nullptr);
}

// The digest is no secret: a file may name any report number an int holds. The extra
// entry after a card that ends at the largest one stays within int.
TEST(IDFile, ExtraEntryAfterTheLargestReportNumber)
{
    const int top = std::numeric_limits<std::int32_t>::max();
    // For top - 1 the extra entry starts at top; for top, adding one would overflow, and the
    // expected first number is still top.
    for (const int last : {top - 1, top}) {
        TIDFileReader r;
        ASSERT_TRUE(r.LoadFromData(joined(entry(1, 1, last, "1.00.020", true)), true)) << last;
        ASSERT_EQ(r.Count(), 2);
        EXPECT_EQ(r.GetItem(1)->FirstReportNo, top) << last;
        EXPECT_EQ(r.GetItem(1)->LastReportNo, MaxReportNo);
    }
}

TEST(IDFile, CloseSignFollowsThePartWiseVersionTest)
{
    const struct
    {
        const char *version;
        bool hasZ;
    } cases[] = {{"1.00.019", false}, {"1.00.020", true}, {"2.01.030", true}, {"1.01.005", false}};
    for (const auto &c : cases) {
        TIDFileReader right, wrong;
        EXPECT_TRUE(right.LoadFromData(joined(entry(1, 1, 9, c.version, c.hasZ)), true)) << c.version;
        EXPECT_FALSE(wrong.LoadFromData(joined(entry(1, 1, 9, c.version, !c.hasZ)), true)) << c.version;
        // A rejected entry leaves no items behind.
        EXPECT_EQ(wrong.Count(), 0);
    }
}

TEST(IDFile, DigestCoversTheEntryButNotPodpisN)
{
    const QList<QByteArray> good = entry(1, 1, 9, "1.00.020", true);
    for (int i = 0; i < good.size(); ++i) {
        QList<QByteArray> changed = good;
        // Changing each line in turn shows that only the "Podpis N:" line may change without
        // failing the load; every other line, the "Podpis NP:" value included, is checked against
        // the digest.
        changed[i].append('0'); // a digit keeps number lines convertible
        TIDFileReader r;
        const bool loaded = r.LoadFromData(joined(changed), true);
        const bool isPodpisN = good[i].startsWith("Podpis N:");
        EXPECT_EQ(loaded, isPodpisN) << good[i].constData();
    }
    QList<QByteArray> lower = good;
    // Only the hex digits are lowered and the label is restored, so upper or lower case digits are
    // both accepted.
    lower.last() = lower.last().toLower().replace("podpis np:", "Podpis NP:");
    TIDFileReader r;
    EXPECT_TRUE(r.LoadFromData(joined(lower), true));
}

// "Podpis NP:" is the MD5 of the entry's lines "Plik:" to "Rozmiar nagłówka pliku:" as
// Windows-1250 with CR LF; the value below is md5sum's for those 1071 bytes.
TEST(IDFile, DigestIsTheMd5OfTheEntryLines)
{
    QList<QByteArray> lines = entry(1, 1, 9, "1.00.020", true);
    lines.removeLast(); // the two sign lines
    lines.removeLast();
    // The byte count pins down exactly which bytes were digested.
    ASSERT_EQ(joined(lines).size(), 1071);
    const QByteArray md5 = "2586B0AE4EE9CCA3B6245C808161F47C";
    EXPECT_EQ(TIDFileReader::SignLines(lines), QString::fromLatin1(md5));

    lines << cp(QStringLiteral("Podpis N: ABCDEF")) << cp(QStringLiteral("Podpis NP: ")) + md5.toLower();
    TIDFileReader r;
    EXPECT_TRUE(r.LoadFromData(joined(lines), true));
    // Replacing F with E corrupts the digest, and the same reader must then fail.
    lines.last() = cp(QStringLiteral("Podpis NP: ")) + QByteArray(md5).replace('F', 'E');
    EXPECT_FALSE(r.LoadFromData(joined(lines), true));
}

TEST(IDFile, IdHistHeaderCountsAndEarlyEnd)
{
    const auto e1 = entry(1, 1, 99, "1.00.019", false);
    const auto e2 = entry(2, 100, 250, "2.01.030", true);
    TIDFileReader r;
    ASSERT_TRUE(r.LoadFromData(idHist(2, {e1, e2}), false));
    // Two entries plus the extra one give 3 items, while ItemsCount keeps the header's 2.
    ASSERT_EQ(r.Count(), 3);
    EXPECT_EQ(r.ItemsCount, 2);
    EXPECT_EQ(r.ListSize, 2048);
    EXPECT_EQ(r.GetItem(1)->CardNo, 2);
    EXPECT_EQ(r.GetItem(2)->FirstReportNo, 251);

    TIDFileReader early; // says 5, holds 2
    ASSERT_TRUE(early.LoadFromData(idHist(5, {e1, e2}), false));
    // Reading stops at the end of the data, so the count comes from the entries found, not from
    // the header.
    EXPECT_EQ(early.Count(), 3);

    TIDFileReader none;
    ASSERT_TRUE(none.LoadFromData(idHist(1, {}), false)); // ends right after the header
    ASSERT_EQ(none.Count(), 1);
    // With no entries, the single extra entry starts at report 1 with the lowest date, 100-01-01.
    EXPECT_EQ(none.GetItem(0)->FirstReportNo, 1);
    EXPECT_EQ(none.GetItem(0)->FirstReportDate.toQDateTime().date(), QDate(100, 1, 1));

    TIDFileReader zero;
    ASSERT_TRUE(zero.LoadFromData(joined(e1), true));
    EXPECT_FALSE(zero.LoadFromData(idHist(0, {e1}), false));
    EXPECT_EQ(zero.Count(), 2); // left as it was
}

TEST(IDFile, BadInputEmptiesTheList)
{
    const QByteArray good = idHist(2, {entry(1, 1, 99, "1.00.020", true), entry(2, 100, 250, "1.00.020", true)});
    QByteArray badDateLabel = good;
    badDateLabel.replace("Data otwarcia:", "Data otw:");
    QByteArray badTax = good;
    badTax.replace("FV PTU C:7,00", "FV PTU C:brak");
    QByteArray badHeaderSign = good;
    badHeaderSign.replace("Rozmiar listy: 2048", "Rozmiar listy: 2049");
    // Cases: the last 30 bytes cut off, a wrong date label, a non-numeric invoice rate, a header
    // value altered under its signature, 10 MiB of 'x', three NUL bytes, and no data at all.
    const QByteArray cases[] = {good.left(good.size() - 30), badDateLabel, badTax, badHeaderSign,
                                QByteArray(10 << 20, 'x'), QByteArray("\0\0\0", 3), QByteArray()};
    for (const QByteArray &c : cases) {
        TIDFileReader r;
        // Loading a good entry first shows that each failed load below clears the items already
        // held.
        ASSERT_TRUE(r.LoadFromData(joined(entry(1, 1, 9, "1.00.020", true)), true));
        EXPECT_FALSE(r.LoadFromData(c, false));
        EXPECT_EQ(r.Count(), 0);
    }
    TIDFileReader r;
    EXPECT_FALSE(r.LoadFromFile(QStringLiteral("/nonexistent/idhist.txt"), false));
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("idhist.txt"));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(good);
    f.close();
    // The same reader that failed on a missing path loads the good file from disk and gets the
    // same 3 items as from memory.
    EXPECT_TRUE(r.LoadFromFile(p, false));
    EXPECT_EQ(r.Count(), 3);
}
