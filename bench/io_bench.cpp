// Throughput of pread and pwrite in 1 MiB pieces by the offset of the buffer within its
// page, the file offsets being page-aligned. The kernel's copy between the page cache
// and user memory can be several times slower when the two offsets within a page differ,
// which is why the conversion places every buffer by its file offset; a change that
// loses that placement shows here first. The file lives in /dev/shm where there is one,
// so that no disk is measured.
//
// Beside them, a pixel-interleaved input unpacked band by band, read as the conversion
// reads it (pread into a placed buffer, then unpack) and through mappings of a few MiB
// at a time (unpack straight from the page cache), to weigh the copy a mapping saves;
// and whole conversions band by band with the input, the output or both mapped, and
// with bands of other sizes. Last, three plane files copied into one new file, as row 5
// copies them, each way that might beat the kernel's copy_file_range one plane after
// another.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/codecs/kernels.hpp"
#include "formats/engine/band_pipeline.hpp"

namespace {

constexpr std::size_t page = 4096;
constexpr std::size_t piece = std::size_t{1} << 20;
constexpr std::size_t file_bytes = 48 * piece;

struct scratch_file {
    scratch_file()
    {
        std::string name = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/io_bench.XXXXXX");
        fd = ::mkstemp(name.data());
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    ~scratch_file()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

struct free_block {
    void operator()(unsigned char* p) const { std::free(p); }
};

// A page-aligned block, touched, with a buffer of one piece at `offset` in it.
std::unique_ptr<unsigned char, free_block> make_block()
{
    std::unique_ptr<unsigned char, free_block> block(static_cast<unsigned char*>(std::aligned_alloc(page, piece + page)));
    if (block)
        std::memset(block.get(), 0x5a, piece + page);
    return block;
}

void pread_by_buffer_offset(benchmark::State& state)
{
    const auto offset = static_cast<std::size_t>(state.range(0));
    scratch_file file;
    auto block = make_block();
    if (file.fd < 0 || !block || ::ftruncate(file.fd, static_cast<off_t>(file_bytes)) != 0) {
        state.SkipWithError("no scratch file or memory");
        return;
    }
    for (std::size_t at = 0; at < file_bytes; at += piece)  // every page in the cache
        if (::pwrite(file.fd, block.get(), piece, static_cast<off_t>(at)) != static_cast<ssize_t>(piece))
            state.SkipWithError("cannot fill the scratch file");
    unsigned char* buffer = block.get() + offset;
    for (auto _ : state)
        for (std::size_t at = 0; at < file_bytes; at += piece)
            benchmark::DoNotOptimize(::pread(file.fd, buffer, piece, static_cast<off_t>(at)));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes));
}

void pwrite_by_buffer_offset(benchmark::State& state)
{
    const auto offset = static_cast<std::size_t>(state.range(0));
    scratch_file file;
    auto block = make_block();
    if (file.fd < 0 || !block) {
        state.SkipWithError("no scratch file or memory");
        return;
    }
    unsigned char* buffer = block.get() + offset;
    for (auto _ : state)  // over the same pages each time: the copy, not the allocation of pages
        for (std::size_t at = 0; at < file_bytes; at += piece)
            benchmark::DoNotOptimize(::pwrite(file.fd, buffer, piece, static_cast<off_t>(at)));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes));
}

void buffer_offsets(benchmark::internal::Benchmark* b)
{
    for (const int offset : {0, 8, 16, 32, 64, 2048, 4080})
        b->Arg(offset);
    b->ArgName("page_offset")->Unit(benchmark::kMillisecond);
}

// A scratch file of file_bytes, every page in the cache.
bool fill(const scratch_file& file, const unsigned char* from)
{
    for (std::size_t at = 0; at < file_bytes; at += piece)
        if (::pwrite(file.fd, from, piece, static_cast<off_t>(at)) != static_cast<ssize_t>(piece))
            return false;
    return true;
}

void pread_then_unpack(benchmark::State& state)
{
    scratch_file file;
    auto block = make_block();
    std::vector<unsigned char> planar(piece);
    if (file.fd < 0 || !block || !fill(file, block.get())) {
        state.SkipWithError("no scratch file or memory");
        return;
    }
    const rgbconv::planar_band band = rgbconv::contiguous_planes(planar.data(), piece / 3);
    for (auto _ : state)
        for (std::size_t at = 0; at + piece <= file_bytes; at += piece / 3 * 3) {
            benchmark::DoNotOptimize(::pread(file.fd, block.get(), piece / 3 * 3, static_cast<off_t>(at)));
            rgbconv::unpack_cpi(block.get(), band, piece / 3);
        }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes));
}

