/*
 * Turns plain descriptions of a day's receipts into the bytes of an electronic-copy file.
 * HeaderLines writes the labelled header, taking the printout and receipt number ranges from the
 * receipts. ReceiptLines lays out each receipt, summing sales per tax letter and deriving the tax
 * from them, so the totals always agree with the items. FileBytes joins header and receipts, cuts
 * unclosed receipts, adds the per-line attributes for newer versions, and encodes everything in
 * CP1250 with CRLF endings; WriteFile then stores the result.
 */
#pragma once
// Small electronic-copy files for the search, export and inventory tests: a labelled
// header and receipts laid out with the device's marker characters, 40 characters a line.

#include "common/codepage.h"
#include "common/currency.h"

#include <QDate>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <algorithm>

namespace velmor::testfixture {

// One sale line of a receipt. Its value is price × quantity, and it is negated when the item is a
// storno.
struct Item
{
    QString name;
    int quantity = 1;
    Currency price;
    QChar letter = QLatin1Char('A');
    bool storno = false; // printed after "## STORNO ##", with a negative value
};

struct Receipt
{
    int printoutNo = 1;
    int docNo = 1; // 0: cancelled, no number printed
    QTime time = QTime(8, 0);
    QList<Item> items;
    QString buyerNip; // printed under "N I P   n a b y w c y : "
    QString note;     // one more text line inside the document
    bool unclosed = false; // without its closing lines (unique number, hash, end mark)
};

// Positional shorthand for building a Receipt; unclosed keeps its default of false.
inline Receipt Rcp(int printoutNo, int docNo, QTime time, QList<Item> items, QString buyerNip = QString(),
                   QString note = QString())
{
    return {printoutNo, docNo, time, std::move(items), std::move(buyerNip), std::move(note)};
}

// Describes one report's file. eCopyVersion is compared as a string in FileBytes to decide whether
// attributes are added.
struct DailyFile
{
    int reportNo = 1;
    QDate date = QDate(2014, 1, 2);
    QString eCopyVersion = QStringLiteral("1.00.300");
    QList<Receipt> receipts;
};

inline QString Pad(const QString &text)
{
    // leftJustified pads to 40 characters but never truncates, so longer text stays longer than
    // the line width.
    return text.leftJustified(40);
}

inline QString Amount(Currency c)
{
    return c.toString(2, QLatin1Char(','));
}

inline int RatePercent(QChar letter)
{
    // Letter A gives 23, B gives 8, and any other letter gives 5.
    return letter == QLatin1Char('A') ? 23 : letter == QLatin1Char('B') ? 8 : 5;
}

// Tax in a gross amount, rounded to 0.01.
inline Currency TaxOf(Currency gross, QChar letter)
{
    const int rate = RatePercent(letter);
    const std::int64_t cents = gross.raw() / 100;
    // Works in whole cents (raw()/100, then ×100 back) and rounds half up by doubling. Example:
    // gross 7,00 at rate A gives 700·23·2/123 = 261, then (261+1)/2 = 131, which is 1,31.
    return Currency::fromRaw((cents * rate * 2 / (100 + rate) + 1) / 2 * 100);
}

inline QString RightAligned(const QString &label, const QString &value)
{
    // The value is right-justified into what is left of 40 characters. For example, the
    // 9-character "·SUMA PLN" leaves 31. A value that does not fit is not cut.
    return label + value.rightJustified(40 - int(label.size()));
}

inline QStringList ReceiptLines(const Receipt &r, const QDate &date)
{
    QStringList lines;
    // Four header lines: seller, tax number, title, and the date on the left with the printout
    // number on the right.
    lines << Pad(QStringLiteral("\u00A9    FIRMA HANDLOWA \u0141\u0104KA SP. Z O.O."))
          << Pad(QStringLiteral("             NIP 5260250274"))
          << Pad(QStringLiteral("\u00A4   P A R A G O N   F I S K A L N Y"))
          << RightAligned(QLatin1Char(' ') + date.toString(QStringLiteral("dd-MM-yyyy")),
                          QStringLiteral("\u00B0wydr.%1").arg(r.printoutNo, 4, 10, QLatin1Char('0')));
    // letters and sales are parallel lists in order of first appearance, so the tax lines come out
    // in the order the letters first occur.
    QList<QChar> letters;
    QList<Currency> sales;
    Currency total;
    for (const Item &item : r.items) {
        if (item.storno)
            lines << Pad(QStringLiteral("             ## STORNO ##"));
        Currency value = item.price * item.quantity;
        if (item.storno)
            value = -value;
        // Item line layout: the name, a no-break space, the quantity in a 4-wide field, "x" with
        // the unit price, then "¨" with the value and the rate letter.
        lines << QStringLiteral(" %1\u00A0%2 x%3 \u00A8%4%5")
                     .arg(item.name)
                     .arg(item.quantity, 4)
                     .arg(Amount(item.price), Amount(value), item.letter);
        // The first time a letter appears, it gets a zero-sum slot at the end of both lists.
        qsizetype at = letters.indexOf(item.letter);
        if (at < 0) {
            letters << item.letter;
            sales << Currency();
            at = letters.size() - 1;
        }
        sales[at] += value;
        total += value;
    }
    Currency taxTotal;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const Currency tax = TaxOf(sales[i], letters[i]);
        taxTotal += tax;
        lines << QStringLiteral("\u2018SP.OP.%1: %2 PTU %3,00% %4")
                     .arg(letters[i])
                     .arg(Amount(sales[i]), 10)
                     .arg(RatePercent(letters[i]), 2)
                     .arg(Amount(tax), 8);
    }
    lines << RightAligned(QStringLiteral("\u00B4SUMA PTU"), Amount(taxTotal))
          << RightAligned(QStringLiteral("\u00B7SUMA PLN"), Amount(total));
    if (!r.note.isEmpty())
        lines << Pad(r.note);
    // A docNo of 0 prints no number. Otherwise 12 becomes "F00012¦".
    const QString number = r.docNo > 0 ? QStringLiteral("F%1\u00A6").arg(r.docNo, 5, 10, QLatin1Char('0')) : QString();
    // The printout number is padded to six digits, so printout 3 gives "000003 #001 KIEROWNIK
    // F00012¦". The time, after "ˇ", is aligned to column 40.
    lines << RightAligned(QStringLiteral("%1 #001 KIEROWNIK %2").arg(r.printoutNo, 6, 10, QLatin1Char('0')).arg(number),
                          QStringLiteral("\u02C7") + r.time.toString(QStringLiteral("HH:mm")));
    if (!r.buyerNip.isEmpty())
        lines << Pad(QStringLiteral("N I P   n a b y w c y : ")) << Pad(QStringLiteral("       ") + r.buyerNip);
    // The three closing lines are the unique number, the control line cut to 39 characters so "¬"
    // lands in column 40, and the end mark. These are the lines an unclosed receipt drops.
    lines << RightAligned(QString(), QStringLiteral(" \u00BBABC12345678"))
          << Pad(QStringLiteral("Nr kontrolny 64562CB5B7D8BCB4")).left(39) + QStringLiteral("\u00AC")
          << Pad(QStringLiteral("\u2021"));
    return lines;
}

