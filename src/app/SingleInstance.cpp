// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include "app/CommandLine.h"
#include "app/InstanceFolder.h"
#include "core/Log.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QStringBuilder>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace karvo {
namespace {

constexpr size_t maxLine = 4096;

bool toAddress(const std::string& path, sockaddr_un* addr) {
    *addr = {};
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// Whose process is at the other end of a connected Unix socket, or -1.
long peerUid(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return static_cast<long>(cred.uid);
}

} // namespace

ForwardResult forwardToRunningInstance(const std::string& socketPath, const std::string& request,
                                       std::string* reply, std::string* error) {
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return ForwardResult::failed;
    };
    sockaddr_un addr{};
    if (!toAddress(socketPath, &addr))
        return fail("the socket path is too long: " + socketPath);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(errnoText("socket"));
    // A wedged instance must not hold a shortcut press forever.
    const timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        close(fd);
        if (err == ENOENT || err == ECONNREFUSED)
            return ForwardResult::noInstance;
        errno = err;
        return fail(errnoText(("connect to " + socketPath).c_str()));
    }
    // Only our own instance gets the request, whoever managed to put a socket there.
    const long uid = peerUid(fd);
    if (uid != static_cast<long>(geteuid())) {
        close(fd);
        return fail(socketPath + " is answered by uid " + std::to_string(uid) +
                    ", not by this user");
    }
    const std::string line = request + "\n";
    size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            close(fd);
            return fail(errnoText("send"));
        }
        sent += static_cast<size_t>(n);
    }
    // The reply says the request was taken; a peer that hangs up first or stays silent past
    // the timeout did not take it.
    std::string answer;
    char buf[256];
    while (answer.find('\n') == std::string::npos && answer.size() < maxLine) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        answer.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (answer.find('\n') == std::string::npos)
        return fail("the instance did not answer");
    if (reply)
        *reply = answer.substr(0, answer.find('\n'));
    return ForwardResult::delivered;
}

InstanceLock::InstanceLock(const std::string& path) {
    // The folder is private, but a link here would still point the lock somewhere else.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errnoText(("cannot open " + path).c_str());
        return;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        error_ = path + " is not a file of this user";
        close(fd_);
        fd_ = -1;
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        close(fd_);
}

bool InstanceLock::tryAcquire() {
    return fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

class InstanceServer::Connection final : public QObject {
public:
    Connection(int socket, InstanceServer* server) : QObject(server), fd(socket) {
        notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, server,
                [server, this] { server->readFrom(this); });
        QTimer::singleShot(server->limits_.lineDeadline, this,
                           [server, this] { server->drop(this); });
    }
    ~Connection() override { shut(); }

    // At once, not when the object goes: a freed descriptor is what a flood needs back.
    void shut() {
        if (fd < 0)
            return;
        notifier->setEnabled(false);
        close(fd);
        fd = -1;
    }

    int fd;
    std::string buffer;
    QSocketNotifier* notifier = nullptr;
};

InstanceServer::InstanceServer(std::string socketPath, Handler handler, QObject* parent)
    : InstanceServer(std::move(socketPath), std::move(handler), Limits{}, parent) {}

InstanceServer::InstanceServer(std::string socketPath, Handler handler, Limits limits,
                               QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), handler_(std::move(handler)), limits_(limits) {
}

InstanceServer::~InstanceServer() {
    for (Connection* c : connections_)
        c->shut();
    closeListener();
}

bool InstanceServer::listen(std::string* error) {
    if (!bindAndListen(error))
        return false;
    // Someone may remove the socket file (a cleaner, a stray rm); the folder tells us.
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(QString::fromStdString(folderOf(path_)));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            &InstanceServer::checkSocketFile);
    return true;
}

bool InstanceServer::bindAndListen(std::string* error) {
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    sockaddr_un addr{};
    if (!toAddress(path_, &addr))
        return fail("the socket path is too long: " + path_);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(errnoText("socket"));
    // We hold the instance lock, so a socket file left here belongs to a dead instance.
    unlink(path_.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const std::string why = errnoText(path_.c_str());
        close(fd);
        return fail(why);
    }
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    listenFd_ = fd;
    acceptNotifier_ = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, &InstanceServer::acceptPending);
    return true;
}

