/*
 * Writes the fixed dates declared in the header digit by digit into a QString sized in advance;
 * twoDigits appends a 0..99 value as two characters and moves the caller's pointer on, so each
 * writer fills exactly the length it reserved.
 */
#include "datetext.h"

namespace velmor {

namespace {

void twoDigits(QChar *&out, int n)
{
    *out++ = QLatin1Char(char('0' + n / 10));
    *out++ = QLatin1Char(char('0' + n % 10));
}

} // namespace

QString DmyText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    const int year = date.year();
    // Years the devices never write keep Qt's own rendering (signs, fewer digits).
    if (year < 1000 || year > 9999)
        return date.toString(QStringLiteral("dd-MM-yyyy"));
    QString text(10, Qt::Uninitialized);
    QChar *out = text.data();
    twoDigits(out, date.day());
    *out++ = QLatin1Char('-');
    twoDigits(out, date.month());
    *out++ = QLatin1Char('-');
    // 2014 becomes "20" then "14"; the four-digit check above keeps both halves two digits wide.
    twoDigits(out, year / 100);
    twoDigits(out, year % 100);
    return text;
}

QString DmyText(TDateTime value, bool withTime)
{
    QString text = DmyText(value.date());
    if (!withTime || text.isEmpty())
        return text;
    const QTime t = value.time();
    QString hm(6, Qt::Uninitialized);
    QChar *out = hm.data();
    *out++ = QLatin1Char(' ');
    twoDigits(out, t.hour());
    *out++ = QLatin1Char(':');
    twoDigits(out, t.minute());
    return text + hm;
}

} // namespace velmor
