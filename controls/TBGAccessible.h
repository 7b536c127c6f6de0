#pragma once

#include <QString>

class QWidget;

// What screen readers are told about the skinned controls beyond what Qt tells them.
class TBGAccessible
{
public:
    // Once per program, before the first skinned control is asked for: panels are panes, the IP
    // address editor a named group of its boxes.
    static void Install();
    // The text of the label whose buddy the control is, without its mnemonic "&"; empty when no
    // label of the window names the control.
    static QString LabelText(const QWidget *control);
    // Qt reads the label of some views (lists, grids) nowhere: the control takes its label's text
    // as its accessible name unless it was given a name of its own.
    static void NameFromLabel(QWidget *control);
};
