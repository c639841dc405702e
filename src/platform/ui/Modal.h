#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

// Every modal window of the program is run through runModal, so tests can see it and answer it.
namespace ui {

// The hook sees the window just before it runs. Returning a result skips running it (the
// window is not shown) and runModal returns that result; returning nothing runs it as usual.
using ModalHook = std::function<std::optional<int>(QWidget &window)>;

// Runs a dialog modally (exec) and returns its result.
int runModal(QDialog &dialog);
// Shows a window that is not a dialog modally and returns once it is hidden or destroyed;
// the result is 0 (or the hook's).
int runModal(QWidget &window);

// Installs the hook (an empty function removes it) and returns the previous one.
ModalHook setModalHook(ModalHook hook);

// For the length of a modal window: once it is gone, the window that had the keyboard before
// (the modal window's owner when the window that had it is gone too) takes it back unless
// another shown window has it, also where no window manager hands it back. runModal holds one;
// so does any other modal loop of the program.
class FocusReturn {
public:
    explicit FocusReturn(const QWidget &modal);
    ~FocusReturn();
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> before_;
};

}  // namespace ui
