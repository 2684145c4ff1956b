// TFPrinter link layer: opening links, framing and sending, collecting replies, time-outs,
// cancel and the error texts.
#include "printer/fprinter.h"

#include "common/messages.h"
#include "common/sequtils.h"
#include "config/config.h"

#include <algorithm>

namespace velmor {

namespace {

const QString kChooseLink = QStringLiteral("Wybierz port");
const QString kCancelQuestion = QStringLiteral("Czy rzeczywiście chcesz przerwać transmisję?");
const QString kCancelled = QStringLiteral("Komunikacja została przerwana przez użytkownika.");
const QString kTransferTime = QStringLiteral("Przekroczony został maksymalny czas transferu danych.");
const QString kHubTimeout = QStringLiteral("Przekroczony został limit czasu oczekiwania na odpowiedź...");
const QString kCommCaption = QStringLiteral("Błąd komunikacji z drukarką");

// Foreign K17 packets are dropped and the read repeated; a link that sends nothing else
// still has to end.
constexpr int kMaxForeignPackets = 64;
// Packet-mode waits are cut into slices so the cancel token is seen while a reply trickles in.
constexpr int kWaitSliceMs = 200;
// A TCP reply that has not ended by then is missing.
constexpr int kTcpPacketMs = 5000;

// A wait of at most cap ms within what is left of a deadline (left < 0: no deadline).
int waitMs(qint64 left, qint64 cap)
{
    if (left < 0)
        return int(cap);
    return int(std::max<qint64>(1, std::min<qint64>(left, cap)));
}

bool isNone(const QString &name)
{
    return name.compare(QLatin1String("BRAK"), Qt::CaseInsensitive) == 0;
}

// A packet-mode reply of at most maxLen payload bytes may carry this much on the wire.
int rawLimit(int maxLen, bool k17)
{
    const qint64 limit = qint64(maxLen) + 3 + (k17 ? 3 * (qint64(maxLen) / K17MaxChunk + 2) : 0);
    return int(qMin<qint64>(limit, 64 * 1024 * 1024));
}

} // namespace

TFPrinterConfig TFPrinterConfig::from(const TConfigSettings &c)
{
    TFPrinterConfig r;
    r.K17Mode = c.K17Mode;
    r.Timeout = c.Timeout;
    r.BigPackets = c.BigPackets;
    r.PortTypeID = c.PortTypeID;
    r.TCPHost = c.TCPHost;
    r.TCPPort = c.TCPPort;
    return r;
}

THubChannel HubChannelFor(const QString &portName)
{
    struct Row
    {
        const char *port;
        int id;
        const char *name;
        bool flag;
    };
    static const Row rows[] = {
        {"VXTCOMMHUB HALVOR", 1, "Przeglądarka - drukarka", true},
        {"VXTCOMMHUB FARSO", 2, "Przeglądarka - Kasa", true},
        {"VXTCOMMHUB AUX 1", 10, "AUX 1", true},
        {"VXTCOMMHUB AUX 2", 11, "AUX 2", true},
        {"VXTCOMMHUB PC2", 12, "PC2", true},
        {"VXTCOMMHUB LUMO", 3, "Lumo", false},
        {"VXTCOMMHUB SCANNER3", 9, "Scanner3", true},
        {"VXTCOMMHUB EFT", 13, "EFT", true},
    };
    const QString up = portName.trimmed().toUpper();
    for (const Row &r : rows)
        if (up == QLatin1String(r.port))
            return {r.id, QString::fromUtf8(r.name), QString::fromUtf8(r.name), r.flag};
    return {1, QStringLiteral("PRNChannel1"), QStringLiteral("PRNLink1"), true};
}

TSerialLine PrinterSerialLine(const TSerialOptions &options)
{
    TSerialLine line;
    line.Flags = dcbFlag(dcbBinary) | dcbFlag(dcbOutX) | dcbFlag(dcbInX);
    return WithOptions(line, options);
}

bool IsHubPortName(const QString &portName)
{
    const QString up = portName.trimmed().toUpper();
    return up.startsWith(QLatin1Char('O')) || up.contains(QLatin1String("VXTCOMMHUB"));
}

TFPrinter::TFPrinter(TLogger &logger, IOperatorPrompt &prompt, TPrinterLinkFactory factory, TFPrinterConfig config)
    : m_log(logger), m_prompt(prompt), m_factory(std::move(factory)), m_config(std::move(config))
{
}

TFPrinter::~TFPrinter()
{
    Close(false);
    Close(true);
    if (m_tcp)
        m_tcp->close();
}

// ---------------------------------------------------------------- connection

bool TFPrinter::Open(const QString &port, bool PC2)
{
    m_cancel.reset();
    FProtocolVersion = m_config.K17Mode ? TProtocolVersion::prTALVERO_K17 : TProtocolVersion::prCLASSIC;
    const QString name = port.isEmpty() ? QStringLiteral("brak") : port;
    Close(PC2);
    QString &portName = PC2 ? FPC2PortName : FPortName;
    const QString oldName = portName;
    portName = name;
    (PC2 ? FHubPC2Mode : FHubMode) = false;

    if (isNone(name))
        return false;
    if (FUseTCPConnection && !PC2) {
        Connect();
        return false;
    }

    TPrinterLinkRequest req;
    req.pc2 = PC2;
    const QChar first = name.at(0).toUpper();
    Connection &c = m_conn[PC2 ? 1 : 0];
    if (IsHubPortName(name)) {
        THubChannel ch = HubChannelFor(name);
        if (FProtocolVersion == TProtocolVersion::prTALVERO_TAXI)
            ch = {3, QStringLiteral("OFT-OFP"), QStringLiteral("Halvor Pl"), ch.flag};
        req.kind = TPrinterLinkKind::lkHub;
        req.channelID = ch.id;
        req.channelName = ch.name;
        req.linkName = ch.linkName;
        req.channelFlag = ch.flag;
        req.portName = name;
    } else {
        // A device path or a system name (ttyUSB0) is a serial port like COMn.
        if (first == QLatin1Char('C') || first == QLatin1Char('/') || first == QLatin1Char('T'))
            (PC2 ? FPC2PortType : FPortType) = 1;
        else if (first == QLatin1Char('L'))
            (PC2 ? FPC2PortType : FPortType) = 2;
        req.kind = TPrinterLinkKind::lkSerial;
        req.portName = name;
    }

    std::unique_ptr<ITransport> link;
    QString reason; // what the link said, "Port /dev/ttyUSB3 nie istnieje"
    try {
        if (m_factory)
            link = m_factory(req);
        if (link && !link->isOpen() && !link->open()) {
            reason = link->lastErrorText();
            link.reset();
        }
    } catch (const Exception &e) {
        reason = e.message();
        link.reset();
    }
    if (!link) {
        QString text = QStringLiteral("Nie można otworzyć portu ") + name + QStringLiteral(". Zmień port !");
        if (!reason.isEmpty())
            text += QStringLiteral("\r\n") + reason;
        showError(text);
        portName = oldName;
        return false;
    }
    link->setCancelToken(&m_cancel);
    c.link = std::move(link);
    c.kind = req.kind;
    if (req.kind == TPrinterLinkKind::lkHub) {
        (PC2 ? FHubPC2Mode : FHubMode) = true;
        FChannelID = req.channelID;
        FChannelName = req.channelName;
    }
    return true;
}

void TFPrinter::Close(bool PC2)
{
    Connection &c = m_conn[PC2 ? 1 : 0];
    if (c.link) {
        try {
            c.link->close();
        } catch (...) {
        }
        c.link.reset();
    }
}

bool TFPrinter::OpenPort(const QString &portName)
{
    Close(false);
    SetUseTCPConnection(false);
    if (m_config.PortTypeID == 1) {
        SetUseTCPConnection(true);
        return false;
    }
    const QString name = portName.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("Brak"), Qt::CaseInsensitive) == 0)
        return false;
    FPortName = name;
    const bool ok = Open(name, false);
    SetReadTimeouts(6000, 6000);
    return ok;
}

