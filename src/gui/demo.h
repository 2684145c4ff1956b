#pragma once
// Listing of the open windows, printed by "velmor --demo-seconds N" before it exits.

#include <QStringList>

namespace velmor::gui {

// One line per visible top-level window ("okno: <class> \"<title>\"") and per MDI child
// ("  podokno: <class> \"<title>\"").
QStringList WindowListing();

// Reads "--demo-seconds N" from the arguments; -1 when absent, -2 when malformed.
int DemoSecondsFromArguments(const QStringList &arguments);

} // namespace velmor::gui
