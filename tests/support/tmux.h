// A tmux server of a test's own for end-to-end tests: sessions, windows,
// keys, screen captures, and polling with a deadline instead of sleeping.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

inline std::string sh(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

inline bool have_tmux() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

inline std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> v;
    size_t start = 0;
    for (size_t i; (i = s.find('\n', start)) != std::string::npos; start = i + 1)
        v.push_back(s.substr(start, i - start));
    if (start < s.size()) v.push_back(s.substr(start));
    return v;
}

// Lower case, to find text in a screen or log whatever its case.
inline std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Polls `probe` until it holds or `seconds` pass.
template <typename F> bool wait_for(F probe, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (probe()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return probe();
}

// The first of `steps` that `text` does not hold after the steps before it;
// empty when it holds them all in their order.
inline std::string out_of_order(const std::string& text, const std::vector<std::string>& steps) {
    size_t at = 0;
    for (const std::string& step : steps) {
        if ((at = text.find(step, at)) == std::string::npos) return step;
        at += step.size();
    }
    return "";
}

// The link part that ends row 1 of a mailbox's screen ("RCV/FEC/SBY").
inline std::string status_of(const std::string& screen) {
    auto rows = lines_of(screen);
    return rows.empty() || rows[0].size() < 11 ? "" : rows[0].substr(rows[0].size() - 11);
}

// Single-quoted for the shell.
inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct tmux_server {
    std::string tmux;
    explicit tmux_server(const std::string& name) : tmux("tmux -u -L " + name + " ") {}
    ~tmux_server() { sh(tmux + "kill-server 2>/dev/null"); }
    // A window named `name` running `cmd` in `dir` (the first makes the session).
    bool window(const std::string& name, const std::string& dir, const std::string& cmd) {
        bool first = sh(tmux + "has-session 2>/dev/null && echo y").empty();
        std::string c = tmux +
                        (first ? "new-session -d -s t -x 80 -y 25 -n " : "new-window -d -t t -n ") +
                        name + " -c " + quoted(dir) + " " + quoted(cmd);
        return std::system(c.c_str()) == 0;
    }
    std::string capture(const std::string& name) {
        return sh(tmux + "capture-pane -p -t t:" + name + " 2>/dev/null");
    }
    // The process id of the program the window's shell started.
    int child_pid(const std::string& name) {
        std::string pane = sh(tmux + "display -p -t t:" + name + " '#{pane_pid}' 2>/dev/null");
        int shell = std::atoi(pane.c_str());
        if (shell <= 1) return 0; // no such window: never signal init's children
        return std::atoi(sh("pgrep -P " + std::to_string(shell)).c_str());
    }
    void keys(const std::string& name, const std::string& text) {
        sh(tmux + "send-keys -t t:" + name + " -l " + quoted(text) + " 2>/dev/null");
        sh(tmux + "send-keys -t t:" + name + " Enter 2>/dev/null");
    }
};

} // namespace e2e
