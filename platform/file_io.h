#pragma once
// Whole-file reads bounded to the read buffer, and saves that never destroy what they should not:
// a failed save leaves the old file, and a save never replaces a link, a device or a folder.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace terra {

// Reads at most limit bytes of the file into out (a longer file is read only up to the limit,
// as the loaders' read buffer holds). Returns an empty string, or a message naming the file.
std::string ReadFileBounded(const std::string& path, size_t limit, std::string& out,
                            bool* truncated = nullptr);

// A save in progress, decided by what stands at the target:
// - nothing or a regular file: the bytes go to a new temporary file beside it (a unique name,
//   created exclusively), which is renamed over the target only once all of it is written and
//   synced; an existing file's permission bits are kept;
// - a symbolic link: the file it leads to is saved that way (the link stays a link);
// - a character device, FIFO or socket (/dev/null, /dev/stdout, a pipe): written directly, never
//   renamed over;
// - "-": standard output;
// - a folder or a block device: refused.
// Dropping a save that was not committed leaves the target as it was.
class FileSave {
 public:
  explicit FileSave(const std::string& path);
  ~FileSave();
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;

  // Empty while the save can go on; else the message, naming the file and the reason.
  const std::string& error() const { return error_; }
  bool Write(std::string_view bytes);
  // Makes what was written the target's content. Returns an empty string or the message.
  std::string Commit();

 private:
  void Fail(const std::string& what, int err);

  std::string path_;     // as the user named it, for messages
  std::string target_;   // what is replaced: the path, or where its link leads
  std::string temp_;     // the temporary beside target_, empty when written directly
  int fd_ = -1;
  bool direct_ = false;  // a device, FIFO, socket or standard output
  bool committed_ = false;
  std::string error_;
};

// Writes bytes as FileSave does. Returns an empty string or the message.
std::string WriteFileAtomic(const std::string& path, std::string_view bytes);

// Refuses outputs that would destroy an input or each other before anything is written: an
// output that is the same file as an input (same device and inode, also through a link), or two
// outputs naming one file. "-" (standard output) is never an input's file. Returns an empty
// string or the message.
std::string CheckOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

// Folder part of a path, ending in '/', or "./" when the path has none.
std::string FolderOf(const std::string& path);

}  // namespace terra
