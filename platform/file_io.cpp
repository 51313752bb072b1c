#include "platform/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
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

namespace {

std::string Reason(int err) { return std::strerror(err); }

// Where a link finally leads, resolved as the kernel would; the last part may not exist yet (a
// link to a file that is still to be made).
bool ResolveLink(const std::string& link, std::string& out, int& err) {
  std::string at = link;
  for (int hops = 0; hops < 40; ++hops) {
    char buf[4096];
    const ssize_t n = ::readlink(at.c_str(), buf, sizeof buf - 1);
    if (n < 0) {
      if (errno == EINVAL) {  // not a link: the end of the chain
        out = at;
        return true;
      }
      if (errno == ENOENT) {  // a dangling link: save creates what it names
        out = at;
        return true;
      }
      err = errno;
      return false;
    }
    buf[n] = 0;
    const std::string to(buf);
    at = (!to.empty() && to[0] == '/') ? to : FolderOf(at) + to;
  }
  err = ELOOP;
  return false;
}

}  // namespace

FileSave::FileSave(const std::string& path) : path_(path) {
  if (path == "-") {
    fd_ = ::dup(STDOUT_FILENO);
    direct_ = true;
    if (fd_ < 0) Fail("cannot write to standard output", errno);
    return;
  }
  if (path.empty()) {
    error_ = "no file name to save to";
    return;
  }
  target_ = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    int err = 0;
    if (!ResolveLink(path, target_, err)) { Fail("cannot follow the link", err); return; }
  }
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) { Fail("cannot write", errno); return; }
  if (exists && S_ISDIR(st.st_mode)) {
    error_ = path_ + ": is a directory";
    return;
  }
  if (exists && S_ISBLK(st.st_mode)) {
    error_ = path_ + ": is a block device; not written";
    return;
  }
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    direct_ = true;
    if (fd_ < 0) Fail("cannot write", errno);
    return;
  }
  // A regular file or none: a temporary of our own beside it. The name is unique and made with
  // O_EXCL, so nothing that stands there (a link, another run's temporary) is ever followed.
  const mode_t mode = exists ? (st.st_mode & 07777) : 0666;
  const std::string folder = FolderOf(target_);
  std::string base = target_.substr(folder.size());
  if (base.empty()) base = "file";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = folder + "." + base + ".save-" + std::to_string(::getpid()) + "-" +
            std::to_string(attempt) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFFFF);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : mode);
    if (fd_ >= 0) break;
    if (errno != EEXIST) {
      temp_.clear();
      Fail("cannot write", errno);
      return;
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    Fail("cannot write", EEXIST);
    return;
  }
  // An existing file keeps its permission bits (the new file's otherwise follow the umask).
  if (exists && ::fchmod(fd_, mode) != 0) { Fail("cannot write", errno); return; }
}

FileSave::~FileSave() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void FileSave::Fail(const std::string& what, int err) {
  if (error_.empty()) error_ = path_ + ": " + what + ": " + Reason(err);
}

bool FileSave::Write(std::string_view bytes) {
  if (!error_.empty()) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write", errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string FileSave::Commit() {
  if (!error_.empty()) return error_;
  if (direct_) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("cannot write", errno);
    committed_ = error_.empty();
    return error_;
  }
  if (::fsync(fd_) != 0) Fail("cannot write", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("cannot write", errno);
  if (!error_.empty()) return error_;
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail("cannot write", errno);
    return error_;
  }
  committed_ = true;
  return {};
}

std::string WriteFileAtomic(const std::string& path, std::string_view bytes) {
  FileSave save(path);
  save.Write(bytes);
  return save.Commit();
}

namespace {

// What names one file: its device and inode when it exists, else the path as its folder
// resolves it (two outputs not yet made can still be one file).
std::string Identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  const std::string folder = FolderOf(path);
  char real[PATH_MAX];
  const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (::realpath(folder.c_str(), real)) return std::string(real) + "/" + name;
  return path;
}

}  // namespace

std::string CheckOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  std::vector<std::string> inputIds;
  for (const std::string& in : inputs) inputIds.push_back(Identity(in));
  std::vector<std::string> outputIds;
  for (const std::string& out : outputs) {
    // Writing to a device (standard output, /dev/null, a pipe) never replaces a file.
    struct stat st {};
    const bool device = out == "-" || (::stat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
    const std::string id = out == "-" ? "-" : Identity(out);
    if (!device)
      for (size_t i = 0; i < inputs.size(); ++i)
        if (id == inputIds[i])
          return out + ": is the input " + inputs[i] + "; choose another output file";
    for (size_t k = 0; k < outputIds.size(); ++k)
      if (id == outputIds[k] && !(device && out != "-"))
        return out + ": is also the output " + outputs[k] + "; give each output its own file";
    outputIds.push_back(id);
  }
  return {};
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

}  // namespace terra