inline QString HeaderDate(const QDate &date, const QTime &time)
{
    return date.toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm"));
}

inline QStringList HeaderLines(const DailyFile &f)
{
    // Zero means "not yet set" for the first numbers, which works because real numbers start at 1.
    // Cancelled receipts (docNo 0) do not count in the receipt range.
    int firstPrintout = 0, lastPrintout = 0, firstReceipt = 0, lastReceipt = 0;
    for (const Receipt &r : f.receipts) {
        firstPrintout = firstPrintout ? std::min(firstPrintout, r.printoutNo) : r.printoutNo;
        lastPrintout = std::max(lastPrintout, r.printoutNo);
        if (r.docNo > 0) {
            firstReceipt = firstReceipt ? std::min(firstReceipt, r.docNo) : r.docNo;
            lastReceipt = std::max(lastReceipt, r.docNo);
        }
    }
    // The header times are fixed at 08:00 and 21:30, whatever the times of the receipts are.
    const QString first = HeaderDate(f.date, QTime(8, 0));
    const QString last = HeaderDate(f.date, QTime(21, 30));
    // The "Plik" line is padded to 48 characters; every other header line is left unpadded.
    return {QStringLiteral("Plik: %1.txt").arg(f.reportNo, 4, 10, QLatin1Char('0')).leftJustified(48),
            QStringLiteral("Zawartość pliku: Kopia elektroniczna wydruków"),
            QStringLiteral("Wersja pliku: 1.00.000"),
            QStringLiteral("Typ urządzenia: Drukarka fiskalna"),
            QStringLiteral("Rozmiar linii: 40"),
            QStringLiteral("Urządzenie: MORVA E"),
            QStringLiteral("Nr unikatowy: ABC12345678"),
            QStringLiteral("Wersja Kopii E: ") + f.eCopyVersion,
            QStringLiteral("Nośnik Kopii E: Karta SD"),
            QStringLiteral("Plik utworzono: ") + last,
            QStringLiteral("Nr raportu: %1").arg(f.reportNo),
            QStringLiteral("Data raportu: ") + last,
            QStringLiteral("Data wydruku od: ") + first,
            QStringLiteral("Data wydruku do: ") + last,
            QStringLiteral("Nr wydruku od: %1").arg(firstPrintout),
            QStringLiteral("Nr wydruku do: %1").arg(lastPrintout),
            QStringLiteral("Data paragonu od: ") + first,
            QStringLiteral("Data paragonu do: ") + last,
            QStringLiteral("Nr paragonu od: %1").arg(firstReceipt),
            QStringLiteral("Nr paragonu do: %1").arg(lastReceipt),
            QStringLiteral("Data faktury od: "),
            QStringLiteral("Data faktury do: "),
            QStringLiteral("Nr faktury od: 0"),
            QStringLiteral("Nr faktury do: 0"),
            QStringLiteral("Nr zerowania od: 0"),
            QStringLiteral("Nr zerowania do: 0"),
            QStringLiteral("Rozmiar Nagłówka Pliku: 900"),
            QStringLiteral("Rozmiar etykiet danych: 8"),
            QStringLiteral("Offset Danych Wydruku: 900"),
            QStringLiteral("Rozmiar Danych Wydruku: 0"),
            QStringLiteral("Offset Spisu Treści: 0"),
            QStringLiteral("Rozmiar Spisu Treści: 0"),
            QStringLiteral("Podpis N: 00"),
            QStringLiteral("Podpis NP: 00")};
}

