#pragma once
// Prepared report files (".fp3"): what the preview shows, kept so that it can be opened and
// printed again later. Our own small text format, Windows-1250 with CR LF like the other
// text files of the program:
//
//   VELMOR-RAPORT 1
//   Uklad: narrow | wide | direct        the page layout
//   Data: yyyy-MM-dd                      the date of the title band
//   Tytul: text                           "\n" stands for a line break, "\\" for "\"
//   Linie: N
//   N lines of the report as prepared (copy titles and picture lines formed, markers kept)
//
// Unknown header keys are skipped, so that later versions may add some.

#include "reportprint.h"

#include <QByteArray>
#include <QString>

namespace velmor::print {

QByteArray PreparedReportBytes(const TReportJob &job);
// Raises velmor::Exception ("Błędny format pliku") for a file that is not a prepared report.
TReportJob ParsePreparedReport(const QByteArray &bytes);

// Whole file or nothing; raises velmor::Exception.
void SavePreparedReport(const QString &fileName, const TReportJob &job);
TReportJob LoadPreparedReport(const QString &fileName);

} // namespace velmor::print
