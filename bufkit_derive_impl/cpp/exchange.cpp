#include "exchange.h"

#include <new>
#include <string>

#include "derive.h"
#include "syntax/arena.h"
#include "syntax/check.h"
#include "syntax/literal.h"
#include "syntax/token_stream.h"

namespace {

struct Expansion {
  bk::Arena arena;
  bk::TokenStream input;  // the compiler's tokens, with literal kinds read from their text here
  bk::TokenStream out;
  std::string failure;
};

// The one failure that needs no memory to report: its message is static.
void out_of_memory(BkOutput* out) {
  static const char kOutOfMemory[] = "bufkit: the derive ran out of memory";
  out->failure = kOutOfMemory;
  out->failure_len = sizeof kOutOfMemory - 1;
}

#ifdef BK_INTERNAL_FAILURE_TEST
// The expansions made on this thread and not yet released: the test build's shell checks after each derive
// that it released what it was handed (a leak in the compiler's process shows nowhere else).
thread_local std::size_t live_expansions = 0;

// Lets a test watch an internal failure reach the compiler: an item that names this identifier anywhere
// makes the generator fail as a broken invariant would.
void maybe_fail_on_purpose(const bk::Token* input, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i)
    if (input[i].is_ident("__bufkit_internal_failure_test")) bk::internal_error("internal failure requested by a test");
}
#endif

}  // namespace

extern "C" void bk_expand(const bk::Token* input, std::size_t input_len, std::size_t root_start, std::uint32_t derive,
                          BkOutput* out) noexcept {
  out->tokens = nullptr;
  out->len = 0;
  out->failure = nullptr;
  out->failure_len = 0;
  out->owner = nullptr;
  Expansion* e = new (std::nothrow) Expansion;
  if (!e) {
    out_of_memory(out);
    return;
  }
  out->owner = e;
#ifdef BK_INTERNAL_FAILURE_TEST
  ++live_expansions;
#endif
  try {
    if (root_start > input_len) bk::internal_error("the root path lies outside the input");
    if (derive != BK_DERIVE_SHADER_TYPE && derive != BK_DERIVE_WGSL_STRUCT && derive != BK_DERIVE_VERTEX_LAYOUT)
      bk::internal_error("unknown derive");
#ifdef BK_INTERNAL_FAILURE_TEST
    maybe_fail_on_purpose(input, root_start);
#endif
    // The kind of a literal comes from its text by the same rules as in the lexer, in one place: the Rust
    // half hands literals over without one.
    e->input.tokens.assign(input, input + input_len);
    for (bk::Token& t : e->input.tokens) {
      if (!t.is_literal()) continue;
      bk::LitKind kind = bk::LitKind::Str;  // text the lexer would not take is never read as a number
      bk::classify_literal(t.text(), kind);
      t.sub = static_cast<std::uint8_t>(kind);
    }
    const bk::Token* in = e->input.tokens.data();
    bk::TokenSlice item{in, in + root_start};
    bk::TokenSlice root{in + root_start, in + input_len};
    const bk::DeriveKind kind = derive == BK_DERIVE_WGSL_STRUCT     ? bk::DeriveKind::WgslStruct
                                : derive == BK_DERIVE_VERTEX_LAYOUT ? bk::DeriveKind::VertexLayout
                                                                    : bk::DeriveKind::ShaderType;
    bk::expand_derive(item, root, e->arena, e->out, kind);
    out->tokens = e->out.tokens.data();
    out->len = e->out.tokens.size();
    return;
  } catch (const std::bad_alloc&) {
    out_of_memory(out);
    return;
  } catch (const std::exception& ex) {
    try {
      e->failure = std::string("bufkit: internal error in the derive: ") + ex.what();
    } catch (...) {
      out_of_memory(out);
      return;
    }
  } catch (...) {
    try {
      e->failure = "bufkit: internal error in the derive";
    } catch (...) {
      out_of_memory(out);
      return;
    }
  }
  out->failure = e->failure.data();
  out->failure_len = e->failure.size();
}

extern "C" void bk_free(void* owner) noexcept {
#ifdef BK_INTERNAL_FAILURE_TEST
  if (owner) --live_expansions;
#endif
  delete static_cast<Expansion*>(owner);
}

#ifdef BK_INTERNAL_FAILURE_TEST
extern "C" std::size_t bk_live_expansions() noexcept { return live_expansions; }
#endif
