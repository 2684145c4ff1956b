/*
 * Tests the parsers for single printed receipt lines: item quantities and totals, tax labels on
 * invoice lines, tax summary lines and buyer tax numbers, plus the TReceipt and TItemsList
 * containers. Every parse uses the Polish settings in PL, so amounts carry comma decimals. In the
 * sample lines, U+00A0 ends the item name and U+00A8 stands before the amount.
 */
#include "analysistest.h"

#include "analysis/receipt.h"
#include "common/errors.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {

const TFormatSettings PL = TFormatSettings::polish();

Currency money(double v)
{
    return Currency::fromDouble(v);
}

} // namespace

TEST(ItemLines, QuantityWhereverTheDevicePrintsIt)
{
    struct Case
    {
        const char *line;
        bool contains;
        bool found;
        double quantity;
    };
    // contains says whether ContainsQuantity accepts the line, and found whether
    // TryExtractQuantity gets a number at all, falling back to the first number of the line.
    // quantity is checked only when one is found.
    const Case cases[] = {
        {" Chleb\u00a0   2 x3,50 ¨7,00A", true, true, 2},
        {" Cukier\u00a0 0,5 kg x4,00 ¨2,00A", true, true, 0.5},
        {" Mąka\u00a0K0123 1,5*2,00", true, true, 1.5},   // goods code after the marker: skip it
        {" Mleko 2%\u00a0", false, true, 2},              // nothing after the marker: the first number of the line
        {" Jabłka\u00a0 1,25*3,00 3,75A", true, true, 1.25},
        {" Jabłka\u00a0 x*3,00", false, true, 3},        // no quantity before "*": the first number
        {"        3 x1,00 ¨3,00A", true, true, 3},        // amount line below an item name
        {"K:0042 4 x1,00", false, true, 4},               // goods code label without the name marker
        {"¨5,00A", false, true, 5},                       // no text before the amount mark
        {"bez liczb", false, false, 0},
    };
    for (const Case &c : cases) {
        const QString line = u(c.line);
        EXPECT_EQ(ContainsQuantity(line, PL), c.contains) << c.line;
        Currency q;
        EXPECT_EQ(TryExtractQuantity(line, q, PL), c.found) << c.line;
        if (c.found) {
            EXPECT_EQ(q, money(c.quantity)) << c.line;
        }
    }
    // ExtractQuantity throws EConvertError with this message when TryExtractQuantity would return
    // false.
    try {
        ExtractQuantity(u("bez liczb"), PL);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), u("Brak ilości"));
    }
}

TEST(ItemLines, ItemTotals)
{
    Currency t;
    EXPECT_TRUE(TryExtractTotal(u(" Chleb\u00a0 2 x3,50 ¨ 7,00A"), t, PL));
    EXPECT_EQ(t, money(7));
    // Without the U+00A8 mark, no total is taken, even though 7,00 is present.
    EXPECT_FALSE(TryExtractTotal(u(" Chleb\u00a0 2 x3,50 7,00A"), t, PL));

    const QStringList lines{u(" Woda\u00a0 1 x2,00 ¨2,00A"), u(" Chleb\u00a0"), u("   3,50 A"), u("x")};
    EXPECT_EQ(ExtractReceiptItemTotal(lines, 0, PL), money(2));    // on the line
    EXPECT_EQ(ExtractReceiptItemTotal(lines, 1, PL), money(2));    // on the line above
    EXPECT_EQ(ExtractReceiptItemTotal(lines, 2, PL), Currency());  // nothing anywhere
    EXPECT_EQ(ExtractReceiptItemTotal({u(" Chleb\u00a0"), u("  3,50 A")}, 0, PL), money(3.5)); // the line below
    EXPECT_EQ(ExtractReceiptItemTotal(lines, 99, PL), Currency());

    const QStringList ticket{u(" Bilet\u00a0 1 x3,40 ¨3,40A"), u("linia 1"), u("WARTOŚĆ 3,60"),
                             u(" Bilet\u00a0 1 x1,70 ¨1,70A"), u("Wartość ulgi 0,85")};
    // A later WARTOŚĆ line gives 3,60, which replaces the item's own 3,40. For the second ticket,
    // a line of relief value gives 0,85.
    EXPECT_EQ(ExtractTicketItemTotal(ticket, 0, PL), money(3.6));
    EXPECT_EQ(ExtractTicketItemTotal(ticket, 3, PL), money(0.85)); // upper-cased before the test
    // The next item line ends the search, so the later WARTOŚĆ 9,00 is not used and the item's own
    // 1,00 stays.
    EXPECT_EQ(ExtractTicketItemTotal({u(" Bilet\u00a0 ¨1,00"), u(" Drugi\u00a0 ¨2,00"), u("WARTOŚĆ 9,00")}, 0, PL),
              money(1));
    // The line at index 1 is not an item line, so no total is returned.
    EXPECT_EQ(ExtractTicketItemTotal(ticket, 1, PL), Currency());
}

