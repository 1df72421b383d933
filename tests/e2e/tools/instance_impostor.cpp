// SPDX-License-Identifier: GPL-3.0-or-later
// Another user's stand-in for the instance: listens on the socket path it is given, answers
// "ok" to every line as the instance would, and appends the line to the log file, so that a
// test can tell whether a request went where it must not. Says "ready" on descriptor 3 once
// it listens, then runs until it is killed.
//
//   instance_impostor SOCKET LOG

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(argv[1]);
    if (length >= sizeof addr.sun_path)
        return 2;
    std::memcpy(addr.sun_path, argv[1], length + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 16) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    // Whoever looks for an instance here may connect.
    chmod(argv[1], 0777);
    (void)!write(3, "ready\n", 6);
    close(3);
    for (;;) {
        const int c = accept(fd, nullptr, nullptr);
        if (c < 0)
            continue;
        std::string line;
        char ch;
        while (line.size() < 4096 && read(c, &ch, 1) == 1 && ch != '\n')
            line += ch;
        // A client that looked and left said nothing.
        FILE* log = line.empty() ? nullptr : std::fopen(argv[2], "a");
        if (log) {
            std::fprintf(log, "%s\n", line.c_str());
            std::fclose(log);
        }
        (void)!write(c, "ok\n", 3);
        close(c);
    }
}
