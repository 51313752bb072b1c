#include "platform/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace terra {

std::string ReadFileBounded(const std::string& path, size_t limit, std::string& out,
                            bool* truncated) {
  out.clear();
  if (truncated) *truncated = false;
  // A folder opens for reading like a file and fails only when read, after the buffer was sized
  // by the length it reports; tell it apart before that (O_DIRECTORY opens nothing else).
  if (const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY); folder >= 0) {
    ::close(folder);
    return path + ": is a directory";
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return path + ": cannot open: " + std::strerror(errno);
  // Size the buffer by the file, not the limit: most files are far smaller than the bound.
  size_t want = limit;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    if (end >= 0 && static_cast<unsigned long>(end) < limit) want = static_cast<size_t>(end) + 1;
    std::rewind(f);
  }
  out.resize(want);
  size_t got = std::fread(out.data(), 1, want, f);
  if (got == want && want < limit) {
    // The file grew since it was measured: read on up to the bound.
    out.resize(limit);
    got += std::fread(out.data() + got, 1, limit - got, f);
  }
  const int readError = errno;  // before anything else can set it
  const bool failed = std::ferror(f) != 0;
  if (truncated && !failed && got == limit) *truncated = std::fgetc(f) != EOF;
  std::fclose(f);
  out.resize(got);
  if (failed) {
    if (readError == EISDIR) return path + ": is a directory";
    return path + ": cannot read: " + std::strerror(readError);
  }
  return {};
}

std::string WriteFileAtomic(const std::string& path, std::string_view bytes) {
  const std::string tmp = path + ".tmp" + std::to_string(getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return path + ": cannot write: " + std::strerror(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string msg = path + ": cannot write: " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return msg;
    }
    done += static_cast<size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    const std::string msg = path + ": cannot write: " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return msg;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    const std::string msg = path + ": cannot write: " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return msg;
  }
  return {};
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

}  // namespace terra
