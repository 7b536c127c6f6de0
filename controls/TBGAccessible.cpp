#include "controls/TBGAccessible.h"

#include "controls/TBGIPEdit.h"
#include "controls/TBGPanel.h"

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
        if (kind == QAccessible::Name)
            return static_cast<const TBGIPEdit *>(widget())->AccessibleName();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *Create(const QString &className, QObject *object)
{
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
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        plain += caption[i];
    }
    return plain;
}

} // namespace

void TBGAccessible::Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&Create);
        return true;
    }();
    Q_UNUSED(installed);
}

QString TBGAccessible::LabelText(const QWidget *control)
{
    for (const QLabel *label : control->window()->findChildren<QLabel *>()) {
        if (label->buddy() == control)
            return WithoutMnemonics(label->text());
    }
    return {};
}

void TBGAccessible::NameFromLabel(QWidget *control)
{
    const QString current = control->accessibleName();
    if (!current.isEmpty() && current != control->property(NamedByLabel).toString())
        return;
    const QString text = LabelText(control);
    if (text != current)
        control->setAccessibleName(text);
    control->setProperty(NamedByLabel, text);
}
