// SPDX-License-Identifier: MIT
// A full disk without one: while a NoRoom lives, no file of this process can grow (a write fails
// as on a full disk), and reading still works. Files already open are caught too, which a folder
// made read-only after opening would not do.
#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>

class NoRoom {
public:
    NoRoom()
    {
        getrlimit(RLIMIT_FSIZE, &was_);
        // Past the limit the kernel signals as well as failing the write; the write's error is
        // what a full disk gives.
        ignored_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = was_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoom()
    {
        setrlimit(RLIMIT_FSIZE, &was_);
        std::signal(SIGXFSZ, ignored_);
    }
    NoRoom(const NoRoom &) = delete;
    NoRoom &operator=(const NoRoom &) = delete;

private:
    rlimit was_{};
    void (*ignored_)(int) = nullptr;
};
#endif
