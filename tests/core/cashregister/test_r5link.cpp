// The cash register's exchange byte by byte, against a device written out as a script:
// handshakes, busy and NAK runs, packets repeated after a bad check sum, the seven sends of a
// start packet, a start packet nobody answered, error packets, Esc, and a short hub read.
#include "scriptedlink.h"

#include "cashregister/r5device.h"
#include "common/logger.h"
#include "common/prompt.h"

#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::LinkScript;
using velmor::test::ScriptedLink;

namespace {

const QByteArray STX("\x02"), ETX("\x03"), EOT("\x04"), ENQ("\x05"), ACK("\x06"), HT("\x09"), NAK("\x15");

// The status request "Sp0" and 36 blanks, framed; its check sum is the example of the
// protocol's description.
const QByteArray kRequest = STX + "Sp0" + QByteArray(36, ' ') + ETX + "006B";

// Answer packets with their check sums worked out by hand.
const QByteArray kPacket1 = STX + "Dp1" + ETX + "0078";
const QByteArray kPacket2 = STX + "Dp2" + ETX + "0074";
const QByteArray kPacket3Etb = STX + "Dp3" + "\x17" + "00D0";
const QByteArray kPacketAnySum = STX + "Dp3" + ETX + "FFFF";
const QByteArray kPacket2Spoilt = STX + "Dp2" + ETX + "0075";

const QString kAskBreak = QStringLiteral("Czy przerwać komunikację ?");
const QString kUserBreak = QStringLiteral("Błędna komunikacja z kasą przerwana przez użytkownika");

struct Rig
{
    TLogger log;
    ScriptedPrompt prompt;
    ScriptedLink link;
    LinkScript script;
    TR5Device r5{log, prompt, [this](const TR5LinkRequest &) { return link.handle(); }};

    explicit Rig(TR5DeviceType type = dtSerialPort)
    {
        r5.SetDeviceType(type);
        // Silence is part of some scripts; the driver need not wait long for it.
        TR5Timeouts t;
        t.serialByte = t.networkByte = 30;
        t.serialAnswer = t.networkAnswer = 30;
        t.serialPacket = t.networkPacket = 30;
        t.retransmitPause = 0;
        r5.SetTimeouts(t);
        script.attach(link);
        prompt.setDefaultAnswer(mrNo);
    }

    int status(bool showDlg = true) { return r5.LoadPackets(kptSVersionInfo, "", "", false, showDlg, false); }

    // The device opens its answer, sends the packets one by one as each is acknowledged,
    // and ends it.
    LinkScript &answer(const QList<QByteArray> &packets)
    {
        script.on(EOT, ENQ); // the driver's EOT after its request: the answer begins
        QByteArray ack = ACK; // to the ENQ
        for (const QByteArray &p : packets)
            script.on(ack, p);
        return script.on(ACK, EOT).on(EOT);
    }

    ::testing::AssertionResult followed() const
    {
        if (script.done())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << script.state().toStdString() << "\n  sent: "
                                             << LinkScript::show(link.sent()).toStdString();
    }
};

} // namespace

TEST(R5Link, RequestAndAnswerWithBusyDevice)
{
    Rig rig;
    rig.script.on(ENQ, HT + HT + ACK).on(kRequest, HT + ACK);
    rig.answer({kPacket1, kPacket2});
    EXPECT_EQ(rig.status(), 2);
    EXPECT_TRUE(rig.followed());
    EXPECT_EQ(rig.r5.RxPackets(), (QList<QByteArray>{kPacket1, kPacket2}));
    EXPECT_TRUE(rig.r5.LastRequestOK());
    EXPECT_EQ(rig.r5.Statistics().WACK, 3);
    EXPECT_TRUE(rig.prompt.texts().isEmpty());
    EXPECT_FALSE(rig.link.isOpen()); // a request closes its link when done
}

TEST(R5Link, DeviceWithNothingToSayAnswersEot)
{
    Rig rig;
    rig.script.on(ENQ, ACK).on(kRequest, ACK).on(EOT, EOT);
    EXPECT_EQ(rig.status(), 0);
    EXPECT_TRUE(rig.followed()); // and nothing written after the device's EOT
    EXPECT_TRUE(rig.prompt.texts().isEmpty());
}

TEST(R5Link, RefusedHandshakeIsAskedAboutAndRepeated)
{
    const QString question = QStringLiteral("Kasa R5 odmówiła komunikacji! Kod 15h. ") + kAskBreak;
    {
        SCOPED_TRACE("No: the handshake starts again");
        Rig rig;
        rig.script.on(ENQ, NAK).on(ENQ, ACK).on(kRequest, ACK);
        rig.answer({kPacket1});
        EXPECT_EQ(rig.status(), 1);
        EXPECT_TRUE(rig.followed());
        EXPECT_EQ(rig.prompt.texts(), QStringList{question});
    }
    {
        SCOPED_TRACE("Yes: the request ends");
        Rig rig;
        rig.prompt.setDefaultAnswer(mrYes);
        rig.script.on(ENQ, NAK);
        try {
            rig.status();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), kUserBreak);
        }
        EXPECT_TRUE(rig.followed());
    }
    {
        SCOPED_TRACE("without questions the refusal ends the request after bounded tries");
        Rig rig;
        for (int i = 0; i < rig.r5.Limits().maxHandshakes; ++i)
            rig.script.on(ENQ, NAK);
        EXPECT_EQ(rig.status(false), 0);
        EXPECT_TRUE(rig.followed());
        EXPECT_TRUE(rig.prompt.texts().isEmpty());
    }
}

