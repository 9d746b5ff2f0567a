// The built program with netpbm files: --guess and --show of each kind, -t pgm and
// -t pam, a file named by its first bytes, pgm:- and pam:- pipes both ways with 16-bit
// and alpha samples kept, a stream that ends short, and bad headers refused in one line.

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "shell_command.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

// Nothing is put between header and pixels, so the header passed in has to end with its own
// newline.
bytes file_of(const std::string& header, const bytes& pixels)
{
    bytes file(header.begin(), header.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// 7 x 5 pixels of 16-bit RGBA, and the same as a little-endian raw file.
const std::string rgba_header = "P7\nWIDTH 7\nHEIGHT 5\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
// Four samples of two bytes make 8 bytes a pixel, 56 a row and 280 in all. Read as PAM, each
// sample has its high byte first.
const bytes rgba_samples = counting(7 * 5 * 8, 3);

// Turns high-byte-first samples into low-byte-first ones, and back again, as swapping twice
// restores the input: 1 2 3 4 becomes 2 1 4 3. The argument is a copy, so the shared samples stay
// as they are.
bytes swapped_pairs(bytes b)
{
    // Written as i + 1 < size, not i < size - 1, which would wrap round for an empty vector. An
    // odd last byte would stay in its place.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        std::swap(b[i], b[i + 1]);
    return b;
}

using netpbm_command_line = in_scratch_directory;

// A known extension settles the kind that is printed, even over a P7 header, as wide.ppm shows;
// the first bytes decide only for .dat. The size comes from the header in either case.
TEST_F(netpbm_command_line, guesses_each_kind_from_its_header_under_any_name)
{
    write_bytes("photo.pam", file_of(rgba_header, rgba_samples));
    write_bytes("grey.pgm", file_of("P5\n64 48\n255\n", bytes(64 * 48, 9)));
    write_bytes("wide.ppm", file_of("P7\nWIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nENDHDR\n", bytes(6, 1)));
    write_bytes("photo.dat", file_of("P5\n4 3\n255\n", bytes(12, 1)));
    write_bytes("alpha.dat", file_of(rgba_header, rgba_samples));
    const struct {
        const char* file;
        const char* out;
    } cases[] = {
        {"photo.pam", "7x5 pam  from its header\n"},
        {"grey.pgm", "64x48 pgm  from its header\n"},
        {"wide.ppm", "3x2 ppm  from its header\n"},
        {"photo.dat", "4x3 pgm  from its header\n"},  // by its first bytes, P5
        {"alpha.dat", "7x5 pam  from its header\n"},  // P7
    };
    for (const auto& c : cases) {
        const child_result result = shell(std::string("rgbconv --guess ") + c.file);
        EXPECT_EQ(result.exit_status, 0) << c.file << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
    // A pipe has no file name to go by, so the pam: prefix gives the kind.
    const child_result piped = shell("cat photo.pam | rgbconv --guess pam:-");
    EXPECT_EQ(piped.out, "7x5 pam  from its header\n");
}

TEST_F(netpbm_command_line, converts_many_files_to_pgm_and_pam_with_minus_t)
{
    write_bytes("alpha.ppm", file_of(rgba_header, rgba_samples));  // P7 under a PPM name: all of it read
    write_bytes("grey.pgm", file_of("P5\n2 1\n255\n", {10, 200}));
    write_bytes("rgb.cpi", {10, 20, 30, 40, 50, 60});
    // The two runs are joined by &&, so a failure of either shows in the one exit status. The raw
    // file needs -s because it has no header: its 6 bytes are 2 x 1 pixels of 3 samples.
    const child_result to_pam = shell("rgbconv -t pam -o out alpha.ppm grey.pgm && rgbconv -t pam -s 2x1 -o out rgb.cpi");
    EXPECT_EQ(to_pam.exit_status, 0) << to_pam.err;
    // Compared byte for byte, header included, so the order of the header's lines and the tuple
    // type are checked along with the samples.
    EXPECT_EQ(read_bytes("out/alpha.pam"), file_of(rgba_header, rgba_samples));
    EXPECT_EQ(read_bytes("out/grey.pam"),
              file_of("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n", {10, 200}));
    EXPECT_EQ(read_bytes("out/rgb.pam"),
              file_of("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n", {10, 20, 30, 40, 50, 60}));

    // Without -o the result lands beside its source. grey.pgm is given on purpose although it is
    // pgm already: it earns a message on standard error, yet the exit status stays 0.
    const child_result to_pgm = shell("rgbconv -t pgm -s 2x1 rgb.cpi grey.pgm");
    EXPECT_EQ(to_pgm.exit_status, 0) << to_pgm.err;
    // The luma of (10, 20, 30) is 18.15, of (40, 50, 60) 48.15.
    EXPECT_EQ(read_bytes("rgb.pgm"), file_of("P5\n2 1\n255\n", {18, 48}));
    EXPECT_EQ(to_pgm.err, "rgbconv: grey.pgm is pgm already; it is left as it is\n");
}

// The cases cover a plain copy, a raw file taken to PAM and back with its byte order swapped each
// way, a trip through PPM that loses alpha but keeps 16 bits, and a PGM whose two samples, 0x0102
// and 0x0304, would show any cut to 8 bits.
TEST_F(netpbm_command_line, keeps_16_bits_and_alpha_through_pam_and_pgm_pipes_both_ways)
{
    write_bytes("in.pam", file_of(rgba_header, rgba_samples));
    write_bytes("in.cpi", swapped_pairs(rgba_samples));
    const struct {
        const char* command;
        const char* out;
        bytes expected;
    } cases[] = {
        {"cat in.pam | rgbconv pam:- pam:- | cat > out.pam", "out.pam", file_of(rgba_header, rgba_samples)},
        {"rgbconv -s 7x5 -f rgba64le in.cpi pam:- | rgbconv pam:- -F rgba64le cpi:- > out.cpi", "out.cpi",
         swapped_pairs(rgba_samples)},
        {"cat in.pam | rgbconv ppm:- ppm:- | rgbconv ppm:- pam:- > back.pam", "back.pam",
         file_of("P7\nWIDTH 7\nHEIGHT 5\nDEPTH 3\nMAXVAL 65535\nTUPLTYPE RGB\nENDHDR\n", [] {
             bytes rgb;  // alpha dropped
             // Each pixel's 8 bytes give their first 6, red, green and blue, so the 280 bytes
             // shrink to 210.
             for (std::size_t i = 0; i < rgba_samples.size(); i += 8)
                 rgb.insert(rgb.end(), rgba_samples.begin() + static_cast<long>(i),
                            rgba_samples.begin() + static_cast<long>(i) + 6);
             return rgb;
         }())},
        {"printf 'P5\\n2 1\\n65535\\n\\001\\002\\003\\004' | rgbconv pgm:- pgm:- > out.pgm", "out.pgm",
         file_of("P5\n2 1\n65535\n", {1, 2, 3, 4})},
    };
    // By default a shell pipeline returns the status of its last command alone, so the empty
    // standard error is what tells of a complaint from an earlier stage.
    for (const auto& c : cases) {
        const child_result result = shell(c.command);
        EXPECT_EQ(result.exit_status, 0) << c.command << "\n" << result.err;
        EXPECT_EQ(result.err, "") << c.command;
        EXPECT_EQ(read_bytes(c.out), c.expected) << c.command;
    }
}

TEST_F(netpbm_command_line, says_where_a_pam_stream_ended_short)
{
    write_bytes("in.pam", file_of(rgba_header, rgba_samples));
    const std::size_t header = rgba_header.size();
    // Cuts the stream 5 bytes into its third row: two rows of 56 bytes and 5 more are 117 bytes of
    // pixels. The message counts rows from 0, hence row 2. With the header's 67 bytes, it ends at
    // byte 184 where 347 are needed.
    const child_result result = shell("head -c " + std::to_string(header + 7 * 8 * 2 + 5) +
                                      " in.pam | rgbconv pam:- out.pam");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "rgbconv: standard input: the stream ended at byte " + std::to_string(header + 7 * 8 * 2 + 5) +
                              ", in row 2 of 5; its header and 7 x 5 pixels need " +
                              std::to_string(header + 7 * 5 * 8) + "\n");
    // The rows that did arrive whole must not leave a partial output behind.
    EXPECT_FALSE(fs::exists("out.pam"));
}

// Depths 0 and 5 and largest values 0 and 65536 lie just outside the accepted ranges. deep.pam and
// huge.pam carry as many pixel bytes as their headers call for, so the header alone is the reason
// for refusal.
TEST_F(netpbm_command_line, refuses_a_bad_header_in_one_line_and_writes_nothing)
{
    const struct {
        const char* name;
        std::string file;
        const char* reason;
    } cases[] = {
        {"deep.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n12345",
         "a depth of 5 samples a pixel; rgbconv reads PAM files of 1 to 4: GRAYSCALE, GRAYSCALE_ALPHA, RGB and RGB_ALPHA"},
        {"flat.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 0\nMAXVAL 255\nENDHDR\n",
         "a depth of 0 samples a pixel; rgbconv reads PAM files of 1 to 4: GRAYSCALE, GRAYSCALE_ALPHA, RGB and RGB_ALPHA"},
        {"none.pgm", "P5\n1 1\n0\n\x01", "a largest sample value of 0; a PGM file has 1 to 65535"},
        {"huge.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 65536\nENDHDR\n123456",
         "a largest sample value of 65536; a PAM file has 1 to 65535"},
        {"open.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n123",
         "the PAM header has no ENDHDR line before the file ends (42 bytes)"},
        {"cut.ppm", "P6\n7 5", "too short for a PPM file (6 bytes)"},
    };
    for (const auto& c : cases) {
        write_bytes(c.name, bytes(c.file.begin(), c.file.end()));
        const child_result result = shell(std::string("rgbconv ") + c.name + " out.pam");
        EXPECT_EQ(result.exit_status, 1) << c.name;
        // All of standard error is compared, so a second line, or a missing file name, fails the
        // test.
        EXPECT_EQ(result.err, std::string("rgbconv: ") + c.name + ": " + c.reason + "\n");
        EXPECT_FALSE(fs::exists("out.pam"));
    }
}

// The PPM repeats each grey value three times, and the two outputs are compared with each other,
// so the test holds no escape sequences of its own.
TEST_F(netpbm_command_line, shows_a_greymap_as_the_pixmap_of_its_grey)
{
    write_bytes("grey.pgm", file_of("P5\n4 2\n255\n", {0, 40, 80, 120, 160, 200, 240, 255}));
    write_bytes("grey.ppm", file_of("P6\n4 2\n255\n", {0,   0,   0,   40,  40,  40,  80,  80,  80,  120, 120, 120,
                                                       160, 160, 160, 200, 200, 200, 240, 240, 240, 255, 255, 255}));
    // Size and colour support are set in the environment, so that the picture does not depend on
    // the terminal the tests run in.
    const child_result pgm = shell("COLUMNS=4 LINES=4 COLORTERM=truecolor rgbconv --show grey.pgm");
    const child_result ppm = shell("COLUMNS=4 LINES=4 COLORTERM=truecolor rgbconv --show grey.ppm");
    EXPECT_EQ(pgm.exit_status, 0) << pgm.err;
    // Two empty outputs would also be equal, so this has to be checked before the comparison means
    // anything.
    EXPECT_FALSE(pgm.out.empty());
    EXPECT_EQ(pgm.out, ppm.out);
}

}  // namespace
}  // namespace rgbconv::test
