// A file that is there but can't be read, as when another program holds it: the fixture of the
// tests of files that are left alone and read again later. A folder would not do: a folder in a
// file's place is moved aside, not waited for.
#pragma once

#include <filesystem>

namespace tavrin::testing {

class UnreadableFile {
public:
    // On Windows an empty file held open without sharing, as an editor or a backup program may;
    // elsewhere a socket, which nobody can open as a file.
    explicit UnreadableFile(std::filesystem::path path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    // Whether it could be made.
    bool ready() const;
    // Lets go and removes it, so that the real file can be written in its place.
    void release();

private:
    std::filesystem::path path_;
    void* handle_ = nullptr;  // Windows: the file's handle
    int socket_ = -1;         // elsewhere: the socket bound at the path
};

}  // namespace tavrin::testing
