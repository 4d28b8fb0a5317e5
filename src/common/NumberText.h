#pragma once
// The general number-to-text form used for numbers written back into edits and messages: up to 15
// significant digits, no thousands separator, no trailing zeros.

#include <QString>

QString FormatGeneral(double value);
