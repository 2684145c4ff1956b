/*
 * Frames, checks and describes the packets of the cash register protocol. FramePacket wraps a body
 * as STX, body, ETX and a four-digit hex check sum that GetCRC computes over body and ETX;
 * CheckPacketCRC and IsPacketComplete read the same layout back, and PacketData strips its tail.
 * StartPacketBody builds a request body, and the lookup tables turn a device error code or a
 * request's task letter into operator text. Nothing here keeps state; TR5Device calls these
 * functions while sending and receiving.
 */
#include "cashregister/r5frame.h"

#include <cstring>

namespace velmor::r5 {

// XOR of every byte shifted left by its position mod 9, so shifts cycle 0 to 8 and even 0xFF
// shifted by 8 (0xFF00) fits in 16 bits. For "AB": 0x41 ^ (0x42 << 1 = 0x84) = 0xC5, returned as
// "00C5", always four uppercase hex digits.
QByteArray GetCRC(const QByteArray &bytes)
{
    quint16 c = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        c ^= quint16(quint32(static_cast<unsigned char>(bytes.at(i))) << (i % 9));
    return QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
}

QByteArray FramePacket(const QByteArray &body)
{
    QByteArray withEnd = body;
    // ETX is appended before the sum is taken, so the sum covers it and the receiver can check
    // body and end byte together.
    withEnd.append(ctl::ETX);
    return ctl::STX + withEnd + GetCRC(withEnd);
}

bool CheckPacketCRC(const QByteArray &packet)
{
    // Anything shorter cannot hold STX, an end byte and the check sum.
    if (packet.size() < 2 + CheckSumLength)
        return false;
    const QByteArray received = packet.right(CheckSumLength).toUpper();
    // A received sum of FFFF, in either letter case, is accepted without computing the sum.
    if (received == "FFFF")
        return true;
    // The covered bytes run from after STX up to the sum, the same bytes FramePacket summed.
    const QByteArray covered = packet.mid(1, packet.size() - 1 - CheckSumLength);
    return GetCRC(covered) == received;
}

bool IsPacketComplete(const QByteArray &packet)
{
    if (packet.size() < 2 + CheckSumLength || packet.at(0) != ctl::STX)
        return false;
    // Complete once the byte just before the check sum is ETX or ETB; the sum is not checked here.
    const char end = packet.at(packet.size() - 1 - CheckSumLength);
    return end == ctl::ETX || end == ctl::ETB;
}

QByteArray PacketData(const QByteArray &packet)
{
    // Only the end byte and the sum are removed, the leading STX stays; a packet with no end byte
    // in that place is returned unchanged.
    if (packet.size() >= 1 + CheckSumLength) {
        const qsizetype at = packet.size() - 1 - CheckSumLength;
        const char end = packet.at(at);
        if (end == ctl::ETX || end == ctl::ETB)
            return packet.left(at);
    }
    return packet;
}

QByteArray StartPacketBody(char task, int transType, const QByteArray &begNo, const QByteArray &endNo, int subType)
{
    // StartPacketBody('A', 1, "5", "", -1) gives "SA1", then 17 spaces and "5", then 18 spaces: 39
    // bytes. A subType of 3 inserts "#03" after the task letter, and numbers longer than 18 keep
    // their first 18 characters.
    QByteArray body = "S";
    body.append(task);
    if (subType >= 0)
        body += '#' + QByteArray::number(subType).rightJustified(2, '0');
    body += QByteArray::number(transType);
    body += begNo.left(18).rightJustified(18, ' ');
    body += endNo.left(18).rightJustified(18, ' ');
    return body;
}

namespace {

struct ErrorRow
{
    // Two uppercase hex characters, compared with the code after it is uppercased.
    const char *code;
    const char *text;
};

// Texts stand as the device documentation has them ("\\n" is two characters, no break).
const ErrorRow kErrors[] = {
    {"01", "Błędny typ zadania"},
    {"02", "Błędny typ transmisji"},
    {"03", "Błędne numery początkowy lub końcowy"},
    {"04", "Napotkano znak nie reprezentujący cyfry w wartości ceny, kodu bądź opcji"},
    {"05", "Napotkano niedozwolony znak w nazwie lub tekście"},
    {"06", "Urządzenie już w trybie fiskalnym"},
    {"07", "Błędne określenie numeru, wartości liczby lub zły kod zadania"},
    {"08", "Pozycja do usunięcia lub zmiany nie istnieje, błąd kodu lub numeru"},
    {"09", "Błędna stawka PTU"},
    {"0A", "Błędny znak reprezentujący precyzję lub którąś z flag"},
    {"0B", "Błędny indeks w tablicy (HALO lub Opakowań)"},
    {"0C", "Data lub czas formalnie niepoprawny"},
    {"0D", "Niewłaściwy tryb pracy - zmień tryb. W kasach QT4100 oraz Plimtax należy wyjść z menu."},
    {"0E", "Błąd wewnętrzny."},
    {"0F", "Niezerowe totalizery sprzedaży lub totalizery fiskalne"},
    {"10", "Przekroczony limit programowania"},
    {"11", "Próba zmiany nazwy, stawki PTU, flagi, tandemu lub precyzji w otwartym paragonie"},
    {"13", "Błędny typ zadania"},
    {"14", "Nie zaprogramowany numer unikatowy"},
    {"15", "Zbyt duża liczba (max 21474836,39)"},
    {"16", "Błąd zapisu do pamięci fiskalnej"},
    {"17", "Brak papieru"},
    {"18", "Baza towarów pełna"},
    {"19", "Błąd ustawień flagi opakowania"},
    {"1A", "Błąd wagi lub błędna konfiguracja wagi"},
    {"1B", "Błąd terminala płatniczego"},
    {"1C", "Błąd modemu lub nieprawidłowa konfiguracja modemu"},
    {"1D", "Baza jednostek sprzedaży jest pełna"},
    {"1E", "Błędny indeks jednostki miar lub nie zaprogramowana jednostka miar"},
    {"20", "Towar w polu opakowanie nie istnieje"},
    {"21", "Błąd struktury bazy PLU - należy wyzerować bazę"},
    {"22", "Błąd sprzętowy pamięci FLASH"},
    {"23", "Zbyt wiele połączeń między towarami (opakowań)"},
    {"24", "Brak papieru lub błąd mechanizmu drukującego"},
    {"25", "Błąd zegara systemowego"},
    {"26", "Błąd pamięci RAM modułu fiskalnego"},
    {"27", "Zbyt wiele opakowań"},
    {"28", "Identyczne stawki już zaprogramowane"},
    {"29", "Niezdefiniowana rola kasjera"},
    {"2A", "Numer wydruku poza zakresem"},
    {"2B", "Bufor paragonów on-line jest pusty"},
    {"2C", "koniec bufora on-line"},
    {"2D", "Wymagane logowanie"},
    {"2E", "Błędne logowanie"},
    {"2F", "Przepełnienie bufora list"},
    {"30", "Zbyt wiele kodów dowiązanych"},
    {"31", "Nie zaprogramowana lista towarów"},
    {"32", "Błędny kod dowiązany"},
    {"33", "Złe ustawienie mapy portów komunikacyjnych"},
    {"52", "Otwarty paragon"},
    {"59", "Błędna suma kontrolna ramu"},
    {"5F", "Brak numeru unikatowego"},
    {"6F", "Rozkaz zakazany w tym trybie"},
    {"83", "Operacja zabroniona"},
    {"89", "Błędna definicja karty rabatowej"},
    {"96", "Trwa raport zmian towarów"},
    {"97", "Brak prawa do komunikacji"},
    {"9B", "Wymagane jest wydrukowanie zmian w bazie."},
    {"9C", "Trwa komunikacja z PC"},
    {"9D", "Maksymalna sprzedaż przekroczona"},
    {"9E", "Błąd sumy kontrolnej Pamięci niefiskalnej"},
    {"9F", "Błąd sumy kontrolnej sprzedaży godzinnej"},
    {"A0", "Błąd sumy kontrolnej bazy paragonów"},
    {"A1", "Błąd sumy kontrolnej list towarów"},
    {"A2", "Błąd sumy kontrolnej kodów dowiązanych"},
    {"A3", "Błąd sumy kontrolnej pamięci za wyjątkiem bazy towarów"},
    {"A4", "Reszta tylko w gotówce"},
    {"A5", "Paragon nie ma pozycji"},
    {"A6", "Błędne menu podręczne"},
    {"A7", "Zmiana precyzji zabroniona"},
    {"A8", "Operacja tworzenia kopii zapasowej zakończyła się niepowodzeniem"},
    {"A9", "Błędna suma kontrolna kopii zapasowej bazy paragonów"},
    {"AA", "Kopia zapasowa uszkodzona"},
    {"AB", "Odtwarzanie kopii zapasowej bazy paragonów zakończyło się niepowodzeniem"},
    {"AC", "Kopia zapasowa bazy paragonów uszkodzona"},
    {"AD", "Kopia zapasowa bazy towarów uszkodzona"},
    {"AE", "Kopia zapasowa kodów dowiązanych uszkodzona"},
    {"B1", "Kod towaru wymagany"},
    {"B7", "Niezaprogramowa-\\nny zegar"},
    {"B8", "Błąd transmisji"},
    {"B9", "Błędna ilość parametrów"},
    {"BA", "Błąd parametru"},
    {"BB", "Błąd zegara"},
    {"BC", "Błąd modułu fiskalnego"},
    {"BD", "Błąd daty"},
    {"BE", "Sprzedaż musi\\nbyć zerowa"},
    {"BF", "Błąd operacji I/O"},
    {"C0", "Niedozwolona zmiana czasu"},
    {"C1", "Zła ilość stawek PTU"},
    {"C2", "Błąd nagłówka"},
    {"C3", "Refiskalizacja niedozwolona"},
    {"C4", "Zmiana nagłówka\\nniedozwolona"},
    {"C5", "Błąd tekstu paragonu"},
    {"C6", "Błąd nazwy towaru"},
    {"C7", "Błąd ilości\\ntowaru"},
    {"C8", "Błąd stawki PTU towaru"},
    {"C9", "Błąd ceny towaru"},
    {"CA", "Błąd wartości towaru"},
    {"CB", "Wyłączony tryb transakcji"},
    {"CC", "Błąd operacji STORNO"},
    {"F1", "Istnieją niezamknięte zmiany kasjerów!"},
    {"F2", "MenadSer FTP aktywny"},
    {"F3", "Programowanie dozwolone tylko z FTP"},
    {"F4", "Błąd komunikacji z serwerem FTP"},
    {"F5", "Błąd logowania do serwera FTP"},
    {"F6", "Nieprawidłowy serwer FTP"},
    {"F7", "Konfiguracja FTP nieprawidłowa"},
    {"F8", "Brak dostępu do pliku z FTP"},
    {"F9", "Modem juS połączony!"},
    {"FA", "Przekroczony poziom bufora online"},
    {"FB", "Kolejka nadawcza PP1 przepełniona"},
    {"FD", "Kolejka nadawcza PP2 przepełniona"},
    {"FE", "Kolejka nadawcza PP3m przepełniona"},
    {"FF", "Operacja anulowana przez kasę"},
};

struct InfoRow
{
    // Every task letter in this string shares the one name.
    const char *tasks;
    const char *name;
};

// Searched in order, so the first row holding the task letter wins.
const InfoRow kPacketNames[] = {
    {"0K", "Stawki PTU"},
    {"1M", "Numer unikatowy"},
    {"A", "Opcje konfiguracyjne"},
    {"B", "Nagłówek"},
    {"C", "Stopka"},
    {"E", "Tablica HALO"},
    {"G", "Rabaty i narzuty"},
    {"L", "Data i czas"},
    {"N", "Numer NIP"},
    {"P", "Numer kasy"},
    {"R", "Raport kasy"},
    {"S", "Raport sprzedaży kasjerów"},
    {"T", "Raport sprzedaży w działach"},
    {"U", "Raport sprzedaży PLU"},
    {"Ww", "Raport dobowy"},
    {"Xx", "Ostatni raport dobowy"},
    {"Yy", "Raport okresowy wg dat"},
    {"Zz", "Raport okresowy wg numerów"},
    {"ab", "Podsumowanie raportu okresowego"},
    {"c", "Wyniki testów"},
    {"d", "Sprzedaż opakowań"},
    {"e", "Wersja oprogramowania"},
    {"f", "Rozszerzony raport kasy"},
    {"g", "Rozszerzony raport sprzedaży kasjerów"},
    {"h", "Kody dowiązane"},
    {"j", "Definicja karty rabatowej"},
    {"k", "Dane paragonów"},
    {"l", "Godzinowy raport sprzedaży"},
    {"n", "Sprzedaż kasjerów (Farso System)"},
    {"o", "Raport danych kasy (Farso System)"},
    {"p", "Status kasy"},
    {"s", "Konfiguracja (Farso System)"},
};

} // namespace

QString ErrorCodeText(const QByteArray &code)
{
    // Uppercasing makes "0a" match "0A"; a code not in the table gives the unknown-error text.
    const QByteArray up = code.toUpper();
    for (const ErrorRow &r : kErrors)
        if (up == r.code)
            return QString::fromUtf8(r.text);
    return QStringLiteral("Nieznany błąd");
}

QString ErrorPacketMessage(const QByteArray &code)
{
    // The code is shown as received, next to its text.
    return QStringLiteral("Kasa odesłała kod błędu %1\n%2").arg(QString::fromLatin1(code), ErrorCodeText(code));
}

QString GetPacketInfo(const QByteArray &packet)
{
    // Expects a framed packet: STX at index 0, "S" at 1 and the task letter at 2, as
    // StartPacketBody and FramePacket lay it out.
    if (packet.size() < 3)
        return QString();
    const char task = packet.at(2);
    for (const InfoRow &r : kPacketNames)
        if (task != 0 && std::strchr(r.tasks, task))
            return QString::fromUtf8(r.name);
    return QString();
}

QString ByteHex(char byte)
{
    // The cast through unsigned char makes byte 0x80 print as "80" rather than a sign-extended
    // value.
    return QString::asprintf("%02X", unsigned(static_cast<unsigned char>(byte)));
}

} // namespace velmor::r5
