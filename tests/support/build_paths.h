// Where the tests find the source tree (corpora, tools) and the built
// programs. Kept out of the compile line of every test so that two build
// folders of the same sources share compiled test objects.
#pragma once

const char* source_dir();
const char* binary_dir();
