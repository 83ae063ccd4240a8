// Replays every file of each fuzz target's seed corpus (fuzz/corpus/<name>/)
// through the target: the seeds and the inputs that once found a fault stay
// regression tests of the normal build.
#include "fuzz/targets.h"

#include <gtest/gtest.h>

#include "tests/support/build_paths.h"
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string current_input;

void record_failure(const char* what) {
    ADD_FAILURE() << what << " (input " << current_input << ")";
}

class fuzz_replay : public ::testing::TestWithParam<int> {};

TEST_P(fuzz_replay, every_corpus_file_runs_clean) {
    const fuzz_target& t = fuzz_targets[GetParam()];
    const std::filesystem::path dir =
        std::filesystem::path(source_dir()) / "fuzz" / "corpus" / t.name;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    ASSERT_FALSE(files.empty()) << "no seeds in " << dir;
    fuzz_fail_hook = record_failure;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        current_input = f.string();
        SCOPED_TRACE(current_input);
        t.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    fuzz_fail_hook = nullptr;
}

INSTANTIATE_TEST_SUITE_P(corpus, fuzz_replay, ::testing::Range(0, fuzz_target_count),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return fuzz_targets[i.param].name;
                         });

} // namespace
