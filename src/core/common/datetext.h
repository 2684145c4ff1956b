#pragma once
// The fixed date form of reports, listings and range headers, "dd-mm-yyyy" (with " hh:mm"),
// independent of the system's formats. Written digit by digit: a fiscal-memory folder
// prints tens of thousands of dates and the locale-driven formatter costs microseconds each.

#include "common/datetime.h"

#include <QDate>
#include <QString>

namespace velmor {

// "05-01-2014"; empty for an invalid date.
QString DmyText(const QDate &date);
// The date part of the value, with " hh:mm" (24-hour clock) when withTime.
QString DmyText(TDateTime value, bool withTime = false);

} // namespace velmor
