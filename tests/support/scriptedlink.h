#pragma once
// A link to a device that exists only in the test. The device is a function that answers
// every write by queuing bytes, or a LinkScript: the exchange written out step by step, what
// the driver must send and what the device sends back. Reads take what is queued; a read
// that finds too little times out. With a clock attached the time-out moves the clock by
// the wait the driver asked for instead of sleeping, so limits can be checked exactly.

#include "transport/transport.h"

#include <QList>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

namespace velmor::test {

class ScriptedLink : public ITransport
{
public:
    std::function<void(const QByteArray &written, ScriptedLink &link)> device;
    QByteArray input;         // sent by the device, not yet read by the driver
    QList<QByteArray> later;  // sent after input: each part arrives once all before it was read
    QList<QByteArray> writes; // everything the driver wrote, one entry a write
    bool opened = true;
    int readByteMs = 0; // the per-byte read time-out last set
    int purges = 0;
    QByteArray purged;      // device bytes a purge threw away
    qint64 *clock = nullptr; // see above; null: a time-out sleeps a little

    bool open() override { return opened = true; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    void setTimeouts(int readMs, int, int readByte, int) override
    {
        m_readMs = readMs;
        readByteMs = readByte;
    }
    bool write(const QByteArray &data) override
    {
        m_error = TQLXCommErrorType::cetNone;
        writes.append(data);
        if (device)
            device(data, *this);
        return true;
    }
    // The device sends part: at once when nothing of its earlier bytes is still on the way.
    void send(const QByteArray &part)
    {
        if (later.isEmpty())
            input += part;
        else
            later.append(part);
    }
    bool read(QByteArray &buffer, int len, const QByteArray &eof) override
    {
        buffer.clear();
        arrive();
        if (cancelled()) {
            m_error = TQLXCommErrorType::cetUserBreak;
            return false;
        }
        int n = qMin(len, int(input.size()));
        if (!eof.isEmpty()) {
            const int at = input.indexOf(eof);
            if (at >= 0 && at + eof.size() <= n)
                n = at + int(eof.size());
        }
        buffer = input.left(n);
        input.remove(0, n);
        if (n == len || (!eof.isEmpty() && buffer.endsWith(eof))) {
            m_error = TQLXCommErrorType::cetNone;
            return true;
        }
        if (clock)
            *clock += qMax(m_readMs, 0);
        else
            QThread::msleep(qMin(m_readMs, 5));
        m_error = TQLXCommErrorType::cetTimeout;
        return false;
    }
    int inQueue() override
    {
        arrive();
        return int(input.size());
    }
    void purge() override
    {
        ++purges;
        purged += input;
        input.clear();
    }
    TQLXCommErrorType lastErrorType() const override { return m_error; }
    int lastError() const override { return 0; }
    QString lastErrorText() const override { return QString(); }
    QString describe() const override { return QStringLiteral("scripted"); }

    QByteArray sent() const { return writes.join(); }

    // A link object a driver may own and destroy, talking to this device: drivers that open
    // a link per request still meet the same device (and its script) every time.
    std::unique_ptr<ITransport> handle();

private:
    void arrive()
    {
        if (input.isEmpty() && !later.isEmpty())
            input = later.takeFirst();
    }

    int m_readMs = 0;
    TQLXCommErrorType m_error = TQLXCommErrorType::cetNone;
};

namespace detail {
class LinkHandle : public ITransport
{
public:
    explicit LinkHandle(ScriptedLink &link) : m_link(link) {}
    bool open() override { return m_link.open(); }
    void close() override { m_link.close(); }
    bool isOpen() const override { return m_link.isOpen(); }
    void setTimeouts(int r, int w, int rb, int wb) override { m_link.setTimeouts(r, w, rb, wb); }
    bool write(const QByteArray &data) override
    {
        m_link.setCancelToken(cancelToken());
        return m_link.write(data);
    }
    bool read(QByteArray &buffer, int len, const QByteArray &eof) override
    {
        m_link.setCancelToken(cancelToken());
        return m_link.read(buffer, len, eof);
    }
    int inQueue() override { return m_link.inQueue(); }
    void purge() override { m_link.purge(); }
    TQLXCommErrorType lastErrorType() const override { return m_link.lastErrorType(); }
    int lastError() const override { return m_link.lastError(); }
    QString lastErrorText() const override { return m_link.lastErrorText(); }
    QString describe() const override { return m_link.describe(); }

private:
    ScriptedLink &m_link;
};
} // namespace detail

inline std::unique_ptr<ITransport> ScriptedLink::handle()
{
    return std::make_unique<detail::LinkHandle>(*this);
}

// The exchange as the device sees it: once the driver has written `expect` (after the bytes
// of the steps before), the device sends `reply` and `then` runs. Bytes the driver writes
// that the next step does not expect end the script: the device falls silent, and
// mismatch() tells where the driver went its own way.
class LinkScript
{
public:
    LinkScript &on(const QByteArray &expect, const QByteArray &reply = {}, std::function<void()> then = {})
    {
        return on(expect, QList<QByteArray>{reply}, std::move(then));
    }
    // The reply in parts: each part arrives only once the driver has read the ones before.
    LinkScript &on(const QByteArray &expect, const QList<QByteArray> &parts, std::function<void()> then = {})
    {
        m_steps.append({expect, parts, std::move(then)});
        return *this;
    }

