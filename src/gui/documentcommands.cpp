/*
 * Builds document windows for the main window. Each open hook, and the import factory, creates a
 * fresh window with the same configuration, prompt, logger and check services. The open hooks then
 * load a dump file, an ECB file or a data folder into it. config and prompt are captured by
 * reference and must outlive the hooks and the factory; check is copied into each closure.
 */
#include "documentcommands.h"

#include "mainform.h"
#include "printoutsform.h"

namespace velmor::gui {

TQorSBPrinoutsForm *CreateDocumentWindow(TConfig &config, IOperatorPrompt &prompt, TLogger *log,
                                         const TCheckServices &check)
{
    auto *window = new TQorSBPrinoutsForm(config, prompt, log);
    window->setCheckServices(check);
    return window;
}

void InstallDocumentCommands(TQorSBMainForm &form, TConfig &config, IOperatorPrompt &prompt, TLogger *log,
                             const TCheckServices &check)
{
    // Copying the current hooks and writing them back replaces only the open hooks set below.
    TQorSBMainForm::THooks hooks = form.hooks();
    hooks.openFile[TOpenKind::okDumpFile] = [&config, &prompt, log, check](QWidget *,
                                                                          const QString &fileName) -> QWidget * {
        TQorSBPrinoutsForm *window = CreateDocumentWindow(config, prompt, log, check);
        window->OpenFile(fileName);
        return window;
    };
    hooks.openFile[TOpenKind::okECBFile] = [&config, &prompt, log, check](QWidget *,
                                                                         const QString &fileName) -> QWidget * {
        TQorSBPrinoutsForm *window = CreateDocumentWindow(config, prompt, log, check);
        window->OpenECBFile(fileName);
        return window;
    };
    // The main window has refused a folder of the other kind before this runs.
    hooks.openDataFolder = [&config, &prompt, log, check](QWidget *, const QString &folder,
                                                          TDataFolderKind kind) -> QWidget * {
        TQorSBPrinoutsForm *window = CreateDocumentWindow(config, prompt, log, check);
        // An electronic-copy folder opens as SDCard, and any other kind opens as FMData.
        window->OpenDataFolder(folder, kind == TDataFolderKind::dfECopy ? SDCard : FMData);
        return window;
    };
    form.setHooks(std::move(hooks));
}

TImportTargetFactory DocumentWindowFactory(TQorSBMainForm &form, TConfig &config, IOperatorPrompt &prompt,
                                           TLogger *log, const TCheckServices &check)
{
    return [&form, &config, &prompt, log, check]() -> IImportTarget * {
        TQorSBPrinoutsForm *window = CreateDocumentWindow(config, prompt, log, check);
        // The open hooks return the window to the main window unplaced; this factory instead adds
        // the window to the frame itself before handing it to the download.
        form.AddChild(window);
        return window;
    };
}

} // namespace velmor::gui
