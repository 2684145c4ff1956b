#include "receipt.h"

#include "analysis/ecopytext.h"
#include "common/errors.h"
#include "common/valuehelpers.h"

namespace velmor {

namespace {

QString lineAt(const QStringList &lines, int index)
{
    return index >= 0 && index < lines.size() ? lines[index] : QString();
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool firstAmount(const QString &text, Currency &value, const TFormatSettings &fs)
{
    return TryGetFirstCurr(text, value, true, fs);
}

// The run of digits, "," and "." right before `pos` reads as an amount.
bool amountBefore(const QString &text, qsizetype pos, const TFormatSettings &fs)
{
    qsizetype begin = pos;
    while (begin > 0 && (isDigit(text[begin - 1]) || text[begin - 1] == QLatin1Char(',')
                         || text[begin - 1] == QLatin1Char('.')))
        --begin;
    Currency v;
    return begin < pos && TryGetLastCurr(text.mid(begin, pos - begin), v, false, fs);
}

// The first amount after the first space found from index `from` on.
bool amountAfterSpace(const QString &text, qsizetype from, Currency &value, const TFormatSettings &fs)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '), qMin(from, text.size()));
    return space >= 0 && firstAmount(text.mid(space + 1), value, fs);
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
    return i >= 0 && i < FItems.size() ? &FItems[i] : nullptr;
}

TReceiptItem *TReceipt::Items(int i)
{
    return i >= 0 && i < FItems.size() ? &FItems[i] : nullptr;
}

// ---------------------------------------------------------------- item lines

bool ContainsQuantity(const QString &line, const TFormatSettings &fs)
{
    const QString t = line.trimmed();
    if (!t.contains(marker::ItemName))
        return t.indexOf(marker::ItemAmount) > 0;
    if (t.contains(marker::ItemAmount))
        return true;
    const qsizetype star = t.lastIndexOf(QLatin1Char('*'));
    return star > 0 && amountBefore(t, star, fs);
}

bool TryExtractQuantity(const QString &line, Currency &quantity, const TFormatSettings &fs)
{
    const QString t = line.trimmed();
    const qsizetype name = t.indexOf(marker::ItemName);
    if (name >= 0) {
        const bool coded = name + 1 < t.size() && t[name + 1] == QLatin1Char('K');
        if (coded ? amountAfterSpace(t, name + 2, quantity, fs) : firstAmount(t.mid(name + 1), quantity, fs))
            return true;
    } else {
        const qsizetype code = t.indexOf(QLatin1String("K:"));
        if (code >= 0 && amountAfterSpace(t, code + 2, quantity, fs))
            return true;
    }
    return firstAmount(t, quantity, fs);
}

Currency ExtractQuantity(const QString &line, const TFormatSettings &fs)
{
    Currency q;
    if (!TryExtractQuantity(line, q, fs))
        throw EConvertError(QStringLiteral("Brak ilości"));
    return q;
}

bool TryExtractTotal(const QString &line, Currency &total, const TFormatSettings &fs)
{
    const QString t = line.trimmed();
    const qsizetype amount = t.indexOf(marker::ItemAmount);
    return amount >= 0 && firstAmount(t.mid(amount + 1), total, fs);
}

Currency ExtractReceiptItemTotal(const QStringList &lines, int index, const TFormatSettings &fs)
{
    Currency total;
    if (TryExtractTotal(lineAt(lines, index), total, fs) || TryExtractTotal(lineAt(lines, index - 1), total, fs))
        return total;
    return GetLastCurrDef(lineAt(lines, index + 1), Currency(), fs);
}

Currency ExtractTicketItemTotal(const QStringList &lines, int index, const TFormatSettings &fs)
{
    Currency total;
    if (!TryExtractTotal(lineAt(lines, index), total, fs))
        return Currency();
    for (int i = index + 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.contains(marker::ItemAmount))
            break;
        if (line.toUpper().contains(QStringLiteral("WARTOŚĆ"))) {
            total = GetLastCurrDef(line, total, fs);
            break;
        }
    }
    return total;
}

QString ExtractInvoicePTU(const QString &line, int amountPos)
{
    const int end = amountPos - 3;
    if (end < 0 || end >= line.size())
        return QString();
    const qsizetype space = line.lastIndexOf(QLatin1Char(' '), end);
    if (space < 0)
        return QString();
    const QString label = line.mid(space + 1, end - space);
    return label == QLatin1String("ZW") ? QStringLiteral("ZW. ") : label;
}

void ExtractPTUSaleData(const QString &line, TReceipt &receipt, const TFormatSettings &fs)
{
    const QChar letter = line.size() > 7 ? line[7] : QChar();
    const int index = letter.unicode() < 128 ? TaxIndex(char(letter.unicode())) : -1;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (index < 0) {
        Currency v;
        if (line.toUpper().contains(QStringLiteral("SP.NIE PODLEGAJĄCA PTU:")) && colon >= 0
            && firstAmount(line.mid(colon + 1), v, fs))
            receipt.SaleWithoutTax = v;
        return;
    }
    const std::size_t k = std::size_t(index);
    receipt.Taxes[k] = GetLastCurrDef(line, Currency(), fs);
    const qsizetype ptu = line.indexOf(QLatin1String("PTU"));
    Currency v;
    if (colon >= 0 && ptu > colon) {
        if (firstAmount(line.mid(colon + 1, ptu - colon - 1).remove(QLatin1Char(' ')), v, fs))
            receipt.SaleInPTU[k] = v;
    } else if (colon >= 0 && firstAmount(line.mid(colon + 1), v, fs)) {
        receipt.SaleInPTU[k] = v;
    }
    if (ptu >= 0 && firstAmount(line.mid(ptu + 3), v, fs))
        receipt.TaxRates[k] = v;
}

QString ContainsTaxPayerId(const QString &line)
{
    QString collected;
    int digits = 0;
    for (QChar c : line) {
        if (isDigit(c)) {
            collected += c;
            if (++digits == 10)
                return collected;
        } else if (c == QLatin1Char('-')) {
            collected += c;
        } else {
            collected.clear();
            digits = 0;
        }
    }
    return QString();
}

} // namespace velmor