void TFPrinter::ResetCommunication()
{
    for (Connection &c : m_conn)
        if (c.link)
            c.link->purge();
    if (FUseTCPConnection && m_tcp && m_tcp->isOpen())
        m_tcp->purge();
}

void TFPrinter::SetUseTCPConnection(bool value)
{
    FUseTCPConnection = value;
    if (m_tcp) {
        m_tcp->close();
        m_tcp.reset();
    }
    if (value)
        Connect();
}

bool TFPrinter::Connect()
{
    if (m_tcp) {
        m_tcp->close();
        m_tcp.reset();
    }
    TPrinterLinkRequest req;
    req.kind = TPrinterLinkKind::lkTcp;
    req.host = m_config.TCPHost;
    req.port = m_config.TCPPort;
    try {
        if (m_factory)
            m_tcp = m_factory(req);
        if (m_tcp && !m_tcp->isOpen() && !m_tcp->open())
            m_tcp.reset();
    } catch (const Exception &) {
        m_tcp.reset();
    }
    if (m_tcp)
        m_tcp->setCancelToken(&m_cancel);
    return m_tcp != nullptr;
}

void TFPrinter::SetReadTimeouts(int rdTimeout, int rdByteTimeout)
{
    m_rdTimeout = rdTimeout;
    m_rdByteTimeout = rdByteTimeout;
}

