#pragma once
// One device link serves one operation at a time. The operations that talk to a device from a
// worker (the wizard's download, an automatic run, a check through the printer) take the link
// for the time of their job; one that finds it taken does not start. Used on the GUI thread.
// A QObject so that a job's "give it back" connection ends with the lock itself.
#include <QObject>
#include <QString>

#include <functional>

namespace velmor::gui {

class TDeviceLinkLock : public QObject
{
public:
    // Told whenever the link is taken or given back (the main window holds back its link
    // commands meanwhile).
    void setChangeHandler(std::function<void(bool busy)> handler) { m_changed = std::move(handler); }

    bool TryTake()
    {
        if (m_busy)
            return false;
        setBusy(true);
        return true;
    }
    void Release() { setBusy(false); }
    bool Busy() const { return m_busy; }

    // Shown when an operation finds the link taken.
    static QString BusyMessage()
    {
        return QStringLiteral("Trwa inna operacja na urządzeniu. Spróbuj ponownie po jej zakończeniu.");
    }

private:
    void setBusy(bool busy)
    {
        if (m_busy == busy)
            return;
        m_busy = busy;
        if (m_changed)
            m_changed(busy);
    }

    bool m_busy = false;
    std::function<void(bool)> m_changed;
};

} // namespace velmor::gui
