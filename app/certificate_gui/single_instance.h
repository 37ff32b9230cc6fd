#pragma once
// One copy of the tool per user: the first copy listens on a local socket named after
// the window caption and the user; a later start connects, asks the first copy to show
// its window and ends. A lock file orders starts that happen at the same moment.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kx::app {

class SingleInstanceGuard : public QObject {
  Q_OBJECT

 public:
  // caption: the text that names the marker (the main window's caption).
  explicit SingleInstanceGuard(const QString& caption, QObject* parent = nullptr);

  // True when this process is the first copy and now listens; false when another copy
  // runs and has been asked to come to the front. Needs only a QCoreApplication.
  bool TryBecomeFirst();

  const QString& server_name() const { return server_name_; }
  QString lock_path() const;

 signals:
  // Another start asked this copy to bring its window to the front.
  void activationRequested();

 private:
  bool SignalRunningCopy();
  void OnNewConnection();

  QString server_name_;
  QLocalServer server_;
};

// "kestrolux-certificate-printing-program-<uid>": the caption made file-name safe, and the user.
QString SingleInstanceServerName(const QString& caption);

}  // namespace kx::app
