// TR5Device: links, the request/answer exchange with its handshakes and retries, the
// device's error packet, and the fields of the stored answer.
#include "cashregister/r5device.h"

#include "common/messages.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace velmor {

using namespace r5;

namespace {

// Operator texts of the exchange: kCommCaption is the caption raiseComm puts on every
// communication error box, and kUserBreak and kBadComm are the messages of the exceptions thrown
// on a cancel or a broken exchange.
const QString kCommCaption = QStringLiteral("Błąd komunikacji z kasą");
const QString kAskBreak = QStringLiteral("Czy przerwać komunikację ?");
const QString kUserBreak = QStringLiteral("Błędna komunikacja z kasą przerwana przez użytkownika");
const QString kBadComm = QStringLiteral("Błędna komunikacja z kasą");
const QString kReadError = QStringLiteral("Błąd odczytu.");
const QString kWriteError = QStringLiteral("Błąd zapisu.");

// Longest single wait, so a cancel is seen while a packet trickles in.
constexpr int kWaitSliceMs = 200;

} // namespace

TSerialLine R5SerialLine(const TSerialOptions &options)
{
    TSerialLine line;
    line.Flags = dcbFlag(dcbBinary) | dcbFlag(dcbDtrEnable) | dcbFlag(dcbRtsEnable);
    TSerialOptions o = options;
    // An XON/XOFF choice is turned into no flow control rather than refused; any other flow
    // control and the rest of the options pass through unchanged.
    if (o.FlowControl == fcXonXoff)
        o.FlowControl = fcNone;
    return WithOptions(line, o);
}

TR5Device::TR5Device(TLogger &logger, IOperatorPrompt &prompt, TR5LinkFactory factory, TFormatSettings formatSettings)
    : m_log(logger), m_prompt(prompt), m_factory(std::move(factory)), m_fs(std::move(formatSettings))
{
}

TR5Device::~TR5Device()
{
    // Closes any open link; deactivate never lets a close error escape, so destruction does not
    // throw.
    deactivate();
}

// ---------------------------------------------------------------- connection

bool TR5Device::SetActive(bool active)
{
    if (!active) {
        deactivate();
        return true;
    }
    // A link already made is kept and reported as active; nothing is reopened.
    if (m_link)
        return true;
    TR5LinkRequest req;
    req.type = FDeviceType;
    req.portName = FPortName;
    req.baudRate = FBaudRate;
    req.host = FIp;
    req.port = FRemotePort;
    req.channelID = FChannelID;
    req.channelName = FChannelName;
    std::unique_ptr<ITransport> link;
    m_openError.clear();
    // Three ways to fail all end with no link and a false result: the factory is unset or returns
    // nullptr, open() fails (its text is kept), or the factory or open throws (its message is
    // kept). m_openError later feeds withPortError.
    try {
        if (m_factory)
            link = m_factory(req);
        if (link && !link->isOpen() && !link->open()) {
            m_openError = link->lastErrorText();
            link.reset();
        }
    } catch (const Exception &e) {
        m_openError = e.message();
        link.reset();
    }
    if (!link)
        return false;
    // The link gets the device's cancel token, so a cancel during a blocking read or write can
    // come back as cetUserBreak, which readByte, readPacketRest and write turn into userBreak.
    link->setCancelToken(&m_cancel);
    m_link = std::move(link);
    return true;
}

void TR5Device::deactivate()
{
    if (!m_link)
        return;
    try {
        // Errors from close are swallowed and the link is dropped anyway, since this runs from the
        // destructor and from finish paths that are already passing an exception on.
        m_link->close();
    } catch (...) {
    }
    m_link.reset();
}

bool TR5Device::Open(const QString &portName)
{
    // The port name argument is ignored; the probe uses the configured device type and address
    // fields, makes the link and closes it at once.
    Q_UNUSED(portName);
    const bool ok = SetActive(true);
    SetActive(false);
    return ok;
}

void TR5Device::CloseComPort()
{
    // Clearing FNoClosePort makes later requests close their link again when they finish.
    FNoClosePort = false;
    SetActive(false);
}

void TR5Device::Disconnect()
{
    // Only a TCP link is closed here; serial, hub and UDP links stay as they are.
    if (FDeviceType == dtTcpConnection)
        deactivate();
}

