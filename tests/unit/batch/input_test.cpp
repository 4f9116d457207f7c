// Chunks of whole lines: nothing lost or doubled at their edges, line numbers that hold,
// and lines too long to keep cut out in their place.
#include "batch/input.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "filter_run.hpp"

namespace {

using batch::ChunkReader;
using batch::LineChunk;
using batch_testing::MemoryFile;

// Reads a text through ChunkReader and collects every chunk, for tests that join them again and
// compare with the input. The chunks outlive the file and the reader, so they must own their
// bytes. The loop ends when next returns false, and each chunk then tells by its first line, line
// count, overlong list and byte total where it stood in the input. The read failure test calls the
// reader directly, because there the order of a chunk with an error number and then false is what
// matters.
std::vector<LineChunk> read_all(const std::string& text) {
    const MemoryFile file(text);
    ChunkReader reader(file.fd());
    std::vector<LineChunk> chunks;
    // Each chunk moved out, and the next read into what is left of it.
    for (LineChunk c; reader.next(c);) chunks.push_back(std::move(c));
    return chunks;
}

TEST(ChunkReader, WholeLinesInOrderWithTheirNumbers) {
    std::string text;
    // Each line opens with its own index from 0 and a colon, so a chunk's text alone shows which
    // line it starts with. The 0 to 96 spaces vary the lengths and move the lines about against
    // the chunk edges.
    for (int i = 0; text.size() < 5 * ChunkReader::chunk_bytes; ++i) {
        text += std::to_string(i) + ":" + std::string(static_cast<std::size_t>(i % 97), ' ') + "\n";
    }
    for (const std::string& input : {text, text + "last line without an end"}) {
        const std::vector<LineChunk> chunks = read_all(input);
        ASSERT_GT(chunks.size(), 3u);
        std::string joined;
        std::uint64_t line = 1;
        for (const LineChunk& c : chunks) {
            EXPECT_EQ(c.first_line, line);
            EXPECT_TRUE(c.overlong.empty());
            EXPECT_EQ(c.read_error, 0);
            // Only the last chunk may end without a line end, when the input does.
            if (&c != &chunks.back()) {
                EXPECT_EQ(c.text().back(), '\n');
            }
            // Each chunk starts where a line starts: with that line's number.
            EXPECT_EQ(c.text().find(':'), std::to_string(c.first_line - 1).size());
            // A chunk with first_line 1235 must open with "1234:", its colon at position 4; a
            // chunk cut inside a number would fail one of the two checks.
            EXPECT_EQ(std::stoull(std::string(c.text())), c.first_line - 1);
            joined += c.text();
            line += c.lines;
            // input_bytes is the running total up to the end of this chunk, not the chunk's own
            // size.
            EXPECT_EQ(c.input_bytes, joined.size());
        }
        EXPECT_EQ(joined, input);
        // A last line without an end counts as a line too.
        EXPECT_EQ(line - 1, static_cast<std::uint64_t>(std::count(input.begin(), input.end(), '\n')) +
                                (input.back() == '\n' ? 0 : 1));
    }
}

TEST(ChunkReader, ALineTooLongIsCutOutAndTheNumbersAfterItHold) {
    const std::string longest(ChunkReader::longest_line, 'x');
    // Long enough to run over several chunks, so the reader must go on dropping bytes across
    // reads.
    const std::string longer(ChunkReader::longest_line + 3 * ChunkReader::chunk_bytes + 5, 'x');
    struct Case {
        std::string input, kept;
        std::vector<std::uint64_t> overlong;  // line numbers
    };
    // An overlong line leaves an empty line in its place, which is what keeps later numbers right.
    // A line of exactly longest_line bytes is kept; one byte more and it is cut out.
    const Case cases[] = {
        {"a\n" + longer + "\nb\nc\n", "a\n\nb\nc\n", {2}},
        {"a\n" + longer + "\n", "a\n\n", {2}},
        {"a\n" + longer, "a\n\n", {2}},  // the last line, without its end
        {longest + "x\n" + longest + "\n", "\n" + longest + "\n", {1}},
        {"a\n" + longest + "x\n\n" + longer + "\nz", "a\n\n\n\nz", {2, 4}},
    };
    for (const Case& c : cases) {
        std::string joined;
        std::vector<std::uint64_t> overlong;
        for (const LineChunk& chunk : read_all(c.input)) {
            for (const std::uint64_t i : chunk.overlong) overlong.push_back(chunk.first_line + i);
            joined += chunk.text();
        }
        EXPECT_TRUE(joined == c.kept) << c.kept.size() << " " << joined.size();
        EXPECT_EQ(overlong, c.overlong) << c.kept.size();
    }
}

TEST(ChunkReader, AReadFailureEndsTheInputWithItsErrorNumber) {
    // A directory opens for reading, but read on it fails with EISDIR, a failure that needs no
    // special device.
    const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
    ChunkReader reader(directory);
    LineChunk c;
    // The failure arrives as an empty chunk of its own, so a caller has to look at read_error;
    // false comes only on the call after.
    EXPECT_TRUE(reader.next(c));
    EXPECT_EQ(c.read_error, EISDIR);
    EXPECT_TRUE(c.bytes.empty());
    EXPECT_FALSE(reader.next(c));
    ::close(directory);
}

}  // namespace
