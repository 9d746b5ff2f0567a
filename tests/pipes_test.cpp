// The built program in pipes and FIFOs: every layout in and out through standard input
// and output, each against the bytes the layout's formula gives; streams that are short,
// long or closed early; FIFOs with and without the program at their other end; and a
// terminal refused.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bmp_builder.hpp"
#include "child_process.hpp"
#include "shell_command.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

std::string text_of(const std::optional<bytes>& b)
{
    return b ? std::string(b->begin(), b->end()) : std::string("(none)");
}

// The one-file layouts, which have a "-" form.
const layout streamed_layouts[] = {layout::rgb, layout::cpi, layout::cli, layout::bmp, layout::ppm, layout::pam};

// Which ends of the conversion are pipes.
enum class piped { both, input, output };

using stream_case = std::tuple<layout, layout, piped>;

class every_layout : public in_scratch_directory, public ::testing::WithParamInterface<stream_case> {};

// Large enough for several bands of 512 KiB, so that a band order that a stream
// cannot follow shows; an odd width, so that BMP rows are padded.
constexpr int width = 613, height = 1201;

TEST_P(every_layout, goes_through_standard_input_and_output_as_its_formula_says)
{
    const auto [from, to, ends] = GetParam();
    const bytes picture = test_picture(width, height);
    const std::string in_name = file_names(from, "in").front();
    const std::string out_name = file_names(to, "out").front();
    write_layout(from, "in", layout_files(from, picture, width, height));
    const std::string size = record_of(from).raw ? "-s 613x1201 " : "";
    const std::string input = ends == piped::output ? in_name : std::string(record_of(from).name) + ":-";
    const std::string output = ends == piped::input ? out_name : std::string(record_of(to).name) + ":-";
    const std::string command = (ends == piped::output ? "" : "cat " + in_name + " | ") + "rgbconv " + size + input + " " +
                                output + (ends == piped::input ? "" : " | cat > " + out_name);
    const child_result result = shell(command);
    EXPECT_EQ(result.exit_status, 0) << command << "\n" << result.err;
    EXPECT_EQ(result.err, "") << command;
    EXPECT_TRUE(read_bytes(out_name) == layout_files(to, picture, width, height).front()) << command;
}

std::string stream_case_name(const ::testing::TestParamInfo<stream_case>& info)
{
    const auto [from, to, ends] = info.param;
    const char* which = ends == piped::both ? "both" : ends == piped::input ? "input" : "output";
    return std::string(record_of(from).name) + "_to_" + record_of(to).name + "_" + which + "_piped";
}

INSTANTIATE_TEST_SUITE_P(pipes, every_layout,
                         ::testing::Combine(::testing::ValuesIn(streamed_layouts), ::testing::ValuesIn(streamed_layouts),
                                            ::testing::Values(piped::both, piped::input, piped::output)),
                         stream_case_name);

using streams = in_scratch_directory;

TEST_F(streams, of_the_wrong_length_are_refused_once_read_and_no_file_is_written)
{
    write_bytes("in.rgb", test_picture(7, 5));  // 105 bytes
    struct {
        const char* command;
        const char* reason;
    } const cases[] = {
        {"head -c 100 in.rgb | rgbconv -s 7x5 rgb:- out.cpi", "rgbconv: standard input: 100 bytes, but 7x5 needs 105\n"},
        {"cat in.rgb in.rgb | rgbconv -s 7x5 rgb:- out.cpi",
         "rgbconv: standard input: more than 105 bytes, but 7x5 needs 105\n"},
        {": | rgbconv -s 7x5 cpi:- out.cpi", "rgbconv: standard input: 0 bytes, but 7x5 needs 105\n"},
        {"cat in.rgb | rgbconv -s auto rgb:- out.cpi",
         "rgbconv: standard input: not a regular file; a size is guessed from bytes all through a file: save a stream "
         "to a file, or give -s\n"},
        {"head -c 20 in.rgb | rgbconv bmp:- out.cpi", "rgbconv: standard input: not a BMP file: it does not begin with BM\n"},
    };
    for (const auto& c : cases) {
        const child_result result = shell(c.command);
        EXPECT_EQ(result.exit_status, 1) << c.command;
        EXPECT_EQ(result.err, c.reason) << c.command;
        EXPECT_FALSE(fs::exists("out.cpi")) << c.command;
    }
}