// Windows of state.range(0) MiB, mapped in turn; with state.range(1), populated at once.
void map_then_unpack(benchmark::State& state)
{
    const std::size_t window = static_cast<std::size_t>(state.range(0)) * piece;
    const int flags = MAP_SHARED | (state.range(1) ? MAP_POPULATE : 0);
    scratch_file file;
    auto block = make_block();
    std::vector<unsigned char> planar(piece);
    if (file.fd < 0 || !block || !fill(file, block.get())) {
        state.SkipWithError("no scratch file or memory");
        return;
    }
    const rgbconv::planar_band band = rgbconv::contiguous_planes(planar.data(), piece / 3);
    for (auto _ : state)
        for (std::size_t start = 0; start < file_bytes; start += window) {
            void* mapped = ::mmap(nullptr, window, PROT_READ, flags, file.fd, static_cast<off_t>(start));
            if (mapped == MAP_FAILED) {
                state.SkipWithError("mmap failed");
                return;
            }
            const auto* bytes = static_cast<const unsigned char*>(mapped);
            for (std::size_t at = 0; at + piece / 3 * 3 <= window; at += piece / 3 * 3)
                rgbconv::unpack_cpi(bytes + at, band, piece / 3);
            ::munmap(mapped, window);
        }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes));
}

// As read_extent would serve a mapped input: windows of state.range(0) MiB mapped in
// turn, each band copied from the mapping into the placed buffer and unpacked there.
void map_copy_then_unpack(benchmark::State& state)
{
    const std::size_t window = static_cast<std::size_t>(state.range(0)) * piece;
    scratch_file file;
    auto block = make_block();
    std::vector<unsigned char> planar(piece);
    if (file.fd < 0 || !block || !fill(file, block.get())) {
        state.SkipWithError("no scratch file or memory");
        return;
    }
    const rgbconv::planar_band band = rgbconv::contiguous_planes(planar.data(), piece / 3);
    for (auto _ : state)
        for (std::size_t start = 0; start < file_bytes; start += window) {
            void* mapped = ::mmap(nullptr, window, PROT_READ, MAP_SHARED, file.fd, static_cast<off_t>(start));
            if (mapped == MAP_FAILED) {
                state.SkipWithError("mmap failed");
                return;
            }
            const auto* bytes = static_cast<const unsigned char*>(mapped);
            for (std::size_t at = 0; at + piece / 3 * 3 <= window; at += piece / 3 * 3) {
                std::memcpy(block.get(), bytes + at, piece / 3 * 3);
                rgbconv::unpack_cpi(block.get(), band, piece / 3);
            }
            ::munmap(mapped, window);
        }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes));
}

// The whole file mapped once: populated at once, or read ahead as advised; the
// mapping's setup and removal are timed with the unpack.
void map_whole_then_unpack(benchmark::State& state)
{
    const bool populated = state.range(0) != 0;
    scratch_file file;
    auto block = make_block();
    std::vector<unsigned char> planar(piece);
    if (file.fd < 0 || !block || !fill(file, block.get())) {
        state.SkipWithError("no scratch file or memory");
        return;
    }
    const rgbconv::planar_band band = rgbconv::contiguous_planes(planar.data(), piece / 3);
    for (auto _ : state) {
        void* mapped = ::mmap(nullptr, file_bytes, PROT_READ, MAP_SHARED | (populated ? MAP_POPULATE : 0), file.fd, 0);
        if (mapped == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            return;
        }
        if (!populated)
            ::madvise(mapped, file_bytes, MADV_SEQUENTIAL | MADV_WILLNEED);
        const auto* bytes = static_cast<const unsigned char*>(mapped);
        for (std::size_t at = 0; at + piece <= file_bytes; at += piece / 3 * 3)
            rgbconv::unpack_cpi(bytes + at, band, piece / 3);
        ::munmap(mapped, file_bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes));
}

