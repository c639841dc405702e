#include "Accessible.h"

#include <QLabel>

namespace ui {

namespace {

const char *const kKeptProperty = "hoxleyKeptFromReaders";
const char *const kRoleProperty = "hoxleyAccessibleRole";

// The children a user can meet: shown (a child the program hid is not there for the user), not
// kept from readers, and not windows of their own (Qt offers those at the top).
QList<QWidget *> metChildren(const QWidget *widget)
{
    QList<QWidget *> met;
    for (QObject *o : widget->children()) {
        auto *child = qobject_cast<QWidget *>(o);
        if (child && !child->isWindow() && !child->isHidden()
            && !child->property(kKeptProperty).toBool())
            met.append(child);
    }
    return met;
}

}  // namespace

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

int AccessibleControl::childCount() const
{
    return int(metChildren(widget()).size());
}

QAccessibleInterface *AccessibleControl::child(int index) const
{
    const QList<QWidget *> met = metChildren(widget());
    if (index < 0 || index >= met.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(met[index]);
}

int AccessibleControl::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    return int(metChildren(widget()).indexOf(qobject_cast<QWidget *>(child->object())));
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

QAccessibleInterface *exposedFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    const QVariant role = object ? object->property(kRoleProperty) : QVariant();
    if (!widget || !role.isValid())
        return nullptr;
    return new AccessibleControl(widget, {QAccessible::Role(role.toInt())});
}

}  // namespace

void nameByCaption(QWidget *field, const QString &caption)
{
    field->setAccessibleName(withoutMnemonic(caption).trimmed());
}

void nameByLabel(QWidget *field, QLabel *caption)
{
    nameByCaption(field, caption->text());
    // A caption with a mnemonic would take the field's focus on its key: only plain captions
    // become buddies.
    if (caption->parentWidget() == field->parentWidget() && !caption->text().contains('&'))
        caption->setBuddy(field);
}

void exposeAs(QWidget *widget, QAccessible::Role role)
{
    widget->setProperty(kRoleProperty, int(role));
    addAccessibleFactory(exposedFactory);
}

void keepFromReaders(QWidget *widget, bool kept)
{
    widget->setProperty(kKeptProperty, kept);
}

OptionButton::OptionButton(const QString &caption, QWidget *parent)
    : QRadioButton(caption, parent)
{
    setAutoExclusive(false);
    addAccessibleFactory(optionFactory);
}

}  // namespace ui
