/*
 * Answers the settings tool's questions about a POSIX host by handing most of them to the
 * platform/posix helpers and the rest to stat and access. Where an answer is optional, an empty
 * one means the host or the conversion had none. CheckPlatform owns one set of services in parts_
 * and files() returns a reference into it, so the object must outlive its users.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "env_host.h"
#include "platform/posix/executable_path.h"
#include "platform/posix/host_names.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/terminal_text.h"

namespace sashirok::settings_tool::host {

std::vector<std::string> arguments(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and the range is empty instead of starting past
  // its end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::optional<std::string> own_directory() {
  const std::optional<std::string> self = posix::executable_path();
  if (!self) return std::nullopt;
  // /usr/bin/sashirok-env gives /usr/bin.
  return self->substr(0, self->rfind('/'));
}

std::optional<std::string> typed_sjis(std::string_view argument) {
  // The C locale passes bytes on unchanged, so UTF-8 is tried first.
  std::optional<std::string> sjis = posix::utf8_to_sjis(argument);
  if (!sjis) sjis = posix::from_terminal(argument);
  return sjis;
}

std::filesystem::path fs_path(const std::string& path) { return std::filesystem::path(path); }

std::string path_text(const std::filesystem::path& path) { return path.string(); }

struct CheckPlatform::Parts {
  // Declared before process, which is built from it: members are initialised in the order they
  // stand here.
  posix::PosixConsole console{-1, true};
  posix::PosixFileServices files;
  posix::PosixProcess process{console};
};

CheckPlatform::CheckPlatform() : parts_(std::make_unique<Parts>()) {}
CheckPlatform::~CheckPlatform() = default;

platform::Platform CheckPlatform::platform() {
  return platform::Platform{parts_->files, parts_->process, parts_->console};
}

platform::FileServices& CheckPlatform::files() { return parts_->files; }

dos::Version CheckPlatform::version() { return parts_->process.version(); }

std::optional<std::string> host_path(std::string_view name) { return posix::host_path(name); }

bool is_program(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

bool same_entry(const std::string& one, const std::string& other) {
  struct stat first;
  struct stat second;
  // stat follows links, so a link and its target count as one file.
  if (::stat(one.c_str(), &first) != 0 || ::stat(other.c_str(), &second) != 0) return true;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace sashirok::settings_tool::host
