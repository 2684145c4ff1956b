#pragma once
// The check windows filled from an archived electronic-copy file: one found receipt or
// invoice (by its printout number), or the daily report that closes the file.

#include "common/formatsettings.h"
#include "verify/checktext.h"

#include <optional>

namespace velmor {

// "Nie znaleziono paragonu spełniającego zadane kryteria" (box captioned "Inforamacja").
QString DocumentNotFoundMessage();

// The receipt window's fields for the document of that printout number in the file: text
// mode for files of version 1.0.310 on, grid mode before. Nothing when the file holds no
// such receipt or invoice. Raises velmor::Exception when the file cannot be read.
std::optional<TReceiptCheckInput> FoundDocumentCheck(const QString &fileName, int printoutNo,
                                                     const TFormatSettings &fs);

// The report window's fields for the file's daily report: its text (textMode) or its
// record. Raises velmor::Exception when the file holds no daily report.
TReportCheckInput DailyReportCheck(const QString &fileName, bool textMode, const TFormatSettings &fs);

} // namespace velmor
