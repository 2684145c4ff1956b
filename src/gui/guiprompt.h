#pragma once
// Operator prompt of the window program: a message box on the GUI thread. A worker thread
// that asks waits until the operator has answered.

#include "common/prompt.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmor::gui {

class TGuiPrompt : public QObject, public IOperatorPrompt
{
    Q_OBJECT
public:
    explicit TGuiPrompt(QObject *parent = nullptr);

    // The window the boxes are shown over (the main window once it exists).
    void setParentWindow(QWidget *window);

    int show(const PromptMessage &message) override;

private:
    int showOnGuiThread(const PromptMessage &message);

    QPointer<QWidget> m_parentWindow;
};

} // namespace velmor::gui
