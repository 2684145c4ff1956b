/*
 * Builds the program's main MDI window with its actions, menus, tool bar, tray icon, status bar,
 * help viewer and about box, and routes most commands through hooks installed from outside. Each
 * action's trigger runs through Guarded, which turns a thrown exception into an error box shown
 * through the operator prompt. Opening a file or data folder picks a hook by kind and adds the
 * widget it returns as an MDI child with its stored placement. Construction applies the
 * configuration to the connection and may open the printer port and start the automatic download.
 * Destruction writes the live settings back and stores the window placement.
 */
#include "mainform.h"

#include "aboutform.h"
#include "helpviewer.h"
#include "textviewform.h"
#include "windowplacement.h"

#include "common/errors.h"
#include "common/messages.h"
#include "config/config.h"
#include "config/programversion.h"
#include "document/connection.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace velmor::gui {

namespace {

// Key under which the main window's position and size are stored.
const QString kPlacementName = QStringLiteral("QorSBMainForm");

// Drawn at run time: a blue rounded square holding a white sheet with lines at y 10, 14, 18 and
// 22. The window and the tray both use it.
QIcon ProgramIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x5f, 0x9f));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 5, 14, 22));
    p.setPen(QPen(QColor(0x1f, 0x5f, 0x9f), 1.5));
    for (int y = 10; y <= 22; y += 4)
        p.drawLine(QPointF(12, y), QPointF(20, y));
    return QIcon(pixmap);
}

QString DefaultOpenFileName(QWidget *parent, const QString &dir, const QStringList &filters, int defaultFilter)
{
    // value() gives an empty string for an index out of range, so a bad default index only leaves
    // no filter preselected.
    QString selected = filters.value(defaultFilter);
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Otwórz"), dir, filters.join(QStringLiteral(";;")),
                                        &selected);
}

QString DefaultExistingDirectory(QWidget *parent, const QString &title, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, title, dir);
}

QString DefaultSaveFileName(QWidget *parent, const TSaveFilter &filter)
{
    QFileDialog dialog(parent, QStringLiteral("Zapisz"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter.filter);
    dialog.setDefaultSuffix(filter.defaultSuffix);
    // Cancelling the dialog, or accepting it with nothing chosen, gives an empty name.
    // setDefaultSuffix appends the suffix when the typed name has none.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Stores a child window's placement when it closes; a window kept out of sight (the
// automatic download's) leaves the operator's placement alone.
class TChildPlacementKeeper : public QObject
{
public:
    TChildPlacementKeeper(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}
    // Only observes the event: returning false lets the close go on. A hidden sub-window is not
    // saved, so its off-screen geometry never overwrites the operator's placement.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && static_cast<QWidget *>(watched)->isVisible())
            SavePlacement(static_cast<QWidget *>(watched), m_name);
        return false;
    }

private:
    QString m_name;
};

// Hands the file to the desktop's default application and returns false when none could be
// started.
bool DefaultOpenDocument(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

TQorSBMainForm::TQorSBMainForm(TConfig &config, TConnection &connection, IOperatorPrompt &prompt, THooks hooks,
                               QWidget *parent)
    : QMainWindow(parent), m_config(config), m_connection(connection), m_prompt(prompt), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("QorSBMainForm"));
    // Default dialog functions; setDialogs can later replace them one at a time.
    m_dialogs = {DefaultOpenFileName, DefaultExistingDirectory, DefaultSaveFileName, DefaultOpenDocument};
    // Checked once here; acHideFormExecute relies on this value.
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);

    // The menus, tool bar and tray look actions up by object name, so createActions has to run
    // before them.
    createActions();
    createMenus();
    createToolBar();
    createTray();

    // Three panels of 100, 50 and 50 pixels that stay empty.
    for (int width : {100, 50, 50}) {
        auto *panel = new QLabel(this);
        panel->setFixedWidth(width);
        statusBar()->addWidget(panel);
    }

    // A child of this window that opens as a separate window, because its constructor passes
    // Qt::Window.
    m_helpViewer = new THelpViewer(this);
    m_aboutForm = new TQorSBAboutForm(this);

    // Centred on the screen unless a placement is stored.
    resize(1000, 700);
    // Without a screen the window keeps 1000x700 at its default position. With an available area
    // of 800x600 it is cut down to 800x600, and it is moved so that its centre meets the area's
    // centre.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        resize(size().boundedTo(avail.size()));
        move(avail.center() - rect().center());
    }
    // A stored placement overrides both the size and the centring.
    RestorePlacement(this, kPlacementName);

    // Import and settings follow the device link's busy state whenever it changes.
    m_deviceLink.setChangeHandler([this](bool) { updateHookedActions(); });
    updateHookedActions();
    // Runs last because it may open a port and start the automatic download, which need the
    // actions and hooks in place.
    FormCreate();
}

