/*
 * Parses and formats the text fields of device replies and files: fixed-position dates, times,
 * currency amounts, and the first or last amount in a line. Integer fields go through fieldAt, and
 * each date layout is a FieldSpec table read by decodeFields. Every currency parse ends in
 * TryStrToCurr, which accepts one given decimal separator. The wrappers swap in the other
 * separator, drop space thousands separators or cut a number out of surrounding text, using
 * QVarLengthArray buffers for the copies. Throwing variants wrap the Try ones in EConvertError;
 * Def variants return the default instead.
 */
#include "valuehelpers.h"

#include "errors.h"

#include <QVarLengthArray>
#include <limits>
#include <optional>

namespace velmor {

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Room for a line of device text; longer texts go to the heap.
using TextBuffer = QVarLengthArray<QChar, 128>;

QStringView viewOf(const TextBuffer &buffer)
{
    return QStringView(buffer.constData(), buffer.size());
}

// A fixed-position field as a decimal integer after leading blanks (optional sign).
std::optional<int> fieldAt(QStringView s, int pos1, int len)
{
    // pos1 counts from 1, so field (7, 4) covers characters 7 to 10 of "05.03.2024", the year.
    const QStringView f = s.mid(pos1 - 1, len);
    int i = 0;
    // Only leading blanks are skipped. A blank after the digits, as in "5 ", makes the field
    // invalid, and so does a field of blanks alone.
    while (i < f.size() && f[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < f.size() && (f[i] == QLatin1Char('-') || f[i] == QLatin1Char('+'))) {
        negative = f[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= f.size())
        return std::nullopt;
    int v = 0;
    for (; i < f.size(); ++i) {
        if (!isDigit(f[i]))
            return std::nullopt;
        // The bound is checked before multiplying: 2147483647 is accepted, but for 2147483648 v is
        // 214748364 against a bound of (2147483647 - 8) / 10 = 214748363, so it is rejected.
        const int digit = f[i].unicode() - '0';
        // A digit run from a file may be of any length: beyond int it is no field value.
        if (v > (std::numeric_limits<int>::max() - digit) / 10)
            return std::nullopt;
        v = v * 10 + digit;
    }
    return negative ? -v : v;
}

// One fixed-position field: a 1-based start and a length. A length of 0 marks a field outside the
// layout, whose value stays 0.
struct FieldSpec
{
    int pos;
    int len;
};

// Reads the fields; with all valid and forming a real date-time returns it. anyNonZero
// tells whether some field read as a non-zero number.
std::optional<TDateTime> decodeFields(QStringView s, const FieldSpec (&fields)[6], bool *anyNonZero = nullptr)
{
    int v[6] = {0, 0, 0, 0, 0, 0};
    bool ok = true;
    bool nonZero = false;
    // Every field is read even after a failure, so anyNonZero covers all fields that parsed.
    for (int i = 0; i < 6; ++i) {
        if (fields[i].len == 0)
            continue;
        const auto f = fieldAt(s, fields[i].pos, fields[i].len);
        if (!f) {
            ok = false;
            continue;
        }
        v[i] = *f;
        nonZero = nonZero || *f != 0;
    }
    if (anyNonZero)
        *anyNonZero = nonZero;
    if (!ok)
        return std::nullopt;
    // order: year, month, day, hour, minute, second
    return TDateTime::encode(v[0], v[1], v[2], v[3], v[4], v[5]);
}

// Layouts in year, month, day, hour, minute, second order: "dd.mm.yyyy", "dd.mm.yyyy hh:nn",
// "yyyy-mm-dd hh:nn:ss" and "yyyymmddhhnn". Only positions are read; the separator characters are
// never checked.
constexpr FieldSpec DateSpec[6] = {{7, 4}, {4, 2}, {1, 2}, {0, 0}, {0, 0}, {0, 0}};
constexpr FieldSpec DateTimeSpec[6] = {{7, 4}, {4, 2}, {1, 2}, {12, 2}, {15, 2}, {0, 0}};
constexpr FieldSpec FullSpec[6] = {{1, 4}, {6, 2}, {9, 2}, {12, 2}, {15, 2}, {18, 2}};
constexpr FieldSpec R5Spec[6] = {{1, 4}, {5, 2}, {7, 2}, {9, 2}, {11, 2}, {0, 0}};

EConvertError notAnAmount(const QString &s)
{
    return EConvertError(QStringLiteral("\"%1\" nie jest poprawną kwotą").arg(s));
}

} // namespace

TDateTime MyStrToDate(const QString &s, TDateTime defaultValue)
{
    return MyStrToDate(QStringView(s), defaultValue);
}

TDateTime MyStrToDate(QStringView s, TDateTime defaultValue)
{
    // Only the date form trims. The date-time forms read positions in the text as given, so a
    // leading blank shifts every field.
    return decodeFields(s.trimmed(), DateSpec).value_or(defaultValue);
}

TDateTime MyStrToDateTime(const QString &s, TDateTime defaultValue)
{
    return decodeFields(s, DateTimeSpec).value_or(defaultValue);
}

TDateTime MyStrToDateTimeDef(const QString &s, TDateTime defaultValue)
{
    bool anyNonZero = false;
    const auto v = decodeFields(s, DateTimeSpec, &anyNonZero);
    if (v)
        return *v;
    // When decoding fails, a text whose fields are all zero or unreadable, an empty one for
    // instance, gives TDateTime() rather than the default.
    return anyNonZero ? defaultValue : TDateTime();
}

TDateTime FullStrToDateTime(const QString &s, TDateTime defaultValue)
{
    return decodeFields(s, FullSpec).value_or(defaultValue);
}

TDateTime FullStrToDateTimeDef(const QString &s, TDateTime defaultValue)
{
    // The same as FullStrToDateTime, with no special case for zero fields as in
    // MyStrToDateTimeDef.
    return FullStrToDateTime(s, defaultValue);
}

TDateTime R5StrToDateTimeDef(const QString &s, TDateTime defaultValue)
{
    return decodeFields(s, R5Spec).value_or(defaultValue);
}

TDateTime MyStrToTime(const QString &s)
{
    return MyStrToTime(QStringView(s));
}

TDateTime MyStrToTime(QStringView s)
{
    const QStringView t = s.trimmed();
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    const auto fail = [] { return EConvertError(QStringLiteral("Zły format czasu")); };
    // Hours and minutes may have any digit count and leading blanks, so "7:5" reads as 07:05. A
    // second colon, as in "7:05:00", lands in the minutes field and fails.
    if (colon < 0)
        throw fail();
    const QStringView hs = t.left(colon);
    const QStringView ms = t.mid(colon + 1);
    const auto h = fieldAt(hs, 1, int(hs.size()));
    const auto m = fieldAt(ms, 1, int(ms.size()));
    if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59)
        throw fail();
    // A fraction of a day below 1: "14:30" gives (14 * 60 + 30) / 1440 = 0.604166...
    return TDateTime((*h * 60.0 + *m) / 1440.0);
}

bool TryStrToCurr(const QString &s, Currency &value, QChar decimalSeparator)
{
    return TryStrToCurr(QStringView(s), value, decimalSeparator);
}

bool TryStrToCurr(QStringView s, Currency &value, QChar decimalSeparator)
{
    int i = 0;
    const int n = int(s.size());
    while (i < n && s[i].isSpace())
        ++i;
    int end = n;
    while (end > i && s[end - 1].isSpace())
        --end;
    bool negative = false;
    if (i < end && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    // Magnitude in units of 1/100000 so the fifth decimal can round.
    constexpr std::uint64_t Limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) / 100;
    // Limit / 1000 caps the whole part near 9.2e13, so whole * 10000 plus the decimals stays
    // within the int64 raw value.
    std::uint64_t whole = 0;
    int digits = 0;
    // digits counts whole and decimal digits together, so ",5" and "5," parse, but a sign or a
    // separator alone does not.
    for (; i < end && isDigit(s[i]); ++i, ++digits) {
        whole = whole * 10 + std::uint64_t(s[i].unicode() - '0');
        if (whole > Limit / 1000)
            return false;
    }
    std::uint64_t frac = 0; // five decimals
    int fracDigits = 0;
    bool roundUp = false;
    if (i < end && s[i] == decimalSeparator) {
        ++i;
        for (; i < end && isDigit(s[i]); ++i, ++digits) {
            // Decimals past the fifth are read and dropped; only the fifth decides the rounding.
            if (fracDigits < 5)
                frac = frac * 10 + std::uint64_t(s[i].unicode() - '0');
            ++fracDigits;
        }
    }
    if (i != end || digits == 0)
        return false;
    for (int k = fracDigits; k < 5; ++k)
        frac *= 10;
    // Example with separator ',': "12,345678" keeps frac 34567, the 7 rounds up, and raw = 12 *
    // 10000 + 3456 + 1 = 123457. Rounding works on the magnitude, so a negative amount rounds away
    // from zero.
    roundUp = frac % 10 >= 5;
    std::uint64_t raw = whole * 10000 + frac / 10 + (roundUp ? 1 : 0);
    value = Currency::fromRaw(negative ? -std::int64_t(raw) : std::int64_t(raw));
    return true;
}

namespace {

// The system format first, then with the first "." (or "," when the system's separator is
// ".") swapped for the decimal separator.
bool tryStrToCurrEitherSeparator(QStringView s, Currency &v, const TFormatSettings &fs)
{
    const QStringView t = s.trimmed();
    if (TryStrToCurr(t, v, fs.DecimalSeparator))
        return true;
    const bool dot = fs.DecimalSeparator == QLatin1Char('.');
    // Only the first other separator is swapped. With ',' as system separator, "12.50" becomes
    // "12,50" and parses, while "1.234.56" becomes "1,234.56" and fails.
    const qsizetype p = t.indexOf(dot ? QLatin1Char(',') : QLatin1Char('.'));
    if (p < 0)
        return false;
    TextBuffer swapped(t.begin(), t.end());
    swapped[p] = fs.DecimalSeparator;
    return TryStrToCurr(viewOf(swapped).trimmed(), v, fs.DecimalSeparator);
}

} // namespace

Currency MyStrToCurr(const QString &s, const TFormatSettings &fs)
{
    Currency v;
    if (tryStrToCurrEitherSeparator(s, v, fs))
        return v;
    throw notAnAmount(s);
}

Currency MyStrToCurr(const QString &s)
{
    return MyStrToCurr(s, TFormatSettings::system());
}

Currency MyStrToCurrDef(const QString &s, Currency defaultValue, const TFormatSettings &fs)
{
    return MyStrToCurrDef(QStringView(s), defaultValue, fs);
}

Currency MyStrToCurrDef(QStringView s, Currency defaultValue, const TFormatSettings &fs)
{
    Currency v;
    // An empty text gives the default without any parsing.
    return !s.isEmpty() && tryStrToCurrEitherSeparator(s, v, fs) ? v : defaultValue;
}

Currency MyStrToCurrDef(const QString &s, Currency defaultValue)
{
    return MyStrToCurrDef(s, defaultValue, TFormatSettings::system());
}

namespace {

// Whether the separator at i stands between digits and is followed by exactly three digits
// and then the end, another separator, "," or ".".
bool isThousandSeparatorAt(QStringView s, qsizetype i, QChar sep)
{
    const qsizetype n = s.size();
    // Example with a space: in "1 234 567,89" both spaces qualify, the second because "," follows
    // its three digits. In "12 3456" the space is followed by four digits and stays.
    if (i < 1 || i + 3 >= n || s[i] != sep || !isDigit(s[i - 1]))
        return false;
    if (!isDigit(s[i + 1]) || !isDigit(s[i + 2]) || !isDigit(s[i + 3]))
        return false;
    const qsizetype after = i + 4;
    return after == n || s[after] == sep || s[after] == QLatin1Char(',') || s[after] == QLatin1Char('.');
}

qsizetype firstThousandSeparator(QStringView s, QChar sep)
{
    // A plain loop with the cheap tests first: the separator is a space, and lines hold many.
    for (qsizetype i = 1; i + 3 < s.size(); ++i)
        if (s[i] == sep && isDigit(s[i + 1]) && isDigit(s[i - 1]) && isThousandSeparatorAt(s, i, sep))
            return i;
    return -1;
}

// The text without its thousands separators: the text itself when it has none (the common
// case, which costs no copy), else the copy made in `buffer`.
QStringView withoutThousandSeparators(QStringView s, QChar sep, TextBuffer &buffer)
{
    const qsizetype first = firstThousandSeparator(s, sep);
    if (first < 0)
        return s;
    buffer.clear();
    buffer.append(s.data(), first);
    // Each later position is tested against the original text rather than the copy, so removing
    // one separator does not change the verdict on the next.
    for (qsizetype i = first + 1; i < s.size(); ++i)
        if (!isThousandSeparatorAt(s, i, sep))
            buffer.append(s[i]);
    return viewOf(buffer);
}

} // namespace

QString StringWithoutThousandSeparators(const QString &s, QChar sep)
{
    TextBuffer buffer;
    const QStringView out = withoutThousandSeparators(s, sep, buffer);
    // The same data pointer means nothing was removed, so the original string is returned without
    // a copy.
    return out.data() == s.constData() ? s : out.toString();
}

namespace {

bool isNumberChar(QChar c)
{
    return isDigit(c) || c == QLatin1Char(',') || c == QLatin1Char('.');
}

bool convertFound(QStringView number, bool negative, Currency &value, const TFormatSettings &fs)
{
    // One extra slot holds the sign; the buffer size is fixed up front and n counts the characters
    // used.
    TextBuffer t(number.size() + 1);
    qsizetype n = 0;
    if (negative)
        t[n++] = QLatin1Char('-');
    int seps = 0;
    for (QChar c : number) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            c = fs.DecimalSeparator;
            ++seps;
        }
        t[n++] = c;
    }
    // Every ',' or '.' becomes the decimal separator, so a run with two fails. Examples:
    // "1.234,56", or "12.50." at the end of a sentence.
    return seps <= 1 && TryStrToCurr(QStringView(t.constData(), n), value, fs.DecimalSeparator);
}

} // namespace

