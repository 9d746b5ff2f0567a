// The "far likelier" check runs beside the first bands: its warning still stands where
// it stood when the check ran before them, and a conversion that fails keeps it.

#include <filesystem>
#include <string>
#include <vector>

#include "formats/engine/conversion.hpp"
#include "formats/engine/likelier_check.hpp"
#include "layout_formulas.hpp"
#include "test_support.hpp"

namespace rgbconv::test {
namespace {

namespace fs = std::filesystem;

class likelier_beside : public in_scratch_directory {
protected:
    void SetUp() override
    {
        in_scratch_directory::SetUp();
        // A 64 x 48 photograph, pixel-interleaved, that 48 x 64 fits too.
        write_layout(layout::cpi, "photo", layout_files(layout::cpi, smooth_picture(64, 48), 64, 48));
    }

    const image_geometry typed = make_geometry(48, 64).value();
    const std::string likelier = "photo.cpi: 48x64 fits, but 64x48 looks far likelier";
};

TEST_F(likelier_beside, its_warning_follows_those_before_it_and_precedes_those_after)
{
    image_input in;
    ASSERT_FALSE(open_image({layout::cpi, "photo"}, in, stream_inputs::refused));
    std::vector<std::string> warnings{"before"};
    likelier_check check;
    check.start(in, typed, warnings);
    warnings.emplace_back("after");
    check.join_into(warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{"before", likelier, "after"}));
    check.join_into(warnings);  // once only
    EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(likelier_beside, is_given_by_conversions_that_succeed_and_that_fail)
{
    struct {
        std::string output;
        bool fails;
    } const cases[] = {
        {"out", false},
        {"missing/out", true},  // fails as its output is created, while the check may still run
    };
    for (const auto& c : cases) {
        std::vector<std::string> warnings{"earlier"};
        const failure f = convert_image({layout::cpi, "photo"}, {layout::rgb, c.output}, typed, warnings);
        EXPECT_EQ(static_cast<bool>(f), c.fails) << c.output << ": " << f.reason;
        EXPECT_EQ(warnings, (std::vector<std::string>{"earlier", likelier})) << c.output;
        EXPECT_EQ(fs::exists(c.output + ".rgb"), !c.fails);
    }
    // Read alone, as a preview reads, the same.
    std::vector<std::string> warnings;
    EXPECT_FALSE(read_image({layout::cpi, "photo"}, typed, warnings, [](const band&, const planar_band&) {}));
    EXPECT_EQ(warnings, std::vector<std::string>{likelier});
}

}  // namespace
}  // namespace rgbconv::test
