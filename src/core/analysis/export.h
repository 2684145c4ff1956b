#pragma once
// The found documents as data for other programs: the CSV export with the totals of each
// printout per tax rate, and the inventory of the goods sold. Both read every found
// printout again from its file, once per printout number.

#include "analysis/plulist.h"
#include "analysis/receipt.h"
#include "analysis/searchresults.h"
#include "common/cancel.h"
#include "common/formatsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmor {

// Fields in double quotes, an embedded quote doubled, joined by ";".
QString CsvLine(const QStringList &fields);
// Lines as a Windows-1250 file body, each ended by CR LF.
QByteArray CsvFileBytes(const QStringList &lines);

// A date-time in the system's form: the short date, then the time when there is one.
QString DateTimeText(TDateTime value, const TFormatSettings &fs);

// The export's header line and the line of one document (without line end).
QString ExportHeaderLine();
QString ExportLine(int lp, const TReceipt &receipt, const TFormatSettings &fs);

// The walk's filter that reads one printout again.
TSearchRec PrintoutSearchRec(int printoutNo);

// Hands every found printout to `document` once, by ascending printout number, as read
// again from its file; a printout that cannot be found again is passed over. Raises
// EAbort when the token is set, and velmor::Exception naming the file when a walk fails.
using TFoundDocument = std::function<void(const TSearchResultRow &row, const TReceipt &receipt)>;
void ForEachFoundPrintout(const QList<TSearchResultRow> &rows, const TFoundDocument &document,
                          const CancelToken *cancel = nullptr, const TFormatSettings &fs = TFormatSettings::system());

// Writes the export of the rows to a file whole or not at all (TFileWriter), so that a run
// that fails or is stopped leaves an existing file as it was. Returns the number of document
// lines. Raises EFileWriteError with the system's reason when the file cannot be written.
int WriteExportFile(const QString &fileName, const QList<TSearchResultRow> &rows, const CancelToken *cancel = nullptr,
                    const TFormatSettings &fs = TFormatSettings::system());

// Adds the goods sold in the found printouts: a cancelled document (one without a number)
// adds nothing, and a voided item takes its quantity back.
void AddSoldGoods(const TReceipt &receipt, TPLUList &list);
void FillInventory(const QList<TSearchResultRow> &rows, TPLUList &list, const CancelToken *cancel = nullptr,
                   const TFormatSettings &fs = TFormatSettings::system());

} // namespace velmor
