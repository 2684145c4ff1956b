#pragma once
// Child window showing a file as read-only text. The file is read on a worker thread, so a
// huge or binary file never stops the window; what could not be shown is said above the text.

#include "textload.h"

#include <QWidget>
#include <atomic>
#include <memory>

class QLabel;
class QPlainTextEdit;

namespace velmor::gui {

class TQorSBTextViewForm : public QWidget
{
    Q_OBJECT
public:
    explicit TQorSBTextViewForm(QWidget *parent = nullptr, const TTextLoadLimits &limits = {});
    ~TQorSBTextViewForm() override;

    // Starts reading the file; returns at once. The caption is the file's path.
    void LoadFile(const QString &fileName);

    bool isLoading() const { return m_loading; }
    QString fileName() const { return m_fileName; }
    QString noteText() const;
    QPlainTextEdit *editor() const { return m_edit; }

Q_SIGNALS:
    void loaded();

private:
    void showLoaded(const TLoadedText &result);

    QLabel *m_note = nullptr;
    QPlainTextEdit *m_edit = nullptr;
    QString m_fileName;
    TTextLoadLimits m_limits;
    bool m_loading = false;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace velmor::gui
