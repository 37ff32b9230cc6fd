#pragma once
// Keyboard use of a window's buttons as desktop users expect it: Enter, like Space,
// presses the button that has the focus.

class QWidget;

namespace kx::report::render {

// For every button inside `window` now (push and tool buttons alike): Return and the
// keypad's Enter click it when it has the focus. Tool buttons also take the focus from
// the Tab key, so that the keyboard can reach them at all.
void LetEnterPressFocusedButtons(QWidget* window);

}  // namespace kx::report::render
