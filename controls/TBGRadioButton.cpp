/*
 * Gives the shared control base an empty list of roles.
 */
#include "controls/TBGRadioButton.h"

TBGRadioButton::TBGRadioButton(QWidget *parent) : TBGControl(parent, {}) {}
