#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace karvo {

std::string instanceSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir = runtime && *runtime ? runtime : "/tmp";
    if (!(runtime && *runtime))
        return dir + "/" KARVO_APP_ID "-" + std::to_string(getuid()) + ".socket";
    return dir + "/" KARVO_APP_ID ".socket";
}

ForwardResult forwardToRunningInstance(const std::string& request, std::string* reply) {
    const std::string path = instanceSocketPath();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return ForwardResult::failed;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ForwardResult::failed;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        close(fd);
        return (err == ENOENT || err == ECONNREFUSED) ? ForwardResult::noInstance
                                                      : ForwardResult::failed;
    }
    const std::string line = request + "\n";
    size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = write(fd, line.data() + sent, line.size() - sent);
        if (n <= 0) {
            close(fd);
            return ForwardResult::failed;
        }
        sent += static_cast<size_t>(n);
    }
    // The reply says the request was taken; a peer that hangs up first did not take it.
    std::string answer;
    char buf[256];
    while (answer.find('\n') == std::string::npos) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        answer.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (answer.find('\n') == std::string::npos)
        return ForwardResult::failed;
    if (reply)
        *reply = answer.substr(0, answer.find('\n'));
    return ForwardResult::delivered;
}

InstanceLock::InstanceLock() {
    const std::string path = instanceSocketPath() + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        close(fd_);
}

bool InstanceLock::tryAcquire() {
    return fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

bool InstanceLock::waitAndAcquire(int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (tryAcquire())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::acceptConnection);
}

bool InstanceServer::listen(QString* error) {
    const QString path = QString::fromStdString(instanceSocketPath());
    // We hold the instance lock, so a socket file left here belongs to a dead instance.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        if (error)
            *error = server_->errorString();
        return false;
    }
    return true;
}

void InstanceServer::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Only the same user may drive the instance, whatever the socket's mode says.
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred,
                       &len) != 0 ||
            cred.uid != getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 4096)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(4096).trimmed();
            const std::string reply = handler_(line.toStdString());
            socket->write(QByteArray::fromStdString(reply + "\n"));
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

} // namespace karvo
