#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRadioButton>
#include <functional>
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

class AccessibleControl : public QAccessibleWidget {
public:
    AccessibleControl(QWidget *widget, ControlTraits traits);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

private:
    ControlTraits traits_;
};

// An option button whose group keeps its exclusivity itself (auto-exclusive off, so that a load
// can clear every option). It is still a radio button to assistive tools, where Qt would
// announce a plain QRadioButton of that kind as a check box.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    OptionButton(const QString &caption, QWidget *parent);
};

}  // namespace ui
