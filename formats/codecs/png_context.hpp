#pragma once
// What the PNG reader and writer share of libspng: a context that frees itself.

#include <memory>

#include <spng.h>

namespace rgbconv {

struct free_context {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using png_context = std::unique_ptr<spng_ctx, free_context>;

}  // namespace rgbconv
