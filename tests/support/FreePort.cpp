// Prints a UDP port that is free now: the system's choice for a socket bound
// to port 0, read back and released. The network tests hand it to the
// programs they start, so that two suites running at once take different
// ports.
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int main() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        close(fd);
        return 1;
    }
    close(fd);
    printf("%u\n", (unsigned)ntohs(a.sin_port));
    return 0;
}
