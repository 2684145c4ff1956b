#pragma once
// The printer's error codes and their Polish texts.

#include <QString>

namespace velmor {

// Number of lines of the table (codes and "apt" codes).
int PrinterErrorTableSize();
// The text of one key ("999", "apt41"); empty when the key is not in the table.
QString PrinterErrorTableText(const QString &key);
// "Brak papieru (Kod błędu: 999)"; an unknown code gives "Nieznany błąd  (Kod błędu: n)";
// 0 gives an empty text.
QString GetErrorStr(int errorCode);

} // namespace velmor
