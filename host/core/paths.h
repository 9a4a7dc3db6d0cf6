// File paths as users write them (Linux or Windows form; the workbench runs on Windows and under
// Wine) and texts quoted in messages.
#pragma once

#include <string>
#include <string_view>

namespace core {

// "/x", "\x", "C:\x" or "C:/x": not relative to any folder.
bool is_absolute(std::string_view path);
// The folder part of a path; "." for a bare file name.
std::string folder_of(std::string_view path);
// `name` inside `folder`, with the kind of separator the folder already uses ("/" when it uses
// none), so that a path is shown with one kind of separator; an absolute name is kept as it is.
std::string join_path(std::string_view folder, std::string_view name);
// A file name without its folder and its last extension.
std::string file_stem(std::string_view path);

// `text` in double quotes for an error message, cut to about 80 characters ("...") so that a
// huge line of bad input does not flood the terminal.
std::string quote(std::string_view text);

}  // namespace core
