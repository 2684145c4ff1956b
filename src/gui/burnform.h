#pragma once
// "Nagrywanie": writes the archive's device folders, or one of them, to a disc or to an
// ISO image file. The burn runs as a device job on its own thread; the dialog only shows
// its steps.

#include "burn/discburn.h"
#include "burn/discformat.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace velmor::gui {

class TDeviceJob;

// What the dialog needs from around it; replaceable in tests.
struct TBurnFormEnv
{
    QString StagingFolder;
    std::function<QList<burn::TDriveLine>()> ListDrives = burn::ListDriveLines;
    // The image file to write; empty when the operator gave up.
    std::function<QString(QWidget *parent)> AskImageFile;
    std::function<void(QWidget *parent, const QString &text)> ShowError;
    std::function<void(const QString &keyword)> ShowHelp;
};

class TQorSBBurnForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQorSBBurnForm(TBurnFormEnv env, QWidget *parent = nullptr);
    ~TQorSBBurnForm() override;

    static constexpr const char *kHelpKeyword = "Zapis danych";
    // The last line of the drive list.
    static QString ImageFileLineText();

    QComboBox *deviceList() const { return IDNoComboBox; }
    QComboBox *driveList() const { return DriveComboBox; }
    QLabel *mediaLabel() const { return MediaLabel; }
    QLabel *statusLabel() const { return StatusLabel; }
    QProgressBar *progressBar() const { return ProgressBar; }
    QPushButton *burnButton() const { return BurnBT; }
    QPushButton *cancelButton() const { return CancelBT; }
    QCheckBox *ejectBox() const { return EjectCheckBox; }
    bool burning() const { return !m_job.isNull(); }

    // The burn as "Nagraj" starts it; the image file already chosen for the file line.
    void StartBurn(const QString &imageFile);

Q_SIGNALS:
    void burnFinished();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void FormCreate();
    void fillDevices();
    void fillDrives();
    void DriveComboBoxChange();
    void BurnBTClick();
    void burnEnded();
    void showError(const QString &text);

    TBurnFormEnv m_env;
    QComboBox *IDNoComboBox = nullptr;
    QComboBox *DriveComboBox = nullptr;
    QLabel *MediaLabel = nullptr;
    QLabel *StatusLabel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QCheckBox *EjectCheckBox = nullptr;
    QPushButton *BurnBT = nullptr;
    QPushButton *CancelBT = nullptr;
    QPushButton *HelpBT = nullptr;
    burn::TDiscFormatData m_format;
    QPointer<TDeviceJob> m_job;
    bool m_closeWhenDone = false;
};

} // namespace velmor::gui