bool TryGetLastCurr(const QString &text, Currency &value, bool removeThousandSeparators, const TFormatSettings &fs)
{
    return TryGetLastCurr(QStringView(text), value, removeThousandSeparators, fs);
}

bool TryGetLastCurr(QStringView text, Currency &value, bool removeThousandSeparators, const TFormatSettings &fs)
{
    TextBuffer buffer;
    // Only spaces are taken as thousands separators here, whatever fs holds.
    const QStringView s = removeThousandSeparators ? withoutThousandSeparators(text, QLatin1Char(' '), buffer) : text;
    qsizetype end = s.size() - 1;
    // Example: "Suma: 1 234,50 PLN" becomes "Suma: 1234,50 PLN"; the backward scan skips " PLN"
    // and the run is "1234,50".
    while (end >= 0 && !isNumberChar(s[end]))
        --end;
    if (end < 0)
        return false;
    qsizetype begin = end;
    while (begin > 0 && isNumberChar(s[begin - 1]))
        --begin;
    // Only a '-' directly before the run makes the amount negative, so "Suma - 12,50" is positive
    // because of the space.
    const bool negative = begin > 0 && s[begin - 1] == QLatin1Char('-');
    return convertFound(s.mid(begin, end - begin + 1), negative, value, fs);
}

