#pragma once
#include <string>
#include <vector>

// Keeps two programs off one serial port, as serial programs on Linux agree among themselves:
// a lock file "LCK..<device>" in the lock folder (/run/lock, else /var/lock) holding the
// owner's process id; flock and TIOCEXCL on the open device (serialdevice.cpp). A process
// that merely has the device open holds nothing: a bridge keeps its end of a pseudo-terminal
// open for the very program that is to use it.
class PortLock {
public:
    PortLock() = default;
    ~PortLock() { Release(); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Before the device is opened: 0, or ecHardware ("in use") when a lock file of another
    // live process names it. A stale lock file is removed; the program's own lock file is
    // made where the folder lets it.
    int Acquire(const std::string& devicePath);
    // Removes the lock file this object made, if any.
    void Release();

private:
    std::string lockFile_;
};

// A lock file of another live process names the device.
bool HeldByLockFile(const std::string& devicePath);

// The process that keeps the device from us, as "name (pid n)": the owner of its lock file,
// else of a flock on it, else another process that has it open (an exclusive open); empty
// when none is known.
std::string PortHolder(const std::string& devicePath);

// Another process that has the device open (a bridge, a terminal program), as "name (pid n)";
// empty when none is known.
std::string PortUser(const std::string& devicePath);

// The folders searched for lock files, the first writable one taking ours. Tests point it at
// a folder of their own; an empty list restores /run/lock and /var/lock.
void SetPortLockDirectories(const std::vector<std::string>& dirs);
