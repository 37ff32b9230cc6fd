#pragma once
// The engine's preview: the prepared pages at a zoom, in a modal window that opens
// maximised, with a print button that sends the pages to a printer chosen in the
// system's print dialog (the default printer preselected).

#include <QDialog>
#include <functional>

#include "report/render/qt_view_painter.h"
#include "report/report.h"

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolBar;

namespace kx::report::render {

class PreviewPagesWidget;

class PreviewWindow : public QDialog {
  Q_OBJECT

 public:
  // The report must be prepared; the window paints its prepared pages through `painter`.
  PreviewWindow(Report& report, QtViewPainter& painter, QWidget* parent = nullptr);
  ~PreviewWindow() override;

  double zoom() const { return zoom_; }
  void SetZoom(double zoom);  // 1.0 is 100 %: one report pixel per 96-dpi screen pixel

  // Paints every prepared page onto the printer, one sheet each, at the printer's
  // resolution. Returns false when the printer cannot be painted on.
  bool PrintTo(QPrinter& printer);

  // The print command of the tool bar: asks for the printer, then prints. Tests replace
  // the question; the default shows QPrintDialog and answers whether it was accepted.
  void Print();
  std::function<bool(QPrinter&)> choose_printer;
  // How a printer that cannot be used is reported; the default is an error box.
  std::function<void(const QString&)> show_print_error;

  QToolBar* tool_bar() const { return tool_bar_; }
  QAction* print_action() const { return print_action_; }
  QAction* zoom_in_action() const { return zoom_in_action_; }
  QAction* zoom_out_action() const { return zoom_out_action_; }
  QWidget* pages_widget() const;

 private:
  void UpdateZoomLabel();

  Report& report_;
  QtViewPainter& painter_;
  double zoom_ = 1.0;
  QToolBar* tool_bar_ = nullptr;
  QAction* print_action_ = nullptr;
  QAction* zoom_in_action_ = nullptr;
  QAction* zoom_out_action_ = nullptr;
  QLabel* zoom_label_ = nullptr;
  QScrollArea* scroll_area_ = nullptr;
  PreviewPagesWidget* pages_ = nullptr;
};

// ShowReport(true): prepares the report afresh and shows the preview as the report's
// preview options ask (modal, maximised, zoom). Returns when the window closes; does
// nothing when preparing fails (report.error_text says why).
void ShowReport(Report& report, QtViewPainter& painter, QWidget* parent = nullptr);

}  // namespace kx::report::render