void TFPrinter::SetHubTimeouts(int standard, int test)
{
    FHubStandardTimeout = standard;
    FHubTestTimeOut = test;
    FHubTimeOut = FHubStandardTimeout;
}

ITransport *TFPrinter::Link(bool PC2) const
{
    return activeLink(PC2);
}

ITransport *TFPrinter::activeLink(bool PC2) const
{
    if (!PC2 && FUseTCPConnection)
        return m_tcp.get();
    return m_conn[PC2 ? 1 : 0].link.get();
}

TPrinterLinkKind TFPrinter::activeKind(bool PC2) const
{
    if (!PC2 && FUseTCPConnection)
        return TPrinterLinkKind::lkTcp;
    return m_conn[PC2 ? 1 : 0].kind;
}

bool TFPrinter::portIsNone(bool PC2) const
{
    if (!PC2 && FUseTCPConnection)
        return false; // the TCP link has no port name
    return isNone(PC2 ? FPC2PortName : FPortName);
}

// ---------------------------------------------------------------- cancel and errors

void TFPrinter::checkCancel()
{
    if (!m_cancel.isCancelled())
        return;
    PromptMessage m;
    m.text = kCancelQuestion;
    m.caption = m_appTitle;
    m.type = TMsgDlgType::mtConfirmation;
    m.buttons = mbYes | mbNo;
    if (m_prompt.show(m) == mrYes)
        userCancelled();
    m_cancel.reset();
}

void TFPrinter::userCancelled()
{
    m_cancel.reset();
    ResetCommunication();
    FUserCancel = true;
    throw EKX240CommError(kCancelled);
}

void TFPrinter::raiseCommError(const QString &text)
{
    PromptMessage m;
    m.text = text;
    m.caption = kCommCaption;
    m.type = TMsgDlgType::mtError;
    m.buttons = mbOK;
    m_prompt.show(m);
    throw printer::ECommError(text);
}

void TFPrinter::showError(const QString &text)
{
    MsgError(m_prompt, text);
}

bool TFPrinter::COMPortOK()
{
    ITransport *link = activeLink(false);
    const TQLXCommErrorType type = link ? link->lastErrorType() : TQLXCommErrorType::cetNone;
    if (type == TQLXCommErrorType::cetNone)
        return true;
    ResetCommunication();
    switch (type) {
    case TQLXCommErrorType::cetUserBreak:
        return false;
    case TQLXCommErrorType::cetTimeout:
        throw EKX240CommError(kTransferTime);
    case TQLXCommErrorType::cetSystem:
        throw EKX240CommError(QStringLiteral("System zgłosił błąd nr ") + QString::number(link->lastError()));
    case TQLXCommErrorType::cetDevice:
        throw EKX240CommError(PortErrorText(link->lastError()));
    default:
        return true;
    }
}

