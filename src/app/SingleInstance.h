#pragma once

#include <QObject>

#include <functional>
#include <string>

class QLocalServer;

namespace karvo {

// The running instance listens on a Unix socket in the user's runtime folder; a second
// process hands it one request line and exits. Plain POSIX on the client side, so the
// forwarding process starts no toolkit at all.
std::string instanceSocketPath();

enum class ForwardResult { delivered, noInstance, failed };
ForwardResult forwardToRunningInstance(const std::string& request, std::string* reply);

// Serialises start-up: whoever holds the lock is, or is becoming, the instance.
class InstanceLock {
public:
    InstanceLock();
    ~InstanceLock();
    bool tryAcquire();
    bool waitAndAcquire(int timeoutMs);

private:
    int fd_ = -1;
};

class InstanceServer final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<std::string(const std::string& request)>;
    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    bool listen(QString* error);

private:
    void acceptConnection();

    Handler handler_;
    QLocalServer* server_ = nullptr;
};

} // namespace karvo
