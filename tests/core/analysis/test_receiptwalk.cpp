/*
 * Tests the walk that TDailyReportExtractor::ExtractReceipt makes over lines handed to it by
 * SetLines: every match is reported through a hit callback that gets the record data and a line,
 * and every finished document is reported through a summary callback that gets the filled
 * TReceipt. The Walk helper runs one such walk over docs-built lines and keeps the hits, the
 * copied receipts, the walk result and the work receipt the extractor fills. The tests drive each
 * TSearchRec filter, alone and together, and check the numbers, dates, items and totals read back.
 * They also cover truncated input, one-document mode, the caller's list of entered lines and the
 * static ApplyReceiptDiscount.
 */
#include "documents.h"

#include "analysis/dailyreportextractor.h"
#include "common/codepage.h"
#include "common/errors.h"

#include <gtest/gtest.h>
#include <time.h>

using namespace velmor;

namespace {

// Expected amounts are written as doubles and turned into Currency, so every comparison is between
// exact Currency values.
Currency money(double v)
{
    return Currency::fromDouble(v);
}

// The result of encode is dereferenced without a check, so each call in this file passes a real
// calendar date; hour and minute default to midnight.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return *TDateTime::encode(y, mo, d, h, mi);
}

// One call of the hit callback: the record data and the line number the extractor passed with it.
struct Hit
{
    TRcpData data;
    int line;
};

// One walk over lines held in memory, with everything it reports.
struct Walk
{
    // Hits in callback order; a document matched by several filters appears once per filter.
    QList<Hit> hits;
    // Copies of the receipts the summary callback was given, one per finished matching document.
    QList<TReceipt> receipts;
    TReceiptWalkResult result;
    // The receipt the extractor fills by reference: cleared after a normal walk, but holding the
    // match in one-document mode.
    TReceipt work;

    // The same name is given to SetLines and ExtractReceipt, and the hit data reports it back as
    // FileName; withCallbacks false passes empty callbacks, so only result and work show the
    // outcome.
    Walk(const QStringList &lines, const TSearchRec &search, bool withCallbacks = true)
    {
        TDailyReportExtractor ex({}, TFormatSettings::polish());
        ex.SetLines(QStringLiteral("mem.txt"), lines);
        // Both lambdas capture this and append to this Walk's lists while ExtractReceipt runs; the
        // extractor is local and is gone once the constructor returns.
        const TAddRcpData hit = [this](const TRcpData &d, int line) { hits << Hit{d, line}; };
        const TAddRcpSummary summary = [this](TReceipt &r) { receipts << r; };
        result = withCallbacks ? ex.ExtractReceipt(search, QStringLiteral("mem.txt"), summary, hit, work)
                               : ex.ExtractReceipt(search, QStringLiteral("mem.txt"), {}, {}, work);
    }

    // One entry per hit, so a printout hit three times appears three times and the order is the
    // order in the lines.
    QList<int> printouts() const
    {
        QList<int> out;
        for (const Hit &h : hits)
            out << h.data.PrintoutNumber;
        return out;
    }
};

// One document of each of the five kinds, each with its own printout number, so a printout number
// tells which kind was found.
QStringList allKinds()
{
    return docs::simpleReceipt(41) + docs::ticket(50) + docs::pharmacyReceipt(51) + docs::invoice(52)
           + docs::pharmacyInvoice(53);
}

// Only DocumentType is set; every other field keeps its default, which leaves the other filters
// open.
TSearchRec searchFor(int type)
{
    TSearchRec s;
    s.DocumentType = type;
    return s;
}

} // namespace

