// Scratch station directories for tests.
#include "tests/support/scratch_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

// An empty TMPDIR counts as unset. mkdtemp replaces the six trailing X's in place, which is why it
// is given the string's own writable buffer (tmpl.data()), and it creates the directory.
scratch_dir::scratch_dir() {
    // Under TMPDIR when set (the fuzz runs put it on a memory file system).
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/hfmbx-test-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    dir = tmpl;
    // The working directory is saved before switching, so the destructor can go back to it.
    old_cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    // The error_code overloads keep the destructor from throwing. Leaving the directory comes
    // first, so the tree being removed is not the current directory.
    std::filesystem::current_path(old_cwd, ec);
    std::filesystem::remove_all(dir, ec);
}

void scratch_dir::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p(dir + "/" + name);
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream writes and closes at the end of this statement, so a later read() sees
    // the bytes.
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string scratch_dir::read(const std::string& name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool scratch_dir::exists(const std::string& name) const {
    return std::filesystem::exists(dir + "/" + name);
}
