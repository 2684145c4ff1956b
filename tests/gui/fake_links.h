/*
 * Fake printer and cash-register connections record every call as a line of text in one shared
 * TJournal, so a test can assert the exact order of calls across both devices. Public fields set
 * what the query methods return and whether Open succeeds. SetPortName and SetBaudRate also store
 * their values, which later queries return. Both fakes hold only a reference to the journal, so it
 * must outlive them.
 */
#pragma once
// Driver stand-ins that write every link call into one journal, in order.

#include "config/config.h"
#include "document/connection.h"

#include <QStringList>

namespace velmor::fakes {


// Drivers that write every call into one shared journal.
struct TJournal
{
    // Printer entries start with "P.", cash-register entries with "R.".
    QStringList calls;
};

class TRecordingPrinter : public IPrinterConnection
{
public:
    explicit TRecordingPrinter(TJournal &j) : m_j(j) {}
    void Close() override { m_j.calls << "P.Close"; }
    void SetUseTCPConnection(bool on) override { m_j.calls << QStringLiteral("P.SetUseTCPConnection(%1)").arg(on); }
    void SetIP(const QString &host) override { m_j.calls << "P.SetIP(" + host + ")"; }
    void SetTCPPort(int port) override { m_j.calls << QStringLiteral("P.SetTCPPort(%1)").arg(port); }
    // This and SerialPortName both return the value last given to SetPortName; Open does not
    // change it.
    QByteArray PortName() const override { return portName; }
    void SetPortName(const QByteArray &name) override
    {
        portName = name;
        m_j.calls << "P.SetPortName(" + QString::fromLatin1(name) + ")";
    }
    // Open records its arguments and returns openResult; nothing else changes.
    bool Open(const QByteArray &name, bool pc2) override
    {
        m_j.calls << QStringLiteral("P.Open(%1,%2)").arg(QString::fromLatin1(name)).arg(pc2);
        return openResult;
    }
    void SetReadTimeouts(int r, int b) override { m_j.calls << QStringLiteral("P.SetReadTimeouts(%1,%2)").arg(r).arg(b); }
    bool IsHubMode() const override { return hub; }
    QString GetChannelName() const override { return channelName; }
    int GetChannelID() const override { return channelID; }
    QByteArray SerialPortName() const override { return portName; }
    int BaudRate() const override { return baud; }
    void ApplyDriverSettings(const TConfigSettings &config) override
    {
        // Only the Timeout value of the configuration is recorded.
        m_j.calls << QStringLiteral("P.ApplyDriverSettings(%1)").arg(config.Timeout);
    }
    void SetBaudRate(int rate) override
    {
        baud = rate;
        m_j.calls << QStringLiteral("P.SetBaudRate(%1)").arg(rate);
    }

    QByteArray portName;
    int baud = 9600;
    bool hub = false;
    bool openResult = true;
    QString channelName = QStringLiteral("VXTCOMMHUB HALVOR");
    int channelID = 1;

private:
    TJournal &m_j;
};

class TRecordingCashRegister : public ICashRegisterConnection
{
public:
    explicit TRecordingCashRegister(TJournal &j) : m_j(j) {}
    void CloseComPort() override { m_j.calls << "R.CloseComPort"; }
    void Disconnect() override { m_j.calls << "R.Disconnect"; }
    void SetIp(const QString &host) override { m_j.calls << "R.SetIp(" + host + ")"; }
    void SetRemotePort(int port) override { m_j.calls << QStringLiteral("R.SetRemotePort(%1)").arg(port); }
    // The link type is recorded as its integer value.
    void SetDeviceType(TLinkType t) override { m_j.calls << QStringLiteral("R.SetDeviceType(%1)").arg(int(t)); }
    void SetChannel(const QString &name, int id) override
    {
        m_j.calls << QStringLiteral("R.SetChannel(%1,%2)").arg(name).arg(id);
    }
    void SetComPort(const QByteArray &name, int baud) override
    {
        m_j.calls << QStringLiteral("R.SetComPort(%1,%2)").arg(QString::fromLatin1(name)).arg(baud);
    }
    bool Open(const QByteArray &name) override
    {
        m_j.calls << "R.Open(" + QString::fromLatin1(name) + ")";
        return openResult;
    }
    bool openResult = true;

private:
    TJournal &m_j;
};

} // namespace velmor::fakes
