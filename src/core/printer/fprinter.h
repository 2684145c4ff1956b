#pragma once
// TFPrinter: the fiscal printer driver. Created once by the program and passed by
// reference. It talks through ITransport links that a factory makes on Open (serial
// port, hub channel) or Connect (TCP), so the same driver runs over every link; tests
// and the simulator hand in their own factory. All calls block the calling worker
// thread; messages go through the operator prompt; a set cancel token is noticed
// before every packet and answered with the cancel question.

#include "archive/fmrecord.h"
#include "common/cancel.h"
#include "common/clock.h"
#include "common/datetime.h"
#include "common/errors.h"
#include "common/logger.h"
#include "common/prompt.h"
#include "printer/errortable.h"
#include "printer/frame.h"
#include "printer/replies.h"
#include "transport/serialline.h"
#include "transport/transport.h"
#include "verify/evcommands.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

namespace velmor {

struct TConfigSettings;

// Every communication failure of the printer driver.
class EKX240CommError : public Exception
{
public:
    using Exception::Exception;
};

namespace printer {
// A failure whose message the driver has already shown in a box captioned
// "Błąd komunikacji z drukarką" (the cash register driver has its own ECommError).
class ECommError : public EKX240CommError
{
public:
    using EKX240CommError::EKX240CommError;
};
} // namespace printer

// An electronic-copy transfer larger than any device holds. The block engine ends with it
// instead of returning false, so the operator learns why the download stopped.
class ETransferLimit : public Exception
{
public:
    using Exception::Exception;
};

enum TCharacterSet { csWINDOWS, csIBM_LATIN2, csISO_LATIN, csMAZOVIA };
enum TK17COM { kcPC, kcPC2 };

// The configuration values the driver works with (copied from TConfig by the program).
struct TFPrinterConfig
{
    bool K17Mode = false;
    int Timeout = 11000; // ms, "@EP" replies and TCP reads
    bool BigPackets = false;
    int PortTypeID = 0;  // 1 = TCP/IP
    QString TCPHost;
    int TCPPort = 5001;
    // Bounds of one "@EP" transfer. One electronic-copy file holds a day's printouts (a few
    // MB at the busiest till) and the cache less than that, so 64 MB is far above any file a
    // device sends. Blocks carry hundreds of bytes or more: such a file in 256-byte blocks,
    // asked for twice, fits in the block bound, which stops a device sending blocks for ever.
    qint64 ECopyMaxFileSize = qint64(64) << 20;
    int ECopyMaxBlocks = 1 << 19;

    static TFPrinterConfig from(const TConfigSettings &config);
};

enum class TPrinterLinkKind { lkSerial, lkTcp, lkHub };

// What the driver asks the link factory for.
struct TPrinterLinkRequest
{
    TPrinterLinkKind kind = TPrinterLinkKind::lkSerial;
    bool pc2 = false;
    QString portName;       // serial: "COM1", "/dev/ttyUSB0", a pseudo-terminal
    QString host;           // TCP
    int port = 0;
    int channelID = 0;      // hub
    QString channelName;
    QString linkName;
    bool channelFlag = true;
};
// Returns an opened link, or nullptr / raises velmor::Exception when it cannot be opened.
using TPrinterLinkFactory = std::function<std::unique_ptr<ITransport>(const TPrinterLinkRequest &)>;

// The hub channel a hub port name selects.
struct THubChannel
{
    int id = 1;
    QString name;
    QString linkName;
    bool flag = true;
};
THubChannel HubChannelFor(const QString &portName);
// Whether a port name opens a hub channel: the port list's "VXTCommHub" entry and the
// channel names of the hub dialog ("VXTCOMMHUB HALVOR", ...), which the settings dialog also
// recognises by "VXTCOMMHUB" anywhere in the name, and the older names beginning with "O".
bool IsHubPortName(const QString &portName);

// The printer's serial line: binary, XON/XOFF both ways, DTR and RTS low (the printer paces
// the computer with XOFF while it prints), with the operator's speed, framing and flow
// control. The taximeter talks over the printer's link and so over this line too.
TSerialLine PrinterSerialLine(const TSerialOptions &options);

using TOnProgress = std::function<void(qint64 totalData, qint64 speed)>;
using TOnFileDownloaded = std::function<void(const QByteArray &fileData, const QByteArray &fileName)>;

class TFPrinter
{
public:
    TFPrinter(TLogger &logger, IOperatorPrompt &prompt, TPrinterLinkFactory factory = {},
              TFPrinterConfig config = {});
    ~TFPrinter();
    TFPrinter(const TFPrinter &) = delete;
    TFPrinter &operator=(const TFPrinter &) = delete;

