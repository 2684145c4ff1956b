#pragma once
// The window a download fills: the import wizard (and the automatic download) create a
// document window through a factory and run the download on its data set.
//
// Between DownloadStarted() and DownloadFinished() the data set belongs to the worker
// thread running the download: the window neither reads nor changes it, and refuses to
// close (it asks the job to stop instead, through the handler it was given). After
// DownloadFinished() the window shows what arrived, whatever the outcome.

#include <functional>

class QWidget;

namespace velmor {
class TPrintoutsData;
}

namespace velmor::gui {

class IImportTarget
{
public:
    virtual ~IImportTarget() = default;
    virtual QWidget *Widget() = 0;
    virtual TPrintoutsData &Data() = 0;
    // requestCancel stops the running download (a close of the window calls it).
    virtual void DownloadStarted(std::function<void()> requestCancel) = 0;
    virtual void DownloadFinished(bool success) = 0;
};

// Creates a document window in the main window's frame and returns it.
using TImportTargetFactory = std::function<IImportTarget *()>;

} // namespace velmor::gui
