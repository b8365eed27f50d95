#pragma once
// Writing a whole buffer to a file descriptor.
#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace kx {

// Writes all of `data` to `fd`, going on after a short write or an
// interrupted one; false when the file takes no more.
inline bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace kx
