/*
 * Checks how R5 request bodies are built and how fields are read out of stored answer packets.
 * Each answer is built as raw data with put(), which writes text at 1-based data positions and
 * pads gaps with spaces. stored() then wraps it through r5::FramePacket, and field() reads it back
 * through R5PacketField. Every read uses one shared Polish settings object whose short date format
 * is dd.MM.yyyy. The expectations pin enum ordinals, the position tables of several layouts,
 * number, date and time conversions, trimming, code page conversion, and the errors raised for bad
 * digits or dates.
 */
#include "cashregister/r5frame.h"
#include "cashregister/r5packets.h"
#include "common/errors.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {

// Returns one settings object built on first use, so every field read in these tests formats
// dates, times and decimal commas the same way.
const TFormatSettings &pl()
{
    // The lambda runs once, when the static is first initialised; later calls get the same object,
    // so the returned reference stays valid for the whole run.
    static const TFormatSettings fs = [] {
        TFormatSettings f = TFormatSettings::polish();
        f.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        return f;
    }();
    return fs;
}

// A stored packet: STX, the data (positions from 2 on), ETX and a check sum.
QByteArray stored(const QByteArray &fromKindLetter)
{
    return r5::FramePacket(fromKindLetter);
}

// Places text at a 1-based position of a packet's data.
void put(QByteArray &data, int pos, const QByteArray &text)
{
    // Pads with spaces until the text fits, then overwrites in place. Example: put("Dp", 3, "1")
    // needs 3 bytes, so "Dp" becomes "Dp " and then "Dp1".
    if (data.size() < pos - 1 + text.size())
        data = data.leftJustified(pos - 1 + text.size(), ' ');
    data.replace(pos - 1, text.size(), text);
}

// Takes the packet by value, so whatever R5PacketField does to its argument never reaches the
// caller's copy. The index defaults to 1 for fields that occur once.
QByteArray field(QByteArray packet, TR5PacketType t, TR5DBField f, int i = 1)
{
    return R5PacketField(packet, t, f, i, pl());
}

} // namespace

TEST(R5Packets, OrdinalsAndRequests)
{
    // Pins the numeric values of the enums, so inserting or reordering members fails here rather
    // than silently shifting other tables.
    EXPECT_EQ(int(kptTaxiECRs), 117);
    EXPECT_EQ(int(kptECopyFromCache), 102);
    EXPECT_EQ(int(kbfPtuAttribute), 331);
    EXPECT_EQ(int(kbfPayment12PayOut), 278);
    EXPECT_EQ(int(kbfPaymetsValue4), 203);
    EXPECT_EQ(R5TaskCode(kptECopyFromCache), QByteArray("@#27"));
    // The subtype's two characters are read as hexadecimal: #27 goes out as #39.
    EXPECT_TRUE(R5RequestBody(kptECopyFromCache, "0", "99999999").startsWith("S@#390"));
    // Only the prefix is compared; the rest of the body depends on the two value arguments.
    EXPECT_TRUE(R5RequestBody(kptNoTermRepEx02, "1", "5").startsWith("Sz#020"));
    EXPECT_TRUE(R5RequestBody(kptSVersionInfo, "", "", true).startsWith("Sp2"));
    // A packet type that has no request form makes the builder throw instead of returning an empty
    // body.
    EXPECT_THROW(R5RequestBody(kptCurrencyChanged, "", ""), Exception);
    // Several request types share the answer layout of another type; these two map a request to
    // the type whose packets it receives.
    EXPECT_EQ(R5ResultPacketsType(kptLastDayRep), kptDayRep);
    EXPECT_EQ(R5ResultPacketsType(kptSumNoTermRepEx), kptTermRepEx);
    EXPECT_EQ(R5ProcessName(kptNoTermRepEx03), QStringLiteral("Pobieranie danych raportu okresowego (y) wg numerów"));
}

