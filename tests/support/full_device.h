#pragma once

#include <cerrno>
#include <streambuf>

// A standard output that takes no more bytes, as a full disk does.
class fullDevice : public std::streambuf {
protected:
    int overflow(int) override {
        errno = ENOSPC;
        return traits_type::eof();
    }
    std::streamsize xsputn(const char*, std::streamsize) override {
        errno = ENOSPC;
        return 0;
    }
};