// The planar band packed into a buffer and written with pwrite, against packed straight
// into the output's pages through a mapping of it. Each pass writes a new file, as a
// conversion does, so that the pages' allocation is timed too.
void pack_then_write(benchmark::State& state)
{
    const bool mapped_output = state.range(0) != 0;
    auto block = make_block();
    std::vector<unsigned char> planar(piece, 0x33);
    if (!block) {
        state.SkipWithError("no memory");
        return;
    }
    const rgbconv::planar_band band = rgbconv::contiguous_planes(planar.data(), piece / 3);
    for (auto _ : state) {
        scratch_file file;
        if (file.fd < 0 || (mapped_output && ::ftruncate(file.fd, static_cast<off_t>(file_bytes)) != 0)) {
            state.SkipWithError("no scratch file");
            return;
        }
        if (!mapped_output) {
            for (std::size_t at = 0; at + piece <= file_bytes; at += piece / 3 * 3) {
                rgbconv::pack_cpi(band, block.get(), piece / 3);
                benchmark::DoNotOptimize(::pwrite(file.fd, block.get(), piece / 3 * 3, static_cast<off_t>(at)));
            }
            continue;
        }
        void* mapped = ::mmap(nullptr, file_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
        if (mapped == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            return;
        }
        auto* bytes = static_cast<unsigned char*>(mapped);
        for (std::size_t at = 0; at + piece <= file_bytes; at += piece / 3 * 3)
            rgbconv::pack_cpi(band, bytes + at, piece / 3);
        ::munmap(mapped, file_bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes));
}

// A page-aligned mapping of `length` bytes of `fd` from `offset`; `at` is where the
// offset falls in it. Null where it fails.
struct band_mapping {
    band_mapping(int fd, std::size_t offset, std::size_t length, int protection, int flags)
        : first(offset / page * page), bytes(offset - first + length)
    {
        void* mapped = ::mmap(nullptr, bytes, protection, MAP_SHARED | flags, fd, static_cast<off_t>(first));
        start = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
        at = start == nullptr ? nullptr : start + (offset - first);
    }
    ~band_mapping()
    {
        if (start != nullptr)
            ::munmap(start, bytes);
    }
    band_mapping(const band_mapping&) = delete;
    band_mapping& operator=(const band_mapping&) = delete;
    std::size_t first;
    std::size_t bytes;
    unsigned char* start = nullptr;
    unsigned char* at = nullptr;
};

// A whole conversion of the pixel-interleaved file to the planar one, band by band, into
// a new file each pass, as a conversion writes it (the pages' allocation in the time).
// The input (state.range(0)): 0 read with pread into a placed buffer and unpacked there;
// 1 unpacked from a mapping of the band's pages, made and removed for each band so that
// only a band's pages are held; 2 the same, populated at once. The output
// (state.range(1)): 0 the planes written with pwrite; 1 its space reserved with
// posix_fallocate (a full disk an error, not SIGBUS) and each band's three plane extents
// mapped, populated, the unpack writing straight into the page cache. state.range(2):
// the band's KiB.
void convert_band_by_band(benchmark::State& state)
{
    const auto input_way = state.range(0);
    const bool mapped_output = state.range(1) != 0;
    const std::size_t band_pixels = static_cast<std::size_t>(state.range(2)) * 1024 / 3;
    scratch_file input;
    auto block = make_block();
    const std::size_t read_area_bytes = 3 * band_pixels / page * page + 2 * page;  // a band placed at any page offset
    std::unique_ptr<unsigned char, free_block> read_area(
        static_cast<unsigned char*>(std::aligned_alloc(page, read_area_bytes)));
    std::vector<unsigned char> planar(3 * band_pixels);
    if (input.fd < 0 || !block || !read_area || !fill(input, block.get())) {
        state.SkipWithError("no scratch file or memory");
        return;
    }
    const std::size_t plane_bytes = file_bytes / 3;
    for (auto _ : state) {
        scratch_file output;
        if (mapped_output && ::posix_fallocate(output.fd, 0, static_cast<off_t>(file_bytes)) != 0) {
            state.SkipWithError("posix_fallocate failed");
            return;
        }
        for (std::size_t at = 0; at < file_bytes; at += 3 * band_pixels) {
            const std::size_t pixels = std::min(band_pixels, (file_bytes - at) / 3);
            const std::size_t pixel = at / 3;
            rgbconv::planar_band band = rgbconv::contiguous_planes(planar.data(), pixels);
            std::unique_ptr<band_mapping> planes[3];
            if (mapped_output)
                for (std::size_t k = 0; k < 3; ++k) {
                    planes[k] = std::make_unique<band_mapping>(output.fd, k * plane_bytes + pixel, pixels,
                                                               PROT_READ | PROT_WRITE, MAP_POPULATE);
                    band.plane[k] = planes[k]->at;
                }
            if (input_way == 0) {
                unsigned char* to = read_area.get() + at % page;
                benchmark::DoNotOptimize(::pread(input.fd, to, 3 * pixels, static_cast<off_t>(at)));
                rgbconv::unpack_cpi(to, band, pixels);
            } else {
                const band_mapping mapped(input.fd, at, 3 * pixels, PROT_READ, input_way == 2 ? MAP_POPULATE : 0);
                if (mapped.at == nullptr) {
                    state.SkipWithError("mmap failed");
                    return;
                }
                rgbconv::unpack_cpi(mapped.at, band, pixels);
            }
            if (!mapped_output)
                for (std::size_t k = 0; k < 3; ++k)
                    benchmark::DoNotOptimize(
                        ::pwrite(output.fd, band.plane[k], pixels, static_cast<off_t>(k * plane_bytes + pixel)));
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes));
}

// The same conversion as convert_band_by_band's first case, with two bands in flight as
// the program moves them (band_pipeline.hpp): each band read and unpacked in this
// thread while the one before is written in another. state.range(0): the band's KiB.
void convert_two_bands_in_flight(benchmark::State& state)
{
    const std::size_t band_pixels = static_cast<std::size_t>(state.range(0)) * 1024 / 3;
    scratch_file input;
    auto block = make_block();
    const std::size_t read_area_bytes = 3 * band_pixels / page * page + 2 * page;
    struct slot {
        std::unique_ptr<unsigned char, free_block> read_area;
        std::vector<unsigned char> planar;
    };
    slot slots[2];
    for (slot& s : slots) {
        s.read_area.reset(static_cast<unsigned char*>(std::aligned_alloc(page, read_area_bytes)));
        s.planar.resize(3 * band_pixels);
    }
    if (input.fd < 0 || !block || !slots[0].read_area || !slots[1].read_area || !fill(input, block.get())) {
        state.SkipWithError("no scratch file or memory");
        return;
    }
    const std::size_t plane_bytes = file_bytes / 3;
    const std::size_t bands = (file_bytes / 3 + band_pixels - 1) / band_pixels;
    const auto pixels_of = [&](std::uint64_t i) { return std::min(band_pixels, file_bytes / 3 - i * band_pixels); };
    for (auto _ : state) {
        scratch_file output;
        const rgbconv::band_step fill_band = [&](std::uint64_t i, int k) -> rgbconv::failure {
            const std::size_t at = i * 3 * band_pixels;
            unsigned char* to = slots[k].read_area.get() + at % page;
            benchmark::DoNotOptimize(::pread(input.fd, to, 3 * pixels_of(i), static_cast<off_t>(at)));
            rgbconv::unpack_cpi(to, rgbconv::contiguous_planes(slots[k].planar.data(), pixels_of(i)), pixels_of(i));
            return {};
        };
        const rgbconv::band_step write_band = [&](std::uint64_t i, int k) -> rgbconv::failure {
            const rgbconv::planar_band band = rgbconv::contiguous_planes(slots[k].planar.data(), pixels_of(i));
            for (std::size_t c = 0; c < 3; ++c)
                benchmark::DoNotOptimize(::pwrite(output.fd, band.plane[c], pixels_of(i),
                                                  static_cast<off_t>(c * plane_bytes + i * band_pixels)));
            return {};
        };
        benchmark::DoNotOptimize(rgbconv::fill_and_take(bands, fill_band, write_band, true));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes));
}

