#pragma once
// The two dialogs behind "Opcje" of the settings dialog: the serial port's line settings
// (speed, data bits, parity, stop bits, flow control) and the hub's channel and time-outs
// ("VXTCommHub - właściwości").

#include "transport/hubsettings.h"
#include "transport/serialline.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace velmor::gui {

class TSerialPortPropForm : public QDialog
{
    Q_OBJECT
public:
    TSerialPortPropForm(const QString &portName, QWidget *parent = nullptr);

    void setOptions(const TSerialOptions &options);
    TSerialOptions options() const;

private:
    QComboBox *m_speed = nullptr;
    QComboBox *m_dataBits = nullptr;
    QComboBox *m_parity = nullptr;
    QComboBox *m_stopBits = nullptr;
    QComboBox *m_flow = nullptr;
};

class TVXTCommHubPropForm : public QDialog
{
    Q_OBJECT
public:
    explicit TVXTCommHubPropForm(QWidget *parent = nullptr);

    void setSettings(const THubSettings &settings);
    // The fields as settings: time-outs that are no number take their defaults.
    THubSettings settings() const;

private:
    QComboBox *m_channel = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_master = nullptr;
    QLineEdit *m_standard = nullptr;
    QLineEdit *m_test = nullptr;
};

} // namespace velmor::gui
