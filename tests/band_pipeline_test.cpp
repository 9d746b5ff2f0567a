// Two bands in flight: every band is taken once, in order, from the slot it was filled
// in and before that slot is filled again; and a failure ends the bands as it would
// have had each band been filled and taken before the next.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "formats/engine/band_pipeline.hpp"

namespace rgbconv::test {
namespace {

constexpr std::uint64_t never = ~std::uint64_t{0};

struct pipeline_case {
    const char* name;
    std::uint64_t bands;
    std::uint64_t fill_fails_at;
    std::uint64_t take_fails_at;
    bool overlapped;
    // What one band after another would do: the failure it ends with, the bands taken.
    const char* failure;
    std::uint64_t taken;
};

const pipeline_case cases[] = {
    {"none", 0, never, never, true, "", 0},
    {"one", 1, never, never, true, "", 1},
    {"two", 2, never, never, true, "", 2},
    {"many", 301, never, never, true, "", 301},
    {"many_one_after_another", 301, never, never, false, "", 301},
    {"filling_fails_first", 40, 0, never, true, "fill 0", 0},
    {"filling_fails_midway", 40, 17, never, true, "fill 17", 17},
    {"filling_fails_last", 40, 39, never, true, "fill 39", 39},
    {"taking_fails_first", 40, never, 0, true, "take 0", 0},
    {"taking_fails_midway", 40, never, 17, true, "take 17", 17},
    {"taking_fails_last", 40, never, 39, true, "take 39", 39},
    // The band that fails to be taken comes before the next band's filling.
    {"taking_fails_before_the_next_filling_does", 40, 18, 17, true, "take 17", 17},
    {"filling_fails_before_the_band_before_fails_to_be_taken", 40, 17, 17, true, "fill 17", 17},
    {"one_after_another_fails_alike", 40, 18, 17, false, "take 17", 17},
};

void PrintTo(const pipeline_case& c, std::ostream* out)
{
    *out << c.name;
}

class band_pipeline : public ::testing::TestWithParam<pipeline_case> {};

TEST_P(band_pipeline, takes_each_band_from_its_slot_in_order_and_fails_as_one_after_another_would)
{
    const pipeline_case& c = GetParam();
    // Both steps sleep now and then, so that each thread runs ahead of the other.
    const auto now_and_then = [](std::uint64_t i, std::uint64_t salt) {
        if ((i * 7 + salt) % 5 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    std::array<std::atomic<std::uint64_t>, 2> slots{};
    std::array<std::atomic<int>, 2> busy{};
    std::atomic<std::uint64_t> filled{0};
    std::atomic<bool> slot_shared{false};
    std::vector<std::uint64_t> taken;
    std::vector<int> slots_taken_from;
    const band_step fill = [&](std::uint64_t i, int slot) -> failure {
        if (busy[static_cast<std::size_t>(slot)].fetch_add(1) != 0)
            slot_shared = true;
        now_and_then(i, 1);
        slots[static_cast<std::size_t>(slot)] = i;
        filled = i + 1;
        busy[static_cast<std::size_t>(slot)].fetch_sub(1);
        if (i == c.fill_fails_at)
            return {stage::reading, "in", "fill " + std::to_string(i)};
        return {};
    };
    const band_step take = [&](std::uint64_t i, int slot) -> failure {
        if (busy[static_cast<std::size_t>(slot)].fetch_add(1) != 0)
            slot_shared = true;
        now_and_then(i, 3);
        EXPECT_EQ(slots[static_cast<std::size_t>(slot)], i) << "band " << i << " was not in its slot";
        busy[static_cast<std::size_t>(slot)].fetch_sub(1);
        if (i == c.take_fails_at)
            return {stage::writing, "out", "take " + std::to_string(i)};
        taken.push_back(i);
        slots_taken_from.push_back(slot);
        return {};
    };
    const failure f = fill_and_take(c.bands, fill, take, c.overlapped);

    EXPECT_EQ(f.reason, c.failure);
    std::vector<std::uint64_t> expected;
    for (std::uint64_t i = 0; i < c.taken; ++i)
        expected.push_back(i);
    EXPECT_EQ(taken, expected);
    EXPECT_FALSE(slot_shared) << "a slot was filled while its band was taken";
    for (std::size_t i = 0; i < slots_taken_from.size(); ++i)
        EXPECT_EQ(slots_taken_from[i], c.overlapped ? static_cast<int>(i % 2) : 0);
    // Filling goes at most one band past the one being taken when that fails.
    if (c.take_fails_at != never) {
        EXPECT_LE(filled.load(), c.take_fails_at + 2);
    }
    if (c.fill_fails_at <= c.take_fails_at && c.fill_fails_at != never) {
        EXPECT_EQ(filled.load(), c.fill_fails_at + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, band_pipeline, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<pipeline_case>& info) { return info.param.name; });

}  // namespace
}  // namespace rgbconv::test