TQorSBMainForm::~TQorSBMainForm()
{
    // FormDestroy: the live link settings go back into the configuration, which writes the
    // file when it is destroyed.
    SaveSettings();
    SavePlacement(this, kPlacementName);
}

void TQorSBMainForm::FormCreate()
{
    setWindowTitle(QStringLiteral("TALVERO Velmor ") + ProgramVersion());
    setWindowIcon(ProgramIcon());
    setProperty(kHelpKeywordProperty, QString::fromUtf8(kHelpKeyword));
    FAutoDownloadForm = nullptr;
    // The configuration is applied before the printer's port name is read below.
    m_connection.ApplyConfig();
    FLastDirOpen = m_config.LastDir;
    const QByteArray portName = m_connection.printer().PortName();
    // With no port name stored no port is opened. The result of OpenPort is not checked.
    if (!portName.isEmpty())
        OpenPort(portName, true);
    if (FLastDirOpen.isEmpty())
        FLastDirOpen = m_config.GetDataPath() + QStringLiteral("CDData");
    if (m_config.AutoDownload)
        StartAutoDownload();
}

void TQorSBMainForm::createActions()
{
    struct ActionDef
    {
        const char *name;
        const char *caption;
        QStyle::StandardPixmap icon;
        QKeySequence key;
        std::function<void()> run;
    };
    // Each entry becomes a QAction whose object name is its first field, which is how action()
    // finds it later.
    const ActionDef actionDefs[] = {
        {"acNew", "Nowy", QStyle::SP_FileIcon, QKeySequence::New, [this] { acNewExecute(); }},
        {"acOpen", "Otwórz", QStyle::SP_DialogOpenButton, QKeySequence::Open, [this] { acOpenExecute(); }},
        {"acOpenECopyData", "Otwórz katalog kopii elektronicznej", QStyle::SP_DirOpenIcon, {},
         [this] { acOpenDataExecute(TDataFolderKind::dfECopy); }},
        {"acOpenFMData", "Otwórz katalog pamięci fiskalnej", QStyle::SP_DirIcon, {},
         [this] { acOpenDataExecute(TDataFolderKind::dfFiscalMemory); }},
        {"acSave", "Zapisz", QStyle::SP_DialogSaveButton, QKeySequence::Save, [this] { acSaveExecute(); }},
        {"acPrint", "Drukuj", QStyle::SP_FileDialogDetailedView, QKeySequence::Print,
         [this] { acPrintExecute(false); }},
        {"acPrintPreview", "Podgląd wydruku", QStyle::SP_FileDialogContentsView, {}, [this] { acPrintExecute(true); }},
        {"acClose", "Zamknij", QStyle::SP_DialogCloseButton, {}, [this] { close(); }},
        {"acImport", "Import", QStyle::SP_ArrowDown, {}, [this] { acImportExecute(); }},
        {"acBurn", "Nagraj", QStyle::SP_DriveCDIcon, {}, [this] { acBurnExecute(); }},
        {"acHideForm", "Minimalizuj do Paska zadań", QStyle::SP_TitleBarMinButton, {},
         [this] { acHideFormExecute(); }},
        {"acPortSettings", "Ustawienia", QStyle::SP_ComputerIcon, {}, [this] { acPortSettingsExecute(); }},
        {"acHelp", "Pomoc", QStyle::SP_DialogHelpButton, {}, [this] { acHelpExecute(); }},
        {"acAbout", "O programie", QStyle::SP_MessageBoxInformation, {}, [this] { acAboutExecute(); }},
        {"acShow", "Przywróć", QStyle::SP_TitleBarNormalButton, {}, [this] { acShowExecute(); }},
        {"acContextHelp", "Pomoc kontekstowa", QStyle::SP_DialogHelpButton, QKeySequence(Qt::Key_F1),
         [this] { acContextHelpExecute(); }},
        // The tool bar's "Otwórz": a pop-up of the three open commands at the mouse.
        {"acOpenMenu", "Otwórz", QStyle::SP_DialogOpenButton, {},
         [this] { m_openPopup->popup(QCursor::pos()); }},
    };
    for (const ActionDef &s : actionDefs) {
        // Parented to this window, so action() finds it among the direct children.
        auto *a = new QAction(style()->standardIcon(s.icon), QString::fromUtf8(s.caption), this);
        a->setObjectName(QString::fromLatin1(s.name));
        if (!s.key.isEmpty())
            a->setShortcut(s.key);
        // The lambda keeps its own copy of the function, because the table is local and is gone
        // once this function returns.
        auto run = s.run;
        connect(a, &QAction::triggered, this, [this, run]() { Guarded(run); });
        addAction(a); // shortcuts work while the window is active, also for actions not in a menu
    }
    // F1 then works in any window of the application, dialogs included, not only while the main
    // window is active.
    action(QStringLiteral("acContextHelp"))->setShortcutContext(Qt::ApplicationShortcut);
}

