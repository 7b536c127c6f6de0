#pragma once

class QWidget;

// The window gets back its ordinary rectangular shape.
void ResetWindowRegion(QWidget *window);
