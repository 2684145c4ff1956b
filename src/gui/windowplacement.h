#pragma once
// Position, size and state of a window, stored per user under TALVERO/Kestrup, one group per
// window name (for example "QorSBMainForm").

#include <QRect>
#include <QString>
#include <QVariant>

class QWidget;

namespace velmor::gui {

struct TWindowPlacement
{
    QRect geometry; // the normal (not maximised) geometry
    bool maximized = false;
    bool minimized = false;
};

// The stored placement of the window name, if any.
bool ReadPlacement(const QString &windowName, TWindowPlacement &placement);
void WritePlacement(const QString &windowName, const TWindowPlacement &placement);

// Applies the stored placement to the window (a top-level window or an MDI sub-window),
// kept on the available screen or inside the parent area; false when none is stored.
bool RestorePlacement(QWidget *window, const QString &windowName);
void SavePlacement(const QWidget *window, const QString &windowName);

// Other state of a window (current tab, splitters) kept beside its placement; an invalid
// QVariant when none is stored.
QVariant ReadWindowState(const QString &windowName, const QString &key);
void WriteWindowState(const QString &windowName, const QString &key, const QVariant &value);

// Moves the rectangle into the bounds (shrinking it when it is larger).
QRect FitInto(const QRect &rect, const QRect &bounds);

} // namespace velmor::gui
