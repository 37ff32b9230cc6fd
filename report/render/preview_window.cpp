/*
 * Shows the report's prepared pages in a modal dialog and prints them. PreviewPagesWidget stacks
 * the pages, centred, on a grey desk inside a scroll area; PreviewWindow holds the zoom and passes
 * each change to that widget, which resizes itself to fit. Both the screen and the printer paint a
 * page through the same QtViewPainter::PaintPage, at the zoom or at the printer's resolution over
 * 96. ShowReport prepares the report first, because the window reads prepared_pages() and never
 * prepares them itself.
 */
#include "report/render/preview_window.h"

#include "report/render/enter_presses_buttons.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QIcon>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kx::report::render {

namespace {

// Also the widget's top margin and the width added on each side, so the first page starts kPageGap
// pixels down.
constexpr int kPageGap = 16;  // screen pixels around and between pages
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
// Each zoom in or out multiplies or divides by this factor: from 1.0, two presses of zoom in give
// 1.5625, which the label shows as "156 %".
constexpr double kZoomStep = 1.25;

}  // namespace

// The prepared pages one below the other on a grey desk.
class PreviewPagesWidget : public QWidget {
 public:
  PreviewPagesWidget(Report& report, QtViewPainter& painter, QWidget* parent)
      : QWidget(parent), report_(report), painter_(painter) {
    setAutoFillBackground(true);
    QPalette desk = palette();
    desk.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(desk);
  }

  // Must be called whenever the pages or the zoom change. The fixed size is what lets the scroll
  // area scroll; paintEvent recomputes the page sizes with the same rounding, so the two stay in
  // step. Example: a 794-wide page at zoom 1.25 gives int(992.5 + 0.5) = 993, and the widget
  // becomes 993 + 32 wide.
  void SetZoom(double zoom) {
    zoom_ = zoom;
    int width = 0;
    int height = kPageGap;
    for (const auto& page : report_.prepared_pages()) {
      width = std::max(width, static_cast<int>(page->Width() * zoom_ + 0.5));
      height += static_cast<int>(page->Height() * zoom_ + 0.5) + kPageGap;
    }
    setFixedSize(width + 2 * kPageGap, height);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    int top = kPageGap;
    auto& pages = report_.prepared_pages();
    for (size_t i = 0; i < pages.size(); ++i) {
      ReportPage& page = *pages[i];
      const int page_width = static_cast<int>(page.Width() * zoom_ + 0.5);
      const int page_height = static_cast<int>(page.Height() * zoom_ + 0.5);
      // Pages narrower than the widest one are centred within the widget's width.
      const int left = (width() - page_width) / 2;
      // The shadow is drawn before the page, 4 pixels down and to the right, so the page covers
      // all of it except its right and bottom edges.
      p.fillRect(QRect(left + 4, top + 4, page_width, page_height), QColor(0x40, 0x40, 0x40));  // shadow
      p.save();
      p.translate(left, top);
      // The clip keeps any view reaching past the paper's edge off the desk and off the
      // neighbouring pages.
      p.setClipRect(QRect(0, 0, page_width, page_height));
      painter_.PaintPage(p, page, static_cast<int>(i), zoom_);
      p.restore();
      top += page_height + kPageGap;
    }
  }

 private:
  Report& report_;
  QtViewPainter& painter_;
  double zoom_ = 1.0;
};