TEST(R5Packets, StatusVersionTaxNumberAndUniqueNumber)
{
    // Data position 3 is packet position 4 once STX is prepended; the name sits at 34 to 43 and
    // the version at 44.
    QByteArray status = "Dp";
    put(status, 3, "1");                 // position 4: fiscal flag (STX is position 1)
    put(status, 34, "PIrA PLUS ");
    put(status, 44, "0300");
    put(status, 48, "0102");
    const QByteArray s = stored(status);
    EXPECT_EQ(field(s, kptSVersionInfo, kbfFiscalFlag), QByteArray("1"));
    // kbfName drops the trailing space that kbfNoTrimName keeps; both read the same ten bytes.
    EXPECT_EQ(field(s, kptSVersionInfo, kbfName), QByteArray("PIrA PLUS"));
    EXPECT_EQ(field(s, kptSVersionInfo, kbfNoTrimName), QByteArray("PIrA PLUS "));
    EXPECT_EQ(field(s, kptSVersionInfo, kbfApplVersion), QByteArray("0300"));
    // The plain version answer holds the version right after its two kind letters.
    EXPECT_EQ(field(stored("De0210"), kptVersionInfo, kbfApplVersion), QByteArray("0210"));

    // A short answer never reads its end byte or check sum into a field.
    EXPECT_EQ(field(stored("DN526025"), kptNIP, kbfNo), QByteArray("526025"));

    // The extended tax number answer holds ten digits padded to thirteen characters, an
    // eleven-character unique number, one flag byte, and then two twelve-digit yyyyMMddhhmm
    // stamps.
    QByteArray nipEx = "DN#005260250274   ABC12345678F";
    nipEx += "202401020830" "000000000000";
    const QByteArray n = stored(nipEx);
    EXPECT_EQ(field(n, kptNIPEx, kbfNo), QByteArray("5260250274"));
    EXPECT_EQ(field(n, kptNIPEx, kbfUniqueNumber), QByteArray("ABC12345678"));
    // The stamp is reformatted with the short date format and gains zero seconds; an all-zero
    // stamp yields an empty field instead of a date.
    EXPECT_EQ(field(n, kptNIPEx, kbfStartDateTime), QByteArray("02.01.2024 08:30:00"));
    EXPECT_EQ(field(n, kptNIPEx, kbfEndDateTime), QByteArray()); // no date
    // The #00 subtype is skipped before the fiscal ID is read, so the same ID follows both answer
    // forms.
    EXPECT_EQ(field(stored("D1#00ABC1234567890"), kptFiscalIDEx00, kbfFiscalID), QByteArray("ABC1234567890"));
    EXPECT_EQ(field(stored("D1ABC12345678"), kptFiscalIDEx, kbfFiscalID), QByteArray("ABC12345678"));
}