// DocumentType is a bit mask: a single kind finds one printout, while the combined values find
// several, e.g. DOC_TYPE_ALL_INVOICES gives 52 and 53.
TEST(ReceiptWalk, DocumentTypeChoosesTheKindsFound)
{
    struct Case
    {
        int type;
        QList<int> printouts;
    };
    const Case cases[] = {
        {DOC_TYPE_RECEIPT, {41}},
        {DOC_TYPE_TICKET_RECEIPT, {50}},
        {DOC_TYPE_PHARMACY_RECEIPT, {51}},
        {DOC_TYPE_INVOICE, {52}},
        {DOC_TYPE_PHARMACY_INVOICE, {53}},
        {DOC_TYPE_ALL_RECEIPTS_, {41, 50, 51}},
        {DOC_TYPE_ALL_INVOICES, {52, 53}},
        {DOC_TYPE_ANY, {41, 50, 51, 52, 53}},
    };
    for (const Case &c : cases) {
        const Walk w(allKinds(), searchFor(c.type));
        EXPECT_EQ(w.printouts(), c.printouts) << c.type;
        // The walk result reads as true only when at least one document matched.
        EXPECT_EQ(bool(w.result), !c.printouts.isEmpty());
        // Every hit's DocType must share at least one bit with the searched mask.
        for (const Hit &h : w.hits)
            EXPECT_TRUE(h.data.DocType & c.type) << c.type;
    }
}

TEST(ReceiptWalk, ReceiptRecordAndHitData)
{
    const Walk w(docs::simpleReceipt(41), searchFor(DOC_TYPE_ANY));
    ASSERT_EQ(w.hits.size(), 1);
    const TRcpData &d = w.hits[0].data;
    EXPECT_EQ(d.FileName, QStringLiteral("mem.txt"));
    // FirstLine and LastLine are indexes into the list passed in; the receipt spans entries 1
    // through 10.
    EXPECT_EQ(d.FirstLine, 1);
    EXPECT_EQ(d.LastLine, 10);
    EXPECT_EQ(w.hits[0].line, 1); // no filter hit: the first line
    EXPECT_EQ(d.PrintoutNumber, 41);
    EXPECT_EQ(d.DocumentNumber, 123);
    EXPECT_EQ(d.DocType, DOC_TYPE_RECEIPT);
    EXPECT_EQ(d.Date, at(2014, 5, 7, 12, 30));

    ASSERT_EQ(w.receipts.size(), 1);
    const TReceipt &r = w.receipts[0];
    ASSERT_EQ(r.Count(), 1);
    EXPECT_EQ(r.Items(0)->Name, u("Chleb żytni"));
    EXPECT_EQ(r.Items(0)->PTU, u("A"));
    EXPECT_EQ(r.Items(0)->Quantity, money(2));
    EXPECT_EQ(r.Items(0)->Total, money(7));
    // Asking for an item beyond Count gives a null pointer rather than an item.
    EXPECT_EQ(r.Items(1), nullptr);
    // The tax arrays are indexed by tax letter, with A at index 0: the 7.00 sale in A carries 1.31
    // tax at a rate of 23.
    EXPECT_EQ(r.Taxes[0], money(1.31));
    EXPECT_EQ(r.SaleInPTU[0], money(7));
    EXPECT_EQ(r.TaxRates[0], money(23));
    EXPECT_EQ(r.TaxRates[1], money(-1)); // a letter the receipt did not carry
    EXPECT_EQ(r.TotalTax, money(1.31));
    EXPECT_EQ(r.Total, money(7));
    EXPECT_EQ(r.Hash, u("Nr kontrolny 0123"));
    EXPECT_EQ(r.UniqueNo, u("ABC12345678"));
    EXPECT_EQ(r.No, 123);
    EXPECT_EQ(r.PrintoutNo, 41);
    EXPECT_EQ(r.DocType, DOC_TYPE_RECEIPT);
    // The walk hands the receipt over and clears its work copy.
    EXPECT_EQ(w.work.Count(), 0);
    // -1 is the DocType of a cleared work receipt.
    EXPECT_EQ(w.work.DocType, -1);
}

