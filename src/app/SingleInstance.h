// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <list>
#include <string>
#include <sys/types.h>

class QFileSystemWatcher;
class QSocketNotifier;

namespace karvo {

// The running instance listens on a Unix socket in its private folder (InstanceFolder.h); a
// second process hands it one request line and exits. Plain POSIX on the client side, so the
// forwarding process starts no toolkit at all.

enum class ForwardResult { delivered, noInstance, failed };
// On failed, error says why. A socket answered by another user counts as failed.
ForwardResult forwardToRunningInstance(const std::string& socketPath, const std::string& request,
                                       std::string* reply, std::string* error = nullptr);

// Serialises start-up: whoever holds the lock is, or is becoming, the instance.
class InstanceLock {
public:
    explicit InstanceLock(const std::string& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Why the lock file could not be opened, or empty.
    const std::string& error() const { return error_; }
    bool tryAcquire();

private:
    int fd_ = -1;
    std::string error_;
};

// Accepts requests on the instance socket. A client gets a short deadline for its line and
// at most maxConnections wait at once (the oldest idle one gives way), so idle connections
// cannot use up the descriptors; a socket that goes away is listened on again.
class InstanceServer final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<std::string(const std::string& request)>;
    struct Limits {
        std::chrono::milliseconds lineDeadline{1000};
        size_t maxConnections = 32;
    };

    InstanceServer(std::string socketPath, Handler handler, QObject* parent = nullptr);
    InstanceServer(std::string socketPath, Handler handler, Limits limits, QObject* parent);
    ~InstanceServer() override;

    bool listen(std::string* error);
    size_t waitingConnections() const { return connections_.size(); }

private:
    class Connection;

    bool bindAndListen(std::string* error);
    void closeListener();
    void acceptPending();
    void listenAgain(const std::string& why);
    void checkSocketFile();
    void admit(int fd);
    void readFrom(Connection* connection);
    void drop(Connection* connection);

    std::string path_;
    Handler handler_;
    Limits limits_;
    int listenFd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    QSocketNotifier* acceptNotifier_ = nullptr;
    QFileSystemWatcher* watcher_ = nullptr;
    std::list<Connection*> connections_; // oldest first
};

} // namespace karvo
