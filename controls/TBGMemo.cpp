/*
 * Gives the shared control base the single palette role Base.
 */
#include "controls/TBGMemo.h"

TBGMemo::TBGMemo(QWidget *parent) : TBGControl(parent, {QPalette::Base}) {}