// A stream with a header, padded rows and several pictures: the bytes before the picture
// read are passed over, the padding skipped, the pictures after it not read; each raw
// layout of one file, against the places of the model's definition.
TEST_F(streams, with_an_offset_a_stride_and_a_frame_read_the_picture_they_place)
{
    constexpr int w = 613, h = 401;  // several bands of a MiB in .rgb
    const bytes planar = test_picture(w, h);
    const bytes expected = layout_files(layout::cpi, planar, w, h)[0];
    for (const layout kind : {layout::rgb, layout::cpi, layout::cli}) {
        const std::string prefix = record_of(kind).name;
        const raw_model model{.offset = 512, .stride = line_bytes_of(kind, w) + 7, .pictures = 3, .frame = 1};
        write_bytes("in.raw", raw_layout_files(kind, planar, w, h, model)[0]);
        const std::string modelled = "cat in.raw | rgbconv -s 613x401 --offset=512 --stride=" +
                                     std::to_string(model.stride) + " --frame=1 " + prefix + ":- out.cpi";
        const child_result result = shell(modelled);
        EXPECT_EQ(result.exit_status, 0) << modelled << result.err;
        EXPECT_EQ(read_bytes("out.cpi"), expected) << modelled;
        // An offset alone, before a packed picture that ends the stream.
        write_bytes("in.raw", raw_layout_files(kind, planar, w, h, {.offset = 100})[0]);
        const std::string command = "cat in.raw | rgbconv -s 613x401 --offset 100 " + prefix + ":- out.cpi";
        EXPECT_EQ(shell(command).exit_status, 0) << command;
        EXPECT_EQ(read_bytes("out.cpi"), expected) << command;
        const std::string longer = "cat in.raw in.raw | rgbconv -s 613x401 --offset 100 " + prefix + ":- out2.cpi";
        EXPECT_EQ(shell(longer).exit_status, 1) << longer;
        EXPECT_FALSE(fs::exists("out2.cpi"));
    }
}

