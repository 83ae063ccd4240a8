// Drives a built emulator (escemu, wordemu) from another program, as the
// tests do: its pseudo-terminal is the mailbox's side of the serial line, its
// standard input the remote station's operator, its standard output the log
// of "MBX: " and "[emu] " lines. Closing the operator's side ends it
// (--exit-at-eof); its exit status tells whether an /expect failed.
#pragma once
#include "text.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

class emu_session {
  public:
    // How long a wait lasts before it counts as failed. Waits end as soon as
    // what they wait for comes, so this costs time only on a failure; it is
    // long because a loaded machine can hold either process back for seconds.
    static constexpr int patience = 30;

    emu_session() = default;
    emu_session(const emu_session&) = delete;
    emu_session& operator=(const emu_session&) = delete;
    ~emu_session() {
        close_fd(op_fd);
        close_fd(dev_fd);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        close_fd(log_fd);
    }

    // Starts `binary` with `args` (and --exit-at-eof) and opens its device;
    // false, with the reason in `why`, when that fails.
    bool start(const std::string& binary, std::vector<std::string> args, std::string& why) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return fail(why, "pipe");
        pid = ::fork();
        if (pid < 0) return fail(why, "fork");
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(in[1]);
            ::close(out[0]);
            args.insert(args.begin(), binary);
            args.push_back("--exit-at-eof");
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        op_fd = in[1];
        log_fd = out[0];
        ::fcntl(log_fd, F_SETFL, ::fcntl(log_fd, F_GETFL) | O_NONBLOCK);
        // The banner names the device: "... (AMTDEV=/dev/pts/N); ...".
        if (!wait_log("AMTDEV=", patience) || !wait_log(")", 2))
            return fail(why, "no banner: " + log);
        size_t at = log.find("AMTDEV=") + 7;
        std::string dev = log.substr(at, log.find(')', at) - at);
        dev_fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (dev_fd < 0) return fail(why, "cannot open " + dev);
        termios t{};
        ::tcgetattr(dev_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(dev_fd, TCSANOW, &t);
        return true;
    }

    // Bytes from the mailbox's side. Each 0x05 in them is owed a status
    // byte; `answers` more are owed for other requests (the word-command
    // controller's STA).
    void send(const std::string& bytes, int answers = 0) {
        owed += static_cast<size_t>(answers) +
                static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\x05'));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(dev_fd, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // A line of the remote station's operator; returns once the emulator has
    // run it (its effects are in the log), as far as an /status after it shows.
    void op(const std::string& line) {
        std::string l = line + "\n/status\n";
        (void)!::write(op_fd, l.data(), l.size());
        size_t from = log.size();
        wait_for([&] { return log.find("status byte", from) != std::string::npos; }, patience);
    }

    // Everything received from the emulator's device so far.
    const std::string& received() {
        pump();
        return got;
    }
    // The received bytes without status bytes (those with bit 7 set).
    std::string text() {
        pump();
        std::string t;
        for (char c : got)
            if (!(static_cast<unsigned char>(c) & 0x80)) t += c;
        return t;
    }
    // The same with control characters as <XX>, for a failure message.
    std::string text_shown() { return visible(text()); }
    const std::string& log_text() {
        pump();
        return log;
    }

    // Asks for the status with 0x05 and returns the status byte: the last one
    // once every status byte owed has come (0 when they do not come).
    int status() {
        send("\x05");
        int st = 0;
        wait_for(
            [&] {
                size_t n = 0;
                for (char c : got)
                    if (static_cast<unsigned char>(c) & 0x80)
                        ++n, st = static_cast<unsigned char>(c);
                return n >= owed;
            },
            patience);
        return st;
    }
    // Polls the status until it is `want`; the last one seen.
    int wait_status(int want, int seconds = patience) {
        int st = 0;
        wait_for([&] { return (st = status()) == want; }, seconds);
        return st;
    }

    bool wait_text(const std::string& s, int seconds = patience) {
        return wait_for([&] { return text().find(s) != std::string::npos; }, seconds);
    }
    bool wait_log(const std::string& s, int seconds = patience) {
        return wait_for([&] { return log.find(s) != std::string::npos; }, seconds);
    }
    // Waits until `probe` holds, reading what comes meanwhile.
    template <typename F> bool wait_until(F probe, int seconds = patience) {
        return wait_for(probe, seconds);
    }

    // Ends the operator's input and waits for the exit status (-1: none).
    int finish(int seconds = patience) {
        close_fd(op_fd);
        int status = 0;
        bool ended = wait_for([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds);
        if (!ended) return -1;
        pid = -1;
        pump();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid = -1;
    int op_fd = -1, log_fd = -1, dev_fd = -1;
    std::string log, got;
    size_t owed = 0; // status bytes asked for

    static void close_fd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    static bool fail(std::string& why, const std::string& what) {
        why = what;
        return false;
    }
    void pump() {
        char buf[4096];
        ssize_t n;
        while (log_fd >= 0 && (n = ::read(log_fd, buf, sizeof buf)) > 0)
            log.append(buf, static_cast<size_t>(n));
        while (dev_fd >= 0 && (n = ::read(dev_fd, buf, sizeof buf)) > 0)
            got.append(buf, static_cast<size_t>(n));
    }
    template <typename F> bool wait_for(F probe, int seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            pump();
            if (probe()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};