// The whole file: header, then the receipts; from version 1.00.400 every printout line
// carries the attribute "00000000", and one hidden "40000000" line follows each receipt's
// first item line.
inline QByteArray FileBytes(const DailyFile &f)
{
    // The string comparison orders these versions correctly only while they keep the same
    // "1.00.NNN" layout: "1.00.300" gives false and "1.00.400" gives true.
    const bool attributes = f.eCopyVersion >= QStringLiteral("1.00.400");
    QStringList lines = HeaderLines(f);
    for (qsizetype i = 0; i < f.receipts.size(); ++i) {
        QStringList doc = ReceiptLines(f.receipts.at(i), f.date);
        if (f.receipts.at(i).unclosed)
            doc = doc.mid(0, doc.size() - 3);
        for (qsizetype j = 0; j < doc.size(); ++j) {
            lines << (attributes ? QStringLiteral("00000000") : QString()) + doc.at(j);
            // Index 4 is the line after the four header lines. That is the first item line when
            // the receipt has items.
            if (attributes && j == 4)
                lines << QStringLiteral("40000000") + Pad(QStringLiteral("ukryta linia"));
        }
    }
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += toCp1250(line) + "\r\n";
    return bytes;
}

// A failed open writes nothing and reports no error. The path is returned so the call can stand
// where a file name is needed.
inline QString WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace velmor::testfixture