// A stream that ends inside the pixels is refused at the band that reads past its end:
// nothing is read as zero, and nothing is held for the rows it did not deliver. So a
// header of 26000 x 27000 pixels (2 GB) goes nowhere in 64 MiB of address space, whatever
// order the other end needs; a conversion that held or read the picture's bytes fails
// there with "Cannot allocate memory", or takes seconds to write its zeros.
TEST_F(streams, that_end_short_are_refused_at_the_band_that_finds_it_in_little_memory)
{
    const bytes picture = test_picture(7, 5);
    write_layout(layout::bmp, "in", layout_files(layout::bmp, picture, 7, 5));  // 54 + 24 x 5 = 174 bytes
    write_layout(layout::ppm, "in", layout_files(layout::ppm, picture, 7, 5));  // 11 + 21 x 5 = 116 bytes
    write_bytes("big.bmp", bmp_headers({.width = 26000, .height = 27000}, 78000ull * 27000));  // stride 78000
    write_bytes("top-down.bmp", bmp_headers({.width = 26000, .height = -27000}, 78000ull * 27000));
    const std::string ppm_header = "P6\n26000 27000\n255\n";  // 19 bytes
    write_bytes("big.ppm", bytes(ppm_header.begin(), ppm_header.end()));
    write_bytes("in.rgb", picture);
    const std::string big_bmp = "standard input: the stream ended at byte 54, in row 26999 of 27000; its header and "
                                "26000 x 27000 pixels need 2106000054\n";
    const std::string big_ppm = "standard input: the stream ended at byte 19, in row 0 of 27000; its header and "
                                "26000 x 27000 pixels need 2106000019\n";
    const std::string big_raw = "standard input: 100 bytes, but 26000x27000 needs 2106000000\n";
    struct {
        std::string command;
        std::string reason;  // after "rgbconv: "
    } const cases[] = {
        // 100 bytes: 46 into the pixels, in the second row of the file, row 3 from the top.
        {"head -c 100 in.bmp | rgbconv bmp:- out.cpi",
         "standard input: the stream ended at byte 100, in row 3 of 5; its header and 7 x 5 pixels need 174\n"},
        // 50 bytes: 39 into the pixels, row 1.
        {"head -c 50 in.ppm | rgbconv ppm:- out.cpi",
         "standard input: the stream ended at byte 50, in row 1 of 5; its header and 7 x 5 pixels need 116\n"},
        {"head -c 11 in.ppm | rgbconv ppm:- out.cpi",
         "standard input: the stream ended at byte 11, in row 0 of 5; its header and 7 x 5 pixels need 116\n"},
        // Down the picture for the output, up it as the input goes (the whole picture held
        // for a stream output), the planes held for a planar one.
        {"cat big.bmp | rgbconv bmp:- out.cpi", big_bmp},
        {"cat big.bmp | rgbconv bmp:- cpi:- > out.cpi", big_bmp},
        {"cat big.bmp | rgbconv bmp:- rgb:- > out.cpi", big_bmp},
        {"cat big.bmp | rgbconv bmp:- bmp:- > out.cpi", big_bmp},
        {"cat top-down.bmp | rgbconv bmp:- bmp:- > out.cpi",
         "standard input: the stream ended at byte 54, in row 0 of 27000; its header and 26000 x 27000 pixels need "
         "2106000054\n"},
        {"cat big.ppm | rgbconv ppm:- cpi:- > out.cpi", big_ppm},
        {"cat big.ppm | rgbconv ppm:- rgb:- > out.cpi", big_ppm},
        {"cat big.ppm | rgbconv ppm:- bmp:- > out.cpi", big_ppm},
        {"cat big.ppm | rgbconv ppm:- out.cpi", big_ppm},
        // Raw: the refusal of a wrong length; a planar stream keeps its planes as they pass.
        {"cat big.ppm in.rgb | head -c 100 | rgbconv -s 26000x27000 cpi:- bmp:- > out.cpi", big_raw},
        {"cat big.ppm in.rgb | head -c 100 | rgbconv -s 26000x27000 cpi:- rgb:- > out.cpi", big_raw},
        {"cat big.ppm in.rgb | head -c 100 | rgbconv -s 26000x27000 cli:- ppm:- > out.cpi", big_raw},
        {"cat big.ppm in.rgb | head -c 100 | rgbconv -s 26000x27000 rgb:- bmp:- > out.cpi", big_raw},
        {"cat big.ppm in.rgb | head -c 100 | rgbconv -s 26000x27000 rgb:- cpi:- > out.cpi", big_raw},
        {"cat big.ppm in.rgb | head -c 100 | rgbconv -s 26000x27000 rgb:- out.cpi", big_raw},
        {"cat big.ppm in.rgb | head -c 100 | rgbconv -s 26000x27000 rgb:- out.r", big_raw},  // copied plane by plane
    };
    const bool limited = !under_address_sanitizer();  // its shadow memory does not fit the limit
    for (const auto& c : cases) {
        // Into a stream output, the file-size limit stops one that writes the zeros of the
        // picture it was told of.
        const bool to_stream = c.command.find("> out.cpi") != std::string::npos;
        const child_result result = shell(std::string(limited ? "ulimit -v 65536; " : "") +
                                          (to_stream ? "ulimit -f 2048; " : "") + c.command);
        EXPECT_EQ(result.exit_status, 1) << c.command;
        EXPECT_EQ(result.err, "rgbconv: " + c.reason) << c.command;
        // A file output is never made; a stream output has at most the header it began with.
        EXPECT_TRUE(to_stream ? fs::file_size("out.cpi") <= 54 : !fs::exists("out.cpi")) << c.command;
        EXPECT_FALSE(fs::exists("out.r")) << c.command;
        fs::remove("out.cpi");
    }
}