TEST(ItemLines, InvoiceTaxLabel)
{
    struct Case
    {
        const char *line;
        const char *label;
    };
    // The label is the text between the quantity part and the U+00A8 mark. ZW is returned as "ZW.
    // ", and a line with no quantity part gives no label.
    const Case cases[] = {
        {"    1 x100,00   A  ¨123,00", "A"},
        {"    1 x10,00   ZW  ¨10,00", "ZW. "},
        {"    1 x10,00 23%  ¨12,30", "23%"},
        {"A  ¨1,00", ""},
        {"¨1,00", ""},
    };
    for (const Case &c : cases) {
        const QString line = u(c.line);
        EXPECT_EQ(ExtractInvoicePTU(line, int(line.indexOf(QChar(0x00A8)))), u(c.label)) << c.line;
    }
    // A mark position past the end of the line gives an empty label instead of failing.
    EXPECT_EQ(ExtractInvoicePTU(u("abc"), 100), QString());
}

TEST(ItemLines, TaxSummaryLine)
{
    TReceipt r;
    ExtractPTUSaleData(u("‘Sprz. A: 1 007,00 PTU 23,00% 188,31"), r, PL);
    ExtractPTUSaleData(u("‘Sprz. B:   54,00 8%  4,00"), r, PL);
    ExtractPTUSaleData(u("‘SP.NIE PODLEGAJĄCA PTU: 5,00"), r, PL);
    ExtractPTUSaleData(u("‘Sprz. Z: 9,00 PTU 5% 0,43"), r, PL);
    EXPECT_EQ(r.Taxes[0], money(188.31));
    EXPECT_EQ(r.SaleInPTU[0], money(1007));
    EXPECT_EQ(r.TaxRates[0], money(23));
    EXPECT_EQ(r.Taxes[1], money(4));
    EXPECT_EQ(r.SaleInPTU[1], money(54));
    // B's line lacks the PTU word, so its rate stays -1, the value Clear sets. The line for Z
    // falls outside A to G, so slots 2 to 6 stay zero.
    EXPECT_EQ(r.TaxRates[1], money(-1));
    EXPECT_EQ(r.SaleWithoutTax, money(5));
    for (int k = 2; k < 7; ++k)
        EXPECT_EQ(r.Taxes[std::size_t(k)], Currency());
}

TEST(ItemLines, BuyerTaxNumberInALine)
{
    struct Case
    {
        const char *line;
        const char *id;
    };
    // Ten digits are accepted plain or in 3-3-2-2 groups joined by dashes. Eleven digits yield
    // their first ten, while blank-separated groups or a 2-3-2-2 pattern yield nothing.
    const Case cases[] = {
        {"NIP nabywcy: 526-025-02-74", "526-025-02-74"},
        {"NIP 5260250274 reszta", "5260250274"},
        {"12345678901", "1234567890"},
        {"526 025 02 74", ""},
        {"tel. 22-123-45-67", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContainsTaxPayerId(u(c.line)), u(c.id)) << c.line;
}

TEST(ItemLines, ReceiptClearAndItems)
{
    TReceipt r;
    r.AddItem(u("a"), u("A"), money(1), money(2));
    r.Total = money(1);
    r.TaxRates[2] = money(8);
    r.No = 5;
    r.HasStorno = true;
    ASSERT_NE(r.Items(0), nullptr);
    EXPECT_EQ(r.Items(-1), nullptr);
    // Clear resets the amounts, the receipt number and the storno flag, and sets every tax rate
    // and DocType to -1 rather than 0.
    r.Clear();
    EXPECT_EQ(r.Count(), 0);
    EXPECT_EQ(r.Total, Currency());
    EXPECT_EQ(r.TaxRates[2], money(-1));
    EXPECT_EQ(r.No, 0);
    EXPECT_FALSE(r.HasStorno);
    EXPECT_EQ(r.DocType, -1);

    TItemsList goods;
    goods.AddItem(u("MLEKO"), QString());
    EXPECT_EQ(goods.Count(), 1);
    EXPECT_EQ(goods.GetItem(0)->Name, u("MLEKO"));
    EXPECT_EQ(goods.GetItem(1), nullptr);
}
