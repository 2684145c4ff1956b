/*
 * Wires the main window's import and settings commands to dialogs built from one set of services.
 * InstallImportCommands fills in the help, settings and device-link members, then stores copies in
 * hooks that open the import wizard or run the settings dialog modally.
 */
#include "importcommands.h"

#include "guiprompt.h"
#include "mainform.h"
#include "settingsform.h"

#include "common/logger.h"

#include <QAction>

namespace velmor::gui {

TQorSBSelectSourceForm *OpenImportWizard(TQorSBMainForm &form, const TImportServices &services)
{
    auto *wizard = new TQorSBSelectSourceForm(services, &form);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->open();
    return wizard;
}

void InstallImportCommands(TQorSBMainForm &form, TImportServices services, TLogger &log)
{
    TQorSBMainForm::THooks hooks = form.hooks();
    // These lambdas hold the form by reference, so the form must outlive the services copied into
    // the hooks.
    services.showHelp = [&form](const QString &keyword) { form.ShowHelp(keyword); };
    services.showSettings = [&form]() { form.action(QStringLiteral("acPortSettings"))->trigger(); };
    services.link = &form.DeviceLink();
    const TImportServices settings = services;
    hooks.import = [services](TQorSBMainForm &main) { OpenImportWizard(main, services); };
    hooks.showSettings = [settings, &log](TQorSBMainForm &main) {
        IOperatorPrompt &prompt = *settings.prompt;
        TQorSBSettingsForm dialog(settings.config, settings.connection, log, prompt, &main);
        dialog.setHelpHandler(settings.showHelp);
        return dialog.ShowConfig();
    };
    form.setHooks(std::move(hooks));
}

} // namespace velmor::gui
