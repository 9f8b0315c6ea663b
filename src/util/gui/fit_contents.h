// Keeps a window large enough for what its layout holds, at any font and
// scale factor. Qt sizes a window from its layout's minimum size, which does
// not count the lines a word-wrapped label needs at the window's width, so a
// window can open too low for its text. fit_contents() has the window's
// minimum height follow its width through the layout's height for that width,
// when it is shown and whenever it is resized or its layout changes.
#pragma once

class QWidget;

namespace tavlex::gui {

void fit_contents(QWidget* window);

}  // namespace tavlex::gui
