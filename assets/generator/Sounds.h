#pragma once

#include <QByteArray>

// Short, quiet button sounds as 16-bit mono 22050 Hz wave files.
QByteArray OverSound();
QByteArray ClickSound();
