// Makes the README's pictures of the main window and the preview.
//
//   kx-make-screenshots OUT_FOLDER     (writes main-window.png and preview.png)

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "app/certificate_gui/main_window.h"
#include "app/launch/launch_token.h"
#include "certificate/certificate_commands.h"
#include "report/render/preview_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // The built-in token, a space and a name form a launch argument built to pass the window's
  // launch check.
  kx::app::MainWindow window({kx::app::BuiltInLaunchToken() + u" Jane Example"}, kx::app::BuiltInLaunchToken());
  window.ShowCentered();
  bool ok = true;
  // Half a second after the event loop starts gives the window time to paint before grab().
  QTimer::singleShot(500, [&] {
    ok = window.grab().save(out.filePath(QStringLiteral("main-window.png"))) && ok;
    auto& commands = window.commands();
    // show_report is replaced so that printing opens a preview, photographs it after another half
    // second and then accepts it, which ends the modal exec().
    commands.show_report = [&](kx::report::Report& report) {
      kx::report::render::PreviewWindow preview(report, commands.painter(), &window);
      preview.resize(1100, 760);
      preview.show();
      QTimer::singleShot(500, [&] {
        ok = preview.grab().save(out.filePath(QStringLiteral("preview.png"))) && ok;
        preview.accept();
      });
      preview.exec();
    };
    commands.PrintCertificate(window.recipient_name());
    // PrintCertificate returns once the preview's exec() has ended. Quitting then ends app.exec(),
    // and ok records whether both saves worked.
    app.quit();
  });
  app.exec();
  return ok ? 0 : 1;
}