TEST(ReceiptWalk, InvoiceRecord)
{
    const Walk any(docs::invoice(52), searchFor(DOC_TYPE_ANY));
    ASSERT_EQ(any.receipts.size(), 1);
    const TReceipt &r = any.receipts[0];
    EXPECT_EQ(any.hits[0].data.FirstLine, 1); // the seller's "NIP: " line two above the title
    EXPECT_EQ(r.Timestamp, at(2014, 5, 7, 12, 45));
    // The sale date has no time part, unlike the timestamp above it.
    EXPECT_EQ(r.SaleDate, at(2014, 5, 6));
    // The number is stored as digits alone.
    EXPECT_EQ(r.TaxPayerId, u("5260250274"));
    EXPECT_EQ(r.No, 12);
    EXPECT_EQ(r.TotalTax, money(23));
    EXPECT_EQ(r.Total, money(133));
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r.Items(0)->Name, u("Usługa serwisowa"));
    EXPECT_EQ(r.Items(0)->PTU, u("A"));
    EXPECT_EQ(r.Items(0)->Quantity, money(1));
    EXPECT_EQ(r.Items(0)->Total, money(123));
    // The tax label is kept as printed, trailing space included.
    EXPECT_EQ(r.Items(1)->PTU, u("ZW. "));

    // An invoice-only search takes the tax labels but no amounts.
    const Walk only(docs::invoice(52), searchFor(DOC_TYPE_INVOICE));
    ASSERT_EQ(only.receipts.size(), 1);
    ASSERT_EQ(only.receipts[0].Count(), 2);
    EXPECT_EQ(only.receipts[0].Items(0)->PTU, u("A"));
    // Under an invoice-only search the item amount stays at the empty Currency value.
    EXPECT_EQ(only.receipts[0].Items(0)->Total, Currency());

    const Walk pharmacy(docs::pharmacyInvoice(53), searchFor(DOC_TYPE_ANY));
    ASSERT_EQ(pharmacy.receipts.size(), 1);
    EXPECT_EQ(pharmacy.receipts[0].DocType, DOC_TYPE_PHARMACY_INVOICE);
    // Pharmacy invoice items carry amounts too: 10.00 for a quantity of 2.
    EXPECT_EQ(pharmacy.receipts[0].Items(0)->Total, money(10));
    EXPECT_EQ(pharmacy.receipts[0].Items(0)->Quantity, money(2));
}

TEST(ReceiptWalk, TicketTotalComesFromTheValueLine)
{
    const Walk w(docs::ticket(50), searchFor(DOC_TYPE_ANY));
    ASSERT_EQ(w.receipts.size(), 1);
    EXPECT_EQ(w.receipts[0].DocType, DOC_TYPE_TICKET_RECEIPT);
    ASSERT_EQ(w.receipts[0].Count(), 1);
    // The ticket item's 3.60 is read from the value line, not from a price column.
    EXPECT_EQ(w.receipts[0].Items(0)->Total, money(3.60));
}

TEST(ReceiptWalk, PrintoutNumberRange)
{
    struct Case
    {
        int from, to;
        QList<int> found;
    };
    // -1 leaves a bound open and bounds are inclusive: 5.. finds both, 6.. only 7, ..6 only 5,
    // 6..6 neither, and results keep file order (7 before 5).
    const Case cases[] = {{5, -1, {7, 5}}, {8, -1, {}}, {6, -1, {7}}, {-1, 6, {5}}, {6, 6, {}}, {-1, -1, {7, 5}}};
    const QStringList lines = docs::simpleReceipt(7) + docs::simpleReceipt(5);
    for (const Case &c : cases) {
        TSearchRec s;
        s.PrintoutNoFrom = c.from;
        s.PrintoutNoTo = c.to;
        const Walk w(lines, s);
        EXPECT_EQ(w.printouts(), c.found) << c.from << ".." << c.to;
        // A printout-number hit points at the line after the start line.
        if (!w.hits.isEmpty() && c.from != -1) {
            EXPECT_EQ(w.hits[0].line, 2);
        }
    }
}

