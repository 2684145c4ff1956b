/*
 * Turns Ctrl-C into a cancel request and draws status and progress on standard error. The signal
 * handler touches only process-wide atomics, which TInterruptGuard sets on creation and clears in
 * restore, so only one guard's token can be reached at a time. TStatusView redraws one line with a
 * bar on a terminal and writes plain lines otherwise.
 */
#include "terminal.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace velmor::cli {

namespace {

std::atomic<CancelToken *> g_interruptToken{nullptr};
std::atomic<bool> g_interrupted{false};

// After setting the flag and the token, the handler puts back the default action, so a second
// Ctrl-C ends the program.
extern "C" void onInterrupt(int)
{
    g_interrupted.store(true);
    if (CancelToken *token = g_interruptToken.load())
        token->cancel();
    std::signal(SIGINT, SIG_DFL);
}

constexpr int kLineWidth = 100;

} // namespace

TInterruptGuard::TInterruptGuard(CancelToken *token)
{
    g_interruptToken.store(token);
    // The flag is cleared for each new guard, so an earlier Ctrl-C does not count; restore leaves
    // it set, so interrupted() still answers after the guard is gone.
    g_interrupted.store(false);
    m_previous = std::signal(SIGINT, onInterrupt);
    m_active = true;
}

void TInterruptGuard::restore()
{
    if (!m_active)
        return;
    std::signal(SIGINT, m_previous);
    g_interruptToken.store(nullptr);
    m_active = false;
}

bool TInterruptGuard::interrupted()
{
    return g_interrupted.load();
}

TStatusView::TStatusView() : m_tty(::isatty(::fileno(stderr)) == 1) {}

void TStatusView::status(const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_tty) {
        m_text = text;
        draw();
    } else if (!text.startsWith(QStringLiteral("Przesłano:")) && text != m_text) {
        m_text = text;
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        std::fflush(stderr);
    }
}

void TStatusView::progress(qint64 position, qint64 maximum)
{
    m_position = position;
    m_maximum = maximum;
    if (m_tty)
        draw();
}

void TStatusView::finish()
{
    if (m_tty && m_drawn) {
        std::fprintf(stderr, "\n");
        std::fflush(stderr);
        m_drawn = false;
    }
}

void TStatusView::clear()
{
    if (m_tty && m_drawn) {
        // This wipes the full line width; a drawn line is at most 1+30+2+3+2+60 = 98 characters,
        // within the 100 that draw pads to.
        std::fprintf(stderr, "\r%*s\r", kLineWidth, "");
        std::fflush(stderr);
        m_drawn = false;
    }
}

void TStatusView::draw()
{
    constexpr int width = 30;
    int filled = 0;
    int percent = 0;
    if (m_maximum > 0) {
        const qint64 pos = std::clamp<qint64>(m_position, 0, m_maximum);
        // With position 50 of 200: filled = 50*30/200 = 7 (truncated) and percent = 25. The clamp
        // keeps a negative or overshooting position inside the bar, and a zero maximum draws an
        // empty bar at 0%.
        filled = int(pos * width / m_maximum);
        percent = int(pos * 100 / m_maximum);
    }
    const QString bar = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
    const QString line = QStringLiteral("[%1] %2% %3").arg(bar).arg(percent, 3).arg(m_text.left(60));
    std::fprintf(stderr, "\r%-*s", kLineWidth, line.toUtf8().constData());
    std::fflush(stderr);
    m_drawn = true;
}

} // namespace velmor::cli
