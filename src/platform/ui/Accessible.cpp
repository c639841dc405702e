#include "Accessible.h"

namespace ui {

void addAccessibleFactory(QAccessible::InterfaceFactory factory)
{
    // Qt keeps its factories for the whole run; so does this list of the ones given it.
    static QList<QAccessible::InterfaceFactory> added;
    if (added.contains(factory))
        return;
    added.append(factory);
    QAccessible::installFactory(factory);
}

AccessibleControl::AccessibleControl(QWidget *widget, ControlTraits traits)
    : QAccessibleWidget(widget, traits.role), traits_(std::move(traits))
{
}

QString AccessibleControl::text(QAccessible::Text t) const
{
    // A name set on the widget comes first, then the control's own, then what Qt finds (a
    // label beside it, the title of the group around it).
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && traits_.name) {
        if (const QString own = traits_.name(); !own.isEmpty())
            return own;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleControl::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    if (traits_.enabled && !traits_.enabled()) {
        s.disabled = true;
        s.focusable = false;
    }
    if (const auto checked = traits_.checked ? traits_.checked() : std::nullopt) {
        s.checkable = true;
        s.checked = *checked;
    }
    return s;
}

QStringList AccessibleControl::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (traits_.press && !state().disabled)
        names.prepend(pressAction());
    return names;
}

void AccessibleControl::doAction(const QString &action)
{
    if (action == pressAction() && traits_.press && !state().disabled)
        traits_.press();
    else
        QAccessibleWidget::doAction(action);
}

namespace {

// "&Name" shows as "Name"; "&&" is one "&".
QString withoutMnemonic(const QString &caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

QAccessibleInterface *optionFactory(const QString &className, QObject *object)
{
    auto *button = qobject_cast<OptionButton *>(object);
    if (className != QLatin1String(OptionButton::staticMetaObject.className()) || !button)
        return nullptr;
    return new AccessibleControl(
        button, {QAccessible::RadioButton, [button] { return withoutMnemonic(button->text()); },
                 {}, [button] { return std::optional<bool>(button->isChecked()); },
                 [button] { button->click(); }});
}

}  // namespace

OptionButton::OptionButton(const QString &caption, QWidget *parent)
    : QRadioButton(caption, parent)
{
    setAutoExclusive(false);
    addAccessibleFactory(optionFactory);
}

}  // namespace ui