TEST_F(streams, whose_reader_closes_early_end_the_conversion_with_its_reason)
{
    // 3 MiB of output, far more than a pipe holds, so that the program writes after the
    // reader has gone whatever the timing.
    write_bytes("in.cpi", bytes(3 * 1024 * 1024, 7));
    for (const char* input : {"in.cpi", "cpi:-"}) {
        const std::string command = std::string("{ cat in.cpi | rgbconv -s 1024x1024 ") + input +
                                    " rgb:- 2> err; echo $? > status; } | head -c 10 > /dev/null";
        const child_result result = shell(command);
        EXPECT_EQ(result.exit_status, 0) << command;
        EXPECT_EQ(text_of(read_bytes("status")), "1\n") << command;
        EXPECT_EQ(text_of(read_bytes("err")), "rgbconv: standard output: Broken pipe\n") << command;
    }
}

TEST_F(streams, name_their_layout_by_a_prefix_that_wins_over_the_extension)
{
    const bytes picture = test_picture(3, 2);
    write_bytes("in.bmp", layout_files(layout::cpi, picture, 3, 2).front());  // pixel interleaved, whatever its name
    const child_result named = shell("rgbconv -s 3x2 CPI:in.bmp rgb:out.dat && rgbconv -s 3x2 rgb:out.dat out.rgb");
    EXPECT_EQ(named.exit_status, 0) << named.err;
    EXPECT_EQ(read_bytes("out.rgb"), picture);

    const child_result bare = shell("cat in.bmp | rgbconv -s 3x2 - out.rgb");
    EXPECT_EQ(bare.exit_status, 2);
    EXPECT_EQ(bare.err, "rgbconv: '-' is standard input; give its layout before it: rgb:-, cpi:-, cli:-, bmp:-, ppm:-, png:-, pgm:- or pam:-\n"
                        "Try 'rgbconv --help'.\n");
    const child_result many = shell("rgbconv -t bmp cpi:-");
    EXPECT_EQ(many.exit_status, 1);
    EXPECT_EQ(many.err, "rgbconv: -t writes each file's conversion beside it; standard input is no file\n");
    const child_result header = shell("rgbconv -s 3x2 cpi:in.bmp ppm:- | rgbconv --guess ppm:-");
    EXPECT_EQ(header.out, "3x2 ppm  from its header\n");
}

// A FIFO output needs its reader there already, so a test's reader must be waiting in its
// open before the program starts. The kernel shows where a process waits; where it hides
// that, two seconds stand in.
constexpr const char* until_readers_wait =
    "until_waiting() { for pid; do n=0; "
    "until grep -qsE 'wait_for_partner|pipe_wait' /proc/$pid/wchan || [ $n -ge 200 ]; do sleep 0.01; n=$((n+1)); done; "
    "done; }; ";

TEST_F(streams, in_fifos_wait_for_their_writer_and_need_their_reader)
{
    const bytes picture = test_picture(7, 5);
    write_bytes("in.rgb", picture);
    ASSERT_EQ(::mkfifo("fifo.rgb", 0600), 0);
    ASSERT_EQ(::mkfifo("fifo.cpi", 0600), 0);

    // The writer comes after the program has opened the FIFO, as cat would wait for it.
    const child_result read = shell("(sleep 0.3; cat in.rgb > fifo.rgb) & rgbconv -s 7x5 fifo.rgb out.cpi; wait");
    EXPECT_EQ(read.exit_status, 0) << read.err;
    EXPECT_EQ(read_bytes("out.cpi"), layout_files(layout::cpi, picture, 7, 5).front());

    const child_result written = shell(std::string(until_readers_wait) +
                                       "cat fifo.cpi > got.cpi & until_waiting $!; rgbconv -s 7x5 in.rgb fifo.cpi; wait");
    EXPECT_EQ(written.exit_status, 0) << written.err;
    EXPECT_EQ(read_bytes("got.cpi"), layout_files(layout::cpi, picture, 7, 5).front());

    const child_result no_reader = shell("rgbconv -s 7x5 in.rgb fifo.cpi");
    EXPECT_EQ(no_reader.exit_status, 1);
    EXPECT_EQ(no_reader.err, "rgbconv: fifo.cpi: No such device or address\n");
}

