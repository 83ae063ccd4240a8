// A scratch station directory for a test: created empty, made the working
// directory for the test's life, removed afterwards.
#pragma once
#include <string>

class scratch_dir {
  public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::string& path() const { return dir; }
    // Writes a file (bytes as given) relative to the directory, making its folders.
    void write(const std::string& name, const std::string& bytes) const;
    // Reads a whole file; empty when it does not exist.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

  private:
    std::string dir;
    std::string old_cwd;
};