    void SetConfig(const TFPrinterConfig &config) { m_config = config; }
    const TFPrinterConfig &Config() const { return m_config; }
    void SetLinkFactory(TPrinterLinkFactory factory) { m_factory = std::move(factory); }
    // Set by the GUI's Esc or the CLI's Ctrl-C.
    CancelToken &cancelToken() { return m_cancel; }
    // The clock of the reply waits; tests move one by hand.
    void SetClock(TMsClock clock) { m_clock = std::move(clock); }
    // The title of message boxes and questions that carry the application's title.
    void SetApplicationTitle(const QString &title) { m_appTitle = title; }

    // ---- connection ----
    bool Open(const QString &port, bool PC2 = false);
    void Close(bool PC2 = false);
    // The printer half of the main window's OpenPort: closes the link, turns TCP off,
    // then either sets up TCP (false, no link opened here) or opens the named port
    // (time-outs 6000 ms). An empty or "Brak" name opens nothing.
    bool OpenPort(const QString &portName);
    // CheckIfPrinter reopens the port through this (the main window installs its OpenPort).
    void SetOpenPortHandler(std::function<bool(const QString &, bool)> handler) { m_openPort = std::move(handler); }
    void ResetCommunication();
    void SetIP(const QString &host) { m_config.TCPHost = host; }
    void SetPort(int port) { m_config.TCPPort = port; }
    void SetTCPPort(int port) { m_config.TCPPort = port; }
    bool GetUseTCPConnection() const { return FUseTCPConnection; }
    void SetUseTCPConnection(bool value);
    bool Connect();
    bool Connected() const { return m_tcp && m_tcp->isOpen(); }
    int GetChannelID() const { return FChannelID; }
    QString GetChannelName() const { return FChannelName; }
    bool HubMode(bool PC2 = false) const { return PC2 ? FHubPC2Mode : FHubMode; }
    QString PortName(bool PC2 = false) const { return PC2 ? FPC2PortName : FPortName; }
    void SetPortName(const QString &name, bool PC2 = false) { (PC2 ? FPC2PortName : FPortName) = name; }
    int PortType(bool PC2 = false) const { return PC2 ? FPC2PortType : FPortType; }
    // The serial read time-out (RdTimeout) and inter-byte read time-out in ms.
    void SetReadTimeouts(int rdTimeout, int rdByteTimeout);
    int RdTimeout() const { return m_rdTimeout; }
    void SetHubTimeouts(int standard, int test);
    int HubTimeOut() const { return FHubTimeOut; }
    ITransport *Link(bool PC2 = false) const;

    // ---- transfer ----
    void Write(const QByteArray &sbuff, int mode, bool PC2 = false);
    // sbuff empty or "\0" on entry: read exactly len bytes; anything else: read one reply
    // frame of at most len bytes (an incomplete or oversized one gives an empty reply).
    void Read(QByteArray &sbuff, int len, bool MsgBox = true, bool PC2 = false);
    bool ReadTimeOut(QByteArray &sbuff, int len, int timeOut);
    bool ReadTimeOutEx(QByteArray &sbuff, int len, int timeOut, char aEOF);
    QByteArray TCPReadPrinterPacket();
    void RefreshErrorStatus();
    QString GetErrorStr(int errorCode) const { return velmor::GetErrorStr(errorCode); }
    bool COMPortOK();
    // The error event of a serial link: resets, shows the box (unless hidden) and raises.
    [[noreturn]] void COMPortError(TQLXCommErrorType type, int code);
    bool LastTransferOK() const { return FLastTransferOK; }
    QByteArray SentSequence() const { return FSentSequence; }
    bool UserCancel() const { return FUserCancel; }

