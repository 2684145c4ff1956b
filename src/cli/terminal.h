#pragma once
// What long-running commands share on a terminal: Ctrl-C turned into a cancel request, and
// status and progress on standard error.

#include "common/cancel.h"

#include <QString>

#include <csignal>

namespace velmor::cli {

// While it lives, Ctrl-C sets the token (the handler only stores to atomics); a second
// Ctrl-C ends the program at once. The previous handler is back after restore().
class TInterruptGuard
{
public:
    explicit TInterruptGuard(CancelToken *token);
    ~TInterruptGuard() { restore(); }
    TInterruptGuard(const TInterruptGuard &) = delete;
    TInterruptGuard &operator=(const TInterruptGuard &) = delete;

    void restore();
    // Ctrl-C was pressed since the guard was set up.
    static bool interrupted();

private:
    void (*m_previous)(int) = SIG_DFL;
    bool m_active = false;
};

// Status and progress on standard error: one redrawn line with a bar on a terminal, plain
// lines otherwise (transfer-speed updates only on a terminal).
class TStatusView
{
public:
    TStatusView();
    ~TStatusView() { finish(); }

    bool isTerminal() const { return m_tty; }
    void status(const QString &text);
    void progress(qint64 position, qint64 maximum);
    // Ends the redrawn line so that later output starts on a line of its own.
    void finish();
    // Wipes the redrawn line (before other output to the same terminal); the next update
    // draws it again.
    void clear();

private:
    void draw();

    bool m_tty;
    bool m_drawn = false;
    QString m_text;
    qint64 m_position = 0;
    qint64 m_maximum = 0;
};

} // namespace velmor::cli
