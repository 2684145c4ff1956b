#pragma once
// ".ecb" dump files: fixed-size binary records, each holding one printout line. The line
// length is announced in the file by the label "Rozmiar linii:".

#include <QByteArray>
#include <QList>

namespace velmor {

// Bytes of one record around its line: a 4-byte prefix and an 8-byte suffix.
constexpr int ECBRecordPrefix = 4;
constexpr int ECBRecordSuffix = 8;
constexpr int ECBMaxLineLength = 100;

// The number after "Rozmiar linii:" (spaces skipped, up to the byte 0xA4), 0..100; -1 when
// the label is missing, the terminator never comes or the value is not such a number.
int ECBLineLength(const QByteArray &data);

// The lines (L + 1 bytes each, Windows-1250) of the records from the file's start; a last,
// shorter record gives what remains.
QList<QByteArray> ECBLines(const QByteArray &data, int lineLength);

// The text file made of an ".ecb" file: its lines, each ended by CR LF. Raises
// velmor::Exception("Błędny format pliku ECB") for a file without a valid line length.
QByteArray ConvertECBToText(const QByteArray &data);

} // namespace velmor
