// Lets a test run out of memory on purpose: while an AddressSpaceLimit
// lives, the process may map only `headroom` bytes more than it has mapped
// now, so a larger allocation fails (std::bad_alloc) at once instead of
// after the machine's memory is spent. The previous limit comes back when it
// goes out of scope.
//
// The sanitizers' allocators (AddressSanitizer's, ThreadSanitizer's) end the
// process on a failed allocation rather than throw, so tests check
// `available` and skip under them.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sys/resource.h>
#include <unistd.h>

class AddressSpaceLimit {
public:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool available = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    static constexpr bool available = false;
#else
    static constexpr bool available = true;
#endif
#else
    static constexpr bool available = true;
#endif

    explicit AddressSpaceLimit(qint64 headroom)
    {
        m_active = getrlimit(RLIMIT_AS, &m_previous) == 0;
        if (!m_active)
            return;
        rlimit limit = m_previous;
        limit.rlim_cur = rlim_t(mappedBytes() + headroom);
        if (m_previous.rlim_cur != RLIM_INFINITY && limit.rlim_cur > m_previous.rlim_cur)
            limit.rlim_cur = m_previous.rlim_cur;
        m_active = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_AS, &m_previous);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool active() const { return m_active; }

private:
    // The process's mapped size: the first field of /proc/self/statm, in pages.
    static qint64 mappedBytes()
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = statm.readAll().split(' ');
        return fields.isEmpty() ? 0 : fields.first().toLongLong() * sysconf(_SC_PAGESIZE);
    }

    rlimit m_previous{};
    bool m_active = false;
};
