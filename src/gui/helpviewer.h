#pragma once
// The program's help: HTML pages bundled as resources under ":/html/", one per help keyword,
// shown in a window of their own. The operator's manual is made from the same pages as a PDF.

#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;

namespace velmor::gui {

// The resource of a keyword's page: "html/" + keyword + ".html" under the resource root.
QString HelpPagePath(const QString &keyword);
bool HelpPageExists(const QString &keyword);
// The keywords the bundled pages cover, in the order of the manual.
QStringList HelpKeywords();

class THelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit THelpViewer(QWidget *parent = nullptr);
    ~THelpViewer() override;

    // Shows the keyword's page (or a note that there is none) and raises the window.
    void ShowTopic(const QString &keyword);
    QString currentKeyword() const { return m_keyword; }
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser = nullptr;
    QString m_keyword;
};

// The manual's file name next to the program.
inline constexpr const char *kManualFileName = "Instrukcja obsługi programu Velmor.pdf";

// Makes sure the manual exists at the path: renders the bundled help pages to a PDF when
// no file is there. Returns false when the file is missing and cannot be written.
bool PrepareManual(const QString &path);

} // namespace velmor::gui
