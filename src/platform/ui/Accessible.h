#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRadioButton>
#include <functional>

class QLabel;
#include <optional>

namespace ui {

// Adds a factory to Qt's accessibility; adding the same one again does nothing. Custom controls
// add theirs when they are made, so assistive tools (and tests) always find them.
void addAccessibleFactory(QAccessible::InterfaceFactory factory);

// A control drawn by the program, as assistive tools see it: its role, its name (the accessible
// name set on the widget, else `name`, else Qt's), whether it is enabled and checked, and its
// press action.
struct ControlTraits {
    QAccessible::Role role = QAccessible::Client;
    std::function<QString()> name;
    std::function<bool()> enabled;                  // empty: the widget's own state
    std::function<std::optional<bool>()> checked;  // empty or nothing: not checkable
    std::function<void()> press;                    // empty: no press action
};

// It offers assistive tools only the children a user can meet: none the program hid or kept
// from them (keepFromReaders).
class AccessibleControl : public QAccessibleWidget {
public:
    AccessibleControl(QWidget *widget, ControlTraits traits);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    ControlTraits traits_;
};

// The caption beside a field names it for assistive tools: the field takes the caption's text
// (without its mnemonic) as its name, and a caption of the same parent becomes the label that
// tools relate it to. A field inside a group box is otherwise named by the group's title.
void nameByLabel(QWidget *field, QLabel *caption);
// The same with a caption given as text, for a field that has no label beside it.
void nameByCaption(QWidget *field, const QString &caption);
// Assistive tools see `widget` in `role` (a window as a frame or a dialog, a strip of tools as a
// tool bar), with the children of an AccessibleControl. Call it before the widget is shown.
void exposeAs(QWidget *widget, QAccessible::Role role);
// A control that holds nothing for the user (an empty picture, a decoration) is kept from
// assistive tools while `kept`; its parent must be exposed by exposeAs or a control's own
// interface.
void keepFromReaders(QWidget *widget, bool kept = true);

// An option button whose group keeps its exclusivity itself (auto-exclusive off, so that a load
// can clear every option). It is still a radio button to assistive tools, where Qt would
// announce a plain QRadioButton of that kind as a check box.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    OptionButton(const QString &caption, QWidget *parent);
};

}  // namespace ui
