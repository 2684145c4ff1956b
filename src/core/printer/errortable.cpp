/*
 * Turns the printer's numeric error codes into Polish texts by searching one static table in
 * order. Each table line pairs a text key with a UTF-8 text. Plain numeric keys hold the common
 * codes, and keys prefixed "apt" hold a second set numbered in an overlapping range. GetErrorStr
 * builds the key from the code, tries the plain key before the "apt" form, falls back to a generic
 * text, and always appends the code. PrinterErrorTableSize counts every line, "apt" lines
 * included.
 */
#include "printer/errortable.h"

namespace velmor {

namespace {

// Both members point at string literals, so the table owns no memory and its pointers stay valid
// for the whole run.
struct TErrorLine
{
    // Compared as Latin-1 against the caller's key, so keys must stay plain ASCII. No key appears
    // twice, so the line a key finds does not depend on its place in the table.
    const char *key;
    // Decoded as UTF-8 on each lookup, since the texts carry Polish letters that Latin-1 would
    // garble.
    const char *text;
};

// The printer's error codes and their texts; "apt" keys belong to pharmacy printers.
const TErrorLine kErrors[] = {
    {"1", "Nie zainicjalizowany zegar RTC"},
    {"2", "Nieprawidłowy bajt kontrolny"},
    {"3", "Nieprawidłowa ilość parametrów"},
    {"4", "Nieprawidłowy parametr"},
    {"5", "Błąd operacji z zegarem RTC"},
    {"6", "Błąd operacji z modułem fiskalnym"},
    {"7", "Nieprawidłowa data"},
    {"8", "Błąd operacji - niezerowe totalizery"},
    {"9", "Błąd operacji wejścia/wyjścia"},
    {"10", "Przekroczony zakres danych"},
    {"11", "Nieprawidłowa ilość stawek PTU"},
    {"12", "Nieprawidłowy nagłówek"},
    {"13", "Nie można refiskalizować urządzenia"},
    {"14", "Nie można zapisać nagłówka"},
    {"15", "Nieprawidłowe linie dodatkowe"},
    {"16", "Nieprawidłowa nazwa towaru"},
    {"17", "Nieprawidłowa ilość"},
    {"18", "Nieprawidłowa stawka PTU towaru"},
    {"19", "Nieprawidłowa cena towaru"},
    {"20", "Nieprawidłowa wartość towaru"},
    {"21", "Paragon nie został rozpoczęty"},
    {"22", "Błąd opercji storno"},
    {"23", "Nieprawidłowa ilość linii paragonu"},
    {"24", "Przepełnienie bufora wydruku"},
    {"25", "Nieprawidłowy tekst lub nazwa kasjera"},
    {"26", "Nieprawidłowa wartość płatności"},
    {"27", "Nieprawidłowa wartość całkowita"},
    {"28", "Przepełnienie totalizera sprzedaży"},
    {"29", "Próba zakończenia nie rozpoczętego paragonu"},
    {"30", "Nieprawidłowa wartość płatności 2"},
    {"31", "Przepełnienie stanu kasy"},
    {"32", "Ujemny stan kasy został zastąpiony zerowym"},
    {"33", "Nieprawidłowy tekst zmiany"},
    {"34", "Nieprawidłowa wartość lub tekst"},
    {"35", "Zerowe totalizery sprzedaży"},
    {"36", "Rekord już istnieje"},
    {"37", "Anulowanie przez użytkownika"},
    {"38", "Nieprawidłowa nazwa"},
    {"39", "Nieprawidłowy symbol stawki VAT"},
    {"40", "Nie zaprogramowany nagłówek"},
    {"41", "Nieprawidłowy numer kasy"},
    {"42", "Nieprawidłowy numer kasjera"},
    {"43", "Nieprawidłowy numer paragonu"},
    {"44", "Nieprawidłowa nazwa klienta"},
    {"45", "Nieprawidłowy terminal"},
    {"46", "Nieprawidłowa nazwa karty kredytowej"},
    {"47", "Nieprawidłowy numer karty kredytowej"},
    {"48", "Nieprawidłowy miesiąc ważności karty kredytowej"},
    {"49", "Nieprawidłowy rok ważności karty kredytowej"},
    {"50", "Nieprawidłowy kod autoryzacyjny"},
    {"51", "Nieprawidłowa kwota"},
    {"80", "Błąd bazy przy zmianie stawek VAT"},
    {"81", "Zadanie wydrukowania bazy"},
    {"82", "Niedozwolona funkcja w bieżącym stanie urządzenia"},
    {"83", "$z niezgodna kwota kaucji"},
    {"90", "Transakcja tylko kaucjami - nie może być towarów"},
    {"91", "Została wysłana forma płatności -  nie może być towarów"},
    {"92", "Przepełnienie bazy towarowej"},
    {"93", "Błąd anulowania formy płatności $b"},
    {"94", "Przepełnienie kwoty sprzedaży"},
    {"95", "Drukarka w trybie transakcji - operacja niedozwolona"},
    {"96", "Anulowanie na skutek przekroczenia czasu"},
    {"97", "Słaby akumulator - nie można sprzedawać"},
    {"98", "Błąd zwory serwisowej"},
    {"998", "Urządzenie w trybie administracyjnym"},
    {"999", "Brak papieru"},
    {"1000", "Błąd inicjalizacji"},
    {"1001", "Uszkodzenie pamięci RAM"},
    {"1002", "Paragon jest już rozpoczęty"},
    {"1003", "Brak identyfikatora stawki PTU"},
    {"1004", "Nieprawidłowy rabat"},
    {"1005", "Nieprawidłowe dane"},
    {"1006", "Drukarka nie jest w trybie fiskalnym"},
    {"1007", "Nie zaprogramowane stawki PTU"},
    {"1008", "Pamięć fiskalna pełna"},
    {"1009", "Nieprawidłowa suma kontrolna pamięci RAM"},
    {"1010", "Nieprawidłowa suma kontrolna bazy danych"},
    {"1011", "Nieprawidłowa suma kontrolna nagłówka"},
    {"1012", "Nieprawidłowa suma kontrolna nazwy kasjera"},
    {"1013", "Nieprawidłowa suma kontrolna numeru kasy"},
    {"1014", "Nie powiodło się uaktualnienie danych"},
    {"1015", "Nie zaprogramowany numer unikatowy"},
    {"1016", "Brak pamięci fiskalnej"},
    {"1017", "Brak mechanizmu drukującego"},
    {"1018", "Brak wyświetlacza"},
    {"1019", "Pamięć fiskalna została wymieniona"},
    {"1020", "Identyczne stawki PTU są już zaprogramowane"},
    {"1021", "Urządzenie jest w trybie tylko do odczytu"},
    {"1022", "Nierozpoznany rozkaz"},
    {"1023", "Nieprawidłowy rozkaz"},
    {"1024", "Nieprawidłowy zakres raportu"},
    {"1025", "Brak danych raportu w podanym zakresie"},
    {"1026", "Przepełnienie bufora transmisji"},
    {"1027", "Nie zakończony tryb fiskalny"},
    {"1028", "Uszkodzenie pamięci fiskalnej"},
    {"1029", "Przekroczony limit ograniczeń pamięci fiskalnej"},
    {"1030", "Uszkodzona mapa pamięci fiskalnej"},
    {"1031", "Rozkaz wysłany w niewłaściwym trybie"},
    {"1032", "Nieprawidłowy wskaźnik ramki"},
    {"9999", "Błąd fatalny"},
    {"apt41", "Błąd napisu <recepta>"},
    {"apt42", "Błąd kwoty OPLATA"},
    {"apt43", "Błąd kwoty OPLATA"},
    {"apt44", "Brak w paragonie leku, dla którego była drukowana wycena"},
    {"apt45", "Przepełnienie tablicy wycen"},
    {"apt46", "Błąd pola <nazwa>"},
    {"apt47", "Błąd pola <postac_dawka>"},
    {"apt48", "Błąd pola <opakowanie>"},
    {"apt49", "Błąd pola <ptu>"},
    {"apt50", "Błąd pola <ilość>"},
    {"apt51", "Błąd pola <kasa_nr>"},
    {"apt52", "Błąd pola <platne>"},
    {"apt53", "Błąd pola <recepta>"},
    {"apt54", "Błąd pola <refundacja>"},
    {"apt55", "Błąd pola <wydal>"},
    {"apt56", "Błąd pola <data>"},
    {"apt57", "Błąd pola <ilosc_lekospis>"},
    {"apt58", "Błąd pola <pacjent>"},
    {"apt59", "Błąd pola <lekarz>"},
    {"apt60", "Błąd pola <refundator>"},
    {"apt61", "Błąd pola <województwo>"},
    {"apt62", "Błąd jednej z wartości numerycznych"},
    {"apt63", "Próba usunięcia nieistniejącej wyceny"},
    {"apt64", "Błąd pola <kasa>"},
    {"apt65", "Błąd pola <osoba>"},
    {"apt66", "Błąd pola <par1>"},
    {"apt67", "Błąd pola <par2>"},
    {"apt68", "Błąd pola <znak_z>"},
    {"apt69", "Błąd jednej z wartości numerycznych"},
    {"apt70", "Błąd pola <numer>"},
    {"apt71", "Błąd pola <osoba>"},
    {"apt72", "Błąd pola <pacjent>"},
    {"apt73", "Błąd pola <lekarz>"},
    {"apt74", "Błąd pola <nazwa>"},
    {"apt75", "Błąd pola <opis>"},
    {"apt76", "Błąd pola <nazwa>"},
};

} // namespace

// Lines with the same text under different keys, such as apt42 and apt43, still count as separate
// lines.
int PrinterErrorTableSize()
{
    // Fixed at compile time from the array itself, so adding or removing a line needs no other
    // change.
    return int(sizeof(kErrors) / sizeof(kErrors[0]));
}

// A linear scan over the table, cheap enough for one lookup per reported error.
QString PrinterErrorTableText(const QString &key)
{
    // The comparison is exact and case-sensitive: " 999" or "APT41" finds nothing, and the first
    // equal key wins.
    for (const TErrorLine &e : kErrors)
        if (key == QLatin1String(e.key))
            return QString::fromUtf8(e.text);
    // An empty result means the key is not in the table; GetErrorStr relies on isEmpty to move on
    // to the next form of the key.
    return QString();
}

// A negative code finds no key and ends in the generic text, for example "-5" gives "Nieznany błąd
// (Kod błędu: -5)".
QString GetErrorStr(int errorCode)
{
    // Zero means no error, so it gets no text at all, not the generic unknown-error text.
    if (errorCode == 0)
        return QString();
    // Plain decimal with no padding or sign for positive codes, which is the form the numeric keys
    // are written in: 7 becomes "7".
    const QString code = QString::number(errorCode);
    QString text = PrinterErrorTableText(code);
    // Tried only when the plain key is missing. For codes 41 to 51 the plain line wins, so 45
    // gives "Nieprawidłowy terminal". Code 60 has no plain line and falls through to "apt60",
    // giving "Błąd pola <refundator>".
    if (text.isEmpty())
        text = PrinterErrorTableText(QStringLiteral("apt") + code);
    if (text.isEmpty())
        text = QStringLiteral("Nieznany błąd ");
    // The appended code is the bare number even when the "apt" text was used, so 60 ends as "Błąd
    // pola <refundator> (Kod błędu: 60)".
    return text + QStringLiteral(" (") + QStringLiteral("Kod błędu") + QStringLiteral(": ") + code + QLatin1Char(')');
}

} // namespace velmor