void TR5Device::CommunicationReset()
{
    // Does nothing without a link. Called before every handshake round, NAK and retransmission, so
    // whatever the purge clears cannot be taken for the next reply.
    if (m_link)
        m_link->purge();
}

int TR5Device::byteTimeout() const
{
    // Serial ports use the serial waits and every other type the network ones; with the defaults a
    // control byte over TCP may take 12000 ms against 6000 ms on a serial line.
    return isNetwork() ? m_timeouts.networkByte : m_timeouts.serialByte;
}

int TR5Device::answerTimeout() const
{
    return isNetwork() ? m_timeouts.networkAnswer : m_timeouts.serialAnswer;
}

int TR5Device::packetTimeout() const
{
    return isNetwork() ? m_timeouts.networkPacket : m_timeouts.serialPacket;
}

// ---------------------------------------------------------------- errors and questions

void TR5Device::raiseComm(const QString &text)
{
    // The operator sees the box before ECommError is thrown, so handlers that catch ECommError,
    // like handshake, do not show it again.
    PromptMessage m;
    m.text = text;
    m.caption = kCommCaption;
    m.type = TMsgDlgType::mtError;
    m.buttons = mbOK;
    m_prompt.show(m);
    throw ECommError(text);
}

void TR5Device::userBreak()
{
    // The token is reset first so the next request does not start cancelled, then unread input is
    // purged before the box and the throw.
    m_cancel.reset();
    CommunicationReset();
    raiseComm(kUserBreak);
}

void TR5Device::checkCancel()
{
    if (m_cancel.isCancelled())
        userBreak();
}

bool TR5Device::ask(const QString &text, bool defaultNo)
{
    // True only when the operator answers Yes; every question here is an error-type box.
    return QLXMessageDlg(m_prompt, text, TMsgDlgType::mtError, mbYes | mbNo, defaultNo ? 2 : 0) == mrYes;
}

void TR5Device::inform(const QString &text)
{
    QLXMessageDlg(m_prompt, text, TMsgDlgType::mtError, mbOK);
}

// ---------------------------------------------------------------- bytes

// The text of a failed transfer, followed by what the port said of it: why it could not be
// opened ("Port /dev/ttyUSB3 nie istnieje"), or the line error it met ("Wykryto błąd portu").
QString TR5Device::withPortError(const QString &text) const
{
    // Without a link the reason recorded by SetActive is appended, if there was one.
    if (!m_link)
        return m_openError.isEmpty() ? text : text + QLatin1Char('\n') + m_openError;
    // With a link only a device-type error adds its text; a time-out or a cancel leaves the text
    // as given.
    if (m_link->lastErrorType() == TQLXCommErrorType::cetDevice)
        return text + QLatin1Char('\n') + m_link->lastErrorText();
    return text;
}

void TR5Device::write(const QByteArray &bytes)
{
    // The cancel token is checked and the bytes are logged before the attempt, so the log shows
    // what was meant to go out even when the write fails.
    checkCancel();
    m_log.LogWrite(bytes);
    // The message names the link kind: TCP and hub writes get their own text, serial and UDP the
    // plain one.
    const QString failed = FDeviceType == dtTcpConnection   ? QStringLiteral("TCP: błąd zapisu.")
                           : FDeviceType == dtConnectionHub ? QStringLiteral("CommHub: błąd zapisu.")
                                                            : kWriteError;
    if (!m_link)
        raiseComm(withPortError(failed));
    // Both link timeouts are set to the byte wait before every write.
    m_link->setTimeouts(byteTimeout(), byteTimeout());
    if (m_link->write(bytes))
        return;
    // A write stopped by a cancel ends as a user break, which resets the token; any other failure
    // shows the write error with the port's reason.
    if (m_link->lastErrorType() == TQLXCommErrorType::cetUserBreak)
        userBreak();
    raiseComm(withPortError(failed));
}

