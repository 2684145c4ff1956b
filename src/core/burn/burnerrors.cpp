/*
 * Defines the constructors of the burn exceptions, each passing a fixed Polish message to
 * Exception; the index errors put the list's count into their message.
 */
#include "burnerrors.h"

namespace velmor::burn {

EDiscMasterInitializeFailed::EDiscMasterInitializeFailed()
    : Exception(QStringLiteral("Nie powiodła się inicjalizacja IDiscMaster2."))
{
}
ENoSupportedEnvironment::ENoSupportedEnvironment() : Exception(QStringLiteral("Nie znaleziono napędów CD/DVD.")) {}
EDiscMasterNotInitialized::EDiscMasterNotInitialized()
    : Exception(QStringLiteral("IDiscMaster2 nie został zainicjalizowany."))
{
}
EDiscRecorderInitializeFailed::EDiscRecorderInitializeFailed()
    : Exception(QStringLiteral("Nie powiodła się inicjalizacja IDiscRecorder2."))
{
}
EDiscRecorderNotInitialized::EDiscRecorderNotInitialized()
    : Exception(QStringLiteral("IDiscRecorder2 nie został zainicjalizowany."))
{
}
EDiscFormatDataInitializeFailed::EDiscFormatDataInitializeFailed()
    : Exception(QStringLiteral("Nie powiodła się inicjalizacja IDiscFormat2Data."))
{
}
EDiscFormatDataNotInitialized::EDiscFormatDataNotInitialized()
    : Exception(QStringLiteral("IDiscFormat2Data nie został zainicjalizowany."))
{
}
EDiscMediumError::EDiscMediumError() : Exception(QStringLiteral("Brak nośnika w napędzie.")) {}

// count is the size of the list, so the message names the bound the index must stay below; a count
// of 3 gives "musi być mniejszy niż 3".
EInvalidDeviceIndex::EInvalidDeviceIndex(int count)
    : Exception(QStringLiteral("Nieprawidłowy indeks urządzenia (musi być mniejszy niż %1).").arg(count))
{
}

// Both factories build the same class and differ only in their text, so a catch cannot tell a bad
// volume path index from a bad media type index by type.
EInvalidPathNameIndex EInvalidPathNameIndex::VolumePath(int count)
{
    return EInvalidPathNameIndex(
        QStringLiteral("Nieprawidłowy indeks nazwy dysku optycznego (musi być mniejszy niż %1).").arg(count));
}

EInvalidPathNameIndex EInvalidPathNameIndex::MediaType(int count)
{
    return EInvalidPathNameIndex(
        QStringLiteral("Nieprawidłowy indeks rodzaju nośnika (musi być mniejszy niż %1).").arg(count));
}

} // namespace velmor::burn
