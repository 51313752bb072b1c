#pragma once
// Whole-file reads bounded to the read buffer, and saves that never leave a half-written target.
#include <cstddef>
#include <string>
#include <string_view>

namespace terra {

// Reads at most limit bytes of the file into out (a longer file is read only up to the limit,
// as the loaders' read buffer holds). Returns an empty string, or a message naming the file.
std::string ReadFileBounded(const std::string& path, size_t limit, std::string& out,
                            bool* truncated = nullptr);

// Writes bytes to a temporary file beside path and renames it over path, so a failed save
// (full disk, no permission) keeps the old file. Returns an empty string or the message.
std::string WriteFileAtomic(const std::string& path, std::string_view bytes);

// Folder part of a path, ending in '/', or "./" when the path has none.
std::string FolderOf(const std::string& path);

}  // namespace terra
