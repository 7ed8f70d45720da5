/*
 * Creates a fresh, uniquely named directory under the system temporary path and removes it with
 * everything in it at destruction.
 */
#include "temp_dir.h"

#include <unistd.h>  // mkdtemp on Darwin

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace orvo::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvo-test-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX of pattern in place, so pattern itself becomes the
    // path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Removal errors are written to ignored rather than thrown.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace orvo::test