void TQorSBMainForm::createMenus()
{
    struct Entry
    {
        const char *menu;
        const char *action; // nullptr: separator
    };
    // A new menu is opened whenever the title changes, so all entries of one menu must stay
    // together. A menu title appearing again after another menu would create a second menu of that
    // name.
    static const Entry entries[] = {
        {"Plik", "acNew"},          {"Plik", "acOpen"},       {"Plik", "acOpenECopyData"}, {"Plik", "acOpenFMData"},
        {"Plik", "acSave"},         {"Plik", nullptr},        {"Plik", "acPrint"},         {"Plik", "acPrintPreview"},
        {"Plik", nullptr},          {"Plik", "acClose"},      {"Funkcje", "acImport"},     {"Funkcje", "acBurn"},
        {"Funkcje", nullptr},       {"Funkcje", "acHideForm"}, {"Narzędzia", "acPortSettings"},
        {"Pomoc", "acHelp"},        {"Pomoc", "acAbout"},
    };
    QMenu *current = nullptr;
    QString currentTitle;
    for (const Entry &e : entries) {
        const QString title = QString::fromUtf8(e.menu);
        if (!current || title != currentTitle) {
            current = menuBar()->addMenu(title);
            currentTitle = title;
        }
        if (e.action)
            current->addAction(action(QString::fromLatin1(e.action)));
        else
            current->addSeparator();
    }

    // The pop-up reuses the same action objects, so their enabled state and shortcuts are shared
    // with the menu.
    m_openPopup = new QMenu(this);
    m_openPopup->setObjectName(QStringLiteral("OpenPopup"));
    m_openPopup->addAction(action(QStringLiteral("acOpenECopyData")));
    m_openPopup->addAction(action(QStringLiteral("acOpenFMData")));
    m_openPopup->addAction(action(QStringLiteral("acOpen")));
}

void TQorSBMainForm::createToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Narzędzia"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // An empty name stands for a separator.
    for (const char *name : {"acNew", "acImport", "acOpenMenu", "acSave", "", "acPrint", "acPrintPreview", "",
                             "acBurn", "", "acPortSettings"}) {
        if (*name)
            bar->addAction(action(QString::fromLatin1(name)));
        else
            bar->addSeparator();
    }
    // qobject_cast gives null if the widget shown for the action is not a tool button.
    m_openButton = qobject_cast<QToolButton *>(bar->widgetForAction(action(QStringLiteral("acOpenMenu"))));
}