PreviewWindow::PreviewWindow(Report& report, QtViewPainter& painter, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      report_(report),
      painter_(painter) {
  setWindowTitle(QStringLiteral("Preview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tool_bar_ = new QToolBar(this);
  tool_bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  print_action_ = tool_bar_->addAction(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Print"));
  print_action_->setShortcut(QKeySequence::Print);
  print_action_->setToolTip(QStringLiteral("Print the report"));
  connect(print_action_, &QAction::triggered, this, &PreviewWindow::Print);
  tool_bar_->addSeparator();
  zoom_out_action_ = tool_bar_->addAction(QStringLiteral("Zoom out"));
  zoom_out_action_->setShortcut(QKeySequence::ZoomOut);
  // SetZoom clamps the result, so repeated presses stop at kMinZoom or kMaxZoom.
  connect(zoom_out_action_, &QAction::triggered, this, [this] { SetZoom(zoom_ / kZoomStep); });
  zoom_in_action_ = tool_bar_->addAction(QStringLiteral("Zoom in"));
  zoom_in_action_->setShortcut(QKeySequence::ZoomIn);
  connect(zoom_in_action_, &QAction::triggered, this, [this] { SetZoom(zoom_ * kZoomStep); });
  QAction* actual = tool_bar_->addAction(QStringLiteral("Actual size"));
  connect(actual, &QAction::triggered, this, [this] { SetZoom(1.0); });
  zoom_label_ = new QLabel(this);
  zoom_label_->setContentsMargins(8, 0, 8, 0);
  tool_bar_->addWidget(zoom_label_);
  tool_bar_->addSeparator();
  QAction* close_action = tool_bar_->addAction(QStringLiteral("Close"));
  connect(close_action, &QAction::triggered, this, &QDialog::accept);
  layout->addWidget(tool_bar_);

  scroll_area_ = new QScrollArea(this);
  scroll_area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_area_->setBackgroundRole(QPalette::Dark);
  pages_ = new PreviewPagesWidget(report_, painter_, scroll_area_);
  scroll_area_->setWidget(pages_);
  layout->addWidget(scroll_area_, 1);

  // The defaults are set here and not in the header because they need `this` as the dialog's
  // parent; tests may overwrite them after construction.
  choose_printer = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
  show_print_error = [this](const QString& text) {
    QMessageBox::critical(this, QStringLiteral("Error"), text);
  };
  // A zoom of zero or less in the report's options falls back to 100 %.
  SetZoom(report_.preview_options.zoom > 0 ? report_.preview_options.zoom : 1.0);
  LetEnterPressFocusedButtons(this);
}

PreviewWindow::~PreviewWindow() = default;

QWidget* PreviewWindow::pages_widget() const { return pages_; }

void PreviewWindow::SetZoom(double zoom) {
  // Every zoom change passes through this clamp, including the one the constructor makes from the
  // report's options.
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  pages_->SetZoom(zoom_);
  UpdateZoomLabel();
}

void PreviewWindow::UpdateZoomLabel() { zoom_label_->setText(QString::number(qRound(zoom_ * 100)) + QStringLiteral(" %")); }

bool PreviewWindow::PrintTo(QPrinter& printer) {
  auto& pages = report_.prepared_pages();
  // With no pages, nothing is painted and the print counts as successful.
  if (pages.empty()) return true;
  printer.setFullPage(true);
  const auto layout_of = [](const ReportPage& page) {
    // Our paper sizes have the orientation applied already; Qt wants the portrait size and an orientation.
    const bool landscape = page.paper_width > page.paper_height;
    const QPageSize portrait(QSizeF(std::min(page.paper_width, page.paper_height),
                                    std::max(page.paper_width, page.paper_height)),
                             QPageSize::Millimeter, QString(), QPageSize::FuzzyOrientationMatch);
    return QPageLayout(portrait, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
  };
  // The first page's layout must be set before begin(); each later page sets its own layout before
  // newPage(), so pages of different sizes or orientations each get a matching sheet.
  printer.setPageLayout(layout_of(*pages.front()));
  QPainter p;
  if (!p.begin(&printer)) return false;
  // Report pixels are at 96 dpi: a printer at 1200 dpi gives a scale of 12.5.
  const double scale = printer.resolution() / 96.0;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      printer.setPageLayout(layout_of(*pages[i]));
      printer.newPage();
    }
    painter_.PaintPage(p, *pages[i], static_cast<int>(i), scale, /*printing=*/true);
  }
  // end() reports whether the printer accepted the output.
  return p.end();
}

void PreviewWindow::Print() {
  QPrinter printer(QPrinter::HighResolution);  // the system's default printer
  if (!choose_printer(printer)) return;
  if (PrintTo(printer)) return;
  // When printing to a file, the error names that file instead of the printer.
  const QString name = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
  show_print_error(name.isEmpty() ? QStringLiteral("The report could not be printed: the printer could not be opened.")
                                  : QStringLiteral("The report could not be printed: \"%1\" could not be opened.")
                                        .arg(name));
}

void ShowReport(Report& report, QtViewPainter& painter, QWidget* parent) {
  // When preparing fails, no window is shown.
  if (!report.PrepareReport()) return;
  PreviewWindow window(report, painter, parent);
  if (report.preview_options.maximized) {
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
  } else {
    window.resize(800, 600);
  }
  // The command waits for the preview in every case: its pages belong to the report.
  window.exec();
}

}  // namespace kx::report::render
