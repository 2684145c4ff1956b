#pragma once
// TR5Device: the cash register driver. One request at a time: a start packet goes out after
// the ENQ/ACK handshake, the answer comes back as a series of data packets, each checked and
// acknowledged, until the device's EOT. It talks through ITransport links that a factory
// makes when a request starts (serial port or pseudo-terminal, TCP, hub channel) and closes
// when it ends. All calls block the calling worker thread; questions go through the
// operator prompt; the cancel token is looked at before every packet and during every wait.

#include "cashregister/r5frame.h"
#include "cashregister/r5packets.h"
#include "common/cancel.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "transport/serialline.h"
#include "transport/transport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velmor {

namespace r5 {
// A communication failure of the cash register; its message was shown to the operator in a
// box captioned "Błąd komunikacji z kasą" before it was raised.
class ECommError : public Exception
{
public:
    using Exception::Exception;
};
} // namespace r5

enum TR5DeviceType { dtSerialPort, dtConnectionHub, dtTcpConnection, dtUdpConnection };

// The cash register's serial line: binary, DTR and RTS raised, never XON/XOFF (a 0x13 in its
// data would stop our output), with the operator's speed, framing and, when chosen, RTS/CTS.
TSerialLine R5SerialLine(const TSerialOptions &options);

struct TR5LinkRequest
{
    TR5DeviceType type = dtSerialPort;
    QString portName; // serial port or pseudo-terminal
    int baudRate = 9600;
    QString host;     // TCP
    int port = 5001;
    int channelID = 0; // hub
    QString channelName;
};
// Returns a link (opened or not), or nullptr when it cannot be made.
using TR5LinkFactory = std::function<std::unique_ptr<ITransport>(const TR5LinkRequest &)>;

// Waits of the exchange in ms. The defaults are the device's; tests shorten them.
struct TR5Timeouts
{
    int serialByte = 6000;      // one control byte on a serial line
    int networkByte = 12000;    // the same over TCP and the hub
    int serialAnswer = 56000;   // the next packet of an answer (serial)
    int networkAnswer = 12000;  // (TCP, hub)
    int serialPacket = 5000;    // the rest of a packet once its STX came
    int networkPacket = 60000;
    int retransmitPause = 3000; // after a start packet nobody answered
};

// Bounds on what a device may send for one request.
struct TR5Limits
{
    int maxPacketBytes = R5MaxECopyCount + 128; // one packet, STX to check sum
    int maxPackets = 1 << 20;                   // packets of one answer
    int maxBadPackets = 16;                     // bad packets in a row before we stop
    int maxHandshakes = 8;                      // refused handshakes in a row
    int maxErrorPacketRetries = 3;              // error packets answered "No" for one request
};

struct TR5Statistics
{
    int WACK = 0, NAK = 0, RVI = 0, Retransmissions = 0, CRCErrors = 0;
};

class TR5Device
{
public:
    TR5Device(TLogger &logger, IOperatorPrompt &prompt, TR5LinkFactory factory = {},
              TFormatSettings formatSettings = TFormatSettings::system());
    ~TR5Device();
    TR5Device(const TR5Device &) = delete;
    TR5Device &operator=(const TR5Device &) = delete;

    void SetLinkFactory(TR5LinkFactory factory) { m_factory = std::move(factory); }
    void SetTimeouts(const TR5Timeouts &t) { m_timeouts = t; }
    const TR5Timeouts &Timeouts() const { return m_timeouts; }
    void SetLimits(const TR5Limits &l) { m_limits = l; }
    const TR5Limits &Limits() const { return m_limits; }
    const TFormatSettings &FormatSettings() const { return m_fs; }
    // Set by the GUI's Esc or the CLI's Ctrl-C.
    CancelToken &cancelToken() { return m_cancel; }

    // ---- connection ----
    void SetDeviceType(TR5DeviceType type) { FDeviceType = type; }
    TR5DeviceType DeviceType() const { return FDeviceType; }
    void SetIp(const QString &host) { FIp = host; }
    QString Ip() const { return FIp; }
    void SetRemotePort(int port) { FRemotePort = port; }
    int RemotePort() const { return FRemotePort; }
    void SetChannel(const QString &name, int id) { FChannelName = name; FChannelID = id; }
    void SetComPort(const QString &name, int baudRate) { FPortName = name; FBaudRate = baudRate; }
    QString ComPortName() const { return FPortName; }
    int BaudRate() const { return FBaudRate; }
    // Activates and deactivates the transport once; true when the link could be made.
    bool Open(const QString &portName);
    void CloseComPort();
    void Disconnect();
    bool SetActive(bool active);
    bool IsActive() const { return m_link != nullptr; }
    void CommunicationReset();