std::optional<char> TR5Device::readByte(int ms)
{
    if (!m_link)
        return std::nullopt;
    // The wait is split into slices of at most kWaitSliceMs so the cancel token is checked between
    // them: with ms 6000 that is about 30 reads of 200 ms, and the last slice is clamped to what
    // is left, at least 1 ms. A negative ms counts as 0, giving one short attempt.
    QDeadlineTimer deadline(qMax(0, ms));
    for (;;) {
        checkCancel();
        const qint64 left = deadline.remainingTime();
        m_link->setTimeouts(int(int(std::clamp<qint64>(left < 0 ? kWaitSliceMs : left, 1, kWaitSliceMs))), byteTimeout());
        QByteArray b;
        const bool ok = m_link->read(b, 1);
        if (!b.isEmpty())
            m_log.LogRead(b);
        if (!ok) {
            const TQLXCommErrorType t = m_link->lastErrorType();
            // A cancel raises only when no byte came with it; a byte read together with the cancel
            // is returned, and the next checkCancel sees the token.
            if (t == TQLXCommErrorType::cetUserBreak && b.isEmpty())
                userBreak();
            // The link itself failed: a byte that came with a port error is not the device's.
            if (t != TQLXCommErrorType::cetTimeout && t != TQLXCommErrorType::cetNone &&
                t != TQLXCommErrorType::cetUserBreak)
                return std::nullopt;
        }
        // A time-out or an empty read without error keeps looping until the whole deadline has
        // passed.
        if (!b.isEmpty())
            return b.at(0);
        if (deadline.hasExpired())
            return std::nullopt;
    }
}

// A busy device sends HT while it prepares; a run of them is bounded by the answer time.
std::optional<char> TR5Device::readSkipping(int ms, bool skipNak)
{
    // The run of HT bytes gets its own deadline of max(ms, answer wait) plus ms: on a serial line
    // with ms 6000 that is 56000 + 6000 = 62000 ms, while each single wait stays at ms. HTs go
    // into the WACK statistic; skipped NAKs are not counted.
    QDeadlineTimer run(qMax(ms, answerTimeout()) + ms);
    for (;;) {
        const std::optional<char> b = readByte(ms);
        if (!b || (*b != ctl::HT && !(skipNak && *b == ctl::NAK)))
            return b;
        if (*b == ctl::HT)
            ++m_stats.WACK;
        if (run.hasExpired())
            return std::nullopt;
    }
}

QByteArray TR5Device::readExact(int len, int ms)
{
    // Reads byte by byte and stops at the first time-out, so a short result means the device went
    // quiet.
    QByteArray out;
    while (out.size() < len) {
        const std::optional<char> b = readByte(ms);
        if (!b)
            break;
        out.append(*b);
    }
    // A hub channel delivers what it was asked for or has lost the device.
    if (out.size() < len && FDeviceType == dtConnectionHub)
        raiseComm(QStringLiteral("CommHub: błąd odczytu."));
    return out;
}

QByteArray TR5Device::readPacketRest()
{
    // The packet is seeded with the STX its caller already read, so the size limit and
    // IsPacketComplete see the whole frame; the STX is cut off again on return.
    QByteArray packet(1, ctl::STX);
    QDeadlineTimer deadline(qMax(0, packetTimeout()));
    for (;;) {
        checkCancel();
        const int queued = m_link ? m_link->inQueue() : 0;
        // room counts the STX too, so maxPacketBytes bounds the full packet; reaching it returns
        // empty and the caller rejects the packet.
        const int room = m_limits.maxPacketBytes - int(packet.size());
        if (room <= 0 || !m_link)
            return QByteArray(); // no packet is that long
        // Reads everything already queued up to the room left, and at least one byte: with 30
        // queued and room 10 it asks for 10, with nothing queued it asks for 1.
        const int want = qMax(1, qMin(queued, room));
        const qint64 left = deadline.remainingTime();
        // Queued bytes are ready, so the read waits only 1 ms; otherwise it waits a slice of up to
        // kWaitSliceMs of the packet deadline, keeping a cancel noticeable.
        m_link->setTimeouts(queued > 0 ? 1 : int(int(std::clamp<qint64>(left < 0 ? kWaitSliceMs : left, 1, kWaitSliceMs))), byteTimeout());
        QByteArray chunk;
        const bool ok = m_link->read(chunk, want);
        if (!chunk.isEmpty()) {
            m_log.LogRead(chunk);
            packet += chunk;
            // The packet is checked after each chunk; completeness is decided by the end byte
            // before the check sum, not by the check sum itself.
            if (IsPacketComplete(packet))
                return packet.mid(1);
        }
        if (!ok) {
            const TQLXCommErrorType t = m_link->lastErrorType();
            if (t == TQLXCommErrorType::cetUserBreak)
                userBreak();
            // A cancel raises; any link error other than a time-out ends the packet as empty.
            if (t != TQLXCommErrorType::cetTimeout && t != TQLXCommErrorType::cetNone)
                return QByteArray();
        }
        if (deadline.hasExpired())
            return QByteArray();
    }
}

