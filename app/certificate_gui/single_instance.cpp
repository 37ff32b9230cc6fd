#include "app/certificate_gui/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace kx::app {

namespace {

constexpr char kActivateMessage[] = "activate\n";
constexpr int kConnectTimeoutMs = 1000;
// Long enough for a busy first copy to take its lock, short enough not to hang a start.
constexpr int kLockTimeoutMs = 10000;

}  // namespace

QString SingleInstanceServerName(const QString& caption) {
  QString name;
  for (const QChar c : caption.toLower()) name += (c.isLetterOrNumber() ? c : QChar(u'-'));
  return name + QStringLiteral("-") + QString::number(getuid());
}

SingleInstanceGuard::SingleInstanceGuard(const QString& caption, QObject* parent)
    : QObject(parent), server_name_(SingleInstanceServerName(caption)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::OnNewConnection);
}

QString SingleInstanceGuard::lock_path() const {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + QStringLiteral("/") + server_name_ + QStringLiteral(".lock");
}

bool SingleInstanceGuard::TryBecomeFirst() {
  // The lock is held only while deciding; a lock left by a crashed start is recognised
  // by its dead process id and taken over by tryLock.
  QLockFile lock(lock_path());
  lock.tryLock(kLockTimeoutMs);  // without it (an unwritable folder) we still decide, only less safely
  if (SignalRunningCopy()) return false;
  // Nobody answers: a socket file left by a crashed copy must not block us.
  QLocalServer::removeServer(server_name_);
  server_.listen(server_name_);
  return true;
}

bool SingleInstanceGuard::SignalRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(server_name_);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  socket.write(kActivateMessage);
  socket.waitForBytesWritten(kConnectTimeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectTimeoutMs);
  return true;
}

void SingleInstanceGuard::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Any connection is a request to come forward; the message itself carries nothing else.
    emit activationRequested();
  }
}

}  // namespace kx::app
