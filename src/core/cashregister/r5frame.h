#pragma once
// Pure framing of the cash register protocol, shared by the driver and the simulator: the
// text frame and its check sum, the start packet of a request, the error codes and their
// texts, and the readable names of sent packets.
//
// A packet on the wire is STX, a printable body, ETX (ETB also ends a received packet) and
// four upper-case hexadecimal digits of the check sum over the body and the end byte.

#include <QByteArray>
#include <QString>

namespace velmor::r5 {

namespace ctl {
inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char EOT = 0x04;
inline constexpr char ENQ = 0x05;
inline constexpr char ACK = 0x06;
inline constexpr char HT = 0x09; // the device is busy: wait
inline constexpr char NAK = 0x15;
inline constexpr char ETB = 0x17;
inline constexpr char ErrorMark = '@'; // the device announces an error packet
} // namespace ctl

// Check-sum characters after the end byte.
inline constexpr int CheckSumLength = 4;

// The 16-bit check sum as four upper-case hexadecimal digits: every byte, shifted left by
// its position modulo 9, XORed in. "abc" gives "0129".
QByteArray GetCRC(const QByteArray &bytes);

// STX, body, ETX and the check sum of body + ETX.
QByteArray FramePacket(const QByteArray &body);

// The check sum of a received packet (STX .. end byte .. 4 digits) matches; "FFFF" matches
// anything. Too short a packet never matches.
bool CheckPacketCRC(const QByteArray &packet);

// A packet being collected is complete when its fifth character from the end is the end
// byte (ETX or ETB) and it starts with STX.
bool IsPacketComplete(const QByteArray &packet);

// The packet up to, without, its end byte (STX and the body): fields are read from here,
// never from the end byte or the check sum. The whole text when no end byte is found.
QByteArray PacketData(const QByteArray &packet);

// Body of a start packet: "S", the task, "#" and two decimal digits when subType >= 0, the
// transfer type in decimal, then begNo and endNo each right-aligned and cut to 18.
QByteArray StartPacketBody(char task, int transType, const QByteArray &begNo, const QByteArray &endNo,
                           int subType = -1);

// The text of a device error code (two hexadecimal characters, any case); "Nieznany błąd"
// for codes without one.
QString ErrorCodeText(const QByteArray &code);
// "Kasa odesłała kod błędu %s\n%s".
QString ErrorPacketMessage(const QByteArray &code);

// The readable name of a framed sent packet by its task character (third character).
QString GetPacketInfo(const QByteArray &packet);

// Two upper-case hexadecimal digits of a byte, for the messages.
QString ByteHex(char byte);

} // namespace velmor::r5
