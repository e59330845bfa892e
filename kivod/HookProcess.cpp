#include "HookProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kivo {
namespace {

std::vector<char*> pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> list;
    list.reserve(strings.size() + 1);
    for (const std::string& text : strings)
        list.push_back(const_cast<char*>(text.c_str()));
    list.push_back(nullptr);
    return list;
}

// The file a command's first word names: itself when it holds a '/', else
// the first executable file of that name in PATH (the usual folders
// without one), as execvp() looks; empty, with the error number, when there
// is none. Looked up here, as the child may only make async-signal-safe
// calls.
std::string programPath(const std::string& name, int& error)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    error = ENOENT;
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty())
            continue;
        const std::string candidate = std::string(dir) + "/" + name;
        struct stat file {};
        if (stat(candidate.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
            continue;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        error = EACCES;
    }
    return {};
}

// The child between fork() and exec: async-signal-safe calls only. Any
// failure goes to report as its error number.
[[noreturn]] void becomeHook(const char* program, char* const* argv, char* const* envp, int output, int report)
{
    // Its own group, so a time-out reaches all it starts.
    setpgid(0, 0);
    // Caught signals go back to their default at exec, ignored ones do not.
    // sigaction() refuses the C library's own two signals, which it catches.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int input = open("/dev/null", O_RDONLY);
    if (chdir("/") == 0 && input >= 0 && dup2(input, STDIN_FILENO) >= 0 && dup2(output, STDOUT_FILENO) >= 0 &&
        dup2(output, STDERR_FILENO) >= 0 &&
        // Whatever the libraries opened without close-on-exec stays behind;
        // the report pipe stays open until exec.
        close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        execve(program, argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
    _exit(127);
}

} // namespace

std::unique_ptr<HookProcess> HookProcess::start(const std::vector<std::string>& argv,
                                                const std::vector<std::string>& environment, int& error)
{
    const std::string program = programPath(argv[0], error);
    if (program.empty())
        return nullptr;
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(environment);
    int output[2];
    int report[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        error = errno;
        return nullptr;
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        close(output[0]);
        close(output[1]);
        return nullptr;
    }

    // No handler of kivod's may run in the child before it resets them.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = fork();
    if (pid == 0)
        becomeHook(program.c_str(), args.data(), envp.data(), output[1], report[1]);
    error = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(output[1]);
    close(report[1]);
    if (pid < 0) {
        close(output[0]);
        close(report[0]);
        return nullptr;
    }
    // Nothing comes when exec worked: the pipe closed with it.
    int failed = 0;
    ssize_t got = 0;
    while ((got = read(report[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == sizeof failed) {
        waitpid(pid, nullptr, 0);
        close(output[0]);
        error = failed;
        return nullptr;
    }
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    // Our own unreaped child: its id cannot go to another process meanwhile.
    // The system call itself: glibc 2.36's <sys/pidfd.h> declares
    // pidfd_open() without C linkage, so C++ cannot link it.
    const int endFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (endFd < 0) {
        error = errno;
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(output[0]);
        return nullptr;
    }
    error = 0;
    return std::unique_ptr<HookProcess>(new HookProcess(pid, endFd, output[0]));
}

HookProcess::HookProcess(pid_t pid, int endFd, int outputFd) : pid_(pid), endFd_(endFd), outputFd_(outputFd) {}

HookProcess::~HookProcess()
{
    if (!reaped_) {
        signalGroup(SIGKILL);
        reap();
    }
    closeOutput();
    close(endFd_);
}

std::string HookProcess::readOutput()
{
    std::string bytes;
    char buffer[4096];
    while (outputFd_ >= 0) {
        const ssize_t got = read(outputFd_, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<size_t>(got));
            // Bounded per call, so one hook's flood cannot hold the others.
            if (bytes.size() >= 16 * sizeof buffer)
                break;
        } else if (got == 0) {
            closeOutput();
        } else if (errno != EINTR) {
            if (errno != EAGAIN)
                closeOutput();
            break;
        }
    }
    return bytes;
}

void HookProcess::closeOutput()
{
    if (outputFd_ >= 0)
        close(outputFd_);
    outputFd_ = -1;
}

void HookProcess::signalGroup(int signal)
{
    if (!reaped_)
        kill(-pid_, signal);
}

HookProcess::Ending HookProcess::reap()
{
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    if (WIFSIGNALED(status))
        return Ending{true, WTERMSIG(status)};
    return Ending{false, WEXITSTATUS(status)};
}

} // namespace kivo
