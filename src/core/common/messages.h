#pragma once
// Message boxes of the drivers and the program. All of them go through the operator prompt,
// so the GUI shows a box, the command line prints and answers by its policy, and tests
// script the answers.

#include "prompt.h"

#include <QList>
#include <QString>

namespace velmor {

// The caption a box of the given type carries: "Uwaga", "Błąd", "Informacja", "Potwierdzenie".
QString MessageCaption(TMsgDlgType type);

// The result codes of a button set in the order the box shows them (Yes/No, OK,
// Yes/No/Cancel, OK/Cancel, Retry/Cancel, Abort/Retry/Ignore, or flag order otherwise).
QList<int> ButtonOrder(TMsgDlgButtons buttons);

// The result of the default button: a default of 2, 3 or 4 is that button, otherwise the first.
int DefaultButtonResult(TMsgDlgButtons buttons, int defaultButton);

// A box captioned by its type; returns the pressed button's code (mrOk, mrYes, ...).
// The help context is accepted for callers' sake; help is reached through F1 elsewhere.
int QLXMessageDlg(IOperatorPrompt &prompt, const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                  int defaultButton = 0, int helpContext = 0);

// Error box "Błąd" with the error icon.
void MsgError(IOperatorPrompt &prompt, const QString &text);
// Information box "Informacja".
void ShowInfo(IOperatorPrompt &prompt, const QString &text);
// Error box "Błąd" with the exclamation icon.
void ShowError(IOperatorPrompt &prompt, const QString &text);
// Yes/No question "Pytanie"; true for Yes. With defaultNo the No button is the default.
bool AskYesNo(IOperatorPrompt &prompt, const QString &text, bool defaultNo = false);
// A question "Pytanie" with another button set; returns the pressed button's code.
int AskQuestion(IOperatorPrompt &prompt, const QString &text, TMsgDlgButtons buttons, int defaultButton = 0);

} // namespace velmor
