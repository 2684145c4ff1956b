/*
 * Builds the text of each printout the simulated till makes: the daily mix of receipts and
 * invoices, plain receipts, tax-rate change printouts and daily reports, line by line on a Page
 * that keeps an attribute beside each line. printDocument picks the kind from Mix by a running
 * document counter. planDocument then chooses goods and extras by drawing from the Till, and
 * settle turns the plan into gross and tax per rate. printPlanned advances the printout, receipt
 * and invoice counters before the text is laid out and a GeneratedDocument is recorded. The Till
 * is shared state whose counters and draws advance with each printout, so the order of calls
 * decides the output for a seed.
 */
#include "printouts.h"

#include "common/valuehelpers.h"
#include "reports/taxtext.h"

namespace velmor::sim::detail {

// Index k into this string is the same k as in the seven-entry rate lists and per-rate arrays
// below.
const char *const Letters = "ABCDEFG";

namespace {

const QChar NoBreakSpace(0x00A0);
// Letter indices for Goods.letter and Item.letter; they select the rates A to E.
constexpr int A = 0, B = 1, C = 2, D = 3, E = 4;

QString letter(int k)
{
    return QString(QLatin1Char(Letters[k]));
}

// Pads with zeros to four digits, so 7 gives "0007"; numbers of five digits or more print in full.
QString number4(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString timeText(TDateTime d)
{
    return d.toQDateTime().toString(QStringLiteral("HH:mm"));
}

// A ten-character number is grouped 3-3-2-2 with dashes; any other length prints unchanged.
QString nipText(const QByteArray &nip)
{
    return nip.size() == 10 ? QStringLiteral("%1-%2-%3-%4")
                                  .arg(QString::fromLatin1(nip.left(3)), QString::fromLatin1(nip.mid(3, 3)),
                                       QString::fromLatin1(nip.mid(6, 2)), QString::fromLatin1(nip.mid(8)))
                            : QString::fromLatin1(nip);
}

// Rounded half away from zero to whole grosze.
Currency roundedToGrosz(std::int64_t raw)
{
    // The sign is taken off first so negative amounts round like positive ones: one grosz is 100
    // raw here, so 12350 becomes 12400, -12350 becomes -12400 and 12349 becomes 12300.
    const std::int64_t sign = raw < 0 ? -1 : 1;
    return Currency::fromRaw(sign * ((sign * raw + 50) / 100 * 100));
}

// ---- what the till sells ----

struct Goods
{
    const char *name; // UTF-8
    int letter;
    // Inclusive bounds; pick draws a price between them.
    int minPrice, maxPrice; // grosze
    bool weighed;
};

// Between them the groceries use all five letters A to E, so a day's receipts spread over several
// rates; weighed entries are sold by weight with three-decimal quantities.
const Goods Groceries[] = {
    {"Chleb żytni", C, 350, 650, false},
    {"Bułka pszenna", C, 59, 99, false},
    {"Mleko 2%", C, 259, 399, false},
    {"Masło ekstra", C, 599, 899, false},
    {"Jabłka", C, 299, 599, true},
    {"Ser żółty gouda", C, 2499, 3999, true},
    {"Łosoś wędzony plastry 100g", C, 999, 1599, false},
    {"Książka kucharska", C, 2999, 5999, false},
    {"Gazeta codzienna", B, 250, 450, false},
    {"Kawa ziarnista 1kg", A, 4999, 8999, false},
    {"Woda mineralna 1,5l", A, 149, 299, false},
    {"Sok \"Tymbark\" 1l", A, 399, 699, false},
    {"Kabel USB; 1m", A, 1999, 3999, false},
    {"Usługa serwisowa komputera", A, 9900, 24900, false},
    {"Przesyłka zagraniczna", D, 2500, 5000, false},
    {"Usługa edukacyjna", E, 5000, 15000, false},
};

// Used only for pharmacy receipts and invoices.
const Goods Medicines[] = {
    {"Apap 500 mg 10 tabl.", B, 599, 899, false},
    {"Witamina C 1000", B, 1299, 1999, false},
    {"Syrop na kaszel", B, 1599, 2499, false},
    {"Plastry opatrunkowe", B, 399, 899, false},
    {"Krem nawilżający", A, 1999, 3999, false},
};

// Minimum equals maximum, so each ticket kind has a fixed price.
const Goods Tickets[] = {
    {"Bilet normalny", B, 440, 440, false},
    {"Bilet ulgowy 50%", B, 220, 220, false},
};

const char *const Routes[] = {"Kraków Gł. - Wieliczka", "Gdańsk - Sopot", "Łódź Fabryczna - Zgierz"};
// Buyers and BuyerNips share one index (Plan.buyer), so an invoice's buyer name and printed tax
// number belong together.
const char *const Buyers[] = {"Hurtownia \"Zorza\" Sp. z o.o.", "Piekarnia Żabka s.c.", "Jan Kowalski; usługi"};
const char *const BuyerNips[] = {"6770025414", "9452190087", "5213017228"};

// Same order as DocumentKind; record maps one to the other by position.
enum class Kind { Receipt, Invoice, PharmacyReceipt, PharmacyInvoice, TicketReceipt, CancelledReceipt };

// The order the kinds come in: mostly receipts, every kind within twelve documents.
const Kind Mix[] = {Kind::Receipt,      Kind::Receipt,        Kind::Invoice,          Kind::Receipt,
                    Kind::PharmacyReceipt, Kind::Receipt,     Kind::TicketReceipt,    Kind::Receipt,
                    Kind::CancelledReceipt, Kind::Receipt,    Kind::PharmacyInvoice,  Kind::Receipt};

struct Item
{
    QString name;
    int letter = A;
    Currency quantity; // 1.000 = 10000
    bool weighed = false;
    Currency price;
    Currency total;  // quantity x price, rounded
    Currency adjust; // discount (negative) or surcharge printed under the item
};

// Everything one document will hold, decided before any text, so settle and the printing routines
// work from the same choices.
struct Plan
{
    Kind kind = Kind::Receipt;
    QList<Item> items;
    // -1 means no item is voided; the same holds for adjusted.
    int voided = -1;           // item printed again as voided after "## STORNO ##"
    int adjusted = -1;         // item with a discount or surcharge line
    Currency receiptDiscount;  // on the subtotal of a one-rate receipt
    QByteArray buyerNip;
    int buyer = 0;
    bool picture = false;
    Currency saleWithoutTax;
};

bool isInvoice(Kind k)
{
    return k == Kind::Invoice || k == Kind::PharmacyInvoice;
}

Item pick(Till &till, const Goods &g)
{
    Item it;
    it.name = QString::fromUtf8(g.name);
    it.letter = g.letter;
    it.weighed = g.weighed;
    // The price is drawn in grosze and scaled by 100 to raw, so a draw of 100 on the bread's 350
    // minimum gives 4.50.
    it.price = Currency::fromRaw(std::int64_t(g.minPrice + till.next(g.maxPrice - g.minPrice + 1)) * 100);
    // Weighed goods start at 0.250 and go up in steps of 0.001 (10 raw); other goods take one plus
    // a draw of whole units.
    it.quantity = g.weighed ? Currency::fromRaw(std::int64_t(250 + till.next(1250)) * 10)
                            : Currency::fromUnits(1 + till.next(3));
    // Quantity times price in raw, divided by Scale, then rounded: 0.375 (3750) at 29.99 (299900)
    // gives 112462, which rounds to 112500, that is 11.25.
    it.total = roundedToGrosz(it.quantity.raw() * it.price.raw() / Currency::Scale);
    return it;
}

// With onlyLetter set, each item redraws up to 50 times for goods of that letter and is dropped if
// none turns up, so fewer than count items may come back, even none.
template <std::size_t N>
void pickItems(Plan &p, Till &till, const Goods (&goods)[N], int count, int onlyLetter = -1)
{
    for (int i = 0; i < count; ++i) {
        const Goods *g = &goods[till.next(int(N))];
        for (int tries = 0; onlyLetter >= 0 && g->letter != onlyLetter && tries < 50; ++tries)
            g = &goods[till.next(int(N))];
        if (onlyLetter >= 0 && g->letter != onlyLetter)
            continue;
        p.items << pick(till, *g);
    }
}

// Discounts, surcharges, voids and buyers' numbers come round in turn so that a small
// device holds each of them.
void planExtras(Plan &p, Till &till, int n)
{
    // Every eighth document and each invoice carry the picture.
    p.picture = n % 8 == 0 || isInvoice(p.kind);
    // Invoices always name a buyer; plain receipts do so when n % 6 is 5, for example n = 5 or 11.
    if (isInvoice(p.kind) || (p.kind == Kind::Receipt && n % 6 == 5)) {
        p.buyer = till.next(3);
        p.buyerNip = BuyerNips[p.buyer];
    }
    // Only plain and pharmacy receipts go on to adjustments and voids.
    if (p.kind != Kind::Receipt && p.kind != Kind::PharmacyReceipt)
        return;
    // n = 1 and 11 take 10% off one item and n = 6 and 16 add 5%: an item of 9.00 (90000 raw) gets
    // -9000, printed as -0,90.
    if (n % 5 == 1) {
        p.adjusted = till.next(int(p.items.size()));
        Item &it = p.items[p.adjusted];
        const std::int64_t percent = n % 10 == 1 ? -10 : 5;
        it.adjust = roundedToGrosz(it.total.raw() * percent / 100);
    }
    // With no adjusted item the first one is voided; otherwise it is the item after the adjusted
    // one, wrapping, so both are never the same item.
    if (n % 7 == 3 && p.items.size() > 1)
        p.voided = (p.adjusted + 1) % int(p.items.size());
}

Currency subtotal(const Plan &p)
{
    Currency sum;
    for (const Item &it : p.items)
        sum += it.total;
    return sum;
}

Plan planDocument(Till &till, Kind kind, int n)
{
    // Every ninth document may take 5% off a receipt whose goods share one rate, so the
    // discount stays within that rate.
    const bool receiptDiscount = kind == Kind::Receipt && n % 9 == 4;
    Plan p;
    p.kind = kind;
    switch (kind) {
    case Kind::PharmacyReceipt:
    case Kind::PharmacyInvoice:
        pickItems(p, till, Medicines, 1 + till.next(3));
        break;
    case Kind::TicketReceipt:
        pickItems(p, till, Tickets, 1 + till.next(2));
        if (till.chance(50))
            p.saleWithoutTax = Currency::fromUnits(1);
        break;
    default:
        // A discounted receipt takes two or more groceries, all of rate C; any other takes one or
        // more of any rate.
        pickItems(p, till, Groceries, receiptDiscount ? 2 + till.next(3) : 1 + till.next(5), receiptDiscount ? C : -1);
        break;
    }
    // pickItems may return nothing, so one item of Groceries[0] (rate C) keeps a document from
    // being empty.
    if (p.items.isEmpty())
        p.items << pick(till, Groceries[0]);
    planExtras(p, till, n);
    // The 5% applies only when no item was adjusted or voided. For n = 13, Mix gives a receipt (13
    // % 12 = 1), 13 % 9 = 4, and neither 13 % 5 = 1 nor 13 % 7 = 3 holds, so a subtotal of 20.00
    // gets -1,00.
    if (receiptDiscount && p.adjusted < 0 && p.voided < 0)
        p.receiptDiscount = roundedToGrosz(-subtotal(p).raw() * 5 / 100);
    return p;
}

// Gross per rate once discounts and voids are settled.
DocumentSums settle(const Plan &p, const Till &till)
{
    DocumentSums s;
    for (int i = 0; i < p.items.size(); ++i) {
        const Item &it = p.items[i];
        // A voided item adds nothing to the gross; an adjusted one counts with its discount or
        // surcharge.
        if (i != p.voided)
            s.gross[std::size_t(it.letter)] += it.total + it.adjust;
        if (p.kind == Kind::TicketReceipt)
            ++(it.name.contains(QLatin1String("ulgowy")) ? s.discountTickets : s.normalTickets);
    }
    if (!p.items.isEmpty())
        s.gross[std::size_t(p.items.first().letter)] += p.receiptDiscount;
    for (int k = 0; k < 7; ++k) {
        // Tax comes per rate from the till's current rates; the total is the gross summed over all
        // seven.
        s.tax[std::size_t(k)] = taxOf(s.gross[std::size_t(k)], till.rates[k], till.newTaxCalc);
        s.total += s.gross[std::size_t(k)];
    }
    s.saleWithoutTax = p.saleWithoutTax;
    // Sale without tax enters the total but no rate or tax.
    s.total += p.saleWithoutTax;
    return s;
}

// ---- printing ----

QString quantityText(const Item &it)
{
    // Weighed quantities show three decimals with a comma, such as "0,375"; others show whole
    // units.
    return it.weighed ? it.quantity.toString(3, QLatin1Char(','))
                      : QString::number(it.quantity.raw() / Currency::Scale);
}

void printPicture(Page &page)
{
    // Three centred rows, each led by the picture marker.
    for (const char *row : {"0FF00FF00FF00FF0", "F00FF00FF00FF00F", "0FF00FF00FF00FF0"})
        page.center(QStringLiteral("”") + QLatin1String(row));
}

void printHeader(Page &page, const GeneratorOptions &o, bool picture, bool beforeDailyReport)
{
    // Full width: the first line of the cache file bounds the text of every line after it.
    page.center(QStringLiteral("FIRMA HANDLOWA ŁĄKA SP. Z O.O."), QStringLiteral("©"), true);
    if (picture)
        printPicture(page);
    page.center(QStringLiteral("ul. Źródlana 7, 00-950 Warszawa"));
    page.lr(QStringLiteral("  Kasa 1"), QStringLiteral("Kasjer: KIEROWNIK"), "42000000");
    // The NIP line carries "§" only on a daily report.
    page.center(QStringLiteral("NIP: ") + nipText(o.nip), beforeDailyReport ? QStringLiteral("§") : QString());
}

// Returns the control number printed before "¬". It stands alone on its line: the readers
// take a receipt's control number as the whole text before the marker, and a daily report's
// without a short first word.
QByteArray printFooter(Page &page, PrintoutContext ctx, TDateTime when, int number)
{
    const QString cashier = QStringLiteral("#001 KIEROWNIK");
    // The number, zero-padded to five digits after "F", shows only when it is above zero, so
    // cancelled receipts, rate changes and daily reports print the cashier alone.
    page.lr(number > 0 ? QStringLiteral("F%1¦ ").arg(number, 5, 10, QLatin1Char('0')) + cashier : cashier,
            QStringLiteral("ˇ") + timeText(when));
    page.lr(QString(), QStringLiteral(" »") + QString::fromLatin1(ctx.options.uniqueNo));
    QByteArray hash;
    // Sixteen hex digits drawn from the till, so every draw before the footer shapes the hash and
    // the hash changes each draw after it.
    for (int i = 0; i < 16; ++i)
        hash += "0123456789ABCDEF"[ctx.till.next(16)];
    page.lr(QString::fromLatin1(hash), QStringLiteral("¬"));
    // The closing line puts its marker after width - 1 spaces.
    page.add(QString(page.width() - 1, QLatin1Char(' ')) + QStringLiteral("‡"));
    return hash;
}

QString receiptFigures(const Item &it, Currency total)
{
    return QStringLiteral("%1 x%2 ¨%3%4").arg(quantityText(it), printed(it.price), printed(total), letter(it.letter));
}

// One line when name and figures fit, else the name and then the figures.
void printReceiptItem(Page &page, const Item &it, Currency total)
{
    const QString name = QStringLiteral(" ") + it.name + NoBreakSpace;
    const QString figures = receiptFigures(it, total);
    // On a 40-character page a 25-character name and 14-character figures fit on one line (25 + 1
    // + 14 = 40); one more character moves the figures to a line of their own.
    if (name.size() + 1 + figures.size() <= page.width()) {
        page.lr(name, figures);
        return;
    }
    page.add(name.leftJustified(page.width()));
    page.lr(QString(), figures);
}

void printTicketDetails(Page &page, const Item &it, TDateTime when, int route)
{
    page.add(QStringLiteral("   Relacja: ") + QString::fromUtf8(Routes[route]));
    page.add(QStringLiteral("   Strefa: I+II"));
    page.add(QStringLiteral("Ľ  Ważny do: ") + dateTimeText(TDateTime(when.value() + 1.0 / 24)));
    page.lr(QStringLiteral("   Wartość biletu:"), printed(it.total));
}

void printAdjustment(Page &page, Currency amount)
{
    page.lr(amount < Currency() ? QStringLiteral(" RABAT 10%") : QStringLiteral(" DOPŁATA 5%"),
            QStringLiteral("“") + printed(amount));
}

void printReceiptItems(Page &page, const Plan &p, TDateTime when, Till &till)
{
    for (int i = 0; i < p.items.size(); ++i) {
        const Item &it = p.items[i];
        printReceiptItem(page, it, it.total);
        if (p.kind == Kind::TicketReceipt)
            printTicketDetails(page, it, when, till.next(3));
        if (i == p.adjusted)
            printAdjustment(page, it.adjust);
    }
    // The voided item is printed once more after all items, with its total negated.
    if (p.voided >= 0) {
        const Item &it = p.items[p.voided];
        page.add(QStringLiteral(" ## STORNO ##"));
        printReceiptItem(page, it, -it.total);
    }
    // subtotal sums the undiscounted item totals; this block only runs when no item is adjusted or
    // voided, so it matches the settled gross.
    if (!p.receiptDiscount.isZero()) {
        page.lr(QStringLiteral(" Podsuma"), printed(subtotal(p)));
        page.lr(QStringLiteral(" RABAT"), QStringLiteral("“") + printed(p.receiptDiscount));
        page.lr(QStringLiteral(" Razem Po Rabacie"), printed(subtotal(p) + p.receiptDiscount));
    }
}

void printRateSummary(Page &page, const DocumentSums &s, const Till &till)
{
    for (int k = 0; k < 7; ++k) {
        const Currency gross = s.gross[std::size_t(k)];
        // Rates with no sale on this document, and unused rates, print nothing.
        if (gross.isZero() || !rateInUse(till.rates[k]))
            continue;
        const QByteArray &rate = till.rates[k];
        if (rateExempt(rate))
            page.lr(QStringLiteral("‘SP.ZW.%1: %2").arg(letter(k), printed(gross)), printed(Currency()));
        else
            page.lr(QStringLiteral("‘SP.OP.%1: %2 PTU %3%").arg(letter(k), printed(gross), printed(rateValue(rate))),
                    printed(s.tax[std::size_t(k)]));
    }
    if (!s.saleWithoutTax.isZero())
        page.lr(QStringLiteral("‘SP.NIE PODLEGAJĄCA PTU:"), printed(s.saleWithoutTax));
}

Currency totalTax(const DocumentSums &s)
{
    Currency t;
    for (const Currency &c : s.tax)
        t += c;
    return t;
}

void printBuyer(Page &page, const Plan &p)
{
    page.add(QStringLiteral(" N I P   n a b y w c y : "));
    page.center(nipText(p.buyerNip));
}

QByteArray printReceiptLike(Page &page, PrintoutContext ctx, const Plan &p, TDateTime when, const DocumentSums &s,
                            int number)
{
    Till &till = ctx.till;
    printHeader(page, ctx.options, p.picture, false);
    page.center(QStringLiteral("P A R A G O N   F I S K A L N Y"),
                p.kind == Kind::PharmacyReceipt ? QStringLiteral("†") : QStringLiteral("¤"));
    page.lr(QStringLiteral(" ") + dateText(when), QStringLiteral("°wydr.") + number4(till.printoutNo));
    printReceiptItems(page, p, when, till);
    // A cancelled receipt prints its total as cancelled and skips the rate summary, tax sum and
    // buyer.
    if (p.kind == Kind::CancelledReceipt) {
        page.center(QStringLiteral("P A R A G O N   A N U L O W A N Y"));
        page.lr(QStringLiteral(" ANULOWANO"), printed(s.total));
    } else {
        printRateSummary(page, s, till);
        page.lr(QStringLiteral("´SUMA PTU"), printed(totalTax(s)));
        page.lr(QStringLiteral("·SUMA ") + till.currency, printed(s.total));
        if (!p.buyerNip.isEmpty())
            printBuyer(page, p);
        page.add(QStringLiteral("   Dziękujemy, zapraszamy ponownie"), "40000000");
    }
    return printFooter(page, ctx, when, number);
}

void printInvoiceItems(Page &page, const Plan &p, const Till &till)
{
    // Item lines sit between two dashed rules of the page width.
    page.add(QString(page.width(), QLatin1Char('-')));
    for (const Item &it : p.items) {
        // Printed full width: readers pass over lines of ten characters or fewer.
        page.add((QStringLiteral(" ") + it.name + NoBreakSpace).leftJustified(page.width()));
        // An exempt rate shows "ZW" in place of its letter.
        const QString label = rateExempt(till.rates[it.letter]) ? QStringLiteral("ZW") : letter(it.letter);
        page.lr(QStringLiteral(" %1 x%2").arg(quantityText(it), printed(it.price)),
                label + QStringLiteral("  ¨") + printed(it.total));
    }
    page.add(QString(page.width(), QLatin1Char('-')));
}

QByteArray printInvoice(Page &page, PrintoutContext ctx, const Plan &p, TDateTime when, const DocumentSums &s,
                        int number)
{
    Till &till = ctx.till;
    printHeader(page, ctx.options, p.picture, false);
    page.center(QStringLiteral("ORYGINAŁ"));
    page.center(QStringLiteral("F A K T U R A   V A T"));
    if (p.kind == Kind::PharmacyInvoice)
        page.add(QStringLiteral("†   Apteka Pod Lipą"));
    page.lr(QStringLiteral("°"), QStringLiteral("wydr.") + number4(till.printoutNo));
    // The invoice number and the year of its date, such as "3/2014".
    page.lr(QStringLiteral(" Faktura nr"), QStringLiteral("%1/%2").arg(number).arg(when.toQDateTime().date().year()));
    page.lr(QStringLiteral(" Data wystawienia:"), dateText(when));
    page.lr(QStringLiteral(" Data sprzedaży  :"), dateText(when));
    page.add(QStringLiteral(" Nabywca:"));
    page.add(QStringLiteral(" ") + QString::fromUtf8(Buyers[p.buyer]));
    printBuyer(page, p);
    printInvoiceItems(page, p, till);
    printRateSummary(page, s, till);
    page.lr(QStringLiteral(" Do zapłaty ") + till.currency + QLatin1Char(' ') + printed(s.total),
            QStringLiteral("PTU ") + printed(totalTax(s)) + QStringLiteral("…"));
    return printFooter(page, ctx, when, number);
}

GeneratedDocument record(const Plan &p, TDateTime when, const DocumentSums &s, int printoutNo, int number,
                         const QByteArray &hash)
{
    static const DocumentKind Kinds[] = {DocumentKind::Receipt,         DocumentKind::Invoice,
                                         DocumentKind::PharmacyReceipt, DocumentKind::PharmacyInvoice,
                                         DocumentKind::TicketReceipt,   DocumentKind::CancelledReceipt};
    GeneratedDocument d;
    d.kind = Kinds[int(p.kind)];
    d.printoutNo = printoutNo;
    d.number = number;
    d.when = when;
    d.total = s.total;
    d.totalTax = totalTax(s);
    d.saleWithoutTax = s.saleWithoutTax;
    d.hash = hash;
    d.buyerNip = p.buyerNip;
    d.storno = p.voided >= 0;
    d.discount = p.adjusted >= 0 || !p.receiptDiscount.isZero();
    d.picture = p.picture;
    for (const Item &it : p.items)
        d.itemNames << it.name;
    return d;
}

GeneratedDocument printPlanned(Page &page, PrintoutContext ctx, const Plan &p, TDateTime when,
                               DocumentSums &sums)
{
    Till &till = ctx.till;
    // The printout counter advances first, so the page and the record carry the same printout
    // number.
    ++till.printoutNo;
    sums = settle(p, till);
    int number = 0;
    // Invoices and receipts count separately; a cancelled receipt takes neither counter and keeps
    // number 0.
    if (isInvoice(p.kind))
        number = ++till.invoiceNo;
    else if (p.kind != Kind::CancelledReceipt)
        number = ++till.receiptNo;
    // Invoices get their own layout; every other kind goes through printReceiptLike.
    const QByteArray hash = isInvoice(p.kind) ? printInvoice(page, ctx, p, when, sums, number)
                                              : printReceiptLike(page, ctx, p, when, sums, number);
    return record(p, when, sums, till.printoutNo, number, hash);
}

void printRateLines(Page &page, const QList<QByteArray> &rates)
{
    // Lists each rate in use: exempt ones as "SP.ZW.", others with their percentage.
    for (int k = 0; k < 7; ++k) {
        if (!rateInUse(rates[k]))
            continue;
        if (rateExempt(rates[k]))
            page.lr(QStringLiteral(" ") + letter(k), QStringLiteral("SP.ZW."));
        else
            page.lr(QStringLiteral(" PTU  ") + letter(k), printed(rateValue(rates[k])) + QStringLiteral(" %"));
    }
}

} // namespace

// ---- shared text helpers ----

QString printed(Currency c)
{
    // Two decimals with a comma, as the printouts show money.
    return c.toString(2, QLatin1Char(','));
}

QString dateText(TDateTime d)
{
    return d.toQDateTime().toString(QStringLiteral("dd-MM-yyyy"));
}

QString dateTimeText(TDateTime d)
{
    // A null date gives an empty string, not a formatted one.
    return d.isNull() ? QString() : d.toQDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
}

bool rateInUse(const QByteArray &rate)
{
    // An empty rate and "101" both count as unused.
    return !rate.isEmpty() && rate != "101";
}

bool rateExempt(const QByteArray &rate)
{
    return rate == "100";
}

bool rateTaxed(const QByteArray &rate)
{
    return rateInUse(rate) && !rateExempt(rate);
}

Currency rateValue(const QByteArray &rate)
{
    Currency c;
    // The rate text uses '.' as the decimal separator, as in "23.00".
    TryStrToCurr(QString::fromLatin1(rate), c, QLatin1Char('.'));
    return c;
}

Currency taxOf(Currency gross, const QByteArray &rate, bool newTaxCalc)
{
    // Unused and exempt rates carry no tax; for taxed rates the gross is split by SplitMoney and
    // only the tax part is kept.
    if (!rateTaxed(rate))
        return Currency();
    Currency tax, net;
    SplitMoney(rateValue(rate), gross, tax, net, 0, newTaxCalc, false);
    return tax;
}

// ---- Page ----

void Page::add(const QString &line, const char *attribute)
{
    // Lines and attributes are kept in step, one attribute entry for each line.
    m_lines << line;
    m_attributes << QByteArray(attribute);
}

void Page::center(const QString &text, const QString &marker, bool fullWidth)
{
    // Pads by half the spare width, so a 30-character text on a 40-character page gets 5 spaces; a
    // marker then overwrites that many leading characters.
    QString l = QString(std::max(0, int(m_width - text.size()) / 2), QLatin1Char(' ')) + text;
    if (!marker.isEmpty())
        l.replace(0, marker.size(), marker);
    add(fullWidth ? l.leftJustified(m_width) : l);
}

void Page::lr(const QString &left, const QString &right, const char *attribute)
{
    // The gap fills the width between both texts, so 8 and 17 characters on a 40-character page
    // get 15 spaces; when the texts are too long the gap stays at one and the line runs past the
    // width.
    const int gap = std::max(1, int(m_width - left.size() - right.size()));
    add(left + QString(gap, QLatin1Char(' ')) + right, attribute);
}

// ---- printouts ----

GeneratedDocument printDocument(Page &page, PrintoutContext ctx, TDateTime when, DocumentSums &sums)
{
    // The counter is read and then advanced, so document n takes Mix[n % 12] and the next call
    // goes on from n + 1.
    const int n = ctx.till.documentNo++;
    const Kind kind = Mix[n % int(std::size(Mix))];
    return printPlanned(page, ctx, planDocument(ctx.till, kind, n), when, sums);
}

GeneratedDocument printReceipt(Page &page, PrintoutContext ctx, TDateTime when, DocumentSums &sums)
{
    // A default Plan: a plain receipt of one or more groceries with no picture, buyer, adjustment,
    // void or discount, as planExtras is not called.
    Plan p;
    pickItems(p, ctx.till, Groceries, 1 + ctx.till.next(3));
    return printPlanned(page, ctx, p, when, sums);
}

void printRateChange(Page &page, PrintoutContext ctx, TDateTime when)
{
    // A rate change takes a printout number but no receipt or invoice number.
    const int printoutNo = ++ctx.till.printoutNo;
    printHeader(page, ctx.options, false, false);
    page.lr(dateText(when), QStringLiteral("wydr.") + number4(printoutNo));
    page.center(QStringLiteral("Z M I A N A   S T A W E K   P T U"));
    page.add(QString());
    page.add(QStringLiteral("Nowe stawki:"));
    printRateLines(page, ctx.till.rates);
    page.rule();
    // The control number drawn here is printed but not returned.
    printFooter(page, ctx, when, 0);
}

QString resetTitle(const RFMRecord &reset)
{
    QString title = reset.ResetType == rtDBFiscal     ? QStringLiteral("ZEROWANIE BAZY TOW.")
                    : reset.ResetType == rtECopyMemory ? QStringLiteral("ZEROWANIE PAMIĘCI RAM I PODRĘCZNEJ")
                                                       : QStringLiteral("ZEROWANIE PAMIĘCI RAM");
    // Sale after the reset adds " *" to the title.
    if (reset.SaleAfterReset)
        title += QStringLiteral(" *");
    return title;
}

namespace {

void printSaleBlock(Page &page, const DailyReportText &r, const QList<QByteArray> &rates)
{
    for (int k = 0; k < 7; ++k) {
        if (!rateInUse(rates[k]))
            continue;
        const std::size_t i = std::size_t(k);
        // Exempt rates print their receipt gross only; taxed ones print net (gross minus tax) and
        // the tax.
        if (rateExempt(rates[k])) {
            page.lr(QStringLiteral(" SP.ZW.") + letter(k), printed(r.receiptGross[i]));
            continue;
        }
        page.lr(QStringLiteral(" SP.OP.") + letter(k), printed(r.receiptGross[i] - r.receiptTax[i]));
        page.lr(QStringLiteral(" Kwota PTU ") + letter(k), printed(r.receiptTax[i]));
    }
    for (int k = 0; k < 7; ++k) {
        const std::size_t i = std::size_t(k);
        // Invoice lines appear only for rates invoiced that day.
        if (!rateInUse(rates[k]) || !r.invoiced[i])
            continue;
        const QString fv = letter(k) + QStringLiteral("FV");
        if (rateExempt(rates[k])) {
            page.lr(QStringLiteral(" SP.ZW.") + fv, printed(r.invoiceGross[i]));
            continue;
        }
        page.lr(QStringLiteral(" SP.OP.") + fv, printed(r.invoiceGross[i] - r.invoiceTax[i]));
        // A taxed rate of zero percent prints its net without a tax line.
        if (!rateValue(rates[k]).isZero())
            page.lr(QStringLiteral(" Kwota PTU ") + fv, printed(r.invoiceTax[i]));
    }
}

void printCumulative(Page &page, const DailyReportText &r, const Till &till)
{
    page.center(QStringLiteral("NARASTAJĄCO"));
    // The running totals list taxed rates only, and invoice tax only for rates ever invoiced.
    for (int k = 0; k < 7; ++k)
        if (rateTaxed(till.rates[k]))
            page.lr(QStringLiteral(" Kwota PTU ") + letter(k), printed(r.cumulativeTax[std::size_t(k)]));
    for (int k = 0; k < 7; ++k)
        if (rateTaxed(till.rates[k]) && r.everInvoiced[std::size_t(k)])
            page.lr(QStringLiteral(" Kwota PTU %1FV").arg(letter(k)), printed(r.cumulativeInvoiceTax[std::size_t(k)]));
    page.lr(QStringLiteral(" SUMA PTU"), printed(r.cumulativeTaxTotal));
    page.lr(QStringLiteral(" Należność:"), till.currency + QLatin1Char(' ') + printed(r.cumulativeTotal));
    page.rule();
}

void printResets(Page &page, const QList<RFMRecord> &resets)
{
    for (const RFMRecord &reset : resets) {
        page.center(resetTitle(reset));
        page.add(QString());
        page.add(QStringLiteral("Data: ") + dateTimeText(reset.Date));
        page.add(QStringLiteral("Numer: ") + QString::fromLatin1(reset.ResetNumber));
        // Reason "2" prints as external; any other value as internal.
        page.add(reset.ResetReason == "2" ? QStringLiteral("Zewnętrzne") : QStringLiteral("Wewnętrzne"));
        page.add(QString());
    }
}

void printDayEvents(Page &page, const DailyReportText &r, const Till &till)
{
    // A currency change or fiscalisation that day gets its own block; a null date leaves it out.
    if (!r.currencyChange.isNull()) {
        page.center(QStringLiteral("ZMIANA WALUTY"));
        page.lr(dateTimeText(r.currencyChange), QStringLiteral("Waluta: ") + till.currency);
        page.rule();
    }
    if (!r.fiscalisation.isNull()) {
        page.center(QStringLiteral("FISKALIZACJA"));
        page.add(dateTimeText(r.fiscalisation));
        page.rule();
    }
}

} // namespace

QByteArray printDailyReport(Page &page, PrintoutContext ctx, const DailyReportText &r)
{
    const Till &till = ctx.till;
    printHeader(page, ctx.options, false, true);
    page.lr(dateText(r.when), QStringLiteral("wydr.") + number4(r.printoutNo));
    // The 43-character title is centred by hand: 48 characters give 2 spaces, and 40 give none
    // because the negative half is held at zero.
    page.add(QString(std::max(0, int(page.width() - 43) / 2), QLatin1Char(' ')) +
             QStringLiteral("R A P O R T   F I S K A L N Y   D O B O W Y"));
    page.center(QStringLiteral("Stawki PTU"));
    page.add(QString());
    page.rule();
    printRateLines(page, till.rates);
    page.rule();
    printDayEvents(page, r, till);
    page.lr(dateText(r.when), QStringLiteral("Raport dobowy nr ") + number4(r.number));
    page.center(QStringLiteral("SPRZEDAŻ"));
    printSaleBlock(page, r, till.rates);
    page.lr(QStringLiteral(" SUMA PTU"), printed(r.totalTax));
    page.rule();
    page.lr(QStringLiteral(" Należność:"), till.currency + QLatin1Char(' ') + printed(r.total));
    page.lr(QStringLiteral(" Ilość paragonów:"), QString::number(r.receipts));
    page.lr(QStringLiteral(" Ilość faktur:"), QString::number(r.invoices));
    page.rule();
    // A day without sales prints "-" for its first and last sale.
    const auto saleTime = [](TDateTime d) { return d.isNull() ? QStringLiteral("-") : dateTimeText(d); };
    page.lr(QStringLiteral("Rozpoczęcie sprzedaży:"), saleTime(r.firstSale));
    page.lr(QStringLiteral("Zakończenie sprzedaży:"), saleTime(r.lastSale));
    page.rule();
    printCumulative(page, r, till);
    // The cancelled-receipt block shows only when the day had cancelled receipts.
    if (r.cancelled > 0) {
        page.lr(QStringLiteral(" Wart. anul. paragonów:"), printed(r.cancelledTotal));
        page.lr(QStringLiteral(" Ilość anul. paragonów:"), QString::number(r.cancelled));
        page.rule();
    }
    if (r.dbChanges > 0) {
        // The reader passes over the two lines after this one.
        page.lr(QStringLiteral(" Wykonano zmiany w bazie tow."), QString::number(r.dbChanges));
        page.rule();
        page.add(QString());
    }
    printResets(page, r.resets);
    // The report's check value follows the resets.
    page.lr(QStringLiteral("Ô"), QString::fromLatin1(r.crc));
    // The footer's control number is returned as the daily report's hash.
    return printFooter(page, ctx, r.when, 0);
}

} // namespace velmor::sim::detail
