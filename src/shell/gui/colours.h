// Window-system colour values (0x00BBGGRR) as Qt colours.
#pragma once

#include <QColor>

namespace tavlex::gui {

inline QColor from_rgb_value(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

}  // namespace tavlex::gui
