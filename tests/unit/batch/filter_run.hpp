// batch::run on text: the input and both output streams as in-memory files.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "batch/filter.hpp"

namespace batch_testing {

// Runs batch::run on anonymous in-memory files and hands back its status with the text of both
// streams. run_filter puts each input text in a MemoryFile and passes its /proc path as a file
// argument, so the filter opens inputs by name as usual, while records and messages go to two more
// such files by descriptor. After the run the paths, which vary with descriptor numbers, are
// rewritten to input1, input2 and so on, which lets tests compare fixed strings. The input objects
// must live until that rewriting is done.
struct FilterResult {
    int status;
    std::string out;
    std::string err;
};

class MemoryFile {
public:
    // One write may take only part of the bytes, hence the loop; the offset then returns to 0 so
    // that a reader of the descriptor starts at the first byte.
    explicit MemoryFile(std::string_view bytes = {}) : fd_(::memfd_create("batch-test", 0)) {
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const ssize_t n = ::write(fd_, rest.data(), rest.size());
            if (n <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::lseek(fd_, 0, SEEK_SET);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }
    // A name that opens this file, as a FILE argument.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    // pread takes its own position and leaves the descriptor's offset alone, so contents can be
    // read between two runs that write to the same file.
    std::string contents() const {
        std::string text;
        char buffer[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
        return text;
    }

private:
    int fd_;
};

// Runs the filter over inputs given as texts, each one FILE.
inline FilterResult run_filter(batch::Settings settings, const std::vector<std::string>& inputs) {
    // Held by pointer because a MemoryFile can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<MemoryFile>> files;
    settings.files.clear();
    for (const std::string& input : inputs) {
        files.push_back(std::make_unique<MemoryFile>(input));
        settings.files.push_back(files.back()->path());
    }
    const MemoryFile out, err;
    const int status = batch::run(settings, out.fd(), err.fd());
    // Messages and records name the inputs "input1", "input2"...
    std::string records = out.contents(), messages = err.contents();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = files[i]->path(), name = "input" + std::to_string(i + 1);
        for (std::string* text : {&records, &messages}) {
            std::string named;  // made in one pass: a record of every line names its input
            std::size_t from = 0;
            for (std::size_t at = 0; (at = text->find(path, at)) != std::string::npos;) {
                const std::size_t end = at + path.size();
                // A path counts only when a comma, colon or quote follows, so that /proc/self/fd/1
                // is not replaced inside /proc/self/fd/12.
                if (end < text->size() && std::string_view(",:\"").find((*text)[end]) != std::string_view::npos) {
                    named.append(*text, from, at - from);
                    named += name;
                    from = end;
                }
                at = end;
            }
            named.append(*text, from, std::string::npos);
            text->swap(named);
        }
    }
    return {status, records, messages};
}

inline FilterResult run_filter(const batch::Settings& settings, const std::string& input) {
    return run_filter(settings, std::vector<std::string>{input});
}

}  // namespace batch_testing
