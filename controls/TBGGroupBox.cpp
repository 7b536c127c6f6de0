#include "TBGGroupBox.h"

TBGGroupBox::TBGGroupBox(QWidget *parent) : TBGControl(parent, {}) {}
