#include "valuehelpers.h"

#include "errors.h"

#include <QVector>
#include <limits>
#include <optional>

namespace velmor {

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A fixed-position field as a decimal integer after leading blanks (optional sign).
std::optional<int> fieldAt(const QString &s, int pos1, int len)
{
    const QString f = s.mid(pos1 - 1, len);
    int i = 0;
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
        v = v * 10 + (f[i].unicode() - '0');
    }
    return negative ? -v : v;
}

struct FieldSpec
{
    int pos;
    int len;
};

// Reads the fields; with all valid and forming a real date-time returns it. anyNonZero
// tells whether some field read as a non-zero number.
std::optional<TDateTime> decodeFields(const QString &s, const FieldSpec (&fields)[6], bool *anyNonZero = nullptr)
{
    int v[6] = {0, 0, 0, 0, 0, 0};
    bool ok = true;
    bool nonZero = false;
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
    return anyNonZero ? defaultValue : TDateTime();
}

TDateTime FullStrToDateTime(const QString &s, TDateTime defaultValue)
{
    return decodeFields(s, FullSpec).value_or(defaultValue);
}

TDateTime FullStrToDateTimeDef(const QString &s, TDateTime defaultValue)
{
    return FullStrToDateTime(s, defaultValue);
}

TDateTime R5StrToDateTimeDef(const QString &s, TDateTime defaultValue)
{
    return decodeFields(s, R5Spec).value_or(defaultValue);
}

TDateTime MyStrToTime(const QString &s)
{
    const QString t = s.trimmed();
    const int colon = t.indexOf(QLatin1Char(':'));
    const auto fail = [] { return EConvertError(QStringLiteral("Zły format czasu")); };
    if (colon < 0)
        throw fail();
    const QString hs = t.left(colon);
    const QString ms = t.mid(colon + 1);
    const auto h = fieldAt(hs, 1, int(hs.size()));
    const auto m = fieldAt(ms, 1, int(ms.size()));
    if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59)
        throw fail();
    return TDateTime((*h * 60.0 + *m) / 1440.0);
}

bool TryStrToCurr(const QString &s, Currency &value, QChar decimalSeparator)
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
    std::uint64_t whole = 0;
    int digits = 0;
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
            if (fracDigits < 5)
                frac = frac * 10 + std::uint64_t(s[i].unicode() - '0');
            ++fracDigits;
        }
    }
    if (i != end || digits == 0)
        return false;
    for (int k = fracDigits; k < 5; ++k)
        frac *= 10;
    roundUp = frac % 10 >= 5;
    std::uint64_t raw = whole * 10000 + frac / 10 + (roundUp ? 1 : 0);
    value = Currency::fromRaw(negative ? -std::int64_t(raw) : std::int64_t(raw));
    return true;
}

Currency MyStrToCurr(const QString &s, const TFormatSettings &fs)
{
    QString t = s.trimmed();
    Currency v;
    if (TryStrToCurr(t, v, fs.DecimalSeparator))
        return v;
    if (fs.DecimalSeparator == QLatin1Char('.')) {
        const int p = t.indexOf(QLatin1Char(','));
        if (p >= 0)
            t[p] = QLatin1Char('.');
    } else {
        const int p = t.indexOf(QLatin1Char('.'));
        if (p >= 0)
            t[p] = fs.DecimalSeparator;
    }
    if (TryStrToCurr(t.trimmed(), v, fs.DecimalSeparator))
        return v;
    throw notAnAmount(s);
}

Currency MyStrToCurr(const QString &s)
{
    return MyStrToCurr(s, TFormatSettings::system());
}

Currency MyStrToCurrDef(const QString &s, Currency defaultValue, const TFormatSettings &fs)
{
    if (s.isEmpty())
        return defaultValue;
    try {
        return MyStrToCurr(s, fs);
    } catch (const EConvertError &) {
        return defaultValue;
    }
}

