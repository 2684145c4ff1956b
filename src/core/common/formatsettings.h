#pragma once
// The system's number and date formats, read once from the locale. Every helper that
// depends on them takes this object; the default is the system one.

#include <QChar>
#include <QLocale>
#include <QString>

namespace velmor {

struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QChar(0x00A0);
    QChar DateSeparator = QLatin1Char('-');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd"); // Qt date format syntax
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");

    static TFormatSettings fromLocale(const QLocale &locale);
    // Taken from QLocale::system() on first use; never changes afterwards.
    static const TFormatSettings &system();
    // Polish settings as the devices' home systems have them; tests pin these.
    static TFormatSettings polish();
};

} // namespace velmor