void InstanceServer::closeListener() {
    if (listenFd_ < 0)
        return;
    // Called from the notifier's own signal too: disable now, delete later.
    acceptNotifier_->setEnabled(false);
    acceptNotifier_->deleteLater();
    acceptNotifier_ = nullptr;
    close(listenFd_);
    listenFd_ = -1;
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
        unlink(path_.c_str());
}

void InstanceServer::acceptPending() {
    while (listenFd_ >= 0) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        switch (errno) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;
        case EAGAIN:
            return;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            // Out of descriptors: the oldest waiting client gives one back, or we look
            // again shortly instead of spinning on a socket that stays readable.
            if (!connections_.empty()) {
                drop(connections_.front());
                continue;
            }
            acceptNotifier_->setEnabled(false);
            QTimer::singleShot(100, this, [this] {
                if (acceptNotifier_) {
                    acceptNotifier_->setEnabled(true);
                    acceptPending();
                }
            });
            return;
        default:
            listenAgain(std::string("failed (") + std::strerror(errno) + ")");
            return;
        }
    }
}

void InstanceServer::admit(int fd) {
    // Only the same user may drive the instance, whatever the socket's mode says.
    if (peerUid(fd) != static_cast<long>(geteuid())) {
        close(fd);
        return;
    }
    if (connections_.size() >= limits_.maxConnections)
        drop(connections_.front());
    auto* connection = new Connection(fd, this);
    connections_.push_back(connection);
    // A forwarding client writes its line before we get to it: answer at once.
    readFrom(connection);
}

void InstanceServer::readFrom(Connection* c) {
    if (c->fd < 0)
        return;
    char buf[512];
    for (;;) {
        const ssize_t n = read(c->fd, buf, sizeof buf);
        if (n > 0) {
            c->buffer.append(buf, static_cast<size_t>(n));
            if (c->buffer.find('\n') != std::string::npos || c->buffer.size() > maxLine)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return; // the rest of the line comes later, or the deadline does
        drop(c);    // hung up (or failed) before a whole line
        return;
    }
    const std::optional<std::string> line = requestLine(c->buffer, maxLine);
    if (!line) {
        drop(c);
        return;
    }
    const std::string reply = handler_(*line) + "\n";
    if (c->fd >= 0)
        (void)send(c->fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(c);
}

void InstanceServer::drop(Connection* c) {
    const auto it = std::find(connections_.begin(), connections_.end(), c);
    if (it == connections_.end())
        return;
    connections_.erase(it);
    c->shut();
    c->deleteLater();
}

void InstanceServer::checkSocketFile() {
    // The watcher forgets a folder that was removed and made again.
    const QString folder = QString::fromStdString(folderOf(path_));
    if (!watcher_->directories().contains(folder))
        watcher_->addPath(folder);
    struct stat st {};
    if (listenFd_ >= 0 && lstat(path_.c_str(), &st) != 0 && errno == ENOENT)
        listenAgain("was removed");
}

void InstanceServer::listenAgain(const std::string& why) {
    closeListener();
    const QString what =
        QStringLiteral("Request socket ") % QString::fromStdString(why) % QStringLiteral("; ");
    // A folder that went away with the socket is made again, private as before.
    const std::string unfit = checkPrivateFolder(folderOf(path_), true);
    std::string error = unfit.empty() ? std::string() : folderOf(path_) + " " + unfit;
    if (unfit.empty() && bindAndListen(&error)) {
        printLine(what % QStringLiteral("listening again at ") % QString::fromStdString(path_));
        const QString folder = QString::fromStdString(folderOf(path_));
        if (watcher_ && !watcher_->directories().contains(folder))
            watcher_->addPath(folder);
    } else {
        printLine(what % QStringLiteral("cannot listen again: ") % QString::fromStdString(error));
    }
}

} // namespace karvo
