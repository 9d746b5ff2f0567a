// Throughput of pread and pwrite in 1 MiB pieces by the offset of the buffer within its
// page, the file offsets being page-aligned. The kernel's copy between the page cache
// and user memory can be several times slower when the two offsets within a page differ,
// which is why the conversion places every buffer by its file offset; a change that
// loses that placement shows here first. The file lives in /dev/shm where there is one,
// so that no disk is measured.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

BENCHMARK(pread_by_buffer_offset)->Apply(buffer_offsets);
BENCHMARK(pwrite_by_buffer_offset)->Apply(buffer_offsets);

}  // namespace

BENCHMARK_MAIN();