// ---------------------------------------------------------------- requests

void TR5Device::AddStartPacket(char task, int transType, const QByteArray &begNo, const QByteArray &endNo, int subType)
{
    // Bodies are kept unframed; SendPackets frames every queued entry when it runs.
    FTxPackets.append(StartPacketBody(task, transType, begNo, endNo, subType));
}

int TR5Device::LoadPackets(TR5PacketType type, const QByteArray &first, const QByteArray &last, bool reset,
                           bool showDlg, bool stepMode)
{
    // Any previous request and answer are dropped, so the request is this one start packet.
    const QByteArray body = R5RequestBody(type, first, last, reset);
    FTxPackets.clear();
    FTxPacketsInfo.clear();
    FRxPackets.clear();
    FTxPackets.append(body);
    FProcessName = R5ProcessName(type);
    FTxPacketsInfo.append(FProcessName);
    FRequestType = type;
    // Errors are always shown for requests made here. Without step mode an accepted request also
    // reads its whole answer inside SendPackets; in step mode nothing is read yet, so 0 is
    // returned and the caller fetches packets with GetPackets(true).
    SendPackets(showDlg, true, stepMode);
    // Set only after SendPackets returns, so a request that throws keeps the previous result type.
    FResultPacketsType = R5ResultPacketsType(type);
    return int(FRxPackets.size());
}

// The ENQ/ACK handshake before a request. A device that keeps refusing is given up after a
// bounded number of rounds (the model probes ask without the dialog).
bool TR5Device::handshake(bool showDlg)
{
    // Each round purges, sends ENQ and waits one byte time for ACK, skipping HT. With
    // maxHandshakes 8, eight refusals in a row return false; without the dialog refusals are
    // retried silently, and with it the operator may break off each time.
    for (int round = 0; round < m_limits.maxHandshakes; ++round) {
        CommunicationReset();
        try {
            writeByte(ctl::ENQ);
        } catch (const ECommError &) {
            return false; // shown already
        }
        const std::optional<char> b = readSkipping(byteTimeout(), false);
        // Silence is not retried: the read error, with the port's reason, is shown once and the
        // handshake fails.
        if (!b) {
            inform(withPortError(kReadError));
            return false;
        }
        if (*b == ctl::ACK)
            return true;
        if (showDlg && ask(QStringLiteral("Kasa R5 odmówiła komunikacji! Kod %1h. %2").arg(ByteHex(*b), kAskBreak), true))
            throw Exception(kUserBreak);
    }
    return false;
}

bool TR5Device::SendPackets(bool showDlg, bool showError, bool stepMode)
{
    // Entries are framed in place, so from here on FTxPackets holds full packets and GetPacketInfo
    // can read the task letter from index 2.
    for (QByteArray &entry : FTxPackets)
        entry = FramePacket(entry);
    m_requestOK = false;
    m_answerEnded = false;
    FStepModeFirstPacket = false;
    // finish leaves the link open in step mode, where GetPackets closes it after the answer, or
    // when FNoClosePort is set; every return and the rethrow pass through it.
    const auto finish = [&] {
        if (!stepMode && !FNoClosePort)
            SetActive(false);
    };
    try {
        SetActive(true);
        if (!handshake(showDlg)) {
            finish();
            return false;
        }
        bool accepted = true;
        // A refused entry does not stop the rest from being sent; it only makes the whole request
        // count as not accepted. A failed entry ends the request at once.
        for (int i = 0; i < FTxPackets.size(); ++i) {
            bool resend = false;
            const SendResult r = sendEntry(i, showDlg, showError, resend);
            if (r == SendResult::Failed) {
                finish();
                return false;
            }
            if (r == SendResult::Refused)
                accepted = false;
        }
        // EOT closes the request; FStepModeFirstPacket tells the first step-mode GetPackets to
        // wait for the device's opening ENQ.
        writeByte(ctl::EOT);
        FStepModeFirstPacket = true;
        m_requestOK = accepted;
        // Only a single-entry request outside step mode has its answer read here; a refused
        // request clears the step flag, so a step-mode GetPackets skips the opening handshake.
        if (accepted && FTxPackets.size() == 1 && !stepMode)
            GetPackets(false);
        else if (!accepted)
            FStepModeFirstPacket = false;
    } catch (...) {
        // Any exception, including a user break, marks the request failed and closes the link
        // before it is passed on.
        m_requestOK = false;
        finish();
        throw;
    }
    finish();
    return m_requestOK;
}