TEST(ReceiptWalk, DateRangeComparesDatesAloneWhenNoTimeIsGiven)
{
    // The date line has text after the date and time, so the receipt is dated 07-05-2014 18:00.
    const QStringList lines = docs::receipt(7, docs::lines({" Chleb\u00a0   1 x3,50 ¨3,50A"}),
                                            "  F000001¦ #001", "07-05-2014 18:00 extra");
    struct Case
    {
        TDateTime from, to;
        bool found;
    };
    // A bound without a time compares dates only, so "up to 7 May" still takes the 18:00 receipt,
    // while "up to 7 May 12:00" does not; a from-bound of exactly 18:00 is inclusive.
    const Case cases[] = {
        {at(2014, 5, 1), at(2014, 5, 7), true},
        {at(2014, 5, 1), at(2014, 5, 7, 12, 0), false},
        {at(2014, 5, 7, 18, 0), TDateTime(), true},
        {TDateTime(), at(2014, 5, 6), false},
        {at(2014, 5, 8), TDateTime(), false},
    };
    for (const Case &c : cases) {
        TSearchRec s;
        s.PrintoutDateFrom = c.from;
        s.PrintoutDateTo = c.to;
        const Walk w(lines, s);
        EXPECT_EQ(w.hits.size(), c.found ? 1 : 0) << c.from.value() << " " << c.to.value();
    }
    // More than 15 characters after the mark: a full date-time.
    const Walk w(lines, TSearchRec{});
    EXPECT_EQ(w.hits[0].data.Date, at(2014, 5, 7, 18, 0));
}

TEST(ReceiptWalk, DocumentNumberRangeAndCancelledReceipts)
{
    // The middle receipt has "ANULOWANY" in place of a document number line.
    const QStringList lines = docs::simpleReceipt(7, "  F000010¦ #001") + docs::simpleReceipt(8, "  ANULOWANY #001")
                              + docs::simpleReceipt(9, "  F000012¦ #001");
    const Walk all(lines, TSearchRec{});
    ASSERT_EQ(all.receipts.size(), 3);
    EXPECT_EQ(all.receipts[1].No, 0); // a cancelled receipt carries no number
    EXPECT_EQ(all.hits[1].data.DocumentNumber, 0);

    TSearchRec s;
    // Only receipt 9, numbered 12, lies at or above 11.
    s.DocNoFrom = 11;
    const Walk from(lines, s);
    EXPECT_EQ(from.printouts(), QList<int>{9});
    s.DocNoFrom = -1;
    // The cancelled receipt's number 0 falls below 10, so it is found with receipt 7 (number 10).
    s.DocNoTo = 10;
    const Walk to(lines, s);
    EXPECT_EQ(to.printouts(), (QList<int>{7, 8}));
}

TEST(ReceiptWalk, TextStornoAndTaxLetterFiltersGiveOneHitEach)
{
    // The storno line marks the item after it: that item gets Storno set and a negative total,
    // while its quantity stays positive.
    const QStringList body = docs::lines({" Chleb żytni\u00a0          2 x3,50 ¨7,00A", "## STORNO ##  ",
                                          " Chleb żytni\u00a0          1 x3,50 ¨-3,50A",
                                          " Książka\u00a0              1 x9,00 ¨9,00B",
                                          "·SUMA PLN                         12,50"});
    const QStringList lines = docs::simpleReceipt(6) + docs::receipt(7, body);
    TSearchRec s;
    // Three filters at once; each hit one of them produces is reported on its own, so receipt 7 is
    // reported three times and receipt 6, with none of them, never.
    s.HasStorno = true;
    s.Text = u("Książka");
    s.PTU = u("B");
    const Walk w(lines, s);
    EXPECT_EQ(w.printouts(), (QList<int>{7, 7, 7}));
    EXPECT_EQ(w.hits[0].line, 15); // the storno line
    EXPECT_EQ(w.hits[1].line, 17); // the text
    EXPECT_EQ(w.hits[2].line, 17); // the item in rate B
    ASSERT_EQ(w.receipts.size(), 1);
    const TReceipt &r = w.receipts[0];
    EXPECT_TRUE(r.HasStorno);
    ASSERT_EQ(r.Count(), 3);
    EXPECT_FALSE(r.Items(0)->Storno);
    EXPECT_TRUE(r.Items(1)->Storno);
    EXPECT_EQ(r.Items(1)->Total, money(-3.5));
    EXPECT_EQ(r.Items(1)->Quantity, money(1));
    EXPECT_FALSE(r.Items(2)->Storno);
}

