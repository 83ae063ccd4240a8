// The real spawn: fork and exec without a shell, wait for the child.
#include "platform/spawn.h"

#include "platform/ioport.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// True only for an existing regular file this process may execute, so a directory with execute
// permission fails the S_ISREG test.
bool executable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

class real_spawn : public host_spawn {
  public:
    int run(const std::vector<std::string>& argv) override {
        if (argv.empty()) return -1;
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);

        // The parent ignores SIGINT and SIGQUIT while it waits, so a Ctrl-C at the terminal ends
        // only the child; the old handlers come back after the wait.
        struct sigaction ignore {
        }, old_int{}, old_quit{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &old_int);
        ::sigaction(SIGQUIT, &ignore, &old_quit);
        pid_t pid = ::fork();
        // Ignored signals stay ignored across exec, so the child restores the defaults first; a
        // failed execv exits 127, which the parent returns as an ordinary status.
        if (pid == 0) {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGQUIT, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            ioport_release_in_child(); // the card's ports stay the mailbox's
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        int status = -1;
        if (pid > 0) {
            int ws = 0;
            // Retries a wait that a signal interrupted.
            while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
            }
            // A child ended by a signal gives -1, as a failed fork does.
            status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
        }
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
        return status;
    }
};

real_spawn the_real_spawn;
host_spawn* current = &the_real_spawn;

} // namespace

host_spawn& spawn_get() {
    return *current;
}
void spawn_install(host_spawn* s) {
    current = s ? s : &the_real_spawn;
}

// Example: PATH "/usr/bin::/bin" and name "vi" try /usr/bin/vi, skip the empty entry, try /bin/vi,
// then the current directory.
std::string find_program(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return executable(name) ? name : std::string();
    if (const char* path = std::getenv("PATH")) {
        std::string p = path;
        size_t start = 0;
        for (;;) {
            size_t end = p.find(':', start);
            std::string dir =
                p.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!dir.empty() && executable(dir + "/" + name)) return dir + "/" + name;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    // When getcwd fails, the current directory is not tried.
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) && executable(std::string(cwd) + "/" + name))
        return std::string(cwd) + "/" + name;
    return {};
}