// Up to seven sends of one entry. A start packet nobody answered is sent again after a
// fresh handshake, and its answer is then received as usual.
TR5Device::SendResult TR5Device::sendEntry(int i, bool showDlg, bool showError, bool &resend)
{
    // Sends are counted up to kSends; a NAK or a silent device uses one send each, while an
    // error-packet round does not.
    constexpr int kSends = 7;
    int errorPackets = 0;
    char last = 0;
    for (int send = 1; send <= kSends; ++send) {
        write(FTxPackets.at(i));
        const std::optional<char> b = readSkipping(byteTimeout(), false);
        if (!b) {
            // No answer: EOT ends the attempt, after retransmitPause (3000 ms by default) one
            // waiting byte is taken with a 1 ms read, and a fresh handshake precedes the same
            // packet again. last is cleared, so a refusal after silent tries reports code 00.
            ++m_stats.Retransmissions;
            CommunicationReset();
            writeByte(ctl::EOT);
            QThread::msleep(ulong(qMax(0, m_timeouts.retransmitPause)));
            readByte(1);
            if (!handshake(showDlg))
                return SendResult::Failed;
            resend = true;
            last = 0;
            continue;
        }
        last = *b;
        if (last == ctl::ACK)
            return SendResult::Accepted;
        if (last == ctl::NAK) {
            ++m_stats.NAK;
            continue;
        }
        if (last == ctl::ErrorMark) {
            ++m_stats.RVI;
            // Without the dialog the error packet is read only when errors are to be shown, and
            // the entry fails either way.
            if (!showDlg) {
                if (showError)
                    GetErrorPacket();
                return SendResult::Failed;
            }
            const QString text = GetErrorPacket();
            if (ask(text + QStringLiteral("\nWysyłano: \n") + GetPacketInfo(FTxPackets.at(i)) + QLatin1Char('\n') +
                        kAskBreak,
                    true))
                throw Exception(kUserBreak);
            // With maxErrorPacketRetries 3, the fourth error packet the operator declines to break
            // on ends the request with kBadComm.
            if (++errorPackets > m_limits.maxErrorPacketRetries)
                throw Exception(kBadComm);
            if (!handshake(showDlg))
                return SendResult::Failed;
            --send; // sent again from the start packet
            continue;
        }
        // The device's EOT stops the sends and is handled as if all of them were used up.
        if (last == ctl::EOT)
            break;
        // Any other byte ends the request; the box naming it is shown only when dialogs are on.
        if (showDlg)
            inform(QStringLiteral("Kasa odesłała błędny kod (%1h) po wysłaniu pakietu nr %2. Komunikacja zostanie przerwana!")
                       .arg(ByteHex(last))
                       .arg(i));
        throw Exception(kBadComm);
    }
    // Reached when the device ended with EOT or seven sends found no ACK.
    if (!showError) {
        writeByte(ctl::EOT);
        return SendResult::Failed;
    }
    // Declining to break makes the entry Refused: SendPackets goes on with the next entry but
    // reports false.
    if (ask(QStringLiteral("Kasa nie przyjęła pakietu nr %1. Kod: %2h. %3").arg(i).arg(ByteHex(last), kAskBreak), true)) {
        writeByte(ctl::EOT);
        throw Exception(kUserBreak);
    }
    return SendResult::Refused;
}

