#pragma once
// The window the export loop shows while it writes pages: the page being exported and a
// Cancel button that asks the loop to stop after the current page.

#include <QDialog>

#include "report/report.h"
#include "report/report_exporter.h"

class QLabel;
class QPushButton;

namespace kx::report::render {

class ExportProgressWindow : public QDialog, public ExportProgress {
  Q_OBJECT

 public:
  explicit ExportProgressWindow(Report& report, QWidget* parent = nullptr);

  // ExportProgress
  void Open() override;
  void Update(int page_number) override;  // 1-based
  void Close() override;
  void ProcessEvents() override;

  QLabel* page_label() const { return page_label_; }
  QPushButton* cancel_button() const { return cancel_button_; }

  // Escape and the window's close button cancel, too.
  void reject() override;

 private:
  void Cancel();

  Report& report_;
  QLabel* page_label_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
};

}  // namespace kx::report::render
