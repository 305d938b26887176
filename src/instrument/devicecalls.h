// The few system calls that the port backends make on a device file, behind
// an interface so that the register mapping can be checked without a device.
// Each call returns what the system call returns, except that a failure is
// returned as the negative errno value instead of -1 (no global errno).
#pragma once

#include <sys/types.h>

class DeviceCalls {
public:
    virtual ~DeviceCalls();
    virtual int open(const char* path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset) = 0;
    virtual ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) = 0;

    // The real system calls.
    static DeviceCalls& system();
};
