/*
 * A window that loads its file on a worker thread. LoadFile shows a loading note and starts a
 * QThread running LoadTextFile with a fresh shared cancel flag. The thread's finished signal,
 * handled on the GUI thread, passes the result to showLoaded. Only the latest load is shown: a new
 * LoadFile or the destructor raises the previous flag, and each result is checked against m_cancel
 * before display.
 */
#include "textviewform.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QThread>
#include <QVBoxLayout>

namespace velmor::gui {

TQorSBTextViewForm::TQorSBTextViewForm(QWidget *parent, const TTextLoadLimits &limits)
    : QWidget(parent), m_limits(limits)
{
    setObjectName(QStringLiteral("QorSBTextViewForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("NoteLB"));
    m_note->setWordWrap(true);
    m_note->setMargin(4);
    m_note->setStyleSheet(QStringLiteral("background: #fff4c2; color: #3a3000;"));
    m_note->hide();
    layout->addWidget(m_note);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("TextEdit"));
    m_edit->setReadOnly(true);
    // No wrapping is needed, since the loader already breaks over-long lines.
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_edit);
}

TQorSBTextViewForm::~TQorSBTextViewForm()
{
    // The worker may outlive the window; raising the flag makes it stop early, and the flag and
    // result stay alive through the thread's shared pointers.
    if (m_cancel)
        m_cancel->store(true);
}

void TQorSBTextViewForm::LoadFile(const QString &fileName)
{
    // Stops a read still running for a previous file.
    if (m_cancel)
        m_cancel->store(true);
    m_fileName = fileName;
    setWindowTitle(QDir::toNativeSeparators(fileName));
    m_edit->clear();
    m_note->setText(QStringLiteral("Wczytywanie pliku…"));
    m_note->show();
    m_loading = true;

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    auto result = std::make_shared<TLoadedText>();
    // The limits are copied so the worker never touches the window's members.
    const TTextLoadLimits limits = m_limits;
    QThread *worker = QThread::create([fileName, limits, cancel, result]() {
        *result = LoadTextFile(fileName, limits, cancel.get());
    });
    // The thread is not owned by the window: a window closed early only cancels the read,
    // and the thread object goes away when the read has stopped.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, result, cancel]() {
        // A result is shown only if its flag is still the current one and was never raised; a
        // superseded or cancelled read is dropped.
        if (cancel == m_cancel && !cancel->load())
            showLoaded(*result);
    });
    worker->start();
}

QString TQorSBTextViewForm::noteText() const
{
    // Empty while the note is hidden, which is when the whole file is shown as it is.
    return m_note->isHidden() ? QString() : m_note->text();
}

void TQorSBTextViewForm::showLoaded(const TLoadedText &result)
{
    m_loading = false;
    m_edit->setPlainText(result.text);
    const QString note = LoadNote(result, m_limits);
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    // Emitted only for a result that was actually shown.
    Q_EMIT loaded();
}

} // namespace velmor::gui
