#pragma once

#include <QDialog>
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

}  // namespace ui
