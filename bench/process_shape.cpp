// The conversion's four program starts in the conversion's shape, doing
// nothing else: started without an argument it starts itself twice and
// waits for each; the first becomes a third program, as command becomes
// fumenout, and the second ends at once, as command does after a del.
// Linked as the three programs are, it is the floor under a conversion.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace {

int start_and_wait(char* self, const char* argument) {
  char* argv[] = {self, const_cast<char*>(argument), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, self, nullptr, nullptr, argv, environ) != 0) return 1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "become") {
    char* next[] = {argv[0], const_cast<char*>("end"), nullptr};
    execv(argv[0], next);
    return 1;
  }
  if (argc > 1) return 0;
  const int first = start_and_wait(argv[0], "become");
  const int second = start_and_wait(argv[0], "end");
  return first != 0 ? first : second;
}
