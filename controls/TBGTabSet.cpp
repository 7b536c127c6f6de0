#include "TBGTabSet.h"

TBGTabSet::TBGTabSet(QWidget *parent) : TBGControl(parent, {}) {}
