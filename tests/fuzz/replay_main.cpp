// Runs a fuzz target once on every file of the folders or files it is given
// (the target's seeds), without libFuzzer: the native tree's regression test
// of the seeds under g++ and the sanitizers. A failed property aborts, a
// sanitizer report ends the run; no file at all fails, so that a moved seed
// folder is not a silent pass.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path const given = argv[i];
        if (std::filesystem::is_directory(given)) {
            for (auto const& entry : std::filesystem::recursive_directory_iterator(given))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (std::filesystem::is_regular_file(given)) {
            inputs.push_back(given);
        } else {
            std::fprintf(stderr, "no such seed file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no seeds given\n");
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    for (auto const& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 2;
        }
        std::vector<char> const bytes{std::istreambuf_iterator<char>(file), {}};
        // A block of exactly the input's size, never a null pointer (as
        // libFuzzer gives it), so that AddressSanitizer sees a read past its end.
        auto const data = std::make_unique<std::uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), data.get());
        std::printf("%s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("%zu seeds replayed\n", inputs.size());
    return 0;
}