bool TryGetLastCurr(const QString &s, Currency &value, bool removeThousandSeparators)
{
    return TryGetLastCurr(s, value, removeThousandSeparators, TFormatSettings::system());
}

Currency GetLastCurr(const QString &s, const TFormatSettings &fs)
{
    Currency v;
    if (!TryGetLastCurr(s, v, true, fs))
        throw EConvertError(QStringLiteral("Currency format exception"));
    return v;
}

Currency GetLastCurr(const QString &s)
{
    return GetLastCurr(s, TFormatSettings::system());
}

Currency GetLastCurrDef(const QString &s, Currency defaultValue, const TFormatSettings &fs)
{
    return GetLastCurrDef(QStringView(s), defaultValue, fs);
}

Currency GetLastCurrDef(QStringView s, Currency defaultValue, const TFormatSettings &fs)
{
    Currency v;
    return TryGetLastCurr(s, v, true, fs) ? v : defaultValue;
}

Currency GetLastCurrDef(const QString &s, Currency defaultValue)
{
    return GetLastCurrDef(s, defaultValue, TFormatSettings::system());
}

bool TryGetFirstCurr(const QString &text, Currency &value, bool removeThousandSeparators, const TFormatSettings &fs)
{
    return TryGetFirstCurr(QStringView(text), value, removeThousandSeparators, fs);
}

