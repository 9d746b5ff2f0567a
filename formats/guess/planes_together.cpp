// How the thirds of a run of bytes go together (planes_together.hpp).

#include "formats/guess/planes_together.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "formats/guess/size_verdict.hpp"

namespace rgbconv {

namespace {

constexpr std::uint64_t runs = 8, run_bytes = 512;  // in each third

}  // namespace

failure thirds_together(const byte_reader& read, std::uint64_t start, std::uint64_t third,
                        std::optional<double>& together, std::uint64_t& bytes_read)
{
    together.reset();
    // Past this check a third holds at least 8 * 512 = 4096 bytes, so the unsigned third -
    // run_bytes below cannot wrap and the runs do not overlap.
    if (third < runs * run_bytes)
        return {};
    std::array<std::vector<unsigned char>, 3> of;
    for (std::uint64_t k = 0; k < of.size(); ++k) {
        of[k].resize(runs * run_bytes);
        // The first run begins where the third does and the last ends where it ends, the rest
        // evenly between: in a third of 4096 bytes they start 3584 / 7 = 512 apart and cover it
        // whole.
        for (std::uint64_t j = 0; j < runs; ++j)
            if (failure f = read(0, start + k * third + j * (third - run_bytes) / (runs - 1), of[k].data() + j * run_bytes,
                                 run_bytes))
                return f;
    }
    bytes_read += of.size() * runs * run_bytes;
    double mean = 0;
    for (std::size_t k = 0; k + 1 < of.size(); ++k) {
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (std::size_t i = 0; i < of[k].size(); ++i) {
            const double x = of[k][i], y = of[k + 1][i];
            sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
        }
        const double n = static_cast<double>(of[k].size());
        const double spread = std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
        // Each of the two pairs adds half its correlation. A flat side makes the spread 0, which
        // cannot be divided by, so that pair adds 0.5, the half of a full 1.
        mean += spread > 0 ? (sxy - sx * sy / n) / spread / 2 : 0.5;
    }
    together = mean;
    return {};
}

failure planes_unrelated(const size_candidate& c, const byte_reader& read, bool& unrelated, std::uint64_t& bytes_read)
{
    unrelated = false;
    if (c.kind != layout::rgb || c.format || !mostly_grey(c))
        return {};
    std::optional<double> together;
    if (failure f = thirds_together(read, c.offset, line_pitch(c) * c.height, together, bytes_read))
        return f;
    // Thirds too short to measure leave `together` empty, and the planes are then not called
    // unrelated.
    unrelated = together && *together < planes_apart;
    return {};
}

}  // namespace rgbconv
