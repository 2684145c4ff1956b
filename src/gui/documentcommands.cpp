#include "documentcommands.h"

#include "mainform.h"
#include "printoutsform.h"

namespace velmor::gui {

TQorSBPrinoutsForm *CreateDocumentWindow(TConfig &config, IOperatorPrompt &prompt, TLogger *log)
{
    return new TQorSBPrinoutsForm(config, prompt, log);
}

void InstallDocumentCommands(TQorSBMainForm &form, TConfig &config, IOperatorPrompt &prompt, TLogger *log)
{
    TQorSBMainForm::THooks hooks = form.hooks();
    hooks.openFile[TOpenKind::okDumpFile] = [&config, &prompt, log](QWidget *, const QString &fileName) -> QWidget * {
        TQorSBPrinoutsForm *window = CreateDocumentWindow(config, prompt, log);
        window->OpenFile(fileName);
        return window;
    };
    hooks.openFile[TOpenKind::okECBFile] = [&config, &prompt, log](QWidget *, const QString &fileName) -> QWidget * {
        TQorSBPrinoutsForm *window = CreateDocumentWindow(config, prompt, log);
        window->OpenECBFile(fileName);
        return window;
    };
    // The main window has refused a folder of the other kind before this runs.
    hooks.openDataFolder = [&config, &prompt, log](QWidget *, const QString &folder,
                                                   TDataFolderKind kind) -> QWidget * {
        TQorSBPrinoutsForm *window = CreateDocumentWindow(config, prompt, log);
        window->OpenDataFolder(folder, kind == TDataFolderKind::dfECopy ? SDCard : FMData);
        return window;
    };
    form.setHooks(std::move(hooks));
}

TImportTargetFactory DocumentWindowFactory(TQorSBMainForm &form, TConfig &config, IOperatorPrompt &prompt,
                                           TLogger *log)
{
    return [&form, &config, &prompt, log]() -> IImportTarget * {
        TQorSBPrinoutsForm *window = CreateDocumentWindow(config, prompt, log);
        form.AddChild(window);
        return window;
    };
}

} // namespace velmor::gui