bool TR5Device::openingHandshake()
{
    // The answer starts with the device's ENQ, awaited for the full answer time. An EOT instead
    // means an empty answer: it ends the answer but leaves m_requestOK as it was.
    const std::optional<char> b = readSkipping(answerTimeout(), false);
    if (!b) {
        m_requestOK = false;
        return false;
    }
    if (*b == ctl::EOT) {
        m_answerEnded = true;
        return false;
    }
    if (*b == ctl::ENQ) {
        writeByte(ctl::ACK);
        return true;
    }
    // Any other opening byte, like silence, marks the request failed; only the wrong byte is shown
    // to the operator.
    m_requestOK = false;
    QLXMessageDlg(m_prompt, QStringLiteral("Kasa błędnie rozpoczęła transmisję. Komunikacja będzie przerwana !"),
                  TMsgDlgType::mtError, mbYes);
    return false;
}

bool TR5Device::storePacket(const QByteArray &packet)
{
    // For e-copy requests each packet's index, the six bytes after the first three of the packet
    // counting its STX, is compared with the last stored one.
    if (R5ResultPacketsType(FRequestType) == kptECopyByNo || FRequestType == kptECopyByDate ||
        FRequestType == kptECopyByFile || FRequestType == kptECopyFromCache) {
        // A late packet followed by its repetition carries the same index twice.
        const QByteArray index = PacketData(packet).mid(3, 6);
        // m_lastIndex is cleared at the start of each answer, so the first packet is always
        // stored; a duplicate returns false and is not counted.
        if (!m_lastIndex.isNull() && index == m_lastIndex)
            return false;
        m_lastIndex = index;
    }
    // The count includes only stored packets; the ACK for this one is already out, so the device
    // is stopped with EOT before the throw.
    if (++m_answerPackets > m_limits.maxPackets) {
        writeByte(ctl::EOT);
        throw Exception(QStringLiteral("Kasa przesłała więcej pakietów, niż może zawierać odpowiedź - odczyt przerwany"));
    }
    FRxPackets.append(packet);
    return true;
}

bool TR5Device::GetPackets(bool stepMode)
{
    // In step mode each call returns after one stored packet; the opening handshake runs only on
    // the first call after SendPackets, and after the answer's EOT further calls return false at
    // once.
    if (stepMode) {
        if (m_answerEnded)
            return false;
        if (FStepModeFirstPacket) {
            FStepModeFirstPacket = false;
            m_lastIndex = QByteArray();
            m_answerPackets = 0;
            // A failed opening ends the step-mode answer and closes the link, which SendPackets
            // left open.
            if (!openingHandshake()) {
                m_answerEnded = true;
                SetActive(false);
                return false;
            }
        }
    } else {
        // Outside step mode the answer is read whole, so all receive state starts fresh.
        FRxPackets.clear();
        m_lastIndex = QByteArray();
        m_answerPackets = 0;
        m_answerEnded = false;
        FStepModeFirstPacket = false;
        if (!openingHandshake())
            return false;
    }
    bool result = false;
    // retries counts silent waits in a row: starting from 3, the first two are answered with NAK
    // and the third raises the read error.
    int retries = 3;
    int badInRow = 0;
    bool nakPending = false; // the device owes us a packet again
    // badInRow counts rejected packets in a row; with maxBadPackets 16 the seventeenth ends the
    // answer with EOT and kBadComm. Each rejection purges and asks for the packet again with NAK.
    const auto rejectPacket = [&] {
        if (++badInRow > m_limits.maxBadPackets) {
            m_requestOK = false;
            writeByte(ctl::EOT);
            throw Exception(kBadComm);
        }
        CommunicationReset();
        writeByte(ctl::NAK);
        nakPending = true;
    };
    try {
        for (;;) {
            checkCancel();
            const std::optional<char> b = readSkipping(answerTimeout(), true);
            if (!b) {
                if (--retries == 0)
                    raiseComm(withPortError(kReadError));
                CommunicationReset();
                writeByte(ctl::NAK);
                nakPending = true;
                continue;
            }
            // The device's EOT is echoed. If the last packet was NAKed and never came again, the
            // answer is incomplete and fails.
            if (*b == ctl::EOT) {
                writeByte(ctl::EOT);
                m_answerEnded = true;
                if (nakPending) {
                    // The device gave the packet up: what follows it never came.
                    m_requestOK = false;
                    throw Exception(kBadComm);
                }
                break;
            }
            // The rest is read even when the first byte was not STX, so the stray bytes are
            // consumed before the NAK.
            const QByteArray rest = readPacketRest();
            if (rest.isEmpty()) {
                rejectPacket();
                continue;
            }
            const QByteArray packet = QByteArray(1, *b) + rest;
            if (*b != ctl::STX || !CheckPacketCRC(packet)) {
                ++m_stats.CRCErrors;
                rejectPacket();
                continue;
            }
            // A good packet clears all the counters of failed tries.
            nakPending = false;
            badInRow = 0;
            retries = 3;
            // Bytes already waiting after a good packet are read and dropped before the ACK; an
            // EOT at their head means the device stopped waiting, and the answer fails.
            if (m_link && m_link->inQueue() > 0) {
                QByteArray extra;
                m_link->setTimeouts(1, byteTimeout());
                m_link->read(extra, m_link->inQueue());
                m_log.LogRead(extra);
                if (!extra.isEmpty() && extra.at(0) == ctl::EOT)
                    raiseComm(QStringLiteral("Kasa zakończyła transmisję z powodu przekroczenia czasu oczekiwania."));
            }
            // ACK goes out before storePacket, so a repeated e-copy packet is acknowledged but not
            // stored, and the loop reads on.
            writeByte(ctl::ACK);
            if (storePacket(packet)) {
                result = true;
                if (stepMode)
                    return true;
            }
        }
    } catch (...) {
        m_requestOK = false;
        m_answerEnded = true;
        if (stepMode)
            SetActive(false);
        throw;
    }
    // Outside step mode the link is left to the finish step of SendPackets.
    if (stepMode)
        SetActive(false);
    return result;
}

