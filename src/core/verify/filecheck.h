#pragma once
// What an electronic-copy file hands to the printer for its verification: the printout
// data, the control code of its signature line, and the version that decides whether its
// daily report is checked as text.

#include "archive/fileheader.h"

#include <QByteArray>
#include <QString>

namespace velmor {

struct TFileCheckData
{
    TReportFileHeader header;
    QByteArray data;         // DataSize bytes from PrintoutDataPos
    QByteArray controlCode;  // from the signature line
};

// "Błędny plik lub brak dostępu": the one message for a file that cannot be verified.
QString BadFileMessage();

// The control code of a signature line: the text after the first ":" up to the first CR,
// trimmed. Empty when the line has no ":" before a CR, no CR, or nothing after the colon.
QByteArray SignatureControlCode(const QByteArray &line);

// Reads the file's header, data and signature line. Raises velmor::Exception with
// BadFileMessage() when the file cannot be read, its header is damaged, it is cut short
// of its data or signature line, or the signature line carries no control code.
TFileCheckData ReadFileCheckData(const QString &fileName);

// Whether a file of this electronic-copy version has its daily report checked as text
// (1.0.310 on); older ones are checked by their record fields.
bool DailyReportCheckedAsText(const QString &eCopyVersion);

// Files read from a printer's cache memory cannot be verified.
bool IsCacheFile(const QString &fileName);
QString CacheFileMessage();

} // namespace velmor
