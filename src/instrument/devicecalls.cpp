/*
 * Puts the real system calls behind DeviceCalls. A single shared SystemDeviceCalls forwards each
 * call unchanged and folds a failure into a negative errno return.
 */
#include "instrument/devicecalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

DeviceCalls::~DeviceCalls() = default;

namespace {

template <typename T>
T orMinusErrno(T result)
{
    // errno is read right after the failing call. For example, open failing with ENOENT returns
    // -ENOENT.
    return result < 0 ? static_cast<T>(-errno) : result;
}

class SystemDeviceCalls final : public DeviceCalls {
public:
    int open(const char* path, int flags) override { return orMinusErrno(::open(path, flags)); }
    int close(int fd) override { return orMinusErrno(::close(fd)); }
    int ioctl(int fd, unsigned long request, void* arg) override
    {
        return orMinusErrno(::ioctl(fd, request, arg));
    }
    ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override
    {
        return orMinusErrno(::pread(fd, buffer, count, offset));
    }
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override
    {
        return orMinusErrno(::pwrite(fd, buffer, count, offset));
    }
};

} // namespace

DeviceCalls& DeviceCalls::system()
{
    // A function-local static is built once on first use, and every caller then shares this one
    // instance.
    static SystemDeviceCalls calls;
    return calls;
}