TEST(ReceiptWalk, GoodsFilterWithAndWithoutAllItems)
{
    // Receipt 6, from simpleReceipt, also holds a "Chleb żytni" item, so a search for CHLEB alone
    // finds both receipts.
    const QStringList lines = docs::simpleReceipt(6)
                              + docs::receipt(7, docs::lines({" Chleb żytni\u00a0   1 x3,50 ¨3,50A",
                                                              " Masło ekstra\u00a0  1 x7,00 ¨7,00A"}));
    struct Case
    {
        bool all;
        QList<std::pair<const char *, const char *>> goods;
        QList<int> found;
    };
    // With AllItems every listed good must be present, while without it any one is enough; the
    // letter has to match when it is given, an empty one matches any, and a lowercase name still
    // finds MASŁO.
    const Case cases[] = {
        {true, {{"CHLEB", ""}, {"MASŁO", ""}}, {7}},
        {true, {{"CHLEB", ""}, {"MLEKO", ""}}, {}},
        {false, {{"CHLEB", ""}, {"MLEKO", ""}}, {6, 7}},
        {false, {{"MASŁO", "B"}}, {}},
        {false, {{"masło", "A"}}, {7}},
    };
    for (const Case &c : cases) {
        TSearchRec s;
        s.AllItems = c.all;
        for (const auto &[name, ptu] : c.goods)
            s.Items.AddItem(u(name), u(ptu));
        const Walk w(lines, s);
        EXPECT_EQ(w.printouts(), c.found) << c.all << " " << c.goods.first().first;
    }
}

TEST(ReceiptWalk, BuyerTaxNumber)
{
    QStringList withNip = docs::simpleReceipt(7);
    // The buyer's number line goes three entries before the end of receipt 7.
    withNip.insert(withNip.size() - 3, u("NIP nabywcy: 526-025-02-74"));
    const QStringList lines = docs::simpleReceipt(6) + withNip + docs::invoice(52);
    TSearchRec s;
    s.TaxPayerId = true;
    const Walk w(lines, s);
    // Only documents that carry a buyer's number are found: receipt 7 and the invoice.
    EXPECT_EQ(w.printouts(), (QList<int>{7, 52}));
    ASSERT_EQ(w.receipts.size(), 2);
    // The receipt keeps the number as printed, with dashes; the invoice's number is stored as
    // digits alone.
    EXPECT_EQ(w.receipts[0].TaxPayerId, u("526-025-02-74"));
    EXPECT_EQ(w.receipts[1].TaxPayerId, u("5260250274"));
    // The hit of the invoice is the number's line, one below its label.
    EXPECT_TRUE(lines[w.hits[1].line].contains(u("526 025 02 74")));

    // A 13-character unique number holds ten digits; its " »" line, right below the number
    // line, neither makes a receipt a buyer's one nor replaces the buyer's number.
    QStringList ownNumber = docs::simpleReceipt(8) + docs::invoice(52);
    // Receipt 8's unique number grows from 11 to 13 characters.
    ownNumber.replaceInStrings(u("»ABC12345678"), u("»ABC1234567890"));
    const Walk own(ownNumber, s);
    EXPECT_EQ(own.printouts(), QList<int>{52});
    ASSERT_EQ(own.receipts.size(), 1);
    EXPECT_EQ(own.receipts[0].TaxPayerId, u("5260250274"));
    EXPECT_EQ(own.receipts[0].UniqueNo, u("ABC1234567890"));
}

