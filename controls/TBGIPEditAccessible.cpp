/*
 * Hooks the address editor into Qt's accessibility through a factory, and answers the name query
 * from the editor itself; other texts come from the base class.
 */
#include "TBGIPEditAccessible.h"

#include "TBGIPEdit.h"

namespace {
QAccessibleInterface *CreateForEditor(const QString &className, QObject *object)
{
    auto *editor = qobject_cast<TBGIPEdit *>(object);
    // Qt asks with each class name up the object's hierarchy, so only the editor's own name is
    // answered.
    if (!editor || className != QLatin1String(TBGIPEdit::staticMetaObject.className()))
        return nullptr;
    return new TBGIPEditAccessible(editor);
}
} // namespace

TBGIPEditAccessible::TBGIPEditAccessible(TBGIPEdit *editor)
    : QAccessibleWidget(editor, QAccessible::Grouping)
{}

QString TBGIPEditAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return static_cast<const TBGIPEdit *>(widget())->AccessibleName();
    return QAccessibleWidget::text(kind);
}

void TBGIPEditAccessible::Install()
{
    // The static's initializer runs once, so repeated calls do not add the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&CreateForEditor);
        return true;
    }();
    Q_UNUSED(installed);
}
