#pragma once

// The file operations of the self-update, behind an interface so that a test
// can make one of them fail as a full disk would. localUpdateFiles() works on
// the real file system; paths are bytes as the file system takes them.

#include <memory>
#include <string>
#include <string_view>

namespace mirvaly {

// A file being written, from its first byte on.
class DownloadFile {
public:
    virtual ~DownloadFile() = default;
    // Appends the bytes as they are; false when they could not all be written.
    virtual bool append(std::string_view bytes) = 0;
    // Writes out what is buffered and closes; false when any write failed.
    virtual bool close() = 0;
};

class UpdateFiles {
public:
    virtual ~UpdateFiles() = default;
    virtual bool exists(const std::string& path) = 0;
    // True when nothing is left at `path` afterwards, also when nothing was.
    virtual bool remove(const std::string& path) = 0;
    // A new empty file at `path` (an existing one is emptied); null when it
    // cannot be made.
    virtual std::unique_ptr<DownloadFile> create(const std::string& path) = 0;
    // Up to `count` bytes from the start of the file; empty when it cannot be
    // read.
    virtual std::string readHead(const std::string& path, size_t count) = 0;
    // Lets everyone who may read the file run it; false when refused.
    virtual bool makeExecutable(const std::string& path) = 0;
};

std::unique_ptr<UpdateFiles> localUpdateFiles();

}  // namespace mirvaly
