/*
 * Replaces only the main window's burn hook and keeps its other hooks. Each time the hook runs, it
 * builds a dialog environment from the configuration's data path and the operator prompt, then
 * opens a burn dialog over the calling window. The hook holds config and prompt by reference, so
 * both must outlive the form's hooks.
 */
#include "burncommands.h"

#include "burnform.h"
#include "mainform.h"

#include "common/messages.h"
#include "config/config.h"

#include <QFileDialog>

namespace velmor::gui {

void InstallBurnCommands(TQorSBMainForm &form, const TConfig &config, IOperatorPrompt &prompt)
{
    TQorSBMainForm::THooks hooks = form.hooks();
    hooks.burn = [&config, &prompt](TQorSBMainForm &main) {
        TBurnFormEnv env;
        env.StagingFolder = burn::StagingFolder(config.GetDataPath());
        env.AskImageFile = [](QWidget *parent) {
            return QFileDialog::getSaveFileName(parent, QStringLiteral("Zapisz obraz płyty"), QString(),
                                                QStringLiteral("Obraz płyty ISO (*.iso)"));
        };
        env.ShowError = [&prompt](QWidget *, const QString &text) { ShowError(prompt, text); };
        env.ShowHelp = [&main](const QString &keyword) { main.ShowHelp(keyword); };
        auto *dialog = new TQorSBBurnForm(std::move(env), &main);
        // open() returns at once, and the dialog deletes itself when it is closed, so no one keeps
        // this pointer.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    };
    form.setHooks(std::move(hooks));
}

} // namespace velmor::gui
