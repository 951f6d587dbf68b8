/*
 * A test peer for TCP on loopback. The constructor opens a non-blocking listener on the given
 * port; with port 0 the system picks a free one, and getsockname puts the bound number into port_.
 * tryAccept takes one client on that listener, or connectTo dials out instead; both leave client_
 * non-blocking. send retries partial writes within a bounded wait, poll drains whatever is
 * readable into received_, close ends the connection normally and reset aborts it.
 */
#include "peers/tcppeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}
}  // namespace

TcpPeer::TcpPeer(uint16_t Port)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a = loopback(Port);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        closeListener();
        return;
    }
    port_ = ntohs(a.sin_port);
}

TcpPeer::~TcpPeer()
{
    close();
    closeListener();
}

void TcpPeer::closeListener()
{
    if (listener_ >= 0)
        ::close(listener_);
    listener_ = -1;
}

bool TcpPeer::tryAccept()
{
    // Only one client at a time: while one is held, no further connection is accepted. The
    // non-blocking listener makes this return false at once when nobody is waiting.
    if (client_ < 0 && listener_ >= 0)
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return client_ >= 0;
}

bool TcpPeer::connectTo(uint16_t port)
{
    close();
    // The connect itself blocks; the socket is switched to non-blocking only once it is connected.
    client_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = loopback(port);
    if (client_ < 0 || ::connect(client_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close();
        return false;
    }
    ::fcntl(client_, F_SETFL, ::fcntl(client_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool TcpPeer::send(const QByteArray& data)
{
    qsizetype done = 0;
    // At most 2000 rounds, each waiting up to 5 ms for room when the buffer is full, so a stuck
    // peer ends the send after about 10 s. MSG_NOSIGNAL turns a closed peer into an EPIPE error,
    // which returns false, instead of a SIGPIPE.
    for (int round = 0; round < 2000 && done < data.size(); ++round) {
        const ssize_t n = ::send(client_, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd p{client_, POLLOUT, 0};
            ::poll(&p, 1, 5);
        }
    }
    return done == data.size();
}

bool TcpPeer::poll()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(client_, buf, sizeof buf, 0);
        // Returns true only when the connection is still open and nothing is left to read; 0 from
        // recv (orderly close) or a real error gives false.
        if (n > 0)
            received_.append(buf, n);
        else
            return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

void TcpPeer::close()
{
    if (client_ >= 0)
        ::close(client_);
    client_ = -1;
}

void TcpPeer::reset()
{
    if (client_ < 0)
        return;
    // Lingering with a zero timeout makes close send a reset and drop any unsent data, instead of
    // an orderly shutdown.
    const linger l{1, 0};
    ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close();
}
