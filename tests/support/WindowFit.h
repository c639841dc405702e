#pragma once

#include <QFont>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace hoxtest {

// What keeps a shown window from showing all of itself: one line per fault, naming the widget.
// Looked at are every visible widget inside the window: it lies inside its parent; a label,
// button, check box, option button, text box, combo box, group box or tab holds its text whole
// (as wide and as high as the style draws it there; a word-wrapped label all its lines; a text
// box, which scrolls a longer text, a line of its font); a frame lying on a framed panel keeps
// inside the panel's border; a tab strip needs no scroll arrows;
// and no two siblings draw over each other (a pixel over, where places in twips round, is not
// counted). Empty when the window fits.
QStringList misfits(QWidget &window);

// The desktop's font at `points`, as a desktop sets it: the application's font, set before the
// windows are made. The font it found comes back when it goes.
class ApplicationPointSize {
public:
    explicit ApplicationPointSize(int points);
    ~ApplicationPointSize();
    ApplicationPointSize(const ApplicationPointSize &) = delete;
    ApplicationPointSize &operator=(const ApplicationPointSize &) = delete;

private:
    QFont kept_;
};

// The point sizes a desktop's font is checked at.
inline constexpr int kDesktopPointSizes[] = {8, 12, 16};

// A window as the program opens it, and the way to its next page (a tab, a panel): `turn` shows
// page n (from 1) and says whether there is one; without it the pages are its tab strip's.
struct WindowToFit {
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<bool(QWidget &, int)> turn = {};
};

// Each window made anew with the desktop's font at each of kDesktopPointSizes, shown, and looked
// at page by page (misfits): the faults, each led by the size, the window and the page.
QStringList misfitsAtDesktopSizes(const std::vector<WindowToFit> &windows);

}  // namespace hoxtest
