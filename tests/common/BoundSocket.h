/*
 * Creates a Unix stream socket and binds it to a file path, which leaves a socket file there as a
 * live program would; isBound reports whether the bind worked.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A Unix socket bound at `path`, as a running program leaves one; closed when it goes.
class BoundSocket
{
public:
    explicit BoundSocket (const juce::File& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto name = path.getFullPathName();
        // The path and its terminating zero must fit in sun_path; otherwise the socket stays
        // unbound.
        if (fd < 0 || name.getNumBytesAsUTF8() >= sizeof (address.sun_path))
            return;
        std::strcpy (address.sun_path, name.toRawUTF8());
        bound = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    }
    ~BoundSocket()
    {
        if (fd >= 0)
            ::close (fd);
    }
    bool isBound() const { return bound; }

private:
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool bound = false;
};
