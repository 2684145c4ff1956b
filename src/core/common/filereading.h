#pragma once
// Reading a file that the operator named or that an archive holds. Only a regular file is
// read (a FIFO blocks for ever, a link to a device never ends) and only when its size is
// within a cap checked before the first byte is read: a damaged or hostile file can neither
// hang the program nor exhaust its memory.

#include <QByteArray>
#include <QString>

class QFile;

namespace velmor {

// The caps, each far above what a device or this program writes into such a file.
// Electronic-copy text, printout and report texts, card files and prepared reports: a
// download stores at most 64 MiB a file and a folder's "range.txt" stays within megabytes.
inline constexpr qint64 MaxDocumentFileSize = qint64(256) << 20;
// Attribute documents ("config.xml", "device.xml", saved forms): a few kilobytes.
inline constexpr qint64 MaxSettingsFileSize = qint64(16) << 20;
// The ID files of a card: a few kilobytes a card.
inline constexpr qint64 MaxIDFileSize = qint64(16) << 20;
// One ".fmr" record: under a kilobyte.
inline constexpr qint64 MaxRecordFileSize = qint64(1) << 20;

// Why the file is not read, in Polish and naming it: missing, a folder, not a regular file
// (pipe, device, socket) or larger than maxSize. Empty for a regular file within the cap.
QString UnreadableFileReason(const QString &fileName, qint64 maxSize);

// Opens the file read-only after the checks above; raises velmor::Exception with the reason.
void OpenRegularFile(QFile &file, qint64 maxSize, bool unbuffered = false);

// The whole file after the checks above, never more than maxSize bytes (a file growing while
// it is read is refused as well); raises velmor::Exception with the reason.
QByteArray ReadWholeFile(const QString &fileName, qint64 maxSize);

} // namespace velmor
