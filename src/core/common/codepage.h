#pragma once
// Code-page conversions. Files and device texts are Windows-1250; printer commands carry
// Polish letters in Mazovia, some devices in code page 852 or ISO 8859-2. Only the 18
// Polish letters differ between these for our purposes, so the conversions between the
// device code pages go through one letter table.

#include <QByteArray>
#include <QString>
#include <array>

namespace velmor {

// Windows-1250 bytes <-> text. Characters with no Windows-1250 byte become '?'.
QString fromCp1250(const QByteArray &bytes);
QByteArray toCp1250(const QString &text);
// The same, added to the end of out (one buffer for a whole file of lines).
void appendCp1250(QByteArray &out, QStringView text);

// Code page 852 bytes <-> text (the "OEM" code page of Polish systems).
QString fromCp852(const QByteArray &bytes);
QByteArray toCp852(const QString &text);

// Rows of the letter table (the numbering is the one the printer protocol uses).
enum TPLCodePage : int {
    cpWindows1250 = 0,
    cpMazovia = 1,
    cpLatin2 = 2,   // code page 852
    cpIsoLatin2 = 7 // ISO 8859-2
};

constexpr int PLLetterCount = 18;
using TPLLetterRow = std::array<unsigned char, PLLetterCount>;

// The bytes of ą ć ę ł ń ó ś ź ż Ą Ć Ę Ł Ń Ó Ś Ź Ż in the given row; nullptr for a row
// this program does not carry.
const TPLLetterRow *PLLetterRow(int row);

// Polish letters of a Windows-1250 byte string to Mazovia and back; other bytes unchanged.
QByteArray cp1250ToMazovia(const QByteArray &bytes);
QByteArray mazoviaToCp1250(const QByteArray &bytes);

} // namespace velmor