QString TR5Device::GetErrorPacket()
{
    // Runs after the device signalled an error: EOT, then the device's ENQ, ACK, a fixed-length
    // packet from which only the two-byte code is kept, ACK, the device's EOT and a final EOT.
    // Silence at the start returns the unknown-error text.
    QString result = QStringLiteral("Nieznany błąd");
    writeByte(ctl::EOT);
    const std::optional<char> b = readSkipping(byteTimeout(), false);
    if (!b)
        return result;
    if (*b != ctl::ENQ) {
        if (ask(QStringLiteral("Kasa nie rozpoczęła wysyłania pakietu błędu, który zgłosiła! Kod %1h. %2")
                    .arg(ByteHex(*b), kAskBreak),
                false))
            throw Exception(kBadComm);
        writeByte(ctl::EOT);
        return result;
    }
    writeByte(ctl::ACK);
    // The 4 bytes before the code and the 41 after it are read and dropped; on a hub a short read
    // raises.
    readExact(4, byteTimeout());
    const QByteArray code = readExact(2, byteTimeout());
    readExact(41, byteTimeout());
    writeByte(ctl::ACK);
    const std::optional<char> end = readByte(byteTimeout());
    // A wrong end byte is reported, with code 00 when nothing came; declining to break still
    // returns the decoded code.
    if (!end || *end != ctl::EOT) {
        if (ask(QStringLiteral("Kasa źle zakończyła wysyłanie pakietu błędu %1! Kod: %2h. Komunikacja będzie przerwana !")
                    .arg(QString::fromLatin1(code), end ? ByteHex(*end) : QStringLiteral("00")),
                true))
            throw Exception(kBadComm);
    }
    writeByte(ctl::EOT);
    return ErrorPacketMessage(code.toUpper());
}

// packetNo is a 0-based index into the stored answer packets.
QByteArray TR5Device::GetResultPacketField(TR5PacketType type, int packetNo, TR5DBField field, int itemIndex)
{
    if (packetNo < 0 || packetNo >= FRxPackets.size())
        throw Exception(QStringLiteral("Błędny index odebranego pakietu"));
    return R5PacketField(FRxPackets[packetNo], type, field, itemIndex, m_fs);
}

} // namespace velmor
