#pragma once
// The main window: a multiple-document frame with the menu bar and tool bar, the help,
// the notification-area icon and the opening of files and archived data sets. Features
// built elsewhere (document window, checks, printing, burning, import, settings) are handed
// in as hooks; a command whose hook is not set stays disabled.

#include "devicelink.h"
#include "openrules.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSystemTrayIcon;
class QToolButton;

namespace velmor {
class IOperatorPrompt;
class TConfig;
class TConnection;
} // namespace velmor

namespace velmor::gui {

class THelpViewer;
class TQorSBAboutForm;
class TQorSBTextViewForm;

// A child window that "Zapisz" can save.
class ISaveableForm
{
public:
    virtual ~ISaveableForm() = default;
    virtual TSaveKind SaveKind() const = 0;
    virtual void SaveToFile(const QString &fileName) = 0;
};

// The widget property naming a window's help page.
inline constexpr const char *kHelpKeywordProperty = "helpKeyword";
// The widget property naming the stored placement of a child window (none when unset).
inline constexpr const char *kPlacementNameProperty = "placementName";

class TQorSBMainForm : public QMainWindow
{
    Q_OBJECT
public:
    struct THooks
    {
        // Each returns the new child widget (added to the frame) or nullptr.
        std::map<TOpenKind, std::function<QWidget *(QWidget *parent, const QString &fileName)>> openFile;
        std::function<QWidget *(QWidget *parent, const QString &folder, TDataFolderKind kind)> openDataFolder;
        std::function<void(TQorSBMainForm &form)> newDocument;  // "Nowy"
        std::function<void(TQorSBMainForm &form)> import;       // "Import"
        std::function<void(TQorSBMainForm &form)> burn;         // "Nagraj"
        std::function<bool(TQorSBMainForm &form)> showSettings; // "Ustawienia": true when confirmed
        std::function<void(TQorSBMainForm &form, QWidget *active)> print;
        std::function<void(TQorSBMainForm &form, QWidget *active)> printPreview;
        std::function<void(TQorSBMainForm &form)> startAutoDownload;
    };

    // The system dialogs, replaceable where no operator is present.
    struct TDialogs
    {
        std::function<QString(QWidget *parent, const QString &dir, const QStringList &filters, int defaultFilter)>
            openFileName;
        std::function<QString(QWidget *parent, const QString &title, const QString &dir)> existingDirectory;
        std::function<QString(QWidget *parent, const TSaveFilter &filter)> saveFileName;
        std::function<bool(const QString &path)> openDocument; // the desktop's default viewer
    };

    // The hooks are given here already, as start-up may run the automatic download.
    TQorSBMainForm(TConfig &config, TConnection &connection, IOperatorPrompt &prompt, THooks hooks = {},
                   QWidget *parent = nullptr);
    ~TQorSBMainForm() override;

    void setHooks(THooks hooks);
    const THooks &hooks() const { return m_hooks; }
    void setDialogs(TDialogs dialogs);
    // Whether hiding to the notification area is possible; otherwise the window is minimised.
    void setTrayAvailable(bool available) { m_trayAvailable = available; }

    // Actions by name ("acOpen", ...).
    QAction *action(const QString &name) const;
    QMdiArea *mdiArea() const { return m_mdiArea; }
    QToolButton *openToolButton() const { return m_openButton; }
    QMenu *openPopup() const { return m_openPopup; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    THelpViewer *helpViewer() const { return m_helpViewer; }
    TQorSBAboutForm *aboutForm() const { return m_aboutForm; }

    // Device link, as the wizard, the automatic download and the printer driver use it.
    bool OpenPort(const QByteArray &portName, bool printer);
    // Taken by the operation that talks to the device; "Import" and "Ustawienia", which open
    // the link, are held back while it is.
    TDeviceLinkLock &DeviceLink() { return m_deviceLink; }
    void SaveSettings();
    bool CheckConnection();

    QString lastDirOpen() const { return FLastDirOpen; }
    void setLastDirOpen(const QString &dir) { FLastDirOpen = dir; }
    QStringList &stringList() { return FStringList; }
    QString reportTitle() const { return FReportTitle; }
    void setReportTitle(const QString &title) { FReportTitle = title; }
    QWidget *autoDownloadForm() const { return FAutoDownloadForm; }
    void setAutoDownloadForm(QWidget *form) { FAutoDownloadForm = form; }

    // Opening by path (after the dialogs): by extension, and an archived data folder.
    void OpenFile(const QString &fileName);
    bool OpenDataFolder(const QString &folder, TDataFolderKind kind);
    // Files named on the command line or handed over by a later start: the window comes to
    // the front and each file opens as "Otwórz" opens it; one that fails does not stop the rest.
    void OpenFromOutside(const QStringList &files);
    TQorSBTextViewForm *OpenTextView(const QString &fileName);
    // Adds a child window to the frame and shows it, at its stored place when it has one.
    QMdiSubWindow *AddChild(QWidget *child);
    QWidget *activeChild() const;

    // Help: the active child's keyword, else the main window's.
    QString ActiveHelpKeyword() const;
    // Shows a help page; nothing while the main window is hidden.
    void ShowHelp(const QString &keyword);

    // Runs a command; an error is shown in a box and the program goes on.
    void Guarded(const std::function<void()> &command);

    bool isHiddenToTray() const { return m_hiddenToTray; }

    static constexpr const char *kHelpKeyword = "O programie";

Q_SIGNALS:
    void mainFormClosed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void createActions();
    void createMenus();
    void createToolBar();
    void createTray();
    void updateHookedActions();
    void StartAutoDownload();
    void showError(const QString &text);
    void showInfo(const QString &text);
    void notYetAvailable();

    void acNewExecute();
    void acOpenExecute();
    void acOpenDataExecute(TDataFolderKind kind);
    void acSaveExecute();
    void acPrintExecute(bool preview);
    void acImportExecute();
    void acBurnExecute();
    void acHideFormExecute();
    void acShowExecute();
    void acPortSettingsExecute();
    void acHelpExecute();
    void acAboutExecute();
    void acContextHelpExecute();

    TConfig &m_config;
    TConnection &m_connection;
    IOperatorPrompt &m_prompt;
    THooks m_hooks;
    TDialogs m_dialogs;
    TDeviceLinkLock m_deviceLink;

    QMdiArea *m_mdiArea = nullptr;
    QToolButton *m_openButton = nullptr;
    QMenu *m_openPopup = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    THelpViewer *m_helpViewer = nullptr;
    TQorSBAboutForm *m_aboutForm = nullptr;
    bool m_trayAvailable = false;
    bool m_hiddenToTray = false;

    QStringList FStringList;
    QString FLastDirOpen;
    QString FReportTitle;
    QPointer<QWidget> FAutoDownloadForm;
};

} // namespace velmor::gui
