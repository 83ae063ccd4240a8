// Running another program in the foreground and waiting for it: the
// operator's viewer and editor "E" and the update script. The words are
// passed as they are, without a shell; tests install fake_spawn.
#pragma once
#include <string>
#include <vector>

class host_spawn {
  public:
    virtual ~host_spawn() = default;
    // Runs argv[0] (a path) with the words given and waits for it to end.
    // SIGINT and SIGQUIT are the child's meanwhile. Returns its exit status,
    // -1 when it could not be started.
    virtual int run(const std::vector<std::string>& argv) = 0;
};

class fake_spawn : public host_spawn {
  public:
    std::vector<std::vector<std::string>> runs;
    int result = 0;
    int run(const std::vector<std::string>& argv) override {
        runs.push_back(argv);
        return result;
    }
};

host_spawn& spawn_get();
void spawn_install(host_spawn* s); // null restores the real one

// The program `name` as it would be run: looked for in the directories of
// PATH, then in the current directory. Empty when there is none.
std::string find_program(const std::string& name);
