/*
 * Reads item quantities, item totals, tax data and taxpayer IDs from single decoded printout
 * lines, and keeps the state of a TReceipt. The helper templates work both on a QStringList and on
 * TECopyLines through lineAt overloads. Each overload gives an empty view outside the list, so
 * looking at index - 1 or index + 1 at either end yields no amount instead of an error. Markers
 * from ecopytext.h mark where the name, quantity and total sit.
 */
#include "receipt.h"

#include "analysis/ecopytext.h"
#include "common/errors.h"
#include "common/valuehelpers.h"

namespace velmor {

namespace {

QStringView lineAt(const QStringList &lines, int index)
{
    return index >= 0 && index < lines.size() ? QStringView(lines[index]) : QStringView();
}

QStringView lineAt(const TECopyLines &lines, int index)
{
    return lines.at(index);
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool firstAmount(QStringView text, Currency &value, const TFormatSettings &fs)
{
    return TryGetFirstCurr(text, value, true, fs);
}

// The run of digits, "," and "." right before `pos` reads as an amount.
bool amountBefore(QStringView text, qsizetype pos, const TFormatSettings &fs)
{
    // Walks back over digits, commas and dots. In "Chleb 2,000*3,50" with pos at '*', the run is
    // "2,000".
    qsizetype begin = pos;
    while (begin > 0 && (isDigit(text[begin - 1]) || text[begin - 1] == QLatin1Char(',')
                         || text[begin - 1] == QLatin1Char('.')))
        --begin;
    Currency v;
    return begin < pos && TryGetLastCurr(text.mid(begin, pos - begin), v, false, fs);
}

// The first amount after the first space found from index `from` on.
bool amountAfterSpace(QStringView text, qsizetype from, Currency &value, const TFormatSettings &fs)
{
    const qsizetype space = IndexOfChar(text, QLatin1Char(' '), qMin(from, text.size()));
    return space >= 0 && firstAmount(text.mid(space + 1), value, fs);
}

// Whether the upper-cased text contains `upper`, whose one Polish letter is `letter` (upper
// case). Only that letter and its lower case upper-case to it, so a text holding neither is
// passed over without being upper-cased.
bool upperContains(QStringView text, QStringView upper, QChar letter)
{
    // The cheap character scan skips upper-casing the whole line for most lines.
    if (!ContainsChar(text, letter) && !ContainsChar(text, letter.toLower()))
        return false;
    return text.toString().toUpper().contains(upper);
}

template <typename Lines>
Currency receiptItemTotal(const Lines &lines, int index, const TFormatSettings &fs)
{
    Currency total;
    // The total is looked for on the item's own line, then on the line before it, then as the last
    // amount of the line after it. It is zero when none of them has one.
    if (TryExtractTotal(lineAt(lines, index), total, fs) || TryExtractTotal(lineAt(lines, index - 1), total, fs))
        return total;
    return GetLastCurrDef(lineAt(lines, index + 1), Currency(), fs);
}

template <typename Lines>
Currency ticketItemTotal(const Lines &lines, int index, const TFormatSettings &fs)
{
    Currency total;
    // A ticket item with no total marker on its line counts as zero. Otherwise the lines below may
    // replace that total with the last amount of a "WARTOŚĆ" line, until the next line with a
    // total marker.
    if (!TryExtractTotal(lineAt(lines, index), total, fs))
        return Currency();
    for (int i = index + 1; i < lines.size(); ++i) {
        const QStringView line = lineAt(lines, i);
        if (ContainsChar(line, marker::ItemAmount))
            break;
        if (upperContains(line, u"WARTO\u015A\u0106", QChar(0x015A))) {
            total = GetLastCurrDef(line, total, fs);
            break;
        }
    }
    return total;
}

} // namespace

// ---------------------------------------------------------------- TReceipt

void TReceipt::Clear()
{
    FItems.clear();
    TotalTax = Total = SaleWithoutTax = Currency();
    Hash.clear();
    Timestamp = SaleDate = TDateTime();
    UniqueNo.clear();
    DocType = -1;
    HasStorno = HasDiscount = false;
    Taxes.fill(Currency());
    SaleInPTU.fill(Currency());
    // Rates start at -1 units, not zero, so a rate that ExtractPTUSaleData never set is told apart
    // from a 0 rate that was read.
    TaxRates.fill(Currency::fromUnits(-1));
    No = PrintoutNo = 0;
    TaxPayerId.clear();
}

void TReceipt::AddItem(const QString &name, const QString &ptu, Currency total, Currency quantity)
{
    FItems.append(TReceiptItem{name, ptu, quantity, total, false});
}

const TReceiptItem *TReceipt::Items(int i) const
{
    // Out of range gives null, not an exception.
    return i >= 0 && i < FItems.size() ? &FItems[i] : nullptr;
}

TReceiptItem *TReceipt::Items(int i)
{
    return i >= 0 && i < FItems.size() ? &FItems[i] : nullptr;
}

// ---------------------------------------------------------------- item lines

bool ContainsQuantity(QStringView line, const TFormatSettings &fs)
{
    const QStringView t = line.trimmed();
    // Without a name marker, a line has a quantity when the total marker comes after its first
    // character. With a name marker, any total marker will do; otherwise a quantity must stand
    // right before the last '*'.
    if (!ContainsChar(t, marker::ItemName))
        return IndexOfChar(t, marker::ItemAmount) > 0;
    if (ContainsChar(t, marker::ItemAmount))
        return true;
    const qsizetype star = t.lastIndexOf(QLatin1Char('*'));
    return star > 0 && amountBefore(t, star, fs);
}

bool TryExtractQuantity(QStringView line, Currency &quantity, const TFormatSettings &fs)
{
    const QStringView t = line.trimmed();
    const qsizetype name = IndexOfChar(t, marker::ItemName);
    if (name >= 0) {
        // After the name marker, a 'K' means a code comes first, so the quantity is the first
        // amount after the next space. Without the marker, "K:" plays the same part. When all of
        // these fail, the first amount anywhere on the line is used.
        const bool coded = name + 1 < t.size() && t[name + 1] == QLatin1Char('K');
        if (coded ? amountAfterSpace(t, name + 2, quantity, fs) : firstAmount(t.mid(name + 1), quantity, fs))
            return true;
    } else {
        const qsizetype code = t.indexOf(u"K:");
        if (code >= 0 && amountAfterSpace(t, code + 2, quantity, fs))
            return true;
    }
    return firstAmount(t, quantity, fs);
}

Currency ExtractQuantity(QStringView line, const TFormatSettings &fs)
{
    Currency q;
    if (!TryExtractQuantity(line, q, fs))
        throw EConvertError(QStringLiteral("Brak ilości"));
    return q;
}

bool TryExtractTotal(QStringView line, Currency &total, const TFormatSettings &fs)
{
    const QStringView t = line.trimmed();
    const qsizetype amount = IndexOfChar(t, marker::ItemAmount);
    // The total is the first amount after the total marker.
    return amount >= 0 && firstAmount(t.mid(amount + 1), total, fs);
}

Currency ExtractReceiptItemTotal(const QStringList &lines, int index, const TFormatSettings &fs)
{
    return receiptItemTotal(lines, index, fs);
}

Currency ExtractReceiptItemTotal(const TECopyLines &lines, int index, const TFormatSettings &fs)
{
    return receiptItemTotal(lines, index, fs);
}

Currency ExtractTicketItemTotal(const QStringList &lines, int index, const TFormatSettings &fs)
{
    return ticketItemTotal(lines, index, fs);
}

Currency ExtractTicketItemTotal(const TECopyLines &lines, int index, const TFormatSettings &fs)
{
    return ticketItemTotal(lines, index, fs);
}

QString ExtractInvoicePTU(QStringView line, int amountPos)
{
    // The label ends three characters before the amount and starts after the last space at or
    // before that end. Example: "X 23% 12,34" with the amount at 6 gives end 3 and the label "23".
    // "ZW" is written as "ZW. ".
    const int end = amountPos - 3;
    if (end < 0 || end >= line.size())
        return QString();
    const qsizetype space = line.lastIndexOf(QLatin1Char(' '), end);
    if (space < 0)
        return QString();
    const QStringView label = line.mid(space + 1, end - space);
    return label == QLatin1String("ZW") ? QStringLiteral("ZW. ") : label.toString();
}

void ExtractPTUSaleData(QStringView line, TReceipt &receipt, const TFormatSettings &fs)
{
    // The tax letter is read at column 7. A line without a usable letter sets only the not-taxable
    // sale, from the first amount after the colon.
    const QChar letter = line.size() > 7 ? line[7] : QChar();
    const int index = letter.unicode() < 128 ? TaxIndex(char(letter.unicode())) : -1;
    const qsizetype colon = IndexOfChar(line, QLatin1Char(':'));
    if (index < 0) {
        Currency v;
        if (upperContains(line, u"SP.NIE PODLEGAJ\u0104CA PTU:", QChar(0x0104)) && colon >= 0
            && firstAmount(line.mid(colon + 1), v, fs))
            receipt.SaleWithoutTax = v;
        return;
    }
    const std::size_t k = std::size_t(index);
    // The tax is the line's last amount, and the rate is the first amount after "PTU". The sale is
    // read between the colon and "PTU" with spaces removed, so a grouped "1 234,50" reads whole.
    receipt.Taxes[k] = GetLastCurrDef(line, Currency(), fs);
    const qsizetype ptu = line.indexOf(u"PTU");
    Currency v;
    if (colon >= 0 && ptu > colon) {
        if (firstAmount(line.mid(colon + 1, ptu - colon - 1).toString().remove(QLatin1Char(' ')), v, fs))
            receipt.SaleInPTU[k] = v;
    } else if (colon >= 0 && firstAmount(line.mid(colon + 1), v, fs)) {
        receipt.SaleInPTU[k] = v;
    }
    if (ptu >= 0 && firstAmount(line.mid(ptu + 3), v, fs))
        receipt.TaxRates[k] = v;
}

QString ContainsTaxPayerId(QStringView line)
{
    // The digits and dashes collected so far are the run from `from` on.
    qsizetype from = 0;
    int digits = 0;
    // Any character other than a digit or a dash restarts the run. The first 10 digits, with their
    // dashes, are returned: "NIP 123-456-78-90" gives "123-456-78-90". A longer digit run is cut
    // after its tenth digit.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (isDigit(c)) {
            if (++digits == 10)
                return line.mid(from, i - from + 1).toString();
        } else if (c != QLatin1Char('-')) {
            from = i + 1;
            digits = 0;
        }
    }
    return QString();
}

} // namespace velmor
