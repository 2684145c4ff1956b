#pragma once
// Installs "Nagraj" of the main window: the burn dialog over the archive's device folders.

namespace velmor {
class IOperatorPrompt;
class TConfig;
} // namespace velmor

namespace velmor::gui {

class TQorSBMainForm;

void InstallBurnCommands(TQorSBMainForm &form, const TConfig &config, IOperatorPrompt &prompt);

} // namespace velmor::gui