TEST_F(streams, of_plane_files_are_three_fifos_read_and_written_together)
{
    const bytes picture = test_picture(613, 1201);
    write_bytes("in.rgb", picture);
    for (const char* plane : {"p.r", "p.g", "p.b", "q.r", "q.g", "q.b"})
        ASSERT_EQ(::mkfifo(plane, 0600), 0);
    const child_result result = shell(
        std::string(until_readers_wait) +
        "cat p.r > got.r & r=$!; cat p.g > got.g & g=$!; cat p.b > got.b & until_waiting $r $g $!; "
        "rgbconv -s 613x1201 in.rgb cpi:- | "
        "rgbconv -s 613x1201 cpi:- p.g; wait; "
        "cat got.r > q.r & cat got.g > q.g & cat got.b > q.b & rgbconv -s 613x1201 q.b rgb:- > out.rgb; wait");
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::vector<bytes> planes = layout_files(layout::planes, picture, 613, 1201);
    EXPECT_EQ(read_bytes("got.r"), planes[0]);
    EXPECT_EQ(read_bytes("got.b"), planes[2]);
    EXPECT_TRUE(read_bytes("out.rgb") == picture);
}

TEST_F(streams, never_take_a_terminal_for_a_picture)
{
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string name = ::ptsname(terminal);
    write_bytes("in.rgb", test_picture(2, 2));
    const child_result out = shell("rgbconv -s 2x2 in.rgb cpi:- > " + name);
    EXPECT_EQ(out.exit_status, 1);
    EXPECT_EQ(out.err, "rgbconv: standard output: a terminal, where a picture's bytes are not written; redirect it to a "
                       "file or a pipe\n");
    const child_result named = shell("rgbconv -s 2x2 in.rgb cpi:" + name);
    EXPECT_EQ(named.exit_status, 1);
    EXPECT_EQ(named.err, "rgbconv: " + name + ": a terminal, where a picture's bytes are not written; redirect it to a "
                         "file or a pipe\n");
    const child_result in = shell("rgbconv -s 2x2 rgb:- out.cpi < " + name);
    EXPECT_EQ(in.exit_status, 1);
    EXPECT_EQ(in.err, "rgbconv: standard input: a terminal, where a picture's bytes are not read from; redirect a file "
                      "or a pipe to it\n");
    ::close(terminal);
}

// Where the machine has one, in memory: these tests move a 48 MiB picture many times.
class streams_in_memory : public in_scratch_directory {
protected:
    streams_in_memory() : in_scratch_directory(memory_directory()) {}
};

// The bands follow the stream's rows, so a conversion whose ends go the same way holds
// a band at a time: a 48 MiB picture goes through in 24 MiB of address space. (One that
// held the picture fails there with "Cannot allocate memory".)
TEST_F(streams_in_memory, whose_orders_agree_convert_a_4096_x_4096_picture_in_24_mib_of_address_space)
{
    if (under_address_sanitizer())
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit an address-space limit";
    const bytes picture = smooth_picture(4096, 4096);
    write_bytes("in.rgb", picture);
    ASSERT_EQ(shell("rgbconv -s 4096x4096 in.rgb in.bmp && rgbconv -s 4096x4096 in.rgb in.cpi").exit_status, 0);
    const std::vector<bytes> bmp = layout_files(layout::bmp, picture, 4096, 4096);
    struct {
        const char* pipeline;  // after the address-space limit
        const char* output;    // the file it ends in
        const bytes& expected;
    } const cases[] = {
        {"cat in.cpi | rgbconv -s 4096x4096 cpi:- ppm:- | rgbconv ppm:- out.rgb", "out.rgb", picture},
        {"rgbconv -s 4096x4096 in.rgb bmp:- > out.bmp", "out.bmp", bmp.front()},  // up the picture, for the output
        {"cat in.bmp | rgbconv bmp:- out.rgb", "out.rgb", picture},                // up the picture, as the input goes
        {"cat in.bmp | rgbconv bmp:- bmp:- > out.bmp", "out.bmp", bmp.front()},
    };
    for (const auto& c : cases) {
        const child_result result = shell(std::string("ulimit -v 24576; ") + c.pipeline);
        EXPECT_EQ(result.exit_status, 0) << c.pipeline << "\n" << result.err;
        EXPECT_TRUE(read_bytes(c.output) == c.expected) << c.pipeline;
        fs::remove(c.output);
    }
}

}  // namespace
}  // namespace rgbconv::test