TEST(R5Packets, DailyReportLayouts)
{
    // Layout B written by hand: y#02 daily report with totals and sale times.
    QByteArray b = "Dy#02";
    // At data position 6 come the kind, a yyMMdd date at 7 to 12, a flag byte at 13 and the
    // ten-digit number.
    put(b, 6, "1" "240131" "\x02" "0000000007"); // kind, date, flag, number at 14
    put(b, 24, "0000123456");                      // total sale at 25
    for (int i = 0; i < 7; ++i)
        put(b, 34 + 10 * i, QByteArray::number(100 * (i + 1)).rightJustified(10, '0'));
    put(b, 104, "0000002300");  // VAT at 105
    put(b, 114, "00012" "00015"); // receipts, documents
    put(b, 124, "1");            // reset flag (125)
    put(b, 125, "0000000099" "0000000123"); // last bill, last doc
    put(b, 145, "0000000002" "0000000150");
    put(b, 165, "--------------------");      // sale from begin A
    put(b, 205, "00000000000000006424");      // sale from begin C: twenty zero-filled digits
    put(b, 325, "00000000000000046329");      // sale total from begin at 326
    put(b, 345, "PLN");
    put(b, 348, QByteArray(40, 'C'));
    put(b, 388, "202401310800" "202401312130");
    put(b, 412, "2145");
    put(b, 416, "0000000004");
    const QByteArray p = stored(b);
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfType), QByteArray("1"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfNo), QByteArray("0000000007")); // ten characters stay
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfDate), QByteArray("31.01.2024"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfTime), QByteArray("21:45"));
    // Amounts carry two implied decimals: "0000123456" loses its leading zeros and becomes 1234,56
    // with the Polish comma; 100 becomes 1 and 2300 becomes 23 once trailing zeros go.
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfTotalSale), QByteArray("1234,56"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfSale, 0), QByteArray("1"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfSale, 6), QByteArray("7"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfTotalVAT), QByteArray("23"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfBillCount), QByteArray("00012"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfCancRcpV), QByteArray("1,5"));
    // A field of dashes is returned raw, while a blank amount converts to 0.
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfSaleFromBegin, 0), QByteArray("--------------------"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfSaleFromBegin, 1), QByteArray("0")); // blank
    // The twenty-digit amounts follow the same rule: the digits 6424 give 64,24 and 46329 give
    // 463,29.
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfSaleFromBegin, 2), QByteArray("64,24"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfSaleFromBeginTotal), QByteArray("463,29"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfCurrencyName), QByteArray("PLN"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfCRC), QByteArray(40, 'C'));
    // The second of the two stamps at 388 is the last sale.
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfDateTimeOfLastSale), QByteArray("31.01.2024 21:30:00"));
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfPLUChgCount), QByteArray("0000000004"));
    // The flag byte at data position 13 comes back as the raw byte, unconverted.
    EXPECT_EQ(field(p, kptDateTermRepEx02, kbfPLUChgFlg), QByteArray("\x02"));

    // The same record without its subtype is rewritten once into the subtype form.
    QByteArray bare = b;
    // Removes the three bytes "#02" at data indexes 2 to 4, leaving the record in its subtype-less
    // form.
    bare.remove(2, 3);
    QByteArray packet = stored(bare);
    // Called directly on one named packet rather than through field(), so any change R5PacketField
    // makes to its argument carries into the next call; the repeated read shows a second pass
    // still finds the kind.
    EXPECT_EQ(R5PacketField(packet, kptDateTermRepEx02, kbfType, 1, pl()), QByteArray("1"));
    EXPECT_EQ(R5PacketField(packet, kptDateTermRepEx02, kbfType, 1, pl()), QByteArray("1"));
    EXPECT_EQ(R5PacketField(packet, kptDateTermRepEx02, kbfTotalSale, 1, pl()), QByteArray("1234,56"));

    // Layout A: every position three less; rates; short numbers become integers.
    QByteArray a = "Dz";
    // Layout A: kind at 3, date at 4 to 9, a blank at 10, then four-character rates from 11.
    put(a, 3, "4" "240101" " ");
    put(a, 11, "2300" "0800" "FFFF");
    const QByteArray ap = stored(a);
    // "2300" reads as 23 and "0800" as 8; "FFFF" reads as 100.
    EXPECT_EQ(field(ap, kptNoTermRepEx, kbfTAXRate, 0), QByteArray("23"));
    EXPECT_EQ(field(ap, kptNoTermRepEx, kbfTAXRate, 1), QByteArray("8"));
    EXPECT_EQ(field(ap, kptNoTermRepEx, kbfTAXRate, 2), QByteArray("100"));
    QByteArray reset = "Dz";
    // The reset record puts a time at 11, a reset flag at 15, a three-digit number at 16 and a
    // two-character reset type at 19.
    put(reset, 3, "2" "240101" " " "1200" "1" "007" "01");
    const QByteArray rp = stored(reset);
    // The short number "007" converts to the integer 7.
    EXPECT_EQ(field(rp, kptNoTermRepEx, kbfNo), QByteArray("7"));
    EXPECT_EQ(field(rp, kptNoTermRepEx, kbfReset), QByteArray("1"));
    EXPECT_EQ(field(rp, kptNoTermRepEx, kbfResetType), QByteArray("01"));
    EXPECT_EQ(field(rp, kptNoTermRepEx, kbfTime), QByteArray("12:00"));
    // Fields a layout does not hold read as empty and convert as their class.
    EXPECT_EQ(field(rp, kptNoTermRepEx, kbfSaleFromBeginTax), QByteArray("0"));
    // A text-class field missing from the layout comes back empty, while the amount field above
    // converts its empty value to 0.
    EXPECT_EQ(field(rp, kptNoTermRepEx, kbfResetKind), QByteArray());
    QByteArray badNo = "Dz";
    put(badNo, 3, "2" "240101" " " "1200" "1" "0x7");
    // "0x7" is not a decimal number, so the integer conversion raises EConvertError instead of
    // returning text.
    EXPECT_THROW(field(stored(badNo), kptNoTermRepEx, kbfNo), EConvertError);
}

