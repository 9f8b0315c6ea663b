#include "store/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavlex::store {

namespace {

Error os_error(const std::string& what, const std::string& path) {
  return make_error(ErrorCode::Io, what + " " + path + ": " + std::strerror(errno));
}

bool ofd_lock(int fd, int cmd, short type, std::uint64_t offset, std::uint64_t length) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  for (;;) {
    if (fcntl(fd, cmd, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

Result<File> File::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return make_error(ErrorCode::NotFound, "no such file: " + path);
    return os_error("cannot open", path);
  }
  File f;
  f.fd_ = fd;
  f.path_ = path;
  return f;
}

Result<File> File::create(const std::string& path, bool replace) {
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return make_error(ErrorCode::Invalid, "file exists: " + path);
    return os_error("cannot create", path);
  }
  File f;
  f.fd_ = fd;
  f.path_ = path;
  return f;
}

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Result<std::size_t> File::read_some_at(std::uint64_t offset, void* buf, std::size_t n) const {
  std::size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return os_error("cannot read", path_);
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

Status File::read_at(std::uint64_t offset, void* buf, std::size_t n) const {
  auto r = read_some_at(offset, buf, n);
  if (!r) return r.error();
  if (*r != n)
    return make_error(ErrorCode::Corrupt, path_ + ": file ends at byte " + std::to_string(offset + *r) +
                                              ", expected " + std::to_string(offset + n));
  return {};
}

Status File::write_at(std::uint64_t offset, const void* buf, std::size_t n) {
  std::size_t done = 0;
  const auto* p = static_cast<const char*>(buf);
  while (done < n) {
    const ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return os_error("cannot write", path_);
    }
    done += static_cast<std::size_t>(r);
  }
  return {};
}

Result<std::uint64_t> File::size() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) return os_error("cannot stat", path_);
  return static_cast<std::uint64_t>(st.st_size);
}

Status File::truncate(std::uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return os_error("cannot truncate", path_);
  return {};
}

Status File::sync() {
  if (::fdatasync(fd_) != 0) return os_error("cannot flush", path_);
  return {};
}

bool File::try_lock(std::uint64_t offset, std::uint64_t length, LockKind kind) {
  return ofd_lock(fd_, F_OFD_SETLK, kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length);
}

Status File::lock(std::uint64_t offset, std::uint64_t length, LockKind kind) {
  if (ofd_lock(fd_, F_OFD_SETLKW, kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length)) return {};
  return os_error("cannot lock", path_);
}

void File::unlock(std::uint64_t offset, std::uint64_t length) { ofd_lock(fd_, F_OFD_SETLK, F_UNLCK, offset, length); }

bool file_exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<std::uint64_t> file_size(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return make_error(ErrorCode::NotFound, "no such file: " + path);
    return os_error("cannot stat", path);
  }
  return static_cast<std::uint64_t>(st.st_size);
}

Status rename_file(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return os_error("cannot rename " + from + " to", to);
  return {};
}

Status erase_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return make_error(ErrorCode::NotFound, "no such file: " + path);
    return os_error("cannot erase", path);
  }
  return {};
}

Status link_file(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return os_error("cannot link " + from + " to", to);
  return {};
}

Status sync_directory(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_error("cannot open directory", dir);
  const bool ok = ::fsync(fd) == 0;
  Status s = ok ? Status() : Status(os_error("cannot flush directory", dir));
  ::close(fd);
  return s;
}

}  // namespace tavlex::store
