/*
 * Two modal dialogs edit device-link settings: one shows a serial line's speed, data bits, parity,
 * stop bits and flow control as combo boxes, the other a hub's channel, master name and two
 * numeric time-outs. Each combo's item order matches the enum or table it stands for, so values
 * move between settings and widgets by index. setOptions and setSettings put a value into the
 * widgets, and options and settings read the widgets back. Serial options pass through
 * NormalizedSerialOptions in both directions. "Przywróć domyślne" reloads default-constructed
 * serial options.
 */
#include "portpropform.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velmor::gui {

namespace {

// The helpers create widgets without a parent; adding them to a layout that belongs to the dialog
// gives them one.
QComboBox *comboBox(const char *name, const QStringList &items)
{
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

QLineEdit *lineEdit(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// "OK" and "Anuluj", plus any extra button given.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox;
    // As the default button, OK is what Enter in any field triggers.
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    // Routing through the box's accepted and rejected signals means any later button with
    // AcceptRole or RejectRole also closes the dialog, while a ResetRole button does neither.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Translates the stop-bits combo in both directions: item 0 ("1") is csb1 and item 1 ("2") is
// csb2.
const QList<TQLXCommStopBits> kStopBits{csb1, csb2};

} // namespace

// ---- serial port ----

TSerialPortPropForm::TSerialPortPropForm(const QString &portName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SerialPortPropForm"));
    setWindowTitle(QStringLiteral("Właściwości: %1").arg(portName));
    setModal(true);

    QStringList speeds;
    // The speed items follow PortSpeeds in order, so a combo index equals an index into
    // PortSpeeds, which setOptions and options both rely on.
    for (int speed : PortSpeeds())
        speeds << QString::number(speed);
    m_speed = comboBox("baudRate", speeds);
    // The items are "5" to "8", so index = data bits − 5; for example, 8 bits is index 3.
    m_dataBits = comboBox("dataBits", {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    // In the order of TQLXCommParity.
    m_parity = comboBox("parity", {QStringLiteral("Brak"), QStringLiteral("Nieparzysta"), QStringLiteral("Parzysta"),
                                   QStringLiteral("Znacznik"), QStringLiteral("Odstęp")});
    m_stopBits = comboBox("stopBits", {QStringLiteral("1"), QStringLiteral("2")});
    // In the order of TFlowControl.
    m_flow = comboBox("flowControl",
                      {QStringLiteral("Brak"), QStringLiteral("Xon / Xoff"), QStringLiteral("Sprzętowe (RTS/CTS)")});

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Bity na sekundę:"), m_speed);
    form->addRow(QStringLiteral("Bity danych:"), m_dataBits);
    form->addRow(QStringLiteral("Parzystość:"), m_parity);
    form->addRow(QStringLiteral("Bity stopu:"), m_stopBits);
    form->addRow(QStringLiteral("Sterowanie przepływem:"), m_flow);

    QDialogButtonBox *buttons = okCancel(this);
    QPushButton *defaults = buttons->addButton(QStringLiteral("Przywróć domyślne"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("defaultsButton"));
    // This only resets the widgets. The dialog stays open, and nothing takes effect until the
    // caller reads options() after acceptance.
    connect(defaults, &QPushButton::clicked, this, [this]() { setOptions(TSerialOptions()); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The widgets show the defaults until the caller loads real options through setOptions.
    setOptions(TSerialOptions());
}

void TSerialPortPropForm::setOptions(const TSerialOptions &given)
{
    // The widgets show the normalized value, not necessarily the one given.
    const TSerialOptions o = NormalizedSerialOptions(given);
    m_speed->setCurrentIndex(int(PortSpeeds().indexOf(o.BaudRate)));
    m_dataBits->setCurrentIndex(o.DataBits - 5);
    // Parity and flow control map straight from their enum values, relying on the item orders
    // noted above.
    m_parity->setCurrentIndex(int(o.Parity));
    m_stopBits->setCurrentIndex(int(kStopBits.indexOf(o.StopBits)));
    m_flow->setCurrentIndex(int(o.FlowControl));
}

TSerialOptions TSerialPortPropForm::options() const
{
    TSerialOptions o;
    // With no current item (index −1), value() falls back to the speed of default-constructed
    // options.
    o.BaudRate = PortSpeeds().value(m_speed->currentIndex(), o.BaudRate);
    // Example: index 2 ("7") gives 7 data bits.
    o.DataBits = m_dataBits->currentIndex() + 5;
    o.Parity = TQLXCommParity(m_parity->currentIndex());
    o.StopBits = kStopBits.value(m_stopBits->currentIndex(), csb1);
    o.FlowControl = TFlowControl(m_flow->currentIndex());
    // The read-back value is normalized, just as setOptions normalizes on the way in.
    return NormalizedSerialOptions(o);
}

// ---- hub ----

TVXTCommHubPropForm::TVXTCommHubPropForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VXTCommHubPropForm"));
    setWindowTitle(QStringLiteral("VXTCommHub - właściwości"));
    setModal(true);

    // The channel list comes from HubDialogChannels, and the selected position is stored as
    // ChannelIndex.
    m_channel = comboBox("channelName", HubDialogChannels());
    m_number = lineEdit("channelNumber");
    // The number is derived from the channel and is only displayed, so the user cannot edit it.
    m_number->setReadOnly(true);
    m_number->setMaxLength(2);
    m_master = lineEdit("master");
    // One validator, parented to the dialog, serves both time-out fields; it accepts zero to
    // kHubTimeoutDigits decimal digits, and the maximum length repeats that limit.
    const auto *digits = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kHubTimeoutDigits)), this);
    m_standard = lineEdit("standardTimeout");
    m_standard->setValidator(digits);
    m_standard->setMaxLength(kHubTimeoutDigits);
    m_test = lineEdit("testTimeout");
    m_test->setValidator(digits);
    m_test->setMaxLength(kHubTimeoutDigits);
    // Keeps the number field in step when the user picks another channel.
    connect(m_channel, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_number->setText(HubChannelNumberText(index)); });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nazwa kanału:"), m_channel);
    form->addRow(QStringLiteral("Numer kanału:"), m_number);
    form->addRow(QStringLiteral("Połączony jako Master:"), m_master);
    auto *timeouts = new QGroupBox(QStringLiteral(" Timeout "));
    auto *timeoutForm = new QFormLayout(timeouts);
    timeoutForm->addRow(QStringLiteral("Standardowy:"), m_standard);
    timeoutForm->addRow(QStringLiteral("Podczas testów:"), m_test);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(timeouts);
    layout->addWidget(okCancel(this));
    // The widgets show the defaults until the caller supplies stored settings.
    setSettings(THubSettings());
}

void TVXTCommHubPropForm::setSettings(const THubSettings &s)
{
    // An index outside the list, such as −1 or one past the last channel, falls back to channel 0.
    const int index = s.ChannelIndex >= 0 && s.ChannelIndex < m_channel->count() ? s.ChannelIndex : 0;
    m_channel->setCurrentIndex(index);
    // Set directly because setCurrentIndex emits no change signal when the index is already
    // current, as with 0 right after construction.
    m_number->setText(HubChannelNumberText(index));
    m_master->setText(s.Master);
    m_standard->setText(QString::number(s.StandardTimeout));
    m_test->setText(QString::number(s.TestTimeout));
}

THubSettings TVXTCommHubPropForm::settings() const
{
    THubSettings s;
    // This is −1 only when the channel list is empty.
    s.ChannelIndex = m_channel->currentIndex();
    s.Master = m_master->text();
    s.StandardTimeout = HubTimeoutFromText(m_standard->text(), kDefaultHubStandardTimeout);
    s.TestTimeout = HubTimeoutFromText(m_test->text(), kDefaultHubTestTimeout);
    return s;
}

} // namespace velmor::gui