bool TryGetFirstCurr(QStringView text, Currency &value, bool removeThousandSeparators, const TFormatSettings &fs)
{
    TextBuffer buffer;
    const QStringView s = removeThousandSeparators ? withoutThousandSeparators(text, QLatin1Char(' '), buffer) : text;
    const qsizetype n = s.size();
    qsizetype begin = 0;
    while (begin < n && !isNumberChar(s[begin]))
        ++begin;
    // A number made of the last character alone does not count.
    if (begin >= n - 1)
        return false;
    qsizetype end = begin;
    while (end + 1 < n && isNumberChar(s[end + 1]))
        ++end;
    const bool negative = begin > 0 && s[begin - 1] == QLatin1Char('-');
    return convertFound(s.mid(begin, end - begin + 1), negative, value, fs);
}

bool TryGetFirstCurr(const QString &s, Currency &value, bool removeThousandSeparators)
{
    return TryGetFirstCurr(s, value, removeThousandSeparators, TFormatSettings::system());
}

Currency GetFirstCurr(const QString &s, const TFormatSettings &fs)
{
    Currency v;
    if (!TryGetFirstCurr(s, v, true, fs))
        throw EConvertError(QStringLiteral("Currency format exception"));
    return v;
}

Currency GetFirstCurr(const QString &s)
{
    return GetFirstCurr(s, TFormatSettings::system());
}

