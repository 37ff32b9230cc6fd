/*
 * Makes Return and keypad Enter click the focused button: one filter object, parented to the
 * window so it is destroyed with it, is installed on every button that exists when the function
 * runs; buttons added later are not covered.
 */
#include "report/render/enter_presses_buttons.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QToolButton>
#include <QWidget>

namespace kx::report::render {

namespace {

class EnterPressesButton : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Keypad Enter carries KeypadModifier, so only that bit is ignored; any other modifier leaves
    // the key to the button.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // An auto-repeated press is passed on, so holding the key clicks once.
    if (button == nullptr || !button->isEnabled() || key->isAutoRepeat()) return false;
    button->click();
    return true;
  }
};

}  // namespace

void LetEnterPressFocusedButtons(QWidget* window) {
  auto* filter = new EnterPressesButton(window);
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (qobject_cast<QToolButton*>(button) && button->focusPolicy() == Qt::NoFocus) {
      button->setFocusPolicy(Qt::TabFocus);
    }
    button->installEventFilter(filter);
  }
}

}  // namespace kx::report::render
