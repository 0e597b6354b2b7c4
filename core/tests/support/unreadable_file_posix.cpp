/*
 * Binds a Unix domain socket at the path, which leaves an entry there that can't be opened as a
 * file. The descriptor is also the state: -1 means not ready, and makes a repeated release() do
 * nothing.
 */
#include "support/unreadable_file.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

namespace tavrin::testing {

UnreadableFile::UnreadableFile(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::create_directories(path_.parent_path());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path_.string();
    // The name and its closing null must both fit: a 108-byte sun_path takes at most 107 bytes.
    if (name.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0) return;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return;
    }
    socket_ = s;
}

UnreadableFile::~UnreadableFile() { release(); }

bool UnreadableFile::ready() const { return socket_ >= 0; }

void UnreadableFile::release() {
    if (socket_ < 0) return;
    ::close(socket_);
    socket_ = -1;
    std::error_code ec;
    // Closing a bound socket leaves its entry in the folder, so that is removed separately.
    std::filesystem::remove(path_, ec);
}

}  // namespace tavrin::testing
