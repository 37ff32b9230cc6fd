#include "pdf/dialog/design_layout.h"

#include <QStyle>
#include <QWidget>

namespace kx::pdf::dialog {

DesignLayout::DesignLayout(QWidget* container) : QLayout(container) {
  setContentsMargins(0, 0, 0, 0);
  setSizeConstraint(QLayout::SetNoConstraint);
}

DesignLayout::~DesignLayout() {
  for (auto& entry : items_) delete entry.item;
}

void DesignLayout::AddWidget(QWidget* widget, const QRect& design) {
  addChildWidget(widget);
  // Placed at once, so the form has its geometry before the layout first runs.
  widget->setGeometry(design);
  items_.push_back({new QWidgetItem(widget), design});
  invalidate();
}

void DesignLayout::addItem(QLayoutItem* item) {
  items_.push_back({item, item->geometry()});
  invalidate();
}

QLayoutItem* DesignLayout::itemAt(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return items_[static_cast<size_t>(index)].item;
}

QLayoutItem* DesignLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[static_cast<size_t>(index)].item;
  items_.erase(items_.begin() + index);
  return item;
}

void DesignLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  // Positions are measured from the container's outer corner (a group box's title
  // included), not from the contents rectangle the layout is given.
  const QWidget* container = parentWidget();
  if (!container) return;
  const QRect area = container->rect();
  const Qt::LayoutDirection direction = container->layoutDirection();
  for (const auto& entry : items_) {
    const QRect placed = QStyle::visualRect(direction, area, entry.design);
    if (QWidget* widget = entry.item->widget()) {
      widget->setGeometry(placed);
    } else {
      entry.item->setGeometry(placed);
    }
  }
}

QSize DesignLayout::DesignBounds() const {
  QRect bounds;
  for (const auto& entry : items_) bounds = bounds.united(entry.design);
  return QSize(bounds.right() + 1, bounds.bottom() + 1).expandedTo(QSize(0, 0));
}

}  // namespace kx::pdf::dialog
