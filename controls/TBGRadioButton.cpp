#include "TBGRadioButton.h"

TBGRadioButton::TBGRadioButton(QWidget *parent) : TBGControl(parent, {}) {}
