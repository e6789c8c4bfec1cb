// The ormel-desktop command: holds SIGTERM and SIGINT, then starts the program proper in its
// place (same process, arguments and environment). Linked statically, so that no dynamic
// loader runs before the first line of main: a quit signal from then on waits, across the
// exec and the tens of milliseconds the loader takes to map the program's libraries, until
// the program has its handlers in place and lets it through.
//
// Kept to the C library's system calls: this runs on every start, and must cost well under a
// millisecond.
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

// Where the program proper lies, relative to the folder of this command; the build tree has the
// same layout as an installed tree.
static const char program_from_here[] = ORMEL_PROGRAM_FROM_LAUNCHER;

static void write_all(const char* text) {
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= (size_t)n;
    }
}

// One line on standard error, in the words a shell uses when it cannot start a command, and
// its status: 127 for a file that is not there, 126 for one that cannot be run.
static int fail(const char* what, const char* file, int error) {
    write_all("ormel-desktop: ");
    write_all(what);
    write_all(file);
    write_all(": ");
    write_all(strerror(error));
    write_all("\n");
    return error == ENOENT ? 127 : 126;
}

int main(int argc, char** argv) {
    (void)argc;
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    // The blocked set and what is pending survive exec; the program unblocks both once its
    // handlers are in place.
    sigprocmask(SIG_BLOCK, &quit, NULL);

    // This command's own file, symbolic links resolved, whatever the user typed.
    char path[PATH_MAX + sizeof program_from_here];
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0 || length >= PATH_MAX) {
        return fail("cannot find its own folder: ", "/proc/self/exe", length < 0 ? errno : ENAMETOOLONG);
    }
    size_t folder = (size_t)length;
    while (folder > 0 && path[folder - 1] != '/') --folder;
    // The terminating zero comes with it.
    memcpy(path + folder, program_from_here, sizeof program_from_here);

    execv(path, argv);
    return fail("cannot execute ", path, errno);
}
