/*
 * Names no face roles, so no palette role is given up to the picture.
 */
#include "controls/TBGCheckBox.h"

TBGCheckBox::TBGCheckBox(QWidget *parent) : TBGControl(parent, {}) {}
