/*
 * Opens the splitter window on demand and brings an open one to the front.
 */
#include "SplitterLauncher.h"

#include "splitter.h"

SplitterLauncher::SplitterLauncher(QObject *parent) : QObject(parent) {}

SplitterLauncher::~SplitterLauncher()
{
    delete window_;
}

void SplitterLauncher::showSplitter()
{
    if (!window_) {
        window_ = new splitter;
        // Closing deletes the window and the QPointer goes null, so the next call builds a new
        // one.
        window_->setAttribute(Qt::WA_DeleteOnClose);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

splitter *SplitterLauncher::window() const
{
    return window_;
}