// A start packet is sent up to seven times while the device answers NAK; the seventh NAK
// asks whether to stop.
TEST(R5Link, NakRunsOnTheStartPacket)
{
    const QString question = QStringLiteral("Kasa nie przyjęła pakietu nr 0. Kod: 15h. ") + kAskBreak;
    {
        SCOPED_TRACE("six NAKs, then ACK");
        Rig rig;
        rig.script.on(ENQ, ACK);
        for (int i = 0; i < 6; ++i)
            rig.script.on(kRequest, NAK);
        rig.script.on(kRequest, ACK);
        rig.answer({kPacket1});
        EXPECT_EQ(rig.status(), 1);
        EXPECT_TRUE(rig.followed());
        EXPECT_EQ(rig.r5.Statistics().NAK, 6);
        EXPECT_TRUE(rig.prompt.texts().isEmpty());
    }
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrNo ? "seven NAKs, go on" : "seven NAKs, stop");
        Rig rig;
        rig.prompt.setDefaultAnswer(answer);
        rig.script.on(ENQ, ACK);
        for (int i = 0; i < 7; ++i)
            rig.script.on(kRequest, NAK);
        rig.script.on(EOT); // refused: the request ends without an answer
        if (answer == mrNo) {
            EXPECT_EQ(rig.status(), 0);
            EXPECT_FALSE(rig.r5.LastRequestOK());
        } else {
            try {
                rig.status();
                ADD_FAILURE() << "no exception";
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), kUserBreak);
            }
        }
        EXPECT_TRUE(rig.followed());
        EXPECT_EQ(rig.prompt.texts(), QStringList{question});
    }
}

// In the answer: NAK and HT before a packet are passed over; a packet with a wrong check sum
// is asked for again with NAK and stored once; ETB ends a packet as ETX does; "FFFF" passes
// any check.
TEST(R5Link, AnswerPacketsRepeatedAndAccepted)
{
    Rig rig;
    rig.script.on(ENQ, ACK).on(kRequest, ACK).on(EOT, ENQ);
    rig.script.on(ACK, HT + NAK + HT + kPacket1)
        .on(ACK, kPacket2Spoilt)
        .on(NAK, kPacket2)
        .on(ACK, kPacket3Etb)
        .on(ACK, kPacketAnySum)
        .on(ACK, EOT)
        .on(EOT);
    EXPECT_EQ(rig.status(), 4);
    EXPECT_TRUE(rig.followed());
    EXPECT_EQ(rig.r5.RxPackets(), (QList<QByteArray>{kPacket1, kPacket2, kPacket3Etb, kPacketAnySum}));
    EXPECT_EQ(rig.r5.Statistics().CRCErrors, 1);
    EXPECT_TRUE(rig.r5.LastRequestOK());
    EXPECT_TRUE(rig.prompt.texts().isEmpty());
}

// A device that gives a packet up (EOT after our NAK) leaves the answer incomplete: the
// request fails, the packets before stay.
TEST(R5Link, PacketGivenUpFailsTheRequest)
{
    Rig rig;
    rig.script.on(ENQ, ACK).on(kRequest, ACK).on(EOT, ENQ);
    rig.script.on(ACK, kPacket1).on(ACK, kPacket2Spoilt).on(NAK, EOT).on(EOT);
    try {
        rig.status();
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Błędna komunikacja z kasą"));
    }
    EXPECT_TRUE(rig.followed());
    EXPECT_EQ(rig.r5.RxPackets(), QList<QByteArray>{kPacket1});
    EXPECT_FALSE(rig.r5.LastRequestOK());
}

// An EOT waiting right behind a packet: the device stopped waiting for our ACK.
TEST(R5Link, EotRightAfterAPacketEndsTheAnswerWithItsReason)
{
    Rig rig;
    rig.script.on(ENQ, ACK).on(kRequest, ACK).on(EOT, ENQ);
    rig.script.on(ACK, QList<QByteArray>{kPacket1, EOT});
    EXPECT_THROW(rig.status(), r5::ECommError);
    EXPECT_TRUE(rig.followed()); // no ACK for that packet
    ASSERT_FALSE(rig.prompt.messages().isEmpty());
    const PromptMessage shown = rig.prompt.messages().last();
    EXPECT_EQ(shown.text, QStringLiteral("Kasa zakończyła transmisję z powodu przekroczenia czasu oczekiwania."));
    EXPECT_EQ(shown.caption, QStringLiteral("Błąd komunikacji z kasą"));
}

