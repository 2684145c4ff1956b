/*
 * Builds in-memory printouts of five document kinds as lists of lines: fiscal receipts, tickets,
 * pharmacy receipts, VAT invoices and pharmacy invoices. Every builder stacks the same parts:
 * title lines, a dated "wydr." line with the printout number, a body, and the shared footer. The
 * footer holds the number line and time, the unique number, the control number and the end mark.
 * Because the printout number is a parameter, a test can string several documents together and
 * check which number each one is found under.
 */
#pragma once
// Electronic-copy printouts of every document kind, built line by line for the walk tests.
// The end mark stands on a line padded to the printout width: the walk passes over lines of
// ten characters or fewer.

#include "analysistest.h"

#include <QStringList>
#include <initializer_list>

namespace docs {

// Decodes each literal as UTF-8, so the Polish letters and the marker characters at the line
// starts reach the QString intact.
inline QStringList lines(std::initializer_list<const char *> utf8)
{
    QStringList out;
    for (const char *l : utf8)
        out << QString::fromUtf8(l);
    return out;
}

inline QString printoutLine(int printoutNo)
{
    // Pads the printout number to four digits, so 7 becomes "wydr.0007". The date is the same for
    // every document.
    return QStringLiteral("°07-05-2014                  wydr.%1").arg(printoutNo, 4, 10, QLatin1Char('0'));
}

inline QStringList footer(const char *numberLine, const char *time)
{
    QStringList l;
    // The number line and the time share one line, joined by the "ˇ" mark that comes before the
    // time.
    l << QString::fromUtf8(numberLine) + QStringLiteral("   ˇ") + QString::fromUtf8(time);
    return l + lines({"                            »ABC12345678", "Nr kontrolny 0123 ¬",
                      "‡                                       "});
}

// Callers may pass a different number line and time to make two receipts that differ only in those
// fields.
inline QStringList receipt(int printoutNo, const QStringList &body, const char *numberLine = "  F000123¦  #001 KIEROWNIK",
                           const char *time = "12:30")
{
    QStringList l = lines({"©   FIRMA HANDLOWA", "¤     P A R A G O N   F I S K A L N Y"});
    l << printoutLine(printoutNo);
    return l + body + footer(numberLine, time);
}

inline QStringList simpleReceipt(int printoutNo, const char *number = "  F000123¦  #001 KIEROWNIK",
                                 const char *time = "12:30")
{
    // One rate-A item: 2 × 3,50 gives 7,00, and the tax 1,31 is the 23 % share inside that gross
    // amount.
    return receipt(printoutNo,
                   lines({" Chleb żytni\u00a0          2 x3,50 ¨7,00A", "‘Sprz. A: 7,00 PTU 23,00% 1,31",
                          "´SUMA PTU                          1,31", "·SUMA PLN                          7,00"}),
                   number, time);
}

inline QStringList ticket(int printoutNo)
{
    QStringList l = lines({"©   PRZEWOZY MIEJSKIE", "¤          B I L E T"});
    l << printoutLine(printoutNo);
    // The ticket body keeps an item line but adds a ticket value, a line/zone line and a "kod
    // biletu" line before the sum.
    l << lines({" Bilet normalny\u00a0      1 x3,40 ¨3,40A", "  WARTOŚĆ BILETU                3,60",
                "  linia 12 strefa 1", "Ľ kod biletu 0042", "·SUMA PLN                          3,60"});
    return l + footer("  F000200¦  #001 KIEROWNIK", "13:00");
}

inline QStringList pharmacyReceipt(int printoutNo)
{
    QStringList l = lines({"©   APTEKA POD ORŁEM", "†   P A R A G O N   A P T E C Z N Y"});
    l << printoutLine(printoutNo);
    l << lines({" Syrop\u00a0                1 x12,00 ¨12,00B", "·SUMA PLN                         12,00"});
    return l + footer("  F000201¦  #001 KIEROWNIK", "13:10");
}

inline QStringList invoice(int printoutNo)
{
    // Invoice titles follow the seller's NIP and address lines rather than the first line, so the
    // title is the fourth line.
    QStringList l = lines({"©   FIRMA HANDLOWA", "NIP: 5260250274 sprzedawca", "  ul. Długa 1, Warszawa",
                           "        F A K T U R A   VAT"});
    l << printoutLine(printoutNo);
    // Invoice items take two lines: the name on one, then quantity, price, rate letter and value
    // on the next. The buyer's NIP follows its spaced label, and "Do zapłaty" replaces the
    // receipt's SUMA line.
    l << lines({"  nr F12/2014", "Data wystawienia: 07-05-2014", "Data sprzedaży  : 06-05-2014",
                "N I P   n a b y w c y : ", "  526 025 02 74", " Usługa serwisowa\u00a0",
                "    1 x100,00   A  ¨123,00", " Zwolniona\u00a0", "    1 x10,00   ZW  ¨10,00",
                "Do zapłaty 133,00 PLN  PTU 23,00…"});
    return l + footer("  F12¦  #001 KIEROWNIK", "12:45");
}

inline QStringList pharmacyInvoice(int printoutNo)
{
    // The pharmacy invoice carries the "F A K T U R A" title together with a "†" line reading
    // "apteczna".
    QStringList l = lines({"©   APTEKA POD ORŁEM", "        F A K T U R A", "†   apteczna"});
    l << printoutLine(printoutNo);
    l << lines({" Lek na receptę\u00a0", "    2 x5,00   B  ¨10,00", "Do zapłaty 10,00 PLN  PTU 0,74…"});
    return l + footer("  F13¦  #001 KIEROWNIK", "12:50");
}

} // namespace docs