    void attach(ScriptedLink &link)
    {
        link.device = [this](const QByteArray &written, ScriptedLink &l) { take(written, l); };
    }

    bool done() const { return m_next == m_steps.size() && m_pending.isEmpty() && m_mismatch.isEmpty(); }
    QString mismatch() const { return m_mismatch; }
    // For failure messages: where the script stands.
    QString state() const
    {
        if (!m_mismatch.isEmpty())
            return m_mismatch;
        if (m_next < m_steps.size())
            return QStringLiteral("waiting at step %1 for %2, written so far %3")
                .arg(m_next + 1)
                .arg(show(m_steps[m_next].expect), show(m_pending));
        return m_pending.isEmpty() ? QStringLiteral("done") : QStringLiteral("extra bytes written: ") + show(m_pending);
    }

    static QString show(const QByteArray &bytes)
    {
        QString out;
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            out += (u >= 0x20 && u < 0x7f) ? QString(QLatin1Char(c)) : QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0'));
        }
        return out;
    }

private:
    struct Step
    {
        QByteArray expect;
        QList<QByteArray> reply;
        std::function<void()> then;
    };

    void take(const QByteArray &written, ScriptedLink &link)
    {
        if (!m_mismatch.isEmpty())
            return;
        m_pending += written;
        while (m_next < m_steps.size()) {
            const Step &s = m_steps[m_next];
            const qsizetype n = qMin(m_pending.size(), s.expect.size());
            if (m_pending.left(n) != s.expect.left(n)) {
                m_mismatch = QStringLiteral("step %1 expected %2, the driver wrote %3")
                                 .arg(m_next + 1)
                                 .arg(show(s.expect), show(m_pending));
                return;
            }
            if (m_pending.size() < s.expect.size())
                return;
            const std::function<void()> then = s.then;
            m_pending.remove(0, s.expect.size());
            for (qsizetype i = 0; i < s.reply.size(); ++i) {
                if (i == 0)
                    link.send(s.reply[i]);
                else
                    link.later.append(s.reply[i]);
            }
            ++m_next;
            if (then)
                then();
        }
        if (!m_pending.isEmpty())
            m_mismatch = QStringLiteral("after the last step the driver wrote %1").arg(show(m_pending));
    }

    QList<Step> m_steps;
    qsizetype m_next = 0;
    QByteArray m_pending;
    QString m_mismatch;
};

} // namespace velmor::test
