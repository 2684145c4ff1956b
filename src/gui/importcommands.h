#pragma once
// The main window's "Import" and "Ustawienia": the import wizard, opened application-modal
// and deleted when it closes, and the settings dialog, run modally.

#include "selectsourceform.h"

namespace velmor {
class TLogger;
}

namespace velmor::gui {

class TQorSBMainForm;

// Creates the wizard over the main window and shows it; the caller need not keep it.
TQorSBSelectSourceForm *OpenImportWizard(TQorSBMainForm &form, const TImportServices &services);

// Sets the main window's "import" and "showSettings" hooks.
void InstallImportCommands(TQorSBMainForm &form, TImportServices services, TLogger &log);

} // namespace velmor::gui
