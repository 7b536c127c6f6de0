/*
 * Gives up the Base role, the fill of the field, to the picture.
 */
#include "controls/TBGEdit.h"

TBGEdit::TBGEdit(QWidget *parent) : TBGControl(parent, {QPalette::Base}) {}
