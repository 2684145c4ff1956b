/*
 * Maps the hub dialog's channel choice to and from its port name and reads its time-out fields.
 */
#include "transport/hubsettings.h"

#include "transport/linksettings.h"

namespace velmor {

const QStringList &HubDialogChannels()
{
    static const QStringList channels{QStringLiteral("VXTCOMMHUB HALVOR"), QStringLiteral("VXTCOMMHUB FARSO")};
    return channels;
}

QString HubChannelNumberText(int index)
{
    // Index 1 gives "02": the position counts from 1 and is padded with zeros to two digits.
    return QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

QString HubChannelPortName(const THubSettings &settings)
{
    const QStringList &channels = HubDialogChannels();
    const int i = settings.ChannelIndex >= 0 && settings.ChannelIndex < channels.size() ? settings.ChannelIndex : 0;
    return channels.at(i);
}

int HubDialogChannelIndex(const QString &portName)
{
    // Trimmed and upper-cased first, so " vxtcommhub farso" finds index 1.
    return HubDialogChannels().indexOf(portName.trimmed().toUpper());
}

int HubTimeoutFromText(const QString &text, int fallback)
{
    const int ms = NumberOrDefault(text, fallback);
    // "abc" and "-5" both give fallback, while "0" is kept.
    return ms < 0 ? fallback : ms;
}

} // namespace velmor
