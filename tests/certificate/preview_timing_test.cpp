// How long the preview takes from the click to a painted certificate. Reported,
// not asserted: the machine's load decides the figure more than the code does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <iostream>
#include <set>

#include "certificate/certificate_commands.h"
#include "report/render/preview_window.h"
#include "tests/support/qt_test_app.h"

namespace {

TEST(PreviewTiming, FromTheClickToThePaintedCertificate) {
  kx::test::EnsureQApplication();
  kx::certificate::CertificateCommands commands(nullptr);
  QElapsedTimer clock;
  qint64 painted_ms = -1;
  QImage shot;
  QTimer::singleShot(0, [&] {
    auto* window = qobject_cast<kx::report::render::PreviewWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The page painted as an expose paints it (the offscreen platform may not have
    // exposed the window yet): paper, picture and text, into the widget's pixels.
    shot = window->pages_widget()->grab().toImage();
    painted_ms = clock.elapsed();
    window->accept();
  });
  clock.start();  // the click
  commands.PrintCertificate(u"Grace Hopper");
  ASSERT_GE(painted_ms, 0);
  EXPECT_GE(commands.painter().picture_cache().decodes(), 1u);
  // The artwork shows: a plain page and grey desk have a handful of colours.
  std::set<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 7) {
    for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 100u);
  std::cout << "preview opened and painted " << painted_ms << " ms after the click (target 150 ms)\n";
  RecordProperty("preview_ms", static_cast<int>(painted_ms));
}

}  // namespace
