/*
 * Fills TFormatSettings from a QLocale, with fallbacks for empty separators; system() builds it
 * once from the system locale in a function-local static and returns that same object on every
 * call.
 */
#include "formatsettings.h"

namespace velmor {

namespace {
QChar firstSeparator(const QString &format, const QString &letters, QChar fallback)
{
    // The separator is the first character that is neither a letter nor a quote, so "dd.MM.yyyy"
    // gives '.'; a format with none gives the fallback.
    for (QChar c : format)
        if (!c.isLetter() && !letters.contains(c) && c != QLatin1Char('\''))
            return c;
    return fallback;
}
} // namespace

TFormatSettings TFormatSettings::fromLocale(const QLocale &locale)
{
    TFormatSettings fs;
    const QString dec = locale.decimalPoint();
    fs.DecimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);
    const QString group = locale.groupSeparator();
    fs.ThousandSeparator = group.isEmpty() ? QChar(0x00A0) : group.at(0);
    fs.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    fs.LongTimeFormat = locale.timeFormat(QLocale::LongFormat);
    fs.DateSeparator = firstSeparator(fs.ShortDateFormat, QString(), QLatin1Char('-'));
    fs.TimeSeparator = firstSeparator(locale.timeFormat(QLocale::ShortFormat), QString(), QLatin1Char(':'));
    return fs;
}

const TFormatSettings &TFormatSettings::system()
{
    static const TFormatSettings fs = fromLocale(QLocale::system());
    return fs;
}

TFormatSettings TFormatSettings::polish()
{
    return fromLocale(QLocale(QLocale::Polish, QLocale::Poland));
}

} // namespace velmor
