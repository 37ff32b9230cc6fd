#pragma once
// A layout that keeps every widget at its designed position and size, measured from the
// container's top-left corner, and mirrors the positions when the container reads right
// to left.

#include <QLayout>
#include <QRect>
#include <vector>

namespace kx::pdf::dialog {

class DesignLayout : public QLayout {
 public:
  explicit DesignLayout(QWidget* container);
  ~DesignLayout() override;

  // Adopts the widget as a child of the container and places it at `design`.
  void AddWidget(QWidget* widget, const QRect& design);

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override { return DesignBounds(); }
  QSize minimumSize() const override { return DesignBounds(); }
  Qt::Orientations expandingDirections() const override { return {}; }
  void setGeometry(const QRect& rect) override;

 private:
  struct Entry {
    QLayoutItem* item;
    QRect design;
  };
  QSize DesignBounds() const;

  std::vector<Entry> items_;
};

}  // namespace kx::pdf::dialog
