#pragma once
// The hub dialog ("VXTCommHub - właściwości"): which channel the printer driver takes, as
// whom it connects, and the driver's two hub time-outs.

#include <QString>
#include <QStringList>

namespace velmor {

struct THubSettings
{
    int ChannelIndex = 0; // in HubDialogChannels()
    QString Master = QStringLiteral("Przeglądarka");
    int StandardTimeout = 10000; // ms, replies in normal work
    int TestTimeout = 60000;     // ms, replies while the device runs its tests
};

inline constexpr int kDefaultHubStandardTimeout = 10000;
inline constexpr int kDefaultHubTestTimeout = 60000;
// What the time-out fields take: up to six digits.
inline constexpr int kHubTimeoutDigits = 6;

// "VXTCOMMHUB HALVOR", "VXTCOMMHUB FARSO": the channels the dialog offers, as port names.
const QStringList &HubDialogChannels();
// The channel's number as the dialog shows it: its position from 1, two digits ("02").
QString HubChannelNumberText(int index);
// The port name of the chosen channel (the first one for an index out of range).
QString HubChannelPortName(const THubSettings &settings);
// The entry a port name stands for (any case), or -1.
int HubDialogChannelIndex(const QString &portName);
// A time-out field: its whole number, or fallback when it is none or negative.
int HubTimeoutFromText(const QString &text, int fallback);

} // namespace velmor