void TFPrinter::COMPortError(TQLXCommErrorType type, int code)
{
    static const char *const names[] = {"None", "UserBreak", "Timeout", "System", "Device"};
    ResetCommunication();
    if (!FHideNextError) {
        PromptMessage m;
        m.text = QStringLiteral("Wystąpił błąd podczas komunikacji przez port szeregowy.") + QStringLiteral(" (") +
                 QLatin1String(names[int(type)]) + QStringLiteral(": ") + QString::number(code) +
                 QLatin1Char(')');
        m.caption = m_appTitle;
        m.type = TMsgDlgType::mtError;
        m.buttons = mbOK;
        m_prompt.show(m);
    }
    FHideNextError = false;
    // A line error or a device that went away is named, as the port reported it.
    if (type == TQLXCommErrorType::cetDevice)
        throw EKX240CommError(PortErrorText(code));
    throw EKX240CommError(QStringLiteral("Komunikacja została przerwana."));
}

// A read that failed by the link itself (a port error, a lost connection), not by its time-out
// or a cancel.
bool TFPrinter::linkFailed(const ITransport &link)
{
    const TQLXCommErrorType t = link.lastErrorType();
    return t != TQLXCommErrorType::cetNone && t != TQLXCommErrorType::cetTimeout &&
           t != TQLXCommErrorType::cetUserBreak;
}

// A failed read or write: serial links raise through their error event (unless detached,
// as in ReadTimeOut); the other links and a detached event go through COMPortOK.
void TFPrinter::failedTransfer(ITransport *link, TPrinterLinkKind kind)
{
    if (!link)
        COMPortError(TQLXCommErrorType::cetSystem, 0);
    if (link->lastErrorType() == TQLXCommErrorType::cetUserBreak)
        return;
    if (kind == TPrinterLinkKind::lkSerial && m_onErrorAttached)
        COMPortError(link->lastErrorType(), link->lastError());
    if (link->lastErrorType() == TQLXCommErrorType::cetNone)
        throw EKX240CommError(kTransferTime);
    COMPortOK();
}

// ---------------------------------------------------------------- sending

void TFPrinter::Write(const QByteArray &sbuff, int mode, bool PC2)
{
    if (portIsNone(PC2)) {
        showError(kChooseLink);
        return;
    }
    checkCancel();
    QByteArray frame = BuildCommandFrame(sbuff, mode, FProtocolVersion);
    if (FProtocolVersion == TProtocolVersion::prTALVERO_K17)
        frame = K17Packets(frame, static_cast<unsigned char>(K17ChannelBase + FK17COM));
    FSentSequence = frame;

    ITransport *link = activeLink(PC2);
    const TPrinterLinkKind kind = activeKind(PC2);
    if (!link && kind == TPrinterLinkKind::lkTcp && Connect())
        link = activeLink(PC2);
    bool ok = false;
    while (link) {
        link->setTimeouts(m_rdTimeout, kind == TPrinterLinkKind::lkTcp ? 5000 : m_wrTimeout, m_rdByteTimeout);
        ok = link->write(frame);
        if (ok || link->lastErrorType() != TQLXCommErrorType::cetUserBreak)
            break;
        checkCancel(); // "No": send again
    }
    m_log.LogWrite(frame);
    if (!ok) {
        FLastTransferOK = false;
        failedTransfer(link, kind);
    }
    FLastTransferOK = true;
    if (FAutoAnswer)
        RefreshErrorStatus();
}

// ---------------------------------------------------------------- receiving