void TQorSBMainForm::createTray()
{
    // Stays hidden until acHideFormExecute shows it.
    m_tray = new QSystemTrayIcon(ProgramIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(QStringLiteral("raz"));
    auto *menu = new QMenu(this);
    menu->addAction(action(QStringLiteral("acShow")));
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single click or a double click on the icon restores the window.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            acShowExecute();
    });
}

QAction *TQorSBMainForm::action(const QString &name) const
{
    // Returns null for an unknown name, and callers in this window dereference the result at once,
    // so every name used must be in the createActions table.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TQorSBMainForm::setHooks(THooks hooks)
{
    // Replacing the hooks re-evaluates which commands are enabled, so newly installed hooks take
    // effect at once.
    m_hooks = std::move(hooks);
    updateHookedActions();
}

void TQorSBMainForm::setDialogs(TDialogs dialogs)
{
    // Only non-empty functions replace the current ones; an empty member keeps the dialog already
    // in place.
    if (dialogs.openFileName)
        m_dialogs.openFileName = std::move(dialogs.openFileName);
    if (dialogs.existingDirectory)
        m_dialogs.existingDirectory = std::move(dialogs.existingDirectory);
    if (dialogs.saveFileName)
        m_dialogs.saveFileName = std::move(dialogs.saveFileName);
    if (dialogs.openDocument)
        m_dialogs.openDocument = std::move(dialogs.openDocument);
}

void TQorSBMainForm::updateHookedActions()
{
    // Commands whose feature is not part of the program yet stay visible but disabled.
    const bool linkFree = !m_deviceLink.Busy();
    action(QStringLiteral("acNew"))->setEnabled(bool(m_hooks.newDocument));
    action(QStringLiteral("acImport"))->setEnabled(bool(m_hooks.import) && linkFree);
    action(QStringLiteral("acBurn"))->setEnabled(bool(m_hooks.burn));
    action(QStringLiteral("acPortSettings"))->setEnabled(bool(m_hooks.showSettings) && linkFree);
    action(QStringLiteral("acPrint"))->setEnabled(bool(m_hooks.print));
    action(QStringLiteral("acPrintPreview"))->setEnabled(bool(m_hooks.printPreview));
}

bool TQorSBMainForm::OpenPort(const QByteArray &portName, bool printer)
{
    return m_connection.OpenPort(portName, printer);
}

void TQorSBMainForm::SaveSettings()
{
    m_connection.SaveSettings(FLastDirOpen);
}

bool TQorSBMainForm::CheckConnection()
{
    return m_connection.CheckConnection();
}

void TQorSBMainForm::StartAutoDownload()
{
    if (m_hooks.startAutoDownload)
        m_hooks.startAutoDownload(*this);
}

// velmor::Exception is tested first, so its own message is shown. Exceptions of any other kind are
// not caught here.
void TQorSBMainForm::Guarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const velmor::Exception &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        // what() is decoded as local 8-bit text.
        showError(QString::fromLocal8Bit(e.what()));
    }
}

void TQorSBMainForm::showError(const QString &text)
{
    ShowError(m_prompt, text);
}

void TQorSBMainForm::showInfo(const QString &text)
{
    ShowInfo(m_prompt, text);
}

void TQorSBMainForm::notYetAvailable()
{
    showInfo(QStringLiteral("Ta funkcja nie jest jeszcze dostępna w tej wersji programu."));
}

QMdiSubWindow *TQorSBMainForm::AddChild(QWidget *child)
{
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(child);
    // Closing the sub-window therefore deletes the child widget as well.
    child->setAttribute(Qt::WA_DeleteOnClose);
    const QString placement = child->property(kPlacementNameProperty).toString();
    // A child without a placement name keeps the MDI area's default geometry and is not tracked.
    if (!placement.isEmpty()) {
        RestorePlacement(sub, placement);
        // Parented to the sub-window, so the keeper is destroyed along with it.
        sub->installEventFilter(new TChildPlacementKeeper(placement, sub));
    }
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
    return sub;
}

