// HookProcess: one run of a hook's command, started without a shell in a
// process group of its own (so a time-out stops all it started), in /, with
// stdin from /dev/null, stdout and stderr into one pipe, no other descriptor
// of kivod's, an empty signal mask and every signal at its default.
#ifndef KIVO_HOOKPROCESS_H
#define KIVO_HOOKPROCESS_H

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kivo {

class HookProcess {
public:
    // How a run ended, as waitpid() tells it.
    struct Ending {
        bool signalled = false;
        int code = 0; // the exit status, or the signal
    };

    // argv[0] is looked up in PATH when it has no '/'. Nothing and the
    // error number when it could not be started (missing, not executable).
    static std::unique_ptr<HookProcess> start(const std::vector<std::string>& argv,
                                              const std::vector<std::string>& environment, int& error);
    // One still running is killed with its group and reaped.
    ~HookProcess();
    HookProcess(const HookProcess&) = delete;
    HookProcess& operator=(const HookProcess&) = delete;

    // Readable once the process has ended (a pidfd).
    int endFd() const { return endFd_; }
    // Readable while output waits; -1 once the pipe is closed.
    int outputFd() const { return outputFd_; }
    // What the pipe holds now; closes it at its end.
    std::string readOutput();
    // Closes the pipe: a process the hook left behind may hold it open.
    void closeOutput();
    // To the whole group, while the process is not reaped (its id stays
    // the group's until then).
    void signalGroup(int signal);
    // Waits for the ended process and reaps it.
    Ending reap();

private:
    HookProcess(pid_t pid, int endFd, int outputFd);

    pid_t pid_;
    int endFd_;
    int outputFd_;
    bool reaped_ = false;
};

} // namespace kivo

#endif