// Three plane files of 16 MiB copied into a new file, which each pass creates and closes:
// state.range(0) 0 copy_file_range of each plane in turn, as rgbconv does; 1 each plane
// mapped, populated, and written with one pwrite; 2 the three copy_file_range calls in
// threads of their own (a file of tmpfs takes one writer at a time); 3 the output's space
// reserved and mapped, each plane read into its third by a thread of its own (tmpfs
// zeroes each page it reserves first).
void planes_into_one_file(benchmark::State& state)
{
    const std::size_t plane = file_bytes / 3;
    scratch_file planes[3];
    std::vector<unsigned char> bytes(plane);
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t i = 0; i < plane; ++i)
            bytes[i] = static_cast<unsigned char>(i * 131 + k * 7 + (i >> 12));
        if (planes[k].fd < 0 || ::pwrite(planes[k].fd, bytes.data(), plane, 0) != static_cast<ssize_t>(plane)) {
            state.SkipWithError("cannot write the planes");
            return;
        }
    }
    const auto copy_plane = [&](int out, std::size_t k) {
        loff_t from = 0, to = static_cast<loff_t>(k * plane);
        for (std::size_t left = plane; left > 0;) {
            const ssize_t n = ::copy_file_range(planes[k].fd, &from, out, &to, left, 0);
            if (n <= 0)
                return false;
            left -= static_cast<std::size_t>(n);
        }
        return true;
    };
    // Whether job(k) succeeds for each plane k, each in a thread of its own.
    const auto in_three_threads = [](const auto& job) {
        bool done[3] = {};
        std::vector<std::thread> threads;
        for (std::size_t k = 0; k < 3; ++k)
            threads.emplace_back([&, k] { done[k] = job(k); });
        for (std::thread& t : threads)
            t.join();
        return done[0] && done[1] && done[2];
    };
    const int way = static_cast<int>(state.range(0));
    for (auto _ : state) {
        scratch_file out;
        bool done = out.fd >= 0;
        if (done && way == 0) {
            for (std::size_t k = 0; k < 3 && done; ++k)
                done = copy_plane(out.fd, k);
        } else if (done && way == 1) {
            for (std::size_t k = 0; k < 3 && done; ++k) {
                void* mapped = ::mmap(nullptr, plane, PROT_READ, MAP_SHARED | MAP_POPULATE, planes[k].fd, 0);
                done = mapped != MAP_FAILED &&
                       ::pwrite(out.fd, mapped, plane, static_cast<off_t>(k * plane)) == static_cast<ssize_t>(plane);
                if (mapped != MAP_FAILED)
                    ::munmap(mapped, plane);
            }
        } else if (done && way == 2) {
            done = in_three_threads([&](std::size_t k) { return copy_plane(out.fd, k); });
        } else if (done) {
            void* mapped = ::posix_fallocate(out.fd, 0, static_cast<off_t>(3 * plane)) == 0
                               ? ::mmap(nullptr, 3 * plane, PROT_READ | PROT_WRITE, MAP_SHARED, out.fd, 0)
                               : MAP_FAILED;
            done = mapped != MAP_FAILED && in_three_threads([&](std::size_t k) {
                       return ::pread(planes[k].fd, static_cast<unsigned char*>(mapped) + k * plane, plane, 0) ==
                              static_cast<ssize_t>(plane);
                   });
            if (mapped != MAP_FAILED)
                ::munmap(mapped, 3 * plane);
        }
        if (!done) {
            state.SkipWithError("the copy failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(3 * plane));
}

BENCHMARK(pread_by_buffer_offset)->Apply(buffer_offsets);
BENCHMARK(pwrite_by_buffer_offset)->Apply(buffer_offsets);
BENCHMARK(pread_then_unpack)->Unit(benchmark::kMillisecond);
BENCHMARK(map_then_unpack)->ArgsProduct({{2, 4, 8}, {0, 1}})->ArgNames({"window_mib", "populated"})->Unit(benchmark::kMillisecond);
BENCHMARK(map_copy_then_unpack)->Arg(2)->Arg(4)->Arg(8)->ArgName("window_mib")->Unit(benchmark::kMillisecond);
BENCHMARK(map_whole_then_unpack)->Arg(0)->Arg(1)->ArgName("populated")->Unit(benchmark::kMillisecond);
BENCHMARK(pack_then_write)->Arg(0)->Arg(1)->ArgName("mapped_output")->Unit(benchmark::kMillisecond);
BENCHMARK(convert_band_by_band)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1024}})
    ->ArgsProduct({{0}, {0}, {128, 256, 512, 2048, 4096}})
    ->ArgNames({"input_way", "mapped_output", "band_kib"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(convert_two_bands_in_flight)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->ArgName("band_kib")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(planes_into_one_file)->DenseRange(0, 3)->ArgName("way")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