    TProtocolVersion ProtocolVersion() const { return FProtocolVersion; }
    void SetProtocolVersion(TProtocolVersion v) { FProtocolVersion = v; }
    TCharacterSet CharacterSet() const { return FCharacterSet; }
    void SetCharacterSet(TCharacterSet cs) { FCharacterSet = cs; }
    // Records coded 10 and the rate-change layout differ for Macedonian printers.
    void SetMacedonianVersion(bool v) { m_macedonian = v; }

    // ---- information commands ----
    void ReadStatusByte(unsigned char command, unsigned char &statusByte);
    QString ReadPrinterUniqueNo();
    void ReadVersion(bool classic, QString &versionText, qint64 &timeMs);
    QString FiscVersion() const { return FFiscVersion; }
    QString ApplVersion() const { return FApplVersion; }
    void SetPrinterErrorMode(int mode);
    void SetErrorMode(int mode);
    bool Diagnostic() const { return FDiagnostic; }
    bool LongStatus() const { return FLongStatus; }
    bool AutoAnswer() const { return FAutoAnswer; }
    bool DLEStatus() const { return FDLEStatus; }
    int AutoError() const { return FAutoError; }
    QByteArray AutoSeqID() const { return FAutoSeqID; }
    TFiscalMemoryInfo ReadFiscalMemoryInfo();
    bool IsK17();
    void SetProtocolAuto();
    bool CheckIfPrinter();
    QByteArray StrKX240(const QByteArray &str) const;

    // ---- fiscal memory ----
    void FMSetFirstRecord(const QString &year, const QString &month, const QString &day, const QString &hour,
                          const QString &minute, const QString &second, int versionEx);
    void FMSetFirstRecord(const QString &number, int versionEx);
    void FMReadRecord(RFMRecord &record, bool newMacedonianVersion, bool readAgain);
    bool FMEOF() const { return FFMEOF; }

    // ---- electronic copy ----
    bool ECopyGetFile(const QByteArray &aFileName, const QString &aSaveFile, const QString &aUniqueID,
                      bool aReadCache);
    bool ECopyGetFileByNo(int aReportNo, const QString &aSavePath, bool aFiscal, QString &aFileName,
                          const QString &aUniqueID, bool aInternal);
    bool ECopyGetReportRange(TDateTime aFromDate, TDateTime aToDate, int &aFromNo, int &aToNo);
    bool ECopyGetFiles(const QByteArray &aFrom, const QByteArray &aTo, const TOnFileDownloaded &onFileDownloaded,
                       bool aOneFileMode, const QString &aUniqueID, bool aReadCache);
    // Why the last transfer (or report-range query) gave no result: empty when the printer
    // answered that it holds nothing of the kind, else the reason the link failed (the
    // printer went silent, sent only damaged replies, or the line itself broke).
    QString ECopyFailure() const { return m_ecopyFailure; }
    void ECopyRead(int requestCode, int source, const QByteArray &location, const QByteArray &from,
                   const QByteArray &to, int encoding, bool cache);
    void SetOnProgressCallback(TOnProgress callback) { FOnProgressCallback = std::move(callback); }
    const QByteArray &LastFileData() const { return FLastFileData; }
    qint64 DataTransfered() const { return FDataTransfered; }
    qint64 TransferSpeed() const { return FTransferSpeed; }

    // ---- verification ("@EV") ----
    // True when the printer confirms that aHashCode is the control code of aData (file
    // data, sent as hexadecimal in chunks of 128 bytes with a status read between them) for
    // the device aUniqueID. Raises when the device is not a fiscal printer.
    bool CheckFile(const QByteArray &aData, const QByteArray &aHashCode, int aID, const QString &aUniqueID);
    // The same for a document's canonical text (Windows-1250; sent in the printer's coding
    // in chunks of 200 characters).
    bool CheckReceipt(const QByteArray &aData, const QByteArray &aHashCode, int aID, const QString &aUniqueID);
    // The two with the reason when the printer's answer did not decide: a link failure, a
    // cancel or a reply without a verdict never counts as confirmed.
    TCheckResult CheckFileResult(const QByteArray &aData, const QByteArray &aHashCode, int aID,
                                 const QString &aUniqueID);
    TCheckResult CheckReceiptResult(const QByteArray &aData, const QByteArray &aHashCode, int aID,
                                    const QString &aUniqueID);
    // A check window's request: without an identity the printer's own unique number is read
    // first ("Brak komunikacji z drukarką" when it gives none).
    TCheckResult CheckText(const QByteArray &text, const QByteArray &controlCode, int id, const QByteArray &identity);