TEST(ReceiptWalk, DiscountsAndSurcharges)
{
    struct Case
    {
        const char *name;
        QStringList body;
        QList<double> totals;
    };
    const QStringList two = docs::lines({" Chleb\u00a0        1 x10,00 ¨10,00A", " Masło\u00a0        1 x30,00 ¨30,00A"});
    // Traces: a -1.00 discount and a 2.00 surcharge change only the item above them; -4.00 on a
    // 40.00 subtotal is split 10:30 into -1 and -3; "10%" takes its amount from 40.00 - 36.00; "%"
    // at the total takes it from 40.00 - 30.00, split into -2.50 and -7.50.
    const Case cases[] = {
        {"item discount", docs::lines({" Chleb\u00a0        1 x10,00 ¨10,00A", "   RABAT           “-1,00"}), {9}},
        {"item surcharge", two + docs::lines({"   DOPŁATA         “2,00"}), {10, 32}},
        {"subtotal discount", two + docs::lines({"Podsuma                  40,00", "   RABAT 10%       “-4,00",
                                                  "Razem Po Rabacie         36,00"}),
         {9, 27}},
        {"percent, settled below", two + docs::lines({"Podsuma                  40,00", "   RABAT           “10%",
                                                       "Razem Po Rabacie         36,00"}),
         {9, 27}},
        {"settled at the total", two + docs::lines({"Razem                    40,00", "   RABAT           “%",
                                                     "·SUMA PLN                30,00"}),
         {7.5, 22.5}},
    };
    for (const Case &c : cases) {
        const Walk w(docs::receipt(7, c.body), TSearchRec{});
        ASSERT_EQ(w.receipts.size(), 1) << c.name;
        const TReceipt &r = w.receipts[0];
        EXPECT_TRUE(r.HasDiscount) << c.name;
        QList<double> totals;
        for (const TReceiptItem &item : r.ItemList())
            totals << item.Total.toDouble();
        EXPECT_EQ(totals, c.totals) << c.name;
    }
    TSearchRec s;
    // With HasDiscount set only receipt 7, which carries the RABAT line, is found.
    s.HasDiscount = true;
    const Walk filtered(docs::simpleReceipt(6) + docs::receipt(7, cases[0].body), s);
    EXPECT_EQ(filtered.printouts(), QList<int>{7});
}

TEST(ApplyReceiptDiscount, SharesAndLeftover)
{
    struct Case
    {
        QList<double> items;
        double amount;
        QList<double> after;
    };
    // Items above zero share the amount in proportion to their totals, each share rounded to the
    // cent, and the cents lost to rounding land on the first item here: -10.00 over three tens
    // gives -3.33 each and the first takes -3.34.
    const Case cases[] = {
        {{0.50, 0.50, 0.00}, -1.00, {0.00, 0.00, 0.00}},
        {{1.00, 1.00, 1.00}, 0.01, {1.01, 1.00, 1.00}},
        {{1.00, 2.00}, -0.50, {0.83, 1.67}},
        {{10.00, 10.00, 10.00}, -10.00, {6.66, 6.67, 6.67}},
        // No item above zero: the last item takes what cannot be spread.
        {{0.00, 0.00}, -1.00, {0.00, -1.00}},
        {{5.00, -5.00}, 1.00, {6.00, -5.00}},
    };
    for (const Case &c : cases) {
        TReceipt r;
        for (double v : c.items)
            r.AddItem(u("x"), u("A"), money(v), money(1));
        TDailyReportExtractor::ApplyReceiptDiscount(r, money(c.amount));
        QList<double> after;
        Currency sum;
        for (const TReceiptItem &item : r.ItemList()) {
            after << item.Total.toDouble();
            sum += item.Total;
        }
        EXPECT_EQ(after, c.after) << c.amount;
        Currency before;
        for (double v : c.items)
            before += money(v);
        // Whatever the split, the item totals must add up to the old sum plus the whole amount.
        EXPECT_EQ(sum, before + money(c.amount)) << c.amount;
    }
}

