#pragma once
// One copy of the tool per user: the first copy listens on a local socket named after
// the window caption and the user; a later start connects, asks the first copy to show
// its window and ends. A lock file orders starts that happen at the same moment.
//
// Socket and lock live in the user's own runtime folder (XDG_RUNTIME_DIR, else a 0700
// folder of the user's under the temporary folder), and each side checks that the other
// end of the socket is the same user: nobody else can answer for the first copy.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace kx::app {

class SingleInstanceGuard : public QObject {
  Q_OBJECT

 public:
  // caption: the text that names the marker (the main window's caption).
  explicit SingleInstanceGuard(const QString& caption, QObject* parent = nullptr);

  // True when this process is the first copy (and listens, when its folder is safe);
  // false when another copy of this user runs and has been asked to come to the front.
  // Needs only a QCoreApplication.
  bool TryBecomeFirst();

  // The folder holding socket and lock; empty when no folder of this user's could be had.
  const QString& folder() const { return folder_; }
  // Full path of the socket, and of the lock beside it.
  const QString& server_name() const { return server_name_; }
  QString lock_path() const;
  bool listening() const { return server_.isListening(); }

 signals:
  // Another start of this user asked this copy to bring its window to the front.
  void activationRequested();

 private:
  bool SignalRunningCopy();
  void OnNewConnection();

  QString folder_;
  QString server_name_;
  QLocalServer server_;
};

// "kestrolux-certificate-printing-program-<uid>": the caption made file-name safe, and the user.
QString SingleInstanceServerName(const QString& caption);

// XDG_RUNTIME_DIR when it is set and is a folder of this user's that only the user may
// enter; otherwise "kestrolux-<uid>" under the temporary folder, made with mode 0700 or
// taken when it already is exactly that. Empty when neither can be had safely.
QString PrivateRuntimeFolder();

// The user id of the process at the other end of a connected local socket, -1 when unknown.
long PeerUserId(qintptr socket_descriptor);

}  // namespace kx::app
