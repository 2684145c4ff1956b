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

void InstallDialogHelp(QDialog *dialog, const QString &keyword)
{
    dialog->setProperty(kHelpKeywordProperty, keyword);
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(shortcut, &QShortcut::activated, dialog, [dialog]() {
        for (QWidget *w = dialog->parentWidget(); w; w = w->parentWidget()) {
            if (auto *main = qobject_cast<TQorSBMainForm *>(w)) {
                main->ShowHelp(dialog->property(kHelpKeywordProperty).toString());
                return;
            }
        }
    });
}

} // namespace velmor::gui
