#!/usr/bin/env python3
"""Writes the electronic-copy fixtures of the analysis tests (Windows-1250, CR LF).

Run from this folder; the output is committed, the script documents how it was made.
"""

W = 40


def lr(left, right):
    return left + " " * max(1, W - len(left) - len(right)) + right


def center(text, mark=""):
    line = " " * max(0, (W - len(text)) // 2) + text
    return mark + line[len(mark):] if mark else line


RULE = "~" * W


def header(version, data_lines):
    first = "Plik: 0007.txt".ljust(W + 8)
    return [
        first,
        "Zawartość pliku: Kopia elektroniczna wydruków",
        "Wersja pliku: 1.00.000",
        "Typ urządzenia: Drukarka fiskalna",
        "Rozmiar linii: 40",
        "Urządzenie: MORVA E",
        "Nr unikatowy: ABC12345678",
        "Wersja Kopii E: " + version,
        "Nośnik Kopii E: Karta SD",
        "Plik utworzono: 07-05-2014 21:30",
        "Nr raportu: 7",
        "Data raportu: 07-05-2014 21:30",
        "Data wydruku od: 07-05-2014 07:30",
        "Data wydruku do: 07-05-2014 21:30",
        "Nr wydruku od: 40",
        "Nr wydruku do: 42",
        "Data paragonu od: 07-05-2014 12:30",
        "Data paragonu do: 07-05-2014 12:30",
        "Nr paragonu od: 123",
        "Nr paragonu do: 123",
        "Data faktury od: ",
        "Data faktury do: ",
        "Nr faktury od: 0",
        "Nr faktury do: 0",
        "Nr zerowania od: 3",
        "Nr zerowania do: 3",
        "Rozmiar Nagłówka Pliku: 1024",
        "Rozmiar etykiet danych: 8",
        "Offset Danych Wydruku: 1024",
        "Rozmiar Danych Wydruku: %d" % sum(len(l) + 10 for l in data_lines),
        "Offset Spisu Treści: 4096",
        "Rozmiar Spisu Treści: 0",
        "Podpis N: 00",
        "Podpis NP: 00",
    ]


def shop_header(mark_last=""):
    return [
        center("FIRMA HANDLOWA ŁĄKA SP. Z O.O.", "©"),
        center("ul. Źródlana 7, 00-950 Warszawa"),
        center("NIP 526-025-02-74", mark_last),
    ]


def footer(number_line):
    return [
        number_line,
        lr("", " »ABC12345678"),
        lr("Nr kontrolny 0123456789ABCDEF", "¬"),
        "‡".ljust(W),
    ]


rate_change = shop_header() + [
    lr("°07-05-2014", "wydr.0040"),
    center("Z M I A N A   S T A W E K   P T U"),
    "",
    "Nowe stawki:",
    lr(" PTU  A", "23,00 %"),
    lr(" PTU  B", "8,00 %"),
    lr(" E", "SP.ZW."),
    RULE,
] + footer(lr("000040 #001 KIEROWNIK", "ˇ07:30"))

receipt = shop_header() + [
    center("P A R A G O N   F I S K A L N Y", "¤"),
    lr("°07-05-2014", "wydr.0041"),
    lr(" Chleb żytni\u00a0", "2 x3,50 ¨7,00A"),
    lr(" Książka\u00a0", "1 x54,00 ¨54,00B"),
    "‘Sprz. A: 7,00 PTU 23,00% 1,31",
    "‘Sprz. B: 54,00 PTU 8,00% 4,00",
    lr("´SUMA PTU", "5,31"),
    lr("·SUMA PLN", "61,00"),
] + footer(lr("  F000123¦  #001 KIEROWNIK", "ˇ12:30"))

daily = shop_header("§") + [
    lr("07-05-2014", "wydr.0042"),
    center("R A P O R T   F I S K A L N Y   D O B O W Y"),
    center("Stawki PTU"),
    "",
    RULE,
    lr(" PTU  A", "23,00 %"),
    lr(" PTU  B", "8,00 %"),
    lr(" E", "SP.ZW."),
    RULE,
    center("ZMIANA WALUTY"),
    "07-05-2014 21:00  Waluta: EUR",
    "",
    lr("07-05-2014", "Raport dobowy nr 0007"),
    center("SPRZEDAŻ"),
    lr(" SP.OP.A", "100,00"),
    lr(" Kwota PTU A", "18,70"),
    lr(" SP.OP.B", "54,00"),
    lr(" Kwota PTU B", "4,00"),
    lr(" SP.ZW.E", "10,00"),
    lr(" SUMA PTU", "22,70"),
    RULE,
    lr(" SUMA PLN", "164,00"),
    lr(" Liczba paragonów", "3"),
    lr(" Liczba faktur", "1"),
    RULE,
    center("NARASTAJĄCO"),
    lr(" SP.OP.A", "1 234,50"),
    lr(" SP.OP.B", "540,00"),
    lr(" SUMA PTU", "260,00"),
    lr(" Należność:", "1 900,00"),
    RULE,
    "Data pierwszej sprzedaży: 07-05-2014 08:00",
    "Data ostatniej sprzedaży: 07-05-2014 20:15",
    lr(" Wart. anul. paragonów", "12,50"),
    lr(" Ilość anul. paragonów", "1"),
    center("ZEROWANIE PAMIĘCI RAM"),
    "",
    "Data: 07-05-2014 20:30",
    lr("Nr zerowania", "0003"),
    "Awaria zasilania",
    "Baza Tow. niezerowana",
    lr("Ô", "1A2B3C4D"),
] + footer(lr("000042 #001 KIEROWNIK", "ˇ21:30"))

DATA = rate_change + receipt + daily
# Lines the viewers leave out (attribute 40000000 / 42000000); shown only in attributed files.
HIDDEN = {len(rate_change) + 2: ("42000000", "KOD 2D 0123456789"), len(rate_change) + len(receipt) - 1: ("40000000", "ODCINEK KONTROLNY")}


def write(name, lines):
    with open(name, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp1250"))


def attributed(lines):
    out = []
    for i, l in enumerate(lines):
        out.append("00000000" + l)
        if i in HIDDEN:
            out.append(HIDDEN[i][0] + HIDDEN[i][1])
    return out


tail = ["Kod kontrolny: 0123456789ABCDEF0123456789ABCDEF"]
write("ecopy_v399.txt", header("1.00.399", DATA) + DATA + tail)
write("ecopy_v400.txt", header("1.00.400", DATA) + attributed(DATA) + tail)
write("cache.txt", attributed(receipt))