    // ---- requests ----
    // One request; returns the number of answer packets stored (0 when it failed).
    int LoadPackets(TR5PacketType type, const QByteArray &first, const QByteArray &last, bool reset, bool showDlg,
                    bool stepMode);
    void AddStartPacket(char task, int transType, const QByteArray &begNo, const QByteArray &endNo, int subType);
    // False when the request was not accepted (no handshake, refused, error packet).
    bool SendPackets(bool showDlg, bool showError, bool stepMode);
    // True when a packet was stored. In step mode one packet per call.
    bool GetPackets(bool stepMode);
    QString GetErrorPacket();
    // The last request was accepted and its answer ended with the device's EOT (in step
    // mode: so far nothing failed).
    bool LastRequestOK() const { return m_requestOK; }
    // The answer of a step-mode request has ended (EOT came).
    bool AnswerEnded() const { return m_answerEnded; }

    int GetPacketsCount() const { return int(FRxPackets.size()); }
    void ClearReceivedData() { FRxPackets.clear(); }
    const QList<QByteArray> &RxPackets() const { return FRxPackets; }
    TR5PacketType ResultPacketsType() const { return FResultPacketsType; }
    QString ProcessName() const { return FProcessName; }
    // Raises velmor::Exception "Błędny index odebranego pakietu" for a packet not stored.
    QByteArray GetResultPacketField(TR5PacketType type, int packetNo, TR5DBField field, int itemIndex = 1);

    const TR5Statistics &Statistics() const { return m_stats; }

private:
    bool isNetwork() const { return FDeviceType != dtSerialPort; }
    int byteTimeout() const;
    int answerTimeout() const;
    int packetTimeout() const;
    void checkCancel();
    [[noreturn]] void raiseComm(const QString &text);
    QString withPortError(const QString &text) const;
    [[noreturn]] void userBreak();
    void write(const QByteArray &bytes);
    void writeByte(char byte) { write(QByteArray(1, byte)); }
    // One byte within ms; nullopt at the time-out. Link failures other than a time-out raise.
    std::optional<char> readByte(int ms);
    // Skips HT bytes (counted) until another byte or the time-out.
    std::optional<char> readSkipping(int ms, bool skipNak);
    QByteArray readExact(int len, int ms);
    // The rest of a packet after its STX; empty on time-out or oversize.
    QByteArray readPacketRest();
    bool handshake(bool showDlg);
    bool ask(const QString &text, bool defaultNo);
    void inform(const QString &text);
    enum class SendResult { Accepted, Refused, Failed };
    SendResult sendEntry(int i, bool showDlg, bool showError, bool &resend);
    bool openingHandshake();
    bool storePacket(const QByteArray &packet);
    void deactivate();

    TLogger &m_log;
    IOperatorPrompt &m_prompt;
    TR5LinkFactory m_factory;
    TFormatSettings m_fs;
    TR5Timeouts m_timeouts;
    TR5Limits m_limits;
    CancelToken m_cancel;
    std::unique_ptr<ITransport> m_link;
    QString m_openError; // why the last link could not be opened

    TR5DeviceType FDeviceType = dtSerialPort;
    QString FPortName = QStringLiteral("COM1");
    int FBaudRate = 9600;
    QString FIp = QStringLiteral("127.0.0.1");
    int FRemotePort = 5001;
    int FChannelID = 0;
    QString FChannelName;
    bool FNoClosePort = false;

    QList<QByteArray> FTxPackets;
    QStringList FTxPacketsInfo;
    QList<QByteArray> FRxPackets;
    QString FProcessName;
    TR5PacketType FRequestType = kptNone;
    TR5PacketType FResultPacketsType = kptNone;
    bool FStepModeFirstPacket = false;
    bool m_requestOK = false;
    bool m_answerEnded = false;
    int m_answerPackets = 0;
    QByteArray m_lastIndex; // e-copy packet index of the last stored packet
    TR5Statistics m_stats;
};

} // namespace velmor
