#pragma once

#include <QAccessibleWidget>

class TBGIPEdit;

// Screen readers see the IP address editor as one named group of its four number boxes.
class TBGIPEditAccessible : public QAccessibleWidget
{
public:
    explicit TBGIPEditAccessible(TBGIPEdit *editor);

    QString text(QAccessible::Text kind) const override;

    // Once per program, before the first editor is asked for.
    static void Install();
};