bool TFPrinter::readExact(ITransport &link, QByteArray &out, int len, int timeoutMs, int byteTimeoutMs)
{
    timeoutMs = qMax(0, timeoutMs); // a negative limit would never expire
    TMsDeadline deadline(m_clock, timeoutMs);
    while (out.size() < len) {
        checkCancel();
        QByteArray chunk;
        const qint64 left = deadline.remainingTime();
        link.setTimeouts(waitMs(left, timeoutMs), m_wrTimeout, byteTimeoutMs);
        const bool ok = link.read(chunk, len - int(out.size()));
        out += chunk;
        if (!ok && linkFailed(link))
            return false; // what came with a port error is no reply
        if (out.size() >= len)
            return true;
        if (!ok && link.lastErrorType() == TQLXCommErrorType::cetUserBreak) {
            m_cancel.cancel();
            checkCancel();
            continue;
        }
        if (!ok || deadline.hasExpired())
            return false;
    }
    return true;
}

int TFPrinter::packetTimeout(TPrinterLinkKind kind) const
{
    int ms;
    switch (kind) {
    case TPrinterLinkKind::lkTcp: ms = tcpLimit(kTcpPacketMs); break;
    case TPrinterLinkKind::lkHub: ms = FHubTimeOut; break;
    default: ms = m_rdTimeout; break;
    }
    return qMax(0, ms); // a negative limit would never expire
}

// Over TCP a reply waits its own fixed time, but never longer than ReadTimeOut asked for:
// the "@EP" engine's bound on missing replies must be reached in its configured time.
int TFPrinter::tcpLimit(int ms) const
{
    return m_readLimit >= 0 ? qMin(ms, m_readLimit) : ms;
}

// Collects one reply frame: whatever has arrived is taken in one go, then the link is
// waited on for the next bytes. The reply ends one byte after ESC "\" (on K17 links after
// the pair in the payload of our channel; foreign packets are dropped). An incomplete
// reply at the time-out, or more than maxLen bytes without the end, gives nothing.
QByteArray TFPrinter::readPacket(ITransport &link, TPrinterLinkKind kind, int maxLen, bool &timedOut)
{
    const bool k17 = FProtocolVersion == TProtocolVersion::prTALVERO_K17;
    const int limit = rawLimit(maxLen, k17);
    const int timeoutMs = packetTimeout(kind);
    TMsDeadline deadline(m_clock, timeoutMs);
    qint64 rawSize = 0;
    QByteArray payload;
    TK17Decoder k17Decoder(static_cast<unsigned char>(K17ChannelBase + FK17COM));
    timedOut = false;
    for (;;) {
        checkCancel();
        const int queued = link.inQueue();
        const int want = int(qMax<qint64>(1, qMin<qint64>(queued, limit - rawSize)));
        const qint64 left = deadline.remainingTime();
        const int wait = queued > 0 ? 1 : waitMs(left, kWaitSliceMs);
        link.setTimeouts(wait, m_wrTimeout, 0);
        QByteArray chunk;
        const bool ok = link.read(chunk, want);
        if (!ok && linkFailed(link)) {
            // The link itself failed; what came with the error is no reply.
            if (!chunk.isEmpty())
                m_log.LogRead(chunk);
            failedTransfer(&link, kind);
        }
        if (!chunk.isEmpty()) {
            rawSize += chunk.size();
            m_log.LogRead(chunk);
            // Only the new bytes (and the one before them) can complete the end marker.
            const int from = qMax(0, int(payload.size()) - 1);
            if (k17)
                k17Decoder.feed(chunk, payload);
            else
                payload += chunk;
            if (payload.size() > 2) {
                const int at = payload.indexOf(QByteArrayLiteral("\x1b\\"), from);
                if (at >= 0)
                    return payload.left(qMin(at + 3, int(payload.size())));
            }
            if (kind == TPrinterLinkKind::lkTcp && TcpPacketComplete(payload))
                return payload;
            if (rawSize >= limit)
                return QByteArray(); // oversized: never a reply of this command
        }
        if (!ok) {
            const TQLXCommErrorType t = link.lastErrorType();
            if (t == TQLXCommErrorType::cetUserBreak) {
                if (kind == TPrinterLinkKind::lkTcp) {
                    m_cancel.reset();
                    FUserCancel = true;
                    raiseCommError(QStringLiteral("Błędna komunikacja z drukarką przerwana przez użytkownika"));
                }
                m_cancel.cancel();
                checkCancel();
                continue;
            }
        }
        if (deadline.hasExpired()) {
            timedOut = true;
            return QByteArray();
        }
    }
}

