// The ormel-desktop command: holds SIGTERM and SIGINT, then starts the program proper in its
// place (same process, arguments and environment). Linked statically, so that no dynamic
// loader runs before the first line of main: a quit signal from then on waits, across the
// exec and the tens of milliseconds the loader takes to map the program's libraries, until
// the program has its handlers in place and lets it through.
//
// Kept to the C library's system calls: this runs on every start, and must cost well under a
// millisecond.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string_view>

namespace {

// Where the program proper lies, relative to the folder of this command; the build tree has the
// same layout as an installed tree.
constexpr std::string_view program_from_here = ORMEL_PROGRAM_FROM_LAUNCHER;

void write_all(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// One line on standard error, in the words a shell uses when it cannot start a command, and
// its status: 127 for a file that is not there, 126 for one that cannot be run.
[[nodiscard]] int fail(std::string_view what, std::string_view file, int error) {
    write_all("ormel-desktop: ");
    write_all(what);
    write_all(file);
    write_all(": ");
    write_all(std::strerror(error));
    write_all("\n");
    return error == ENOENT ? 127 : 126;
}

}  // namespace

int main(int /*argc*/, char** argv) {
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    // The blocked set and what is pending survive exec; the program unblocks both once its
    // handlers are in place.
    sigprocmask(SIG_BLOCK, &quit, nullptr);

    // This command's own file, symbolic links resolved, whatever the user typed.
    char path[PATH_MAX + program_from_here.size() + 1];
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0 || length >= PATH_MAX) {
        return fail("cannot find its own folder: ", "/proc/self/exe", length < 0 ? errno : ENAMETOOLONG);
    }
    const std::string_view self(path, static_cast<std::size_t>(length));
    const std::size_t folder = self.rfind('/') + 1;
    program_from_here.copy(path + folder, program_from_here.size());
    path[folder + program_from_here.size()] = '\0';

    execv(path, argv);
    return fail("cannot execute ", path, errno);
}