QWidget *TQorSBMainForm::activeChild() const
{
    QMdiSubWindow *sub = m_mdiArea->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

TQorSBTextViewForm *TQorSBMainForm::OpenTextView(const QString &fileName)
{
    auto *view = new TQorSBTextViewForm;
    view->setProperty(kPlacementNameProperty, QStringLiteral("QorSBTextViewForm"));
    // Checked before AddChild so the code knows whether a stored placement was applied. Without
    // one the view gets three quarters of the MDI area: 800x600 gives 600x450.
    const bool placed = [&] {
        TWindowPlacement stored;
        return ReadPlacement(QStringLiteral("QorSBTextViewForm"), stored);
    }();
    QMdiSubWindow *sub = AddChild(view);
    if (!placed)
        sub->resize(m_mdiArea->size() * 3 / 4);
    // The file is loaded after the view is already shown.
    view->LoadFile(fileName);
    return view;
}

void TQorSBMainForm::OpenFile(const QString &fileName)
{
    // Text files are opened here directly; every other kind needs a hook in the openFile map.
    const TOpenKind kind = OpenKindForFile(fileName);
    if (kind == TOpenKind::okTextView) {
        OpenTextView(fileName);
        return;
    }
    const auto hook = m_hooks.openFile.find(kind);
    // A missing or empty hook reports that the function is not available instead of failing.
    if (hook == m_hooks.openFile.end() || !hook->second) {
        notYetAvailable();
        return;
    }
    // A hook that returns null adds no window.
    if (QWidget *child = hook->second(this, fileName))
        AddChild(child);
}

void TQorSBMainForm::OpenFromOutside(const QStringList &files)
{
    // Restores from the tray, or else clears only the minimized flag, so a maximized window stays
    // maximized.
    if (m_hiddenToTray)
        acShowExecute();
    else
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    // Each file is guarded on its own, so one that fails does not stop the rest from opening.
    for (const QString &file : files)
        Guarded([this, &file] { OpenFile(file); });
}

bool TQorSBMainForm::OpenDataFolder(const QString &folder, TDataFolderKind kind)
{
    // A non-empty refusal text means the folder is rejected: it is shown as an error and the
    // result is false.
    const QString refusal = DataFolderRefusal(folder, kind);
    if (!refusal.isEmpty()) {
        showError(refusal);
        return false;
    }
    if (!m_hooks.openDataFolder) {
        notYetAvailable();
        return false;
    }
    if (QWidget *child = m_hooks.openDataFolder(this, folder, kind))
        AddChild(child);
    // True even when the hook returned no window.
    return true;
}

void TQorSBMainForm::acNewExecute()
{
    if (m_hooks.newDocument)
        m_hooks.newDocument(*this);
}

void TQorSBMainForm::acOpenExecute()
{
    // Starts in the process's current directory, not in FLastDirOpen.
    const QString fileName =
        m_dialogs.openFileName(this, QDir::currentPath(), OpenFileFilters(), OpenFileDefaultFilterIndex());
    if (!fileName.isEmpty())
        OpenFile(fileName);
}

void TQorSBMainForm::acOpenDataExecute(TDataFolderKind kind)
{
    const QString folder = m_dialogs.existingDirectory(this, DataFolderDialogTitle(kind), FLastDirOpen);
    if (folder.isEmpty())
        return;
    // Remembered before the check, so a folder that is then refused still becomes the next
    // starting point.
    FLastDirOpen = folder;
    OpenDataFolder(folder, kind);
}

void TQorSBMainForm::acSaveExecute()
{
    // Null when there is no active child or the child cannot save; either way nothing happens.
    auto *form = dynamic_cast<ISaveableForm *>(activeChild());
    if (!form)
        return;
    const QString fileName = m_dialogs.saveFileName(this, SaveFilterFor(form->SaveKind()));
    if (!fileName.isEmpty())
        form->SaveToFile(fileName);
}

void TQorSBMainForm::acPrintExecute(bool preview)
{
    // The active child may be null and is passed on as it is.
    const auto &hook = preview ? m_hooks.printPreview : m_hooks.print;
    if (hook)
        hook(*this, activeChild());
}

void TQorSBMainForm::acImportExecute()
{
    if (m_hooks.import)
        m_hooks.import(*this);
}

void TQorSBMainForm::acBurnExecute()
{
    if (m_hooks.burn)
        m_hooks.burn(*this);
}

void TQorSBMainForm::acHideFormExecute()
{
    if (m_trayAvailable) {
        m_tray->setVisible(true);
        hide();
        m_hiddenToTray = true;
    } else {
        // Without a notification area a hidden window could not be brought back.
        showMinimized();
    }
    // Hiding also starts the automatic download when it is configured.
    if (m_config.AutoDownload)
        StartAutoDownload();
}

void TQorSBMainForm::acShowExecute()
{
    // Cleared first so that ShowHelp works again once the window is back.
    m_hiddenToTray = false;
    showNormal();
    raise();
    activateWindow();
    m_tray->setVisible(false);
}

void TQorSBMainForm::acPortSettingsExecute()
{
    // Only a true result from the dialog applies the driver settings, saves them and reopens the
    // port.
    if (m_hooks.showSettings && m_hooks.showSettings(*this)) {
        m_connection.printer().ApplyDriverSettings(m_config);
        SaveSettings();
        OpenPort(m_connection.printer().PortName(), true);
    }
    // Also when it was just turned off: the timer stops at once.
    StartAutoDownload();
}

void TQorSBMainForm::acHelpExecute()
{
    const QString name = QString::fromUtf8(kManualFileName);
    // The manual is first sought, or made, next to the executable.
    QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    // The program folder may be read-only for the operator; the manual then goes to the
    // temporary folder instead of not opening at all.
    if (!PrepareManual(path)) {
        path = QDir(QDir::tempPath()).filePath(name);
        if (!PrepareManual(path)) {
            showError(QStringLiteral("Nie można utworzyć pliku instrukcji: ") + QDir::toNativeSeparators(path));
            return;
        }
    }
    // Goes through the replaceable openDocument function, by default the desktop's viewer for the
    // PDF.
    if (!m_dialogs.openDocument(path))
        showError(QStringLiteral("Nie można otworzyć pliku instrukcji: ") + QDir::toNativeSeparators(path));
}

void TQorSBMainForm::acAboutExecute()
{
    // Shown modally; the dialog is reused on every call.
    m_aboutForm->exec();
}

QString TQorSBMainForm::ActiveHelpKeyword() const
{
    // The active MDI child's keyword wins. Otherwise the main window's own keyword is used.
    if (QWidget *child = activeChild()) {
        const QString keyword = child->property(kHelpKeywordProperty).toString();
        if (!keyword.isEmpty())
            return keyword;
    }
    return QString::fromUtf8(kHelpKeyword);
}

void TQorSBMainForm::ShowHelp(const QString &keyword)
{
    // While the main window is hidden or in the tray no viewer pops up, not even for F1 pressed in
    // another window.
    if (!isVisible() || m_hiddenToTray)
        return;
    m_helpViewer->ShowTopic(keyword);
}

void TQorSBMainForm::acContextHelpExecute()
{
    // A dialog or another window in front may carry its own keyword.
    QWidget *active = QApplication::activeWindow();
    // The main window and the viewer are excluded, so F1 inside the viewer falls back to the
    // active document's keyword.
    if (active && active != this && active != m_helpViewer) {
        const QString keyword = active->property(kHelpKeywordProperty).toString();
        if (!keyword.isEmpty()) {
            ShowHelp(keyword);
            return;
        }
    }
    ShowHelp(ActiveHelpKeyword());
}

void TQorSBMainForm::closeEvent(QCloseEvent *event)
{
    m_mdiArea->closeAllSubWindows();
    // If any child refused, the whole close is cancelled and the program keeps running.
    if (!m_mdiArea->subWindowList().isEmpty()) {
        event->ignore(); // a child refused to close
        return;
    }
    m_helpViewer->close();
    QThread::yieldCurrentThread();
    m_tray->setVisible(false);
    event->accept();
    // main connects this signal to quit, and closing the last window does not end the program
    // there, so only this signal ends it.
    Q_EMIT mainFormClosed();
}

} // namespace velmor::gui