void TFPrinter::Read(QByteArray &sbuff, int len, bool MsgBox, bool PC2)
{
    m_readFailed = false;
    if (len <= 0)
        return;
    const bool k17 = FProtocolVersion == TProtocolVersion::prTALVERO_K17;
    const bool packetMode = !(sbuff.isEmpty() || (sbuff.size() == 1 && sbuff.at(0) == '\0'));
    if (portIsNone(PC2)) {
        m_readFailed = true;
        showError(kChooseLink);
        return;
    }
    ITransport *link = activeLink(PC2);
    const TPrinterLinkKind kind = activeKind(PC2);
    if (!link && kind == TPrinterLinkKind::lkTcp && Connect())
        link = activeLink(PC2);
    if (kind == TPrinterLinkKind::lkSerial && (PC2 ? FPC2PortType : FPortType) == 2)
        throw EKX240CommError(
            QStringLiteral("Odczyt przez port równoległy jest niemożliwy! \r\nZmień port lub nie używaj instrukcji odczytu!"));
    if (!link)
        failedTransfer(nullptr, kind);

    if (packetMode) {
        bool timedOut = false;
        sbuff = readPacket(*link, kind, len, timedOut);
        m_readFailed = sbuff.isEmpty();
        if (timedOut && kind == TPrinterLinkKind::lkHub && MsgBox)
            showError(kHubTimeout);
        return;
    }

    const int plainTimeout = kind == TPrinterLinkKind::lkTcp   ? tcpLimit(m_config.Timeout)
                             : kind == TPrinterLinkKind::lkHub ? FHubTimeOut
                                                               : m_rdTimeout;
    // The per-byte time-out is the serial port's; hub and TCP reads have one limit only.
    const int byteTimeout = kind == TPrinterLinkKind::lkSerial ? m_rdByteTimeout : 0;
    int count = k17 ? len + 3 : len;
    for (int attempt = 0;; ++attempt) {
        QByteArray raw;
        const bool ok = readExact(*link, raw, count, plainTimeout, byteTimeout);
        if (!raw.isEmpty())
            m_log.LogRead(raw);
        if (!ok) {
            m_readFailed = true;
            // What came before the time-out; on K17 links it is no packet of ours (a
            // classic printer's bare status byte would pass for a K17 answer).
            sbuff = k17 ? QByteArray() : raw;
            if (kind == TPrinterLinkKind::lkHub) {
                if (MsgBox)
                    showError(kHubTimeout);
                return;
            }
            failedTransfer(link, kind);
            return;
        }
        if (!k17) {
            sbuff = raw;
            return;
        }
        const unsigned char ours = static_cast<unsigned char>(K17ChannelBase + FK17COM);
        if (raw.at(0) == ctl::DC2 && static_cast<unsigned char>(raw.at(1)) == ours) {
            sbuff = UnpackK17Packets(raw, ours);
            return;
        }
        if (attempt >= kMaxForeignPackets) {
            m_readFailed = true;
            sbuff.clear();
            return;
        }
        // A foreign packet: drop the rest of it and read again.
        if (raw.at(0) == ctl::DC2) {
            const int rest = static_cast<unsigned char>(raw.at(2)) - (int(raw.size()) - 3);
            if (rest > 0) {
                QByteArray drop;
                readExact(*link, drop, rest, plainTimeout, byteTimeout);
            }
        }
        count = len + 3;
    }
}

