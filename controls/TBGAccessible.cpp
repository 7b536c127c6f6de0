/*
 * Gives Qt's accessibility layer the roles, names, states and actions of the skinned controls.
 * Install registers Create as a factory, which Qt calls with an object and a class name; it
 * answers with a matching wrapper, or with null to leave the object to other factories.
 * NameFromLabel works apart from this and stores a label's text on the widget itself.
 */
#include "controls/TBGAccessible.h"

#include "controls/TBGIPEdit.h"
#include "controls/TBGLabel.h"
#include "controls/TBGPanel.h"
#include "controls/TPicBtn.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace {

// Marks a name that came from a label, so that it follows the label while nobody names the
// control otherwise.
constexpr const char *NamedByLabel = "quillonNamedByLabel";

class TBGIPEditAccessible : public QAccessibleWidget
{
public:
    explicit TBGIPEditAccessible(TBGIPEdit *editor)
        : QAccessibleWidget(editor, QAccessible::Grouping)
    {}

    QString text(QAccessible::Text kind) const override
    {
        // Asked of the editor at each request, so the name is not a copy that could go stale.
        if (kind == QAccessible::Name)
            return static_cast<const TBGIPEdit *>(widget())->AccessibleName();
        return QAccessibleWidget::text(kind);
    }
};

QString WithoutMnemonics(const QString &caption);

// A label made a link: read by its name (else its text), opened by the press action as by a click.
class TBGLinkAccessible : public QAccessibleWidget
{
public:
    explicit TBGLinkAccessible(TBGLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override
    {
        // A name set on the label wins; its caption is only the fallback.
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && own.isEmpty())
            return WithoutMnemonics(Label()->text());
        return own;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction())
            Label()->Activate();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    TBGLabel *Label() const { return static_cast<TBGLabel *>(widget()); }
};

// Press and toggle act as a click, so a grouped button follows its group's rule: a click checks
// it and its siblings let go; a checked one stays checked.
class TPicBtnAccessible : public QAccessibleWidget
{
public:
    explicit TPicBtnAccessible(TPicBtn *button)
        : QAccessibleWidget(button, QAccessible::PushButton)
    {}

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && own.isEmpty())
            return WithoutMnemonics(Button()->text());
        return own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Only a button in a group can be checked; group 0 means none, and such a button is
        // announced as a plain push button.
        state.checkable = Button()->Group() != 0;
        state.checked = Button()->Checked();
        state.pressed = Button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        // Offered under the same condition as the checkable state, so the actions and the state
        // agree.
        if (Button()->Group() != 0)
            names.append(toggleAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        // A toggle request for a button outside any group is not treated as a click and goes to
        // the base class.
        const bool toggles = name == toggleAction() && Button()->Group() != 0;
        if (name == pressAction() || toggles) {
            // On a disabled button the request is used up here without a click.
            if (Button()->isEnabled())
                Button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    TPicBtn *Button() const { return static_cast<TPicBtn *>(widget()); }
};

// Qt tries the class names of an object from its own class up through its bases, so a subclass of
// one of these controls also arrives here under the base's name.
QAccessibleInterface *Create(const QString &className, QObject *object)
{
    if (className == QLatin1String(TBGLabel::staticMetaObject.className())) {
        auto *label = qobject_cast<TBGLabel *>(object);
        // Whether the label is a link is read when its interface is made. An ordinary label falls
        // through to null and gets Qt's own treatment.
        if (label && label->IsLink())
            return new TBGLinkAccessible(label);
    }
    if (className == QLatin1String(TPicBtn::staticMetaObject.className())) {
        if (auto *button = qobject_cast<TPicBtn *>(object))
            return new TPicBtnAccessible(button);
    }
    if (className == QLatin1String(TBGIPEdit::staticMetaObject.className())) {
        if (auto *editor = qobject_cast<TBGIPEdit *>(object))
            return new TBGIPEditAccessible(editor);
    }
    if (className == QLatin1String(TBGPanel::staticMetaObject.className())) {
        if (auto *panel = qobject_cast<TBGPanel *>(object))
            return new QAccessibleWidget(panel, QAccessible::Pane);
    }
    return nullptr;
}

QString WithoutMnemonics(const QString &caption)
{
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the "&" and takes the character after it as it stands: "&Open" gives "Open" and
        // "Save && Exit" gives "Save & Exit". A lone "&" at the end is dropped, and the break
        // avoids reading past the text.
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        plain += caption[i];
    }
    return plain;
}

} // namespace

void TBGAccessible::Install()
{
    // The static initialiser runs once, so the factory is registered a single time although every
    // TBGBackground calls Install.
    static const bool installed = [] {
        QAccessible::installFactory(&Create);
        return true;
    }();
    Q_UNUSED(installed);
}

QString TBGAccessible::LabelText(const QWidget *control)
{
    // The whole window is searched, as the label need not be a sibling of the control; the first
    // label found with this buddy wins.
    for (const QLabel *label : control->window()->findChildren<QLabel *>()) {
        if (label->buddy() == control)
            return WithoutMnemonics(label->text());
    }
    return {};
}

void TBGAccessible::NameFromLabel(QWidget *control)
{
    const QString current = control->accessibleName();
    // The property remembers the last text taken from the label, so a current name that differs
    // was set by someone else and stays. With "Hosts" in both, a label changed to "Servers"
    // renames the control at the next call; a name set to "My list" is kept.
    if (!current.isEmpty() && current != control->property(NamedByLabel).toString())
        return;
    const QString text = LabelText(control);
    if (text != current)
        control->setAccessibleName(text);
    // Stored even when no label was found: name and property are then both empty, and a label
    // added later can still name the control.
    control->setProperty(NamedByLabel, text);
}