TEST(ReceiptWalk, TruncatedDocumentAtTheEndIsReportedAsIncomplete)
{
    QStringList cut = docs::simpleReceipt(8);
    cut = cut.mid(0, cut.size() - 3); // the file ends before "»" and "‡"
    const Walk w(docs::simpleReceipt(7) + cut, TSearchRec{});
    EXPECT_EQ(w.printouts(), QList<int>{7});
    // Reported stays true because receipt 7 was reported before the cut receipt began.
    EXPECT_TRUE(w.result.Reported);
    EXPECT_TRUE(w.result.Incomplete);
    // The incomplete record names where the cut receipt starts in the joined list and its printout
    // number.
    EXPECT_EQ(w.result.IncompleteFirstLine, 12);
    EXPECT_EQ(w.result.IncompletePrintoutNo, 8);
    ASSERT_EQ(w.receipts.size(), 1);
    EXPECT_EQ(w.receipts[0].Count(), 1); // nothing of the cut receipt joined it

    // A receipt start on the last line: the printout number line is missing.
    QStringList startOnly = docs::simpleReceipt(7);
    // A start line as the last entry leaves no line to read the printout number from.
    startOnly << u("¤     P A R A G O N   F I S K A L N Y");
    // This case ends in a thrown EConvertError, not in an incomplete report.
    EXPECT_THROW(Walk(startOnly, TSearchRec{}), EConvertError);
}

TEST(ReceiptWalk, OneDocModeStopsAtTheFirstMatchAndKeepsTheReceipt)
{
    // Two documents carry printout 7; the first one of them is numbered 124 and the last one keeps
    // the default number.
    const QStringList lines = docs::simpleReceipt(6) + docs::simpleReceipt(7, "  F000124¦ #001") + docs::simpleReceipt(7);
    TSearchRec s;
    s.PrintoutNoFrom = s.PrintoutNoTo = 7;
    s.OneDocMode = true;
    const Walk w(lines, s, false);
    EXPECT_TRUE(w.result.Reported);
    // The walk stops at the first match and leaves it in the work receipt, so the later printout 7
    // never replaces it.
    EXPECT_EQ(w.work.PrintoutNo, 7);
    EXPECT_EQ(w.work.No, 124);
    EXPECT_EQ(w.work.Count(), 1);

    s.PrintoutNoFrom = s.PrintoutNoTo = 99;
    const Walk none(lines, s, false);
    // With no match Reported stays false.
    EXPECT_FALSE(none.result.Reported);
}

TEST(ReceiptWalk, EnteredLinesGoToTheCallersList)
{
    TDailyReportExtractor ex({}, TFormatSettings::polish());
    const QStringList lines = docs::simpleReceipt(7) + docs::lines({"between printouts of no interest"});
    ex.SetLines(QStringLiteral("mem"), lines);
    TReceipt r;
    QStringList entered{u("old")};
    ex.ExtractReceipt(TSearchRec{}, QStringLiteral("mem"), {}, {}, r, &entered);
    // The old entry is gone: the walk replaces the list's contents instead of adding to them.
    EXPECT_EQ(entered, lines.mid(1, 9)); // start line to the line before the end mark
}

TEST(ReceiptWalk, TotalTaxLabelInAnyLetterCase)
{
    const Walk w(docs::receipt(7, docs::lines({" Chleb\u00a0   1 x3,50 ¨3,50A", "Suma ptu            0,65",
                                               "·SUMA PLN            3,50"})),
                 TSearchRec{});
    ASSERT_EQ(w.receipts.size(), 1);
    // The label is matched in any letter case, so "Suma ptu" still gives the tax.
    EXPECT_EQ(w.receipts[0].TotalTax, money(0.65));
    EXPECT_EQ(w.receipts[0].Total, money(3.5));
}

