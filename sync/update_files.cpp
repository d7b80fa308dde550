/*
 * Implements the self-update's file operations on the real file system with std::filesystem and
 * file streams. create opens the file truncated, in binary mode, and hands the stream to a
 * LocalDownloadFile, which owns it until close. append and close report the stream's state, so a
 * failed earlier write also makes close return false. Filesystem errors are taken through
 * std::error_code and come back as false rather than as exceptions.
 */
#include "sync/update_files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace mirvaly {
namespace {

namespace fs = std::filesystem;

class LocalDownloadFile : public DownloadFile {
public:
    explicit LocalDownloadFile(std::ofstream out) : m_out(std::move(out)) {}

    bool append(std::string_view bytes) override {
        m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(m_out);
    }

    bool close() override {
        // A stream that is no longer open gives false, so a second close reports failure.
        if (!m_out.is_open())
            return false;
        m_out.close();
        return static_cast<bool>(m_out);
    }

private:
    std::ofstream m_out;
};

class LocalUpdateFiles : public UpdateFiles {
public:
    bool exists(const std::string& path) override {
        std::error_code ec;
        return fs::exists(path, ec);
    }

    bool remove(const std::string& path) override {
        std::error_code ec;
        fs::remove(path, ec);
        // Evaluated left to right: !ec reads remove's own error before symlink_status reuses ec.
        // symlink_status also sees a dangling link, so such a link left behind counts as failure,
        // while a path that never existed counts as success.
        return !ec && !fs::exists(fs::symlink_status(path, ec));
    }

    std::unique_ptr<DownloadFile> create(const std::string& path) override {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            return nullptr;
        return std::make_unique<LocalDownloadFile>(std::move(out));
    }

    std::string readHead(const std::string& path, size_t count) override {
        std::ifstream in(path, std::ios::binary);
        // The buffer is sized to count and then cut to gcount, so a short file gives fewer bytes
        // and an unopenable one gives an empty string.
        std::string head(count, '\0');
        in.read(head.data(), static_cast<std::streamsize>(count));
        head.resize(static_cast<size_t>(in.gcount()));
        return head;
    }

    bool makeExecutable(const std::string& path) override {
        std::error_code ec;
        const fs::perms perms = fs::status(path, ec).permissions();
        if (ec)
            return false;
        // The owner always gets execute; group and others get it only where they already read,
        // e.g. rw-r----- becomes rwxr-x---.
        fs::perms add = fs::perms::owner_exec;
        if ((perms & fs::perms::group_read) != fs::perms::none)
            add |= fs::perms::group_exec;
        if ((perms & fs::perms::others_read) != fs::perms::none)
            add |= fs::perms::others_exec;
        fs::permissions(path, add, fs::perm_options::add, ec);
        return !ec;
    }
};

}  // namespace

std::unique_ptr<UpdateFiles> localUpdateFiles() {
    return std::make_unique<LocalUpdateFiles>();
}

}  // namespace mirvaly