// A read that ends without a complete reply (time-out, also on the hub where Read itself
// only reports it) is a failure here, so callers never take a partial reply for an answer.
bool TFPrinter::ReadTimeOut(QByteArray &sbuff, int len, int timeOut)
{
    FUserCancel = false;
    const int oldHub = FHubTimeOut;
    const int oldRd = m_rdTimeout;
    const int oldLimit = m_readLimit;
    FHubTimeOut = timeOut;
    m_rdTimeout = timeOut;
    m_wrTimeout = timeOut;
    m_readLimit = qMax(0, timeOut);
    m_onErrorAttached = false;
    const auto restore = [&] {
        FHubTimeOut = oldHub;
        m_rdTimeout = oldRd;
        m_wrTimeout = oldRd;
        m_readLimit = oldLimit;
        m_onErrorAttached = true;
    };
    bool result = false;
    m_readBroken = false;
    try {
        Read(sbuff, len, false, false);
        result = !m_readFailed;
    } catch (const Exception &) {
        if (FUserCancel) {
            restore();
            throw;
        }
        m_readBroken = true;
    }
    restore();
    return result;
}

// Hub links take the same loop: a packet-mode Read there waits for ESC "\", not for aEOF.
bool TFPrinter::ReadTimeOutEx(QByteArray &sbuff, int len, int timeOut, char aEOF)
{
    FUserCancel = false;
    sbuff.clear();
    if (timeOut < 0 || len <= 0)
        return false;
    ITransport *link = activeLink(false);
    if (!link)
        return false;
    TMsDeadline deadline(m_clock, timeOut);
    while (sbuff.size() < len) {
        checkCancel();
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        link->setTimeouts(waitMs(left, kWaitSliceMs), m_wrTimeout, 0);
        QByteArray chunk;
        // Up to the terminator: the link stops at it, so nothing after it is taken.
        const bool ok = link->read(chunk, len - int(sbuff.size()), QByteArray(1, aEOF));
        if (!ok && linkFailed(*link)) {
            if (!chunk.isEmpty())
                m_log.LogRead(chunk);
            return false;
        }
        if (!chunk.isEmpty()) {
            m_log.LogRead(chunk);
            const int at = chunk.indexOf(aEOF);
            if (at >= 0) {
                sbuff += chunk.left(at + 1);
                return true;
            }
            sbuff += chunk;
        }
        if (!ok && link->lastErrorType() == TQLXCommErrorType::cetUserBreak) {
            m_cancel.cancel();
            checkCancel();
        } else if (!ok && link->lastErrorType() != TQLXCommErrorType::cetTimeout) {
            return false;
        }
    }
    return true;
}

QByteArray TFPrinter::TCPReadPrinterPacket()
{
    ITransport *link = m_tcp.get();
    if (!link)
        return QByteArray();
    bool timedOut = false;
    return readPacket(*link, TPrinterLinkKind::lkTcp, 81920, timedOut);
}

void TFPrinter::RefreshErrorStatus()
{
    if (!FAutoAnswer)
        return;
    QByteArray reply = FProtocolVersion == TProtocolVersion::prHUGIN_SVEDA   ? QByteArray(1, ctl::EOT)
                       : FProtocolVersion == TProtocolVersion::prTALVERO_TAXI ? QByteArray(1, ctl::ETX)
                                                                             : QByteArrayLiteral("\\");
    Read(reply, 256, true, false);
    const int p = reply.indexOf('P');
    const int z = reply.indexOf("#Z", p < 0 ? 0 : p);
    if (p < 0 || z < 0)
        return;
    const QByteArray code = reply.mid(p + 1, z - p - 1);
    const char end = FProtocolVersion == TProtocolVersion::prTALVERO_TAXI ? ctl::ETX : ctl::ESC;
    int e = reply.indexOf(end, z + 2);
    if (e < 0)
        e = reply.size();
    FAutoSeqID = reply.mid(z + 2, e - z - 2);
    bool ok = false;
    FAutoError = code.trimmed().toInt(&ok);
    if (code != "0")
        showError(QStringLiteral("Last error code: ") + QString::fromLatin1(code) + QStringLiteral("\r\n") +
                  QStringLiteral("Last sequence ID: ") + QString::fromLatin1(FAutoSeqID));
}

} // namespace velmor
