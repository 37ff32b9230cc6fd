/*
 * A modal progress dialog driven through the ExportProgress calls: Open shows it and flushes
 * events, Update sets the page text, ProcessEvents lets Cancel clicks through, and Close hides it.
 * Cancel only sets the report's terminated flag, which the loop must read to stop.
 */
#include "report/render/export_progress_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kx::report::render {

ExportProgressWindow::ExportProgressWindow(Report& report, QWidget* parent) : QDialog(parent), report_(report) {
  setObjectName(QStringLiteral("ExportProgressWindow"));
  setWindowTitle(tr("Exporting"));
  // Modal while it is up: the loop lets events through between pages, and only this
  // window may act on them.
  setWindowModality(Qt::ApplicationModal);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  page_label_ = new QLabel;
  page_label_->setObjectName(QStringLiteral("PageLabel"));
  page_label_->setAlignment(Qt::AlignCenter);
  page_label_->setMinimumWidth(200);
  cancel_button_ = new QPushButton(tr("Cancel"));
  cancel_button_->setObjectName(QStringLiteral("CancelB"));
  connect(cancel_button_, &QPushButton::clicked, this, &ExportProgressWindow::Cancel);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_button_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(page_label_);
  layout->addLayout(buttons);
  // Sized once from the layout; the 200-pixel minimum label width leaves room for page text that
  // cannot grow the window later.
  setFixedSize(sizeHint());
}

void ExportProgressWindow::Open() {
  page_label_->clear();
  // Re-enabled because an earlier Cancel disabled it.
  cancel_button_->setEnabled(true);
  show();
  raise();
  QCoreApplication::processEvents();
}

void ExportProgressWindow::Update(int page_number) { page_label_->setText(tr("Page %1").arg(page_number)); }

void ExportProgressWindow::Close() { hide(); }

void ExportProgressWindow::ProcessEvents() { QCoreApplication::processEvents(); }

// Escape and the close button reach Cancel instead of QDialog's reject, so the window stays up
// until the loop calls Close.
void ExportProgressWindow::reject() { Cancel(); }

void ExportProgressWindow::Cancel() {
  report_.terminated = true;
  cancel_button_->setEnabled(false);
}

}  // namespace kx::report::render
