/*
 * Reads amounts and tax rates from record bytes or text, lays out fixed-width report lines, and
 * builds tax letters and their descriptions. It also splits gross totals into tax and net and
 * tracks how a rate column combines over many reports. Reading first tries the fast plainAmount
 * parser and falls back to the general conversion. Rates are classified by their Currency value
 * against fixed constants, so "23" and "23.00" match. The combined statistic is kept either as a
 * rate text that may become "mix", or as a TTaxState moved by a transition table.
 */
#include "taxtext.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "common/valuehelpers.h"

#include <QLoggingCategory>

#include <algorithm>
#include <type_traits>

namespace velmor {

namespace {

// An amount as the devices write it: an optional "-", 1 to 13 digits and optionally "."
// with 1 to 4 decimals, nothing else. The general reader gives such a text the same value
// under any decimal separator; this one skips its conversions and copies, which a folder's
// reports would otherwise pay for a million times. False for anything else.
template <typename Char>
bool plainAmount(const Char *p, qsizetype n, Currency &value)
{
    // Characters are made unsigned so that high bytes never pass as digits. The test "code - '0' <
    // 10u" also rejects anything below '0' through unsigned wraparound.
    auto code = [](Char c) { return unsigned(std::make_unsigned_t<Char>(c)); };
    qsizetype i = 0;
    const bool negative = n > 0 && code(p[0]) == '-';
    if (negative)
        ++i;
    std::int64_t raw = 0;
    const qsizetype wholeFrom = i;
    for (; i < n && code(p[i]) - '0' < 10u; ++i) {
        // A fourteenth whole digit is refused. Thirteen digits plus four decimals stay far inside
        // the range of int64.
        if (i - wholeFrom == 13)
            return false;
        raw = raw * 10 + (code(p[i]) - '0');
    }
    if (i == wholeFrom)
        return false;
    int decimals = 0;
    if (i < n && code(p[i]) == '.') {
        // At most four decimals are read. A fifth leaves i short of n, so the end test refuses the
        // text.
        for (++i; i < n && code(p[i]) - '0' < 10u && decimals < 4; ++i, ++decimals)
            raw = raw * 10 + (code(p[i]) - '0');
        // "5." with no decimals is refused.
        if (decimals == 0)
            return false;
    }
    if (i != n)
        return false;
    // Scales to four decimals: "12.5" gives raw 125, then 125000.
    for (; decimals < 4; ++decimals)
        raw *= 10;
    value = Currency::fromRaw(negative ? -raw : raw);
    return true;
}

bool plainAmount(const QByteArray &text, Currency &value)
{
    return plainAmount(text.constData(), text.size(), value);
}

bool plainAmount(const QString &text, Currency &value)
{
    // QChar holds UTF-16 units, so non-ASCII characters never match a digit, '-' or '.'.
    return plainAmount(reinterpret_cast<const char16_t *>(text.constData()), text.size(), value);
}

} // namespace

QString RecordText(const QByteArray &bytes)
{
    return fromCp1250(bytes);
}

Currency RecordRate(const QByteArray &bytes)
{
    Currency value;
    // Text the fast reader refuses, such as text with spaces or a comma, goes through the code
    // page and MyStrToCurr.
    return plainAmount(bytes, value) ? value : MyStrToCurr(RecordText(bytes));
}

Currency RecordRate(const QString &text)
{
    Currency value;
    return plainAmount(text, value) ? value : MyStrToCurr(text);
}

Currency RecordMoney(const QByteArray &bytes)
{
    Currency value;
    // Empty bytes, and text that the fallback cannot read, give the default Currency.
    if (bytes.isEmpty() || plainAmount(bytes, value))
        return value;
    return MyStrToCurrDef(RecordText(bytes), Currency());
}

Q_LOGGING_CATEGORY(lcTaxStat, "velmor.reports.taxstat", QtWarningMsg)

// ---- line layout ----

QString FormatUnderline(int lineLen)
{
    // A negative width gives an empty line.
    return QString(qMax(0, lineLen), QLatin1Char('~'));
}

namespace {

// left, pad spaces and right, built in one allocation: a folder's reports are made
// of hundreds of thousands of such lines.
QString padded(const QString &left, qsizetype pad, QStringView right)
{
    // A text longer than the line is kept whole, just without padding.
    pad = qMax<qsizetype>(0, pad);
    QString line(left.size() + pad + right.size(), Qt::Uninitialized);
    QChar *out = std::copy(left.cbegin(), left.cend(), line.data());
    out = std::fill_n(out, pad, QLatin1Char(' '));
    std::copy(right.cbegin(), right.cend(), out);
    return line;
}

} // namespace

QString FormatCenterLine(const QString &text, int lineLen)
{
    // The text is only padded on the left: 10 characters on a 40-wide line get 15 spaces.
    return padded(QString(), (lineLen - int(text.size())) / 2, text);
}

QString FormatValueLine(const QString &label, const QString &value, int lineLen)
{
    return FormatValueLine(label, QStringView(value), lineLen);
}

QString FormatValueLine(const QString &label, QStringView value, int lineLen)
{
    // An empty value returns the label without padding.
    if (value.isEmpty())
        return label;
    // The value ends at lineLen: "Suma" and "12,00" on a 20-wide line have 11 spaces between them.
    return padded(label, lineLen - label.size() - value.size(), value);
}

QString FormatRightLine(const QString &text, int lineLen)
{
    return padded(QString(), lineLen - text.size(), text);
}

// ---- tax-rate codes ----

namespace {

Currency money(const char *text)
{
    Currency c;
    TryStrToCurr(QString::fromLatin1(text), c, QLatin1Char('.'));
    return c;
}

// The constants are compared by value, so any text that reads as 99.99 is an unused rate.
const Currency RateUnused1 = money("99.99");
const Currency RateUnused2 = money("101");
const Currency RateFree1 = money("98.99");
const Currency RateFree2 = money("100");
const Currency RateFlat = money("99.98");

bool readRate(const QString &text, Currency &value)
{
    if (plainAmount(text, value))
        return true;
    const QString t = text.trimmed();
    // Blank text and "mix" are not rates.
    if (t.isEmpty() || t == QLatin1String("mix"))
        return false;
    try {
        value = MyStrToCurr(t);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

} // namespace

bool IsTaxUnused(const QString &ptu)
{
    // A blank rate counts as unused.
    if (ptu.trimmed().isEmpty())
        return true;
    Currency r;
    return readRate(ptu, r) && (r == RateUnused1 || r == RateUnused2);
}

bool IsTaxUnused(const QByteArray &ptu)
{
    Currency r;
    if (plainAmount(ptu, r))
        return r == RateUnused1 || r == RateUnused2;
    // Bytes the fast reader refuses are unused if they are blank, or else the text test decides.
    return IsValueEmpty(ptu) || IsTaxUnused(RecordText(ptu));
}

bool IsTaxFree(Currency rate)
{
    return rate == RateFree1 || rate == RateFree2;
}

bool IsTaxFree(const QString &ptu)
{
    Currency r;
    return readRate(ptu, r) && IsTaxFree(r);
}

bool IsTaxFree(const QByteArray &ptu)
{
    Currency r;
    return plainAmount(ptu, r) ? IsTaxFree(r) : IsTaxFree(RecordText(ptu));
}

bool IsTaxFlat(const QString &ptu)
{
    Currency r;
    return readRate(ptu, r) && r == RateFlat;
}

bool IsTaxZero(const QString &ptu)
{
    Currency r;
    return readRate(ptu, r) && r.isZero();
}

bool IsValueEmpty(const QString &text)
{
    return text.trimmed().isEmpty();
}

bool IsValueEmpty(const QByteArray &text)
{
    for (const char c : text) {
        // Bytes at 0x80 or above go through the code page before trimming.
        if (static_cast<unsigned char>(c) >= 0x80)
            return IsValueEmpty(RecordText(text)); // 8-bit text has spaces of its own
        // ASCII whitespace is a space, or tab through carriage return.
        if (c != ' ' && (c < '\t' || c > '\r'))
            return false;
    }
    return true;
}

bool SameTaxRate(const QString &a, const QString &b)
{
    Currency x, y;
    // Unreadable text on either side gives false, so "mix" never equals anything, not even "mix".
    return readRate(a, x) && readRate(b, y) && x == y;
}

QString TaxLetter(int index)
{
    // Literals: no allocation for a text asked for on nearly every report line.
    static const QString letters[TaxRateCount] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                                  QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
                                                  QStringLiteral("G")};
    // An index past the table gives the character that many places after 'A'.
    return unsigned(index) < unsigned(TaxRateCount) ? letters[index] : QString(QLatin1Char(char('A' + index)));
}

QString ParseTaxRate(const QString &ptu, bool print, int taxType, bool taxi)
{
    // When not printing, the rate text is kept unless it is unused.
    if (!print)
        return IsTaxUnused(ptu) ? QString() : ptu;
    if (ptu.isEmpty())
        return QString();
    // A taxi with taxType 4 overrides every rate check.
    if (taxi && taxType == 4)
        return QStringLiteral("RYCZAŁT");
    if (IsTaxFree(ptu))
        return QStringLiteral("SP.ZW.PTU");
    if (IsTaxUnused(ptu))
        return QString();
    // Any other rate is printed through RecordRate and MyCurrToStr, followed by '%'.
    return MyCurrToStr(RecordRate(ptu)) + QLatin1Char('%');
}

QString ParseTextTaxDesc1(const QString &ptu, const QString &letter, int taxType, bool invoice, bool taxi)
{
    if (taxi && taxType == 4)
        return QStringLiteral("SP.OP.R");
    // Exempt rates get "SP.ZW." and all others "SP.OP.".
    QString s = (IsTaxFree(ptu) ? QStringLiteral("SP.ZW.") : QStringLiteral("SP.OP.")) + letter;
    if (invoice)
        s += QLatin1String("FV");
    if (taxi && taxType == 3)
        s += QStringLiteral("R-ryczałt");
    return s;
}

QString ParseTextTaxDesc2(const QString &ptu, const QString &letter, int taxType, bool taxi)
{
    if (taxi && taxType == 4)
        return QStringLiteral("R");
    QString s = (IsTaxFree(ptu) ? QString() : QStringLiteral("PTU ")) + letter;
    if (taxi && taxType == 3)
        s += QStringLiteral("R-ryczałt");
    return s;
}

QString ParseTextTaxDesc3(TTaxState state, const QString &letter)
{
    // Unused and exempt rates get no amount line. A mixed column is marked with '+'.
    if (state == tsUnused || state == tsFree)
        return QString();
    QString s = QStringLiteral("Kwota PTU ") + letter;
    if (state == tsMix)
        s += QLatin1Char('+');
    return s;
}

QString ParseTextTaxDesc4(const QString &letter, bool invoice, int taxType, bool taxi)
{
    if (taxi && taxType == 4)
        return QStringLiteral("SP.OP.R");
    QString s = QStringLiteral("SP.OP.") + letter;
    if (invoice)
        s += QLatin1String("FV");
    if (taxi && taxType == 3)
        s += QStringLiteral("R-ryczałt");
    return s;
}

QString GetPTUShortName(const QString &letter, int taxType, bool taxi)
{
    if (taxi && taxType == 4)
        return QStringLiteral("R");
    QString s = QStringLiteral("PTU ") + letter;
    if (taxi && taxType == 3)
        s += QLatin1Char('R');
    return s;
}

QString BuildLetersList(int mask, const QString &suffix)
{
    QStringList parts;
    // Bit i selects letter i: a mask of 5 with an empty suffix gives "A,C".
    for (int i = 0; i < TaxRateCount; ++i)
        if (mask & (1 << i))
            parts << TaxLetter(i) + suffix;
    return parts.join(QLatin1Char(','));
}

// ---- money ----

namespace {

// Products of two amounts need more than 64 bits.
__extension__ typedef __int128 i128;

// num / den in hundredths of the unit, rounded half away from zero, as a Currency.
Currency divRoundCents(i128 num, i128 den)
{
    // Currency raw has 4 decimals; a cent is 100 raw units.
    const i128 d = den * 100;
    const bool neg = (num < 0) != (d < 0);
    i128 n = num < 0 ? -num : num;
    const i128 dd = d < 0 ? -d : d;
    // (2n + dd) / (2dd) is n/dd plus one half, floored, on magnitudes, so half a cent rounds away
    // from zero.
    i128 q = (n * 2 + dd) / (dd * 2);
    if (neg)
        q = -q;
    // Cents go back to raw units by multiplying by 100.
    return Currency::fromRaw(std::int64_t(q * 100));
}

} // namespace

void SplitMoney(Currency taxRate, Currency total, Currency &tax, Currency &taxValue, int taxType, bool newTaxCalc,
                bool taxi)
{
    // For exempt rates, or a taxi with taxType 4, the whole total is the net value and the tax is
    // empty.
    if ((taxi && taxType == 4) || IsTaxFree(taxRate)) {
        tax = Currency();
        taxValue = total;
        return;
    }
    // hundred is 100% in raw units, so den is 100% plus the rate.
    const i128 hundred = i128(100) * Currency::Scale;
    const i128 den = hundred + taxRate.raw();
    if (den == 0) { // a rate of -100%: nothing sensible to split
        tax = Currency();
        taxValue = total;
        return;
    }
    // Total 123.00 at rate 23 gives 23.00 tax and 100.00 net. The new mode rounds the tax and
    // leaves the rest as net; the old mode rounds the net and leaves the rest as tax.
    if (newTaxCalc) {
        tax = divRoundCents(i128(total.raw()) * taxRate.raw(), den);
        taxValue = total - tax;
    } else {
        taxValue = divRoundCents(i128(total.raw()) * hundred, den);
        tax = total - taxValue;
    }
}

// ---- tax statistics ----

namespace {

enum RateClass { rcUnused, rcFlat, rcExempt, rcZero, rcOther, RateClassCount };

RateClass classify(const QString &ptu)
{
    if (IsTaxUnused(ptu))
        return rcUnused;
    if (IsTaxFlat(ptu))
        return rcFlat;
    if (IsTaxFree(ptu))
        return rcExempt;
    if (IsTaxZero(ptu))
        return rcZero;
    return rcOther;
}

// Cells: a state, or one of these two rules.
constexpr int AsOther = 5; // treat the rate like any other rate
constexpr int Compare = 6; // tsTax when the rate equals the statistic, else tsMix

// Rows: previous state; columns: unused, flat, exempt, zero, other rate.
constexpr int StateTable[5][RateClassCount] = {
    /* tsUnused */ {tsUnused, tsUnused, tsFree, tsZero, tsTax},
    /* tsTax    */ {tsTax, AsOther, tsTax, AsOther, Compare},
    /* tsFree   */ {tsFree, AsOther, tsFree, tsZero, tsTax},
    /* tsMix    */ {tsMix, tsMix, tsMix, tsMix, tsMix},
    /* tsZero   */ {tsZero, AsOther, tsZero, tsZero, tsMix},
};

const QString ZeroAsExempt = QStringLiteral("98.99");

} // namespace

const char *TaxStateName(TTaxState state)
{
    static const char *const names[] = {"tsUnused", "tsTax", "tsFree", "tsMix", "tsZero"};
    return unsigned(state) < 5 ? names[state] : "?";
}

QString SetTaxStat(const QString &ptu, const QString &statistic)
{
    // A zero rate is recorded as the exempt text, so 0% and exempt combine without becoming "mix".
    const QString rate = IsTaxZero(ptu) ? ZeroAsExempt : ptu;
    const QString previous = IsTaxZero(statistic) ? ZeroAsExempt : statistic;
    QString result;
    // After an unused or exempt statistic, the new rate is taken. Once the statistic is "mix" it
    // stays "mix", because "mix" is never a rate.
    if (IsTaxUnused(previous) || IsTaxFree(previous))
        result = rate;
    else if (!SameTaxRate(rate, previous))
        result = QStringLiteral("mix");
    else
        result = rate;
    // Logs only the step into "mix".
    if (result == QLatin1String("mix") && statistic != QLatin1String("mix"))
        qCDebug(lcTaxStat) << "statistic" << statistic << "->" << result << "rate" << ptu;
    return result;
}

TTaxState SetTaxStat(const QString &ptu, const QString &statistic, TTaxState state)
{
    // A state outside the table is treated as unused.
    const int row = unsigned(state) < 5 ? int(state) : int(tsUnused);
    int cell = StateTable[row][classify(ptu)];
    // A tsTax state meeting a flat or zero rate uses the other-rate column, so it falls to the
    // Compare rule.
    if (cell == AsOther)
        cell = StateTable[row][rcOther];
    TTaxState result;
    // Equal rates keep tsTax. Any other rate makes tsMix, for example 23 after 8.
    if (cell == Compare)
        result = SameTaxRate(ptu, statistic) ? tsTax : tsMix;
    else
        result = TTaxState(cell);
    if (result == tsMix && state != tsMix)
        qCDebug(lcTaxStat) << "state" << TaxStateName(state) << "->" << TaxStateName(result) << "rate" << ptu
                           << "statistic" << statistic;
    return result;
}

// ---- misc ----

int StrToIntStrict(const QString &text)
{
    bool ok = false;
    // Surrounding whitespace is ignored. Text that is not a whole number throws EConvertError.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' nie jest poprawną liczbą całkowitą").arg(text));
    return v;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

QString CreateReportFileName(const QString &name)
{
    bool ok = false;
    // Names whose first four characters do not read as a number above 0 are returned unchanged.
    const int n = name.left(4).toInt(&ok);
    if (!ok || n == 0)
        return name;
    // Groups files in folders of 100: "0123x" goes to "0100/0123x", and "0042x" goes to
    // "0001/0042x".
    const int folder = n < 100 ? 1 : (n / 100) * 100;
    return QString::asprintf("%4.4d", folder) + QLatin1Char('/') + name;
}

} // namespace velmor
