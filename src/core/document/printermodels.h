#pragma once
// What a printer model can do, decided from its version text alone (as ReadVersion returns
// it). Every test searches the upper-cased text for model names in table order; the version
// number is the last number of the whole text. A test that matches a name needing the number
// while the text holds none raises EConvertError("Currency format exception").

#include <QString>

namespace velmor {

// ASCII letters upper-cased; other characters (Polish letters too) keep their case.
QString UpperVersionText(const QString &versionText);

bool GetInvoicesSupport(const QString &versionText);
bool GetIsPharmacyVersion(const QString &versionText);
bool GetIsTicketVersion(const QString &versionText);
bool GetIsNewVersion(const QString &versionText);
bool GetUseNewTaxCalculation(const QString &versionText);
bool GetDeviceSupportsFiscalMemoryInfo(const QString &versionText);
// Line length of the printouts: 44 when no model matches.
int GetLineLength(const QString &versionText);
// Fiscal-memory packet version, 1 to 5.
int GetSupportedPacketVersion(const QString &versionText);
// Models whose electronic copy is addressed by the short (10-character) unique number.
bool IsShortUniqueNoModel(const QString &versionText);

} // namespace velmor
