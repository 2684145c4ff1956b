/*
 * Supplies the fixed-pitch preview font, finds the main window by walking up the parent chain, and
 * makes F1 in a dialog open help through that main window, using a keyword kept as a property of
 * the dialog.
 */
#include "printoutsformhelp.h"

#include "mainform.h"

#include <QDialog>
#include <QShortcut>

namespace velmor::gui {

QFont PreviewFont()
{
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setFixedPitch(true);
    return courier;
}

TQorSBMainForm *MainFormOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *main = qobject_cast<TQorSBMainForm *>(w))
            return main;
    }
    return nullptr;
}

void InstallDialogHelp(QDialog *dialog, const QString &keyword)
{
    dialog->setProperty(kHelpKeywordProperty, keyword);
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(shortcut, &QShortcut::activated, dialog, [dialog]() {
        // The main window is looked up from the dialog's parent at each press, so a dialog with no
        // main window above it ignores F1.
        if (TQorSBMainForm *main = MainFormOf(dialog->parentWidget()))
            main->ShowHelp(dialog->property(kHelpKeywordProperty).toString());
    });
}

} // namespace velmor::gui
