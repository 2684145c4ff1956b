/*
 * Resolves help keywords to HTML pages in the Qt resource tree, shows them in a tool window with
 * back, forward and contents buttons, and joins all pages into one PDF manual. HelpPagePath mounts
 * the resources on its first call, so HelpPageExists, ShowTopic and PrepareManual all reach the
 * pages only after that has happened. The viewer restores its stored placement when built and
 * stores it when destroyed. PrepareManual renders only when no file is at the path yet.
 */
#include "helpviewer.h"

#include "windowplacement.h"

#include "common/atomicfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

// The pages live in the GUI library, which is static: its resources are registered by hand.
static void InitHelpResources()
{
    // A function-local static is initialised exactly once per process, even with several threads
    // calling, so the resources are never registered twice.
    static const bool done = [] {
        Q_INIT_RESOURCE(velmor);
        return true;
    }();
    Q_UNUSED(done);
}

namespace velmor::gui {

namespace {
// Key under which the viewer's position and size are stored and restored.
const QString kPlacementName = QStringLiteral("QorSBHelpForm");
}

QString HelpPagePath(const QString &keyword)
{
    // Registering here means every caller that only asks for a path, such as QFile::exists in
    // HelpPageExists, already finds the resources mounted. Example: "Ustawienia" gives
    // ":/html/Ustawienia.html".
    InitHelpResources();
    return QStringLiteral(":/html/") + keyword + QStringLiteral(".html");
}

bool HelpPageExists(const QString &keyword)
{
    // An empty keyword is refused before the lookup, because it would name ":/html/.html".
    return !keyword.isEmpty() && QFile::exists(HelpPagePath(keyword));
}

QStringList HelpKeywords()
{
    // The order here is the order of sections in the PDF. "O programie" is also the page that the
    // contents button and the fallback link open.
    return {QStringLiteral("O programie"), QStringLiteral("Pobieranie danych"), QStringLiteral("Generowanie raportów"),
            QStringLiteral("Ustawienia"), QStringLiteral("Zapis danych")};
}

THelpViewer::THelpViewer(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("QorSBHelpForm"));
    setWindowTitle(QStringLiteral("Pomoc"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    // Relative links inside the pages resolve against the resource folder.
    m_browser->setSearchPaths({QStringLiteral(":/html")});

    auto *bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Wstecz"), m_browser, &QTextBrowser::backward);
    bar->addAction(QStringLiteral("Dalej"), m_browser, &QTextBrowser::forward);
    // Goes through ShowTopic, so m_keyword follows the contents page too.
    bar->addAction(QStringLiteral("Spis treści"), this, [this]() { ShowTopic(QStringLiteral("O programie")); });
    layout->addWidget(bar);
    layout->addWidget(m_browser);

    resize(640, 560);
    // The default size is set first and stays in force when no placement was stored.
    RestorePlacement(this, kPlacementName);
}

THelpViewer::~THelpViewer()
{
    SavePlacement(this, kPlacementName);
}

void THelpViewer::ShowTopic(const QString &keyword)
{
    // Recorded even when no page exists, so currentKeyword reports what was asked for.
    m_keyword = keyword;
    if (HelpPageExists(keyword)) {
        // "qrc" before ":/html/..." forms a qrc URL, which the browser loads from the resources
        // and adds to its back and forward history.
        m_browser->setSource(QUrl(QStringLiteral("qrc") + HelpPagePath(keyword)));
    } else {
        // The keyword is HTML-escaped, so characters such as < or & show as text instead of
        // markup.
        m_browser->setHtml(QStringLiteral("<h2>Pomoc</h2><p>Brak strony pomocy dla tematu „%1”.</p>"
                                          "<p><a href=\"qrc:/html/O programie.html\">Spis treści</a></p>")
                               .arg(keyword.toHtmlEscaped()));
    }
    // Also brings an already open but covered viewer to the front.
    show();
    raise();
    activateWindow();
}

bool PrepareManual(const QString &path)
{
    // Any existing file counts as done, whatever its content.
    if (QFileInfo::exists(path))
        return true;

    // One document from all pages; each page starts on a new sheet.
    QString html = QStringLiteral("<html><body>");
    bool first = true;
    for (const QString &keyword : HelpKeywords()) {
        QFile page(HelpPagePath(keyword));
        // A page that cannot be read is skipped, so the manual loses that section instead of
        // failing.
        if (!page.open(QIODevice::ReadOnly))
            continue;
        QString body = QString::fromUtf8(page.readAll());
        // Keeps only what lies between the body tags, across lines and in any letter case. A page
        // without body tags is used whole. Static, so the pattern is compiled once.
        static const QRegularExpression bodyRe(QStringLiteral("<body[^>]*>(.*)</body>"),
                                               QRegularExpression::DotMatchesEverythingOption |
                                                   QRegularExpression::CaseInsensitiveOption);
        const auto match = bodyRe.match(body);
        if (match.hasMatch())
            body = match.captured(1);
        // The first page gets no break, so the PDF does not open with a blank sheet.
        html += first ? QStringLiteral("<div>") : QStringLiteral("<div style=\"page-break-before: always\">");
        html += body + QStringLiteral("</div>");
        first = false;
    }
    html += QStringLiteral("</body></html>");

    // Written whole or not at all: the manual, once there, is never made again, so a short
    // file left by a full disk would stay broken.
    try {
        TFileWriter out(path);
        {
            // The inner scope destroys the PDF writer before commit, so the document is complete
            // on the device before the file is committed.
            QPdfWriter writer(out.device());
            writer.setTitle(QStringLiteral("Instrukcja obsługi programu Velmor"));
            writer.setCreator(QStringLiteral("Velmor"));
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
            QTextDocument doc;
            doc.setHtml(html);
            doc.print(&writer);
        }
        out.commit();
        return true;
    } catch (const EFileWriteError &) {
        return false;
    }
}

} // namespace velmor::gui
