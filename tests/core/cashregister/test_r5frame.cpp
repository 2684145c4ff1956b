/*
 * Exercises the cash register protocol's framing helpers: the four-digit hexadecimal check sum,
 * the layout of start packet bodies and their framing, the checks on a received packet, and the
 * lookup of error code texts and packet names. Every expectation is a fixed byte string or text,
 * so any change in layout or arithmetic shows up as a mismatch.
 */
#include "cashregister/r5frame.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::r5;

TEST(R5Frame, CheckSumExamples)
{
    EXPECT_EQ(GetCRC("abc"), QByteArray("0129"));
    const QByteArray body = QByteArray("Sp0") + QByteArray(36, ' ') + ctl::ETX;
    EXPECT_EQ(GetCRC(body), QByteArray("006B"));
    // The position shift wraps at 9: the tenth byte is not shifted again.
    EXPECT_EQ(GetCRC(QByteArray(10, '\x01')), QByteArray::number(0x1ff ^ 0x1, 16).toUpper().rightJustified(4, '0'));
}

TEST(R5Frame, StartPacketLayout)
{
    // Each of the two number fields is right-aligned in 18 characters with leading blanks: 12
    // blanks and then "240101", and the same for "240131".
    EXPECT_EQ(StartPacketBody('y', 0, "240101", "240131", 0),
              QByteArray("Sy#000") + QByteArray(12, ' ') + "240101" + QByteArray(12, ' ') + "240131");
    EXPECT_EQ(StartPacketBody('p', 0, "", ""), QByteArray("Sp0") + QByteArray(36, ' '));
    // Longer numbers are cut to 18 characters.
    EXPECT_EQ(StartPacketBody('N', 0, QByteArray(20, '9'), "0"),
              QByteArray("SN0") + QByteArray(18, '9') + QByteArray(17, ' ') + "0");
    const QByteArray framed = FramePacket(StartPacketBody('p', 0, "", ""));
    // Framing puts STX before the body, then ETX and the check sum after it. The check sum is
    // "006B", the same as for this body with ETX in the check sum test.
    EXPECT_EQ(framed, QByteArray(1, ctl::STX) + "Sp0" + QByteArray(36, ' ') + ctl::ETX + "006B");
}

TEST(R5Frame, ReceivedPacketChecks)
{
    const QByteArray good = FramePacket("Dp1abc");
    struct Case
    {
        const char *what;
        QByteArray packet;
        bool crcOk;
        bool complete;
    };
    QByteArray etb = good;
    etb[etb.size() - 5] = ctl::ETB;
    // ETX, the fifth byte from the end, becomes ETB. The check sum is then recomputed over
    // everything between STX and the end byte, end byte included, so only the end byte differs
    // from the good packet.
    etb = etb.left(etb.size() - 4) + GetCRC(etb.mid(1, etb.size() - 5));
    QByteArray anyCrc = good;
    anyCrc.replace(anyCrc.size() - 4, 4, "ffff");
    QByteArray bad = good;
    // Index 3 lies inside the body, so the stored check sum no longer matches the contents.
    bad[3] = 'X';
    const Case cases[] = {
        {"good", good, true, true},
        {"ETB end", etb, true, true},
        {"FFFF matches anything", anyCrc, true, true},
        {"changed byte", bad, false, true},
        {"cut short", good.left(good.size() - 1), false, false},
        {"empty", QByteArray(), false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CheckPacketCRC(c.packet), c.crcOk) << c.what;
        EXPECT_EQ(IsPacketComplete(c.packet), c.complete) << c.what;
    }
    // STX is kept, while the end byte and the check sum are dropped.
    EXPECT_EQ(PacketData(good), QByteArray("\x02" "Dp1abc"));
    EXPECT_EQ(PacketData("\x02" "Dp1"), QByteArray("\x02" "Dp1")); // no end byte: all of it
}

TEST(R5Frame, ErrorCodesAndPacketNames)
{
    // Error codes are looked up without regard to case.
    EXPECT_EQ(ErrorCodeText("0d"), ErrorCodeText("0D"));
    EXPECT_EQ(ErrorCodeText("0D"),
              QStringLiteral("Niewłaściwy tryb pracy - zmień tryb. W kasach QT4100 oraz Plimtax należy wyjść z menu."));
    EXPECT_EQ(ErrorCodeText("12"), QStringLiteral("Nieznany błąd"));
    EXPECT_EQ(ErrorCodeText("FC"), QStringLiteral("Nieznany błąd"));
    // The expected text holds a backslash followed by the letter n, not a line break.
    EXPECT_EQ(ErrorCodeText("B7"), QStringLiteral("Niezaprogramowa-\\nny zegar")); // two characters, no break
    EXPECT_EQ(ErrorPacketMessage("17"), QStringLiteral("Kasa odesłała kod błędu 17\nBrak papieru"));
    EXPECT_EQ(GetPacketInfo(FramePacket("Sy#00")), QStringLiteral("Raport okresowy wg dat"));
    EXPECT_EQ(GetPacketInfo(FramePacket("SK0")), QStringLiteral("Stawki PTU"));
    // A packet with no known name gives an empty string.
    EXPECT_EQ(GetPacketInfo(FramePacket("S@#02")), QString());
    EXPECT_EQ(ByteHex('\x15'), QStringLiteral("15"));
}