Currency GetFirstCurrDef(const QString &s, Currency defaultValue, const TFormatSettings &fs)
{
    return GetFirstCurrDef(QStringView(s), defaultValue, fs);
}

Currency GetFirstCurrDef(QStringView s, Currency defaultValue, const TFormatSettings &fs)
{
    Currency v;
    return TryGetFirstCurr(s, v, true, fs) ? v : defaultValue;
}

Currency GetFirstCurrDef(const QString &s, Currency defaultValue)
{
    return GetFirstCurrDef(s, defaultValue, TFormatSettings::system());
}

QString MyCurrToStr(Currency value)
{
    // Uses '.' regardless of the system settings.
    return value.toString(2, QLatin1Char('.'));
}

QString CurrToStr(Currency value, const TFormatSettings &fs)
{
    // Trailing zeros, then a bare separator, are cut: "12,5000" becomes "12,5" and "12,0000"
    // becomes "12".
    QString s = value.toString(4, fs.DecimalSeparator);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(fs.DecimalSeparator))
        s.chop(1);
    return s;
}

bool CompareCurrency(const QString &s, Currency value, const TFormatSettings &fs)
{
    // "mix" and an empty text never equal an amount, and an unparsable text compares unequal
    // instead of throwing.
    if (s.isEmpty() || s == QLatin1String("mix"))
        return false;
    try {
        return MyStrToCurr(s, fs) == value;
    } catch (const EConvertError &) {
        return false;
    }
}

bool CompareCurrency(const QString &s, Currency value)
{
    return CompareCurrency(s, value, TFormatSettings::system());
}

QString GetLastInt(const QString &s)
{
    const QString t = s.trimmed();
    int i = int(t.size()) - 1;
    // Walks back over the trailing digits of the trimmed text: "Nr 0042" gives "0042", and "abc"
    // gives an empty string.
    while (i >= 0 && isDigit(t[i]))
        --i;
    if (i < 0)
        return QString();
    return t.mid(i + 1);
}

} // namespace velmor
