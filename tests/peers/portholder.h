#pragma once
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace peers {

// Another program holding a device open (/bin/sleep, the device its input) from construction on;
// with Flock it holds a flock on the device instead (flock(1) taking it, then running sleep).
class PortHolderProcess {
public:
    enum Hold { Open, Flock };
    explicit PortHolderProcess(const std::string& path, Hold hold = Open)
    {
        posix_spawn_file_actions_t open;
        posix_spawn_file_actions_init(&open);
        if (hold == Open)
            posix_spawn_file_actions_addopen(&open, 0, path.c_str(), O_RDWR | O_NOCTTY, 0);
        std::string device = path;
        char flock[] = "flock", noFork[] = "--no-fork", sleep[] = "/bin/sleep", arg0[] = "sleep", arg1[] = "30";
        char* openArgv[] = {arg0, arg1, nullptr};
        char* flockArgv[] = {flock, noFork, device.data(), sleep, arg1, nullptr};
        char* envp[] = {nullptr};
        if (posix_spawn(&m_pid, hold == Open ? "/bin/sleep" : "/usr/bin/flock", &open, nullptr,
                        hold == Open ? openArgv : flockArgv, envp)
            != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&open);
        // Until the child has run exec it carries our name; tests look for "sleep", which
        // flock runs once it holds the lock.
        std::string comm;
        for (int i = 0; m_pid > 0 && comm != "sleep" && i < 400; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::getline(std::ifstream("/proc/" + std::to_string(m_pid) + "/comm"), comm);
        }
    }
    ~PortHolderProcess()
    {
        if (m_pid > 0 && ::kill(m_pid, SIGKILL) == 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    PortHolderProcess(const PortHolderProcess&) = delete;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

}  // namespace peers
