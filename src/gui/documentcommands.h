#pragma once
// The main window's commands that open a document window: "Otwórz" for ".dmp" and ".ecb"
// files, "Otwórz katalog kopii elektronicznej", "Otwórz katalog pamięci fiskalnej", and the
// factory the import wizard and the automatic download create their window with.

#include "importtarget.h"
#include "verifycommands.h"

namespace velmor {
class IOperatorPrompt;
class TConfig;
class TLogger;
} // namespace velmor

namespace velmor::gui {

class TQorSBMainForm;
class TQorSBPrinoutsForm;

// A new document window, not yet in the frame. `check` serves its "Weryfikacja" and
// "Sprawdź" (both do nothing without a printer).
TQorSBPrinoutsForm *CreateDocumentWindow(TConfig &config, IOperatorPrompt &prompt, TLogger *log,
                                         const TCheckServices &check = {});

// Installs the opening hooks into the main window (the other hooks stay as they are).
void InstallDocumentCommands(TQorSBMainForm &form, TConfig &config, IOperatorPrompt &prompt, TLogger *log,
                             const TCheckServices &check = {});

// A document window added to the main window's frame, for a download to fill.
TImportTargetFactory DocumentWindowFactory(TQorSBMainForm &form, TConfig &config, IOperatorPrompt &prompt,
                                           TLogger *log, const TCheckServices &check = {});

} // namespace velmor::gui