Currency MyStrToCurrDef(const QString &s, Currency defaultValue)
{
    return MyStrToCurrDef(s, defaultValue, TFormatSettings::system());
}

QString StringWithoutThousandSeparators(const QString &s, QChar sep)
{
    enum Mark : char { Keep, Marker, Remove };
    const int n = int(s.size());
    QVector<char> mark(n, Keep);
    // positions 2..length-1 (1-based) with a digit on each side
    for (int i = 1; i + 1 < n; ++i)
        if (s[i] == sep && isDigit(s[i - 1]) && isDigit(s[i + 1]))
            mark[i] = Marker;
    for (int i = 0; i < n; ++i) {
        if (mark[i] != Marker)
            continue;
        if (i + 3 >= n || !isDigit(s[i + 1]) || !isDigit(s[i + 2]) || !isDigit(s[i + 3]))
            continue;
        const int after = i + 4;
        if (after == n || mark[after] == Marker || s[after] == sep || s[after] == QLatin1Char(',')
            || s[after] == QLatin1Char('.'))
            mark[i] = Remove;
    }
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        if (mark[i] != Remove)
            out += s[i];
    return out;
}

namespace {

bool isNumberChar(QChar c)
{
    return isDigit(c) || c == QLatin1Char(',') || c == QLatin1Char('.');
}

bool convertFound(const QString &number, bool negative, Currency &value, const TFormatSettings &fs)
{
    QString t = number;
    int seps = 0;
    for (QChar &c : t)
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            c = fs.DecimalSeparator;
            ++seps;
        }
    if (seps > 1)
        return false;
    if (negative)
        t.prepend(QLatin1Char('-'));
    return TryStrToCurr(t, value, fs.DecimalSeparator);
}

} // namespace

bool TryGetLastCurr(const QString &text, Currency &value, bool removeThousandSeparators, const TFormatSettings &fs)
{
    const QString s = removeThousandSeparators ? StringWithoutThousandSeparators(text, QLatin1Char(' ')) : text;
    int end = int(s.size()) - 1;
    while (end >= 0 && !isNumberChar(s[end]))
        --end;
    if (end < 0)
        return false;
    int begin = end;
    while (begin > 0 && isNumberChar(s[begin - 1]))
        --begin;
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
    Currency v;
    return TryGetLastCurr(s, v, true, fs) ? v : defaultValue;
}

Currency GetLastCurrDef(const QString &s, Currency defaultValue)
{
    return GetLastCurrDef(s, defaultValue, TFormatSettings::system());
}

bool TryGetFirstCurr(const QString &text, Currency &value, bool removeThousandSeparators, const TFormatSettings &fs)
{
    const QString s = removeThousandSeparators ? StringWithoutThousandSeparators(text, QLatin1Char(' ')) : text;
    const int n = int(s.size());
    int begin = 0;
    while (begin < n && !isNumberChar(s[begin]))
        ++begin;
    // A number made of the last character alone does not count.
    if (begin >= n - 1)
        return false;
    int end = begin;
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
    Currency v;
    return TryGetFirstCurr(s, v, true, fs) ? v : defaultValue;
}

Currency GetFirstCurrDef(const QString &s, Currency defaultValue)
{
    return GetFirstCurrDef(s, defaultValue, TFormatSettings::system());
}

QString MyCurrToStr(Currency value)
{
    return value.toString(2, QLatin1Char('.'));
}

QString CurrToStr(Currency value, const TFormatSettings &fs)
{
    QString s = value.toString(4, fs.DecimalSeparator);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(fs.DecimalSeparator))
        s.chop(1);
    return s;
}

bool CompareCurrency(const QString &s, Currency value, const TFormatSettings &fs)
{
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
    while (i >= 0 && isDigit(t[i]))
        --i;
    if (i < 0)
        return QString();
    return t.mid(i + 1);
}

} // namespace velmor