TEST(ReceiptWalk, HitsOfAnItemWhoseAmountFollowsOnTheNextLine)
{
    const QStringList lines = docs::receipt(7, docs::lines({" Kawa ziarnista 1 kg\u00a0", "        1 x45,00 ¨45,00B"}));
    TSearchRec s;
    s.PTU = u("B");
    s.Items.AddItem(u("KAWA"), QString());
    const Walk w(lines, s);
    ASSERT_EQ(w.hits.size(), 2);
    // Each filter points at its own line: the good at the name line, the tax letter at the amount
    // line below it.
    EXPECT_EQ(w.hits[0].line, 3); // the good: its name line
    EXPECT_EQ(w.hits[1].line, 4); // the tax letter: the line that gave it
    // The name is read without the trailing no-break space that ends its line.
    EXPECT_EQ(w.receipts[0].Items(0)->Name, u("Kawa ziarnista 1 kg"));
    EXPECT_EQ(w.receipts[0].Items(0)->Total, money(45));
}

// The file's lines are spans of one text: a match that runs from one line into the next, or
// from a line's attribute into its text, holds no line's text.
TEST(ReceiptWalk, SearchedTextMustStandWithinOneLine)
{
    const QStringList lines = docs::simpleReceipt(7);
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += toCp1250(QStringLiteral("00000000") + line.leftJustified(40)) + "\r\n";
    const TECopyLines fromList(lines);
    const TECopyLines fromFile(bytes, true);
    const auto hits = [](const TECopyLines &file, const char *text) {
        TDailyReportExtractor ex({}, TFormatSettings::polish());
        ex.SetLines(QStringLiteral("mem"), file);
        TSearchRec s;
        s.Text = u(text);
        TReceipt r;
        int n = 0;
        ex.ExtractReceipt(s, QStringLiteral("mem"), {}, [&n](const TRcpData &, int) { ++n; }, r);
        return n;
    };
    EXPECT_EQ(hits(fromList, "Chleb żytni"), 1);
    EXPECT_EQ(hits(fromFile, "Chleb żytni"), 1);
    // This text runs from the end of one line into the start of the next one.
    EXPECT_EQ(hits(fromList, "7,00A‘Sprz"), 0);
    // In the file bytes the last zero of the next line's prefix stands right before "‘Sprz", yet
    // this gives no hit either.
    EXPECT_EQ(hits(fromFile, "0‘Sprz"), 0);
}

// Lines are searched for their labels only where a label's first letter stands; ignoring
// letter case, the long s is an "s" too.
TEST(ReceiptWalk, TotalTaxLabelWhereverItStands)
{
    const struct
    {
        const char *line;
        double tax;
    } cases[] = {
        {"SUMA PTU            0,65", 0.65},
        {"Podsuma ptu         0,65", 0.65},
        {"\u017FUMA PTU            0,65", 0.65},
        {"SUMA  PTU           0,65", 0},
    };
    for (const auto &c : cases) {
        const Walk w(docs::receipt(7, docs::lines({" Chleb\u00a0   1 x3,50 ¨3,50A", c.line})), TSearchRec{});
        ASSERT_EQ(w.receipts.size(), 1) << c.line;
        EXPECT_EQ(w.receipts[0].TotalTax, money(c.tax)) << c.line;
    }
}

// A day count knows no time zone: a receipt printed in the hour that the change to summer
// time skips keeps its time wherever the program runs.
TEST(ReceiptWalk, TimeInTheHourSkippedByTheClockChange)
{
    // The earlier TZ value, or its absence, is kept so it can be restored; that happens before the
    // assertions, so a failing one cannot leave the zone changed for later tests.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Warsaw");
    tzset();
    const Walk w(docs::simpleReceipt(7, "  F000123¦  #001 KIEROWNIK", "30-03-2014 02:30"), TSearchRec{});
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
    ASSERT_EQ(w.hits.size(), 1);
    EXPECT_EQ(w.hits[0].data.Date, at(2014, 3, 30, 2, 30));
}