TEST(R5Packets, CurrencyCloseCardAndECopyLayouts)
{
    QByteArray cur = "Dz#00";
    put(cur, 6, "5" "240301" " " "EUR   ");
    put(cur, 52, "1015");
    const QByteArray c = stored(cur);
    // In this currency layout the date stays in its stored yyMMdd form, while the six-character
    // name loses its padding.
    EXPECT_EQ(field(c, kptCurrencyChangedEX00, kbfDate), QByteArray("240301")); // raw
    EXPECT_EQ(field(c, kptCurrencyChangedEX00, kbfName), QByteArray("EUR"));
    EXPECT_EQ(field(c, kptCurrencyChangedEX00, kbfTime), QByteArray("10:15"));

    QByteArray card = "Dz#02";
    // Card close: kind, date, blank and time, then the number "003" and an eighteen-character card
    // ID from 19.
    put(card, 6, "9" "240301" " " "1015" "003" "ABCDEFGHIJKLMNOPQR");
    put(card, 147, "0000000011" "0000000042");
    const QByteArray k = stored(card);
    EXPECT_EQ(field(k, kptCloseCardEX02, kbfNo), QByteArray("3"));
    EXPECT_EQ(field(k, kptCloseCardEX02, kbfCardID), QByteArray("ABCDEFGHIJKLMNOPQR"));
    // Read through the EX01 layout, the same bytes yield only the first sixteen characters of the
    // ID.
    EXPECT_EQ(field(k, kptCloseCardEX01, kbfCardID), QByteArray("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(field(k, kptCloseCardEX02, kbfFirstReport), QByteArray("0000000011"));

    QByteArray ec = "D@";
    // Electronic copy header: a six-digit index at 3, the end sign at 9, a forty-character name at
    // 10, a blank at 50 and a six-digit byte count at 51 to 56.
    put(ec, 3, "000012" "2" + QByteArray("0100/0123.txt").leftJustified(40, ' ') + " " + "000005");
    // The count of 5 covers "ab\r\nc", so the trailing "EXTRA" stays outside kbfData.
    ec += "ab\r\n" "c" "EXTRA";
    QByteArray e = stored(ec);
    EXPECT_EQ(field(e, kptECopyByNo, kbfIndex), QByteArray("000012"));
    EXPECT_EQ(field(e, kptECopyByNo, kbfEndSign), QByteArray("2"));
    EXPECT_EQ(field(e, kptECopyByNo, kbfName), QByteArray("0100/0123.txt"));
    EXPECT_EQ(field(e, kptECopyByNo, kbfData), QByteArray("ab\r\nc"));
    // The data field never reaches past the packet's data, whatever the count says.
    QByteArray big = ec.left(ec.size() - 10);
    // Dropping the last ten bytes leaves 56 bytes with no data after the header; the count now
    // claims 999999 bytes, yet the field equals big.mid(56), which is empty.
    put(big, 51, "999999");
    EXPECT_EQ(field(stored(big), kptECopyByFile, kbfData), big.mid(56));
    // Text fields are cut at FF and converted from Latin II.
    QByteArray name = "Dp";
    put(name, 34, QByteArray("\xA5" "BC") + '\xFF' + "junk");
    EXPECT_EQ(field(stored(name), kptSVersionInfo, kbfName), QByteArray("\xB9" "BC")); // 852 "ą" as 1250
}

TEST(R5Packets, DriverDateTexts)
{
    // Two-digit years split between 48 and 49: 48 gives 2048 and 49 gives 1949. An eight-digit
    // date is taken with its full year, and month 13 raises EConvertError.
    EXPECT_EQ(R5DateToSysDate("480101", pl()), QStringLiteral("01.01.2048"));
    EXPECT_EQ(R5DateToSysDate("490101", pl()), QStringLiteral("01.01.1949"));
    EXPECT_EQ(R5DateToSysDate("20240131", pl()), QStringLiteral("31.01.2024"));
    EXPECT_THROW(R5DateToSysDate("241301", pl()), EConvertError);
    EXPECT_EQ(R5TimeToSysTime("0930", pl()), QStringLiteral("09:30"));
}