// A start packet nobody answered: EOT, a stray byte read and dropped, a new handshake, and
// the request sent again, whose answer is then received as usual.
TEST(R5Link, UnansweredStartPacketIsRetransmitted)
{
    Rig rig;
    rig.script.on(ENQ, ACK).on(kRequest).on(EOT, NAK).on(ENQ, ACK).on(kRequest, ACK);
    rig.answer({kPacket1});
    EXPECT_EQ(rig.status(), 1);
    EXPECT_TRUE(rig.followed());
    EXPECT_EQ(rig.r5.Statistics().Retransmissions, 1);
    EXPECT_EQ(rig.r5.RxPackets(), QList<QByteArray>{kPacket1});
    EXPECT_TRUE(rig.prompt.texts().isEmpty());
}

namespace {

// The device's error packet: "@" instead of ACK, then on our EOT an ENQ, on our ACK the
// packet (4 bytes, the code, 41 bytes), on our ACK an EOT, and our EOT closes it.
void errorPacket(LinkScript &script, const QByteArray &code)
{
    script.on(kRequest, "@")
        .on(EOT, ENQ)
        .on(ACK, STX + "E@#" + code + QByteArray(36, ' ') + ETX + "FFFF")
        .on(ACK, EOT)
        .on(EOT);
}

} // namespace

TEST(R5Link, ErrorPacketIsShownAndAskedAbout)
{
    // The code comes in lower case and is looked up upper-cased.
    const QString question =
        QStringLiteral("Kasa odesłała kod błędu 0D\n"
                       "Niewłaściwy tryb pracy - zmień tryb. W kasach QT4100 oraz Plimtax należy wyjść z menu.\n"
                       "Wysyłano: \nStatus kasy\n") +
        kAskBreak;
    {
        SCOPED_TRACE("Yes: the request ends");
        Rig rig;
        rig.prompt.setDefaultAnswer(mrYes);
        rig.script.on(ENQ, ACK);
        errorPacket(rig.script, "0d");
        try {
            rig.status();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), kUserBreak);
        }
        EXPECT_TRUE(rig.followed());
        EXPECT_EQ(rig.prompt.texts(), QStringList{question});
        EXPECT_EQ(rig.r5.Statistics().RVI, 1);
    }
    {
        SCOPED_TRACE("No: a new handshake and the request again");
        Rig rig;
        rig.script.on(ENQ, ACK);
        errorPacket(rig.script, "0d");
        rig.script.on(ENQ, ACK).on(kRequest, ACK);
        rig.answer({kPacket1});
        EXPECT_EQ(rig.status(), 1);
        EXPECT_TRUE(rig.followed());
        EXPECT_EQ(rig.prompt.texts(), QStringList{question});
    }
    {
        SCOPED_TRACE("without the dialog the error packet is fetched and the request fails quietly");
        Rig rig;
        rig.script.on(ENQ, ACK);
        errorPacket(rig.script, "17");
        EXPECT_EQ(rig.status(false), 0);
        EXPECT_TRUE(rig.followed());
        EXPECT_FALSE(rig.r5.LastRequestOK());
        EXPECT_TRUE(rig.prompt.texts().isEmpty());
    }
}

// Esc while an answer comes over TCP: the exchange stops with its message, the bytes that
// had arrived are thrown away, the packets stored so far stay.
TEST(R5Link, EscDuringATcpAnswer)
{
    Rig rig(dtTcpConnection);
    rig.script.on(ENQ, ACK).on(kRequest, ACK).on(EOT, ENQ).on(ACK, kPacket1);
    rig.script.on(ACK, kPacket2, [&rig] { rig.r5.cancelToken().cancel(); });
    EXPECT_THROW(rig.status(), r5::ECommError);
    EXPECT_TRUE(rig.followed());
    ASSERT_FALSE(rig.prompt.messages().isEmpty());
    EXPECT_EQ(rig.prompt.messages().last().text, kUserBreak);
    EXPECT_EQ(rig.prompt.messages().last().caption, QStringLiteral("Błąd komunikacji z kasą"));
    EXPECT_EQ(rig.link.purged, kPacket2);
    EXPECT_TRUE(rig.link.input.isEmpty());
    EXPECT_EQ(rig.r5.RxPackets(), QList<QByteArray>{kPacket1});
    EXPECT_FALSE(rig.r5.cancelToken().isCancelled()); // the next request starts afresh
    EXPECT_FALSE(rig.link.isOpen());
}

// A hub channel that delivers fewer bytes than asked for has lost the device.
TEST(R5Link, ShortHubReadIsAnError)
{
    Rig rig(dtConnectionHub);
    rig.script.on(ENQ, ACK).on(kRequest, "@").on(EOT, ENQ).on(ACK, STX + "E@#0D" + QByteArray(10, ' '));
    EXPECT_THROW(rig.status(), r5::ECommError);
    EXPECT_TRUE(rig.followed());
    ASSERT_FALSE(rig.prompt.messages().isEmpty());
    EXPECT_EQ(rig.prompt.messages().last().text, QStringLiteral("CommHub: błąd odczytu."));
    EXPECT_EQ(rig.prompt.messages().last().caption, QStringLiteral("Błąd komunikacji z kasą"));
}