    // Consecutive bad or missing replies answered with a repeat request before the engine
    // gives the block up (first pass) or the transfer (second pass).
    static constexpr int MaxRepeatRequests = 3;
    // Blocks given up one after another without a single good reply: the device is gone.
    static constexpr int MaxBlocksGivenUp = 4;
    // The reasons ECopyFailure() gives.
    static QString SilentPrinterText() { return QStringLiteral("drukarka nie odpowiada"); }
    static QString BrokenLinkText() { return QStringLiteral("połączenie zostało zerwane"); }
    static QString DamagedRepliesText() { return QStringLiteral("drukarka przesyła uszkodzone odpowiedzi"); }
    static QString IncompleteFileText() { return QStringLiteral("plik nie został przesłany w całości"); }

private:
    struct Connection
    {
        std::unique_ptr<ITransport> link;
        TPrinterLinkKind kind = TPrinterLinkKind::lkSerial;
    };

    ITransport *activeLink(bool PC2) const;
    TPrinterLinkKind activeKind(bool PC2) const;
    bool portIsNone(bool PC2) const;
    void checkCancel();
    [[noreturn]] void userCancelled();
    [[noreturn]] void raiseCommError(const QString &text);
    void showError(const QString &text);
    void failedTransfer(ITransport *link, TPrinterLinkKind kind);
    static bool linkFailed(const ITransport &link);
    bool readExact(ITransport &link, QByteArray &out, int len, int timeoutMs, int byteTimeoutMs);
    QByteArray readPacket(ITransport &link, TPrinterLinkKind kind, int maxLen, bool &timedOut);
    int packetTimeout(TPrinterLinkKind kind) const;
    int tcpLimit(int ms) const;
    QByteArray readReply(int maxLen);
    TCheckResult runCheck(const QList<QByteArray> &commands, bool statusBetweenChunks, const QString &notPrinter);
    void onFileFinish(const QByteArray &data, const QByteArray &fileName);

    TLogger &m_log;
    IOperatorPrompt &m_prompt;
    TPrinterLinkFactory m_factory;
    TFPrinterConfig m_config;
    std::function<bool(const QString &, bool)> m_openPort;
    CancelToken m_cancel;
    TMsClock m_clock = SteadyClock();
    QString m_appTitle = QStringLiteral("Przegladarka wydruków fiskalnych");

    Connection m_conn[2];
    std::unique_ptr<ITransport> m_tcp;
    int m_rdTimeout = 6000000;
    int m_wrTimeout = 6000000;
    int m_rdByteTimeout = 0;
    bool m_onErrorAttached = true;
    int m_readLimit = -1;        // ReadTimeOut's limit while it runs, else -1
    bool m_readFailed = false;   // the last Read delivered no complete reply
    bool m_readBroken = false;   // the last ReadTimeOut ended by a failure of the link itself
    bool m_macedonian = false;

    QString FPortName, FPC2PortName;
    bool FLastTransferOK = true;
    QByteArray FSentSequence;
    bool FDiagnostic = false, FDLEStatus = false, FLongStatus = true, FAutoAnswer = false;
    int FAutoError = 0;
    QByteArray FAutoSeqID = "  ";
    int FPortType = 1, FPC2PortType = 1;
    bool FHubMode = false, FHubPC2Mode = false;
    int FHubStandardTimeout = 10000, FHubTestTimeOut = 10000, FHubTimeOut = 10000;
    TProtocolVersion FProtocolVersion = TProtocolVersion::prCLASSIC;
    TCharacterSet FCharacterSet = csMAZOVIA;
    TK17COM FK17COM = kcPC2;
    int FChannelID = 0;
    QString FChannelName;
    bool FUserCancel = false;
    bool FUseTCPConnection = false;
    bool FHideNextError = false;
    bool FFMEOF = false;
    QString FFiscVersion, FApplVersion;

    QByteArray FLastFileData;
    bool m_fileDelivered = false;
    QString m_ecopyFailure;
    qint64 FDataTransfered = 0;
    qint64 FTransferSpeed = 0;
    QElapsedTimer FStartTime;
    TOnProgress FOnProgressCallback;
};

} // namespace velmor
