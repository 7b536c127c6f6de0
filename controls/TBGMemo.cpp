#include "TBGMemo.h"

TBGMemo::TBGMemo(QWidget *parent) : TBGControl(parent, {QPalette::Base}) {}
