#include "app/certificate_gui/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <cerrno>
#include <cstdlib>

namespace kx::app {

namespace {

constexpr char kActivateMessage[] = "activate\n";
constexpr int kConnectTimeoutMs = 1000;
// Long enough for a busy first copy to take its lock, short enough not to hang a start.
constexpr int kLockTimeoutMs = 10000;

// A real folder (not a link) of this user's that nobody else may enter or change.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st {};
  if (lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

QString SingleInstanceServerName(const QString& caption) {
  QString name;
  for (const QChar c : caption.toLower()) name += (c.isLetterOrNumber() ? c : QChar(u'-'));
  return name + QStringLiteral("-") + QString::number(getuid());
}

QString PrivateRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/' && IsPrivateFolder(runtime)) return QFile::decodeName(runtime);

  const QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/kestrolux-") +
                                              QString::number(getuid()));
  if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return {};
  // An existing folder is taken only when it is ours: one made by another user, or a
  // link, is not trusted. Ours but open to others is closed first.
  struct stat st {};
  if (lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077)) {
    chmod(folder.constData(), 0700);
  }
  return IsPrivateFolder(folder) ? QFile::decodeName(folder) : QString();
}

long PeerUserId(qintptr socket_descriptor) {
  if (socket_descriptor < 0) return -1;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(static_cast<int>(socket_descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return -1;
  return static_cast<long>(peer.uid);
}

SingleInstanceGuard::SingleInstanceGuard(const QString& caption, QObject* parent)
    : QObject(parent), folder_(PrivateRuntimeFolder()) {
  if (!folder_.isEmpty()) server_name_ = folder_ + QStringLiteral("/") + SingleInstanceServerName(caption);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::OnNewConnection);
}

QString SingleInstanceGuard::lock_path() const {
  return server_name_.isEmpty() ? QString() : server_name_ + QStringLiteral(".lock");
}

bool SingleInstanceGuard::TryBecomeFirst() {
  // Without a private folder there is no place to meet safely: run as a copy of its own.
  if (server_name_.isEmpty()) return true;
  // The lock is held only while deciding; a lock left by a crashed start is recognised
  // by its dead process id and taken over by tryLock.
  QLockFile lock(lock_path());
  lock.tryLock(kLockTimeoutMs);
  if (SignalRunningCopy()) return false;
  // Nobody of ours answers: a socket file left by a crashed copy must not block us.
  QLocalServer::removeServer(server_name_);
  server_.listen(server_name_);
  return true;
}

bool SingleInstanceGuard::SignalRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(server_name_);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  if (PeerUserId(socket.socketDescriptor()) != static_cast<long>(getuid())) {
    socket.abort();
    return false;
  }
  socket.write(kActivateMessage);
  socket.waitForBytesWritten(kConnectTimeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectTimeoutMs);
  return true;
}

void SingleInstanceGuard::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Only a start of the same user may bring the window forward.
    if (PeerUserId(socket->socketDescriptor()) != static_cast<long>(getuid())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Any connection is a request to come forward; the message itself carries nothing else.
    emit activationRequested();
  }
}

}  // namespace kx::app
