// DOS names, DOS text mode through a stream cookie, file commit. Every stream
// is a cookie stream whose writes, syncs and renames go through host_files.
#include "platform/dosfile.h"

#include "platform/ascii.h"
#include "platform/dirsync.h"
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

std::string dos_path(const char* dos_name) {
    // A null name maps to the empty path; trailing dots are dropped, so "A\B.." becomes "A/B", but
    // "." and ".." stay.
    std::string s = dos_name ? dos_name : "";
    for (auto& c : s)
        if (c == '\\') c = '/';
    while (!s.empty() && s.back() == '.' && s != "." && s != "..") s.pop_back();
    if (equal_nocase(s.c_str(), "NUL")) return "/dev/null";
    return s;
}

namespace {

// Streams are cookie streams without a descriptor of their own; the commit
// finds their descriptor here.
std::unordered_map<FILE*, int>& stream_fds() {
    // Filled by open_with and emptied by text_close; stream_fd looks here when fileno gives no
    // descriptor.
    static std::unordered_map<FILE*, int> m;
    return m;
}

// Owned by its stream: created in open_with and deleted by text_close.
struct stream_cookie {
    int fd;
    bool text; // DOS text mode; binary streams pass bytes as they are
    FILE* fp = nullptr;
    bool pending_cr = false; // a CR read at the end of a chunk
    bool at_eof = false;     // 0x1A seen
};

// Retries reads interrupted by a signal; any other result, end of file included, is returned as it
// is.
ssize_t binary_read(int fd, char* buf, size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, buf, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t text_read(void* c, char* buf, size_t size) {
    auto* t = static_cast<stream_cookie*>(c);
    if (!t->text) return binary_read(t->fd, buf, size);
    size_t out = 0;
    char in[4096];
    // Reads again until a byte is produced or 0x1A was seen, since a return of 0 tells stdio the
    // file has ended; a chunk holding just a CR yields nothing and goes round again.
    while (out == 0 && !t->at_eof) {
        size_t want = size < sizeof in ? size : sizeof in;
        ssize_t n = ::read(t->fd, in, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) {
            // A CR that was the file's last byte is passed on as it is.
            if (t->pending_cr) {
                buf[out++] = '\r';
                t->pending_cr = false;
            }
            break;
        }
        for (ssize_t i = 0; i < n && out < size; ++i) {
            char ch = in[i];
            if (t->pending_cr) {
                t->pending_cr = false;
                // CR LF becomes LF; a CR before any other byte stays a CR.
                if (ch != '\n') buf[out++] = '\r';
                // The CR just emitted took the last room, so the seek of i - n puts byte i back:
                // with n = 10 and i = 4 it is -6.
                if (out >= size) { // no room: keep the byte for the next read
                    ::lseek(t->fd, i - n, SEEK_CUR);
                    break;
                }
            }
            // The bytes after 0x1A are never returned; at_eof holds until a seek clears it.
            if (ch == 0x1A) {
                t->at_eof = true;
                break;
            }
            if (ch == '\r') {
                t->pending_cr = true;
                continue;
            }
            buf[out++] = ch;
            // Gives the unconsumed bytes after i back to the file for the next call.
            if (out >= size && i + 1 < n) {
                ::lseek(t->fd, i + 1 - n, SEEK_CUR);
                break;
            }
        }
    }
    return static_cast<ssize_t>(out);
}

bool write_all(int fd, const char* p, size_t n) {
    // Loops over short writes and signals; writes go through host_files so a test can fail them.
    while (n > 0) {
        ssize_t w = files_get().write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

ssize_t text_write(void* c, const char* buf, size_t size) {
    auto* t = static_cast<stream_cookie*>(c);
    if (!t->text) return write_all(t->fd, buf, size) ? static_cast<ssize_t>(size) : -1;
    char out[8192];
    size_t o = 0;
    for (size_t i = 0; i < size; ++i) {
        // Flushes the chunk when fewer than two bytes of room are left, since one LF needs two.
        if (o + 2 > sizeof out) {
            if (!write_all(t->fd, out, o)) return -1;
            o = 0;
        }
        if (buf[i] == '\n') out[o++] = '\r';
        out[o++] = buf[i];
    }
    if (o && !write_all(t->fd, out, o)) return -1;
    // Reports the bytes taken from stdio, not the larger count written, as stdio expects.
    return static_cast<ssize_t>(size);
}

int text_seek(void* c, off64_t* pos, int whence) {
    auto* t = static_cast<stream_cookie*>(c);
    off_t r = ::lseek(t->fd, static_cast<off_t>(*pos), whence);
    if (r < 0) return -1;
    // A seek drops a held CR and the 0x1A mark, so reading resumes at the new disk position.
    t->pending_cr = false;
    t->at_eof = false;
    *pos = r;
    return 0;
}

int text_close(void* c) {
    auto* t = static_cast<stream_cookie*>(c);
    stream_fds().erase(t->fp);
    int r = ::close(t->fd);
    delete t;
    return r;
}

// Only the first letter and a '+' count; 'b' and 't' are left to open_with. Any other first letter
// sets ok to false.
int open_flags(const char* mode, bool& ok) {
    ok = true;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: ok = false; return 0;
    }
}

} // namespace

namespace {
FILE* open_with(const char* dos_name, const char* mode, int extra_flags, bool create = true,
                bool in_order = false) {
    std::string path = dos_path(dos_name);
    // The console and a null mode are refused with EACCES before anything is opened.
    if (equal_nocase(path.c_str(), "CON") || !mode) {
        errno = EACCES;
        return nullptr;
    }
    bool ok;
    int flags = open_flags(mode, ok);
    // Without create, "w" neither makes nor empties the file, and a missing file fails to open.
    if (!create) flags &= ~(O_CREAT | O_TRUNC);
    if (!ok) {
        errno = EINVAL;
        return nullptr;
    }
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | extra_flags, 0644);
    if (fd < 0) return nullptr;
    std::string fmode = mode;
    // Text translation is done by the cookie, so stdio gets the mode without 'b' and 't'.
    std::erase(fmode, 'b');
    std::erase(fmode, 't');
    const bool text = !std::strchr(mode, 'b');
    auto* t = new stream_cookie{fd, text};
    cookie_io_functions_t io{text_read, text_write, text_seek, text_close};
    FILE* fp = ::fopencookie(t, fmode.c_str(), io);
    // text_close never runs for a stream that was not made, so the descriptor and cookie are freed
    // here.
    if (!fp) {
        ::close(fd);
        delete t;
        return nullptr;
    }
    t->fp = fp;
    stream_fds()[fp] = fd;
    // A buffer of translated text would make ftell and fseek disagree with
    // the bytes on disk; unbuffered, every position is a disk position.
    // A stream read only in order keeps its buffer.
    if (text && !in_order && (mode[0] == 'r' || std::strchr(mode, '+')))
        ::setvbuf(fp, nullptr, _IONBF, 0);
    // Puts the stream at the end so that ftell starts from the file's length.
    if (mode[0] == 'a') ::fseek(fp, 0, SEEK_END);
    return fp;
}
} // namespace

FILE* dos_fopen(const char* dos_name, const char* mode) {
    return open_with(dos_name, mode, 0);
}

FILE* dos_fopen_in_order(const char* dos_name) {
    return open_with(dos_name, "r", 0, true, true);
}

FILE* dos_fopen_nowait(const char* dos_name, const char* mode) {
    return open_with(dos_name, mode, O_NONBLOCK);
}

FILE* dos_fopen_device(const char* path, const char* mode) {
    return open_with(path, mode, O_NONBLOCK, false);
}

std::string dos_find_nocase(const char* dos_name) {
    std::string path = dos_path(dos_name);
    struct stat st;
    // An exact match wins; otherwise only the last part of the name is looked up without regard to
    // case, the folder part must exist as given, and the first matching entry readdir returns is
    // taken.
    if (::stat(path.c_str(), &st) == 0) return path;
    std::string dir = ".", base = path;
    if (auto slash = path.rfind('/'); slash != std::string::npos) {
        dir = path.substr(0, slash);
        base = path.substr(slash + 1);
        // A name such as "/X" leaves an empty folder part, meaning the root.
        if (dir.empty()) dir = "/";
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return path;
    std::string found = path;
    while (dirent* e = ::readdir(d)) {
        if (equal_nocase(e->d_name, base.c_str())) {
            found.clear();
            if (dir != ".") {
                found.append(dir);
                found.push_back('/');
            }
            found.append(e->d_name);
            break;
        }
    }
    ::closedir(d);
    return found;
}

FILE* dos_fopen_nocase(const char* dos_name, const char* mode) {
    FILE* fp = dos_fopen(dos_name, mode);
    // Only a missing file is retried under its found name; any other failure is returned with its
    // errno.
    if (fp || errno != ENOENT) return fp;
    std::string real = dos_find_nocase(dos_name);
    return dos_fopen(real.c_str(), mode);
}

namespace {

// The descriptor under a stream opened here (-1 for none).
int stream_fd(FILE* fp) {
    int fd = ::fileno(fp);
    if (fd < 0) {
        auto it = stream_fds().find(fp);
        if (it != stream_fds().end()) fd = it->second;
    }
    return fd;
}

// Writes what the stream holds, so that the file has every byte written.
bool flushed(FILE* fp) {
    // fflush runs only when output is held, so a stream with nothing to write keeps its read
    // state.
    return __fpending(fp) == 0 || ::fflush(fp) == 0;
}

} // namespace

long dos_read_at(FILE* fp, void* buf, size_t n, int64_t pos) {
    if (!fp || pos < 0 || !flushed(fp)) return -1;
    int fd = stream_fd(fp);
    if (fd < 0) { // a stream opened elsewhere: read through it
        if (std::fseek(fp, static_cast<long>(pos), SEEK_SET) != 0) return -1;
        size_t got = std::fread(buf, 1, n, fp);
        return std::ferror(fp) ? -1 : static_cast<long>(got);
    }
    size_t got = 0;
    while (got < n) {
        // pread reads by position, so the stream's own position is untouched; a short read loops
        // until n bytes or the end.
        ssize_t r = ::pread(fd, static_cast<char*>(buf) + got, n - got,
                            static_cast<off_t>(pos + static_cast<int64_t>(got)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<long>(got);
}

int64_t dos_file_size(FILE* fp) {
    if (!fp || !flushed(fp)) return -1;
    int fd = stream_fd(fp);
    if (fd < 0) return std::fseek(fp, 0, SEEK_END) == 0 ? std::ftell(fp) : -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    return st.st_size;
}

bool file_commit(FILE* fp) {
    if (!fp) return false;
    bool ok = ::fflush(fp) == 0 && !::ferror(fp);
    int fd = stream_fd(fp);
    // EINVAL means the descriptor cannot be synced (a device such as /dev/null) and counts as
    // success.
    if (fd >= 0 && files_get().sync(fd) != 0 && errno != EINVAL) ok = false;
    return ok;
}

bool dos_mkdir(const char* dos_name) {
    std::string path = dos_path(dos_name);
    // An existing name counts as success, whatever kind of entry it is.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool dos_exists(const char* dos_name) {
    struct stat st;
    return ::stat(dos_path(dos_name).c_str(), &st) == 0;
}

bool dos_remove(const char* dos_name) {
    return files_get().remove(dos_path(dos_name).c_str()) == 0;
}

entry_change dos_rename_entry(const char* from, const char* to) {
    if (files_get().rename(dos_path(from).c_str(), dos_path(to).c_str()) != 0)
        return entry_change::failed;
    // The rename stands even when the folder sync fails; the result only says whether it is on
    // disk.
    return dos_sync_dir(to) ? entry_change::synced : entry_change::unsynced;
}

bool dos_rename(const char* from, const char* to) {
    return dos_rename_entry(from, to) != entry_change::failed;
}
