// The generator's own cost per derive: every struct of a Rust file goes through the exchange's C++ entry as
// the compiler's tokens would (the item, then the root path, span id k + 1 for entry k), rounds after rounds.
// Side by side with it runs lexing the same structs' source text, a reference for what handling each token
// once costs. Prints medians over rounds.
//
// Usage: generator_bench FILE [ROUNDS]
//        generator_bench --dump FILE
//   FILE holds the structs as the compiler hands them to the derive (no derive attribute), one after another.
//   --dump prints every output token of every struct (kind, sub-kind, span, source, extent, text) instead of
//   timing: two dumps compare equal exactly when the generator's output is the same, token for token.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange.h"
#include "syntax/lexer.h"
#include "syntax/token_stream.h"

namespace {

struct Item {
  std::vector<bk::Token> wire;  // the item and the root path, as the Rust half hands them over
  std::size_t root_start = 0;
  std::string_view text;  // the item's source text, for the lexing reference
};

bool read_file(const char* path, std::string& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

// Offset of a token's text in `src`, for tokens whose text points into it (not Group or End entries).
long offset_in(const std::string& src, const bk::Token& t) {
  if (t.text_len == 0) return -1;
  const char* p = t.text_ptr;
  if (p < src.data() || p >= src.data() + src.size()) return -1;
  return static_cast<long>(p - src.data());
}

// Top-level items end at a top-level brace group or a `;`.
std::vector<Item> split_items(const std::string& src, const bk::TokenStream& all, const bk::TokenStream& root) {
  std::vector<Item> items;
  const bk::Token* begin = all.tokens.data();
  const bk::Token* end = begin + all.tokens.size();
  const bk::Token* start = begin;
  for (const bk::Token* p = begin; p < end; p = p->after()) {
    bool last = p->is_group(bk::Delimiter::Brace) || p->is_punct(';');
    if (!last) continue;
    Item it;
    it.wire.assign(start, p->after());
    it.root_start = it.wire.size();
    it.wire.insert(it.wire.end(), root.tokens.begin(), root.tokens.end());
    for (std::size_t k = 0; k < it.wire.size(); ++k) {
      it.wire[k].span = static_cast<bk::SpanId>(k + 1);
      it.wire[k].source = static_cast<std::uint32_t>(k + 1);
    }
    // Punctuation texts live in static storage, not in `src`: the text runs from the first to the last token
    // whose text points into `src`, closing delimiters up to the item's end (`}` or `;`) included.
    long a = -1, b = -1;
    for (const bk::Token* q = start; q < p->after() && a < 0; ++q) a = offset_in(src, *q);
    for (const bk::Token* q = p->after(); q > start && b < 0;) {
      --q;
      long o = offset_in(src, *q);
      if (o >= 0) b = o + static_cast<long>(q->text_len);
    }
    if (a >= 0 && b > a) {
      std::size_t stop = src.find_first_of(p->is_punct(';') ? ";" : "}", static_cast<std::size_t>(b));
      if (stop != std::string::npos) b = static_cast<long>(stop) + 1;
      it.text = std::string_view(src).substr(a, b - a);
    }
    items.push_back(std::move(it));
    start = p->after();
  }
  return items;
}

void dump(const std::vector<Item>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    BkOutput out;
    bk_expand(items[i].wire.data(), items[i].wire.size(), items[i].root_start, BK_DERIVE_SHADER_TYPE, &out);
    std::printf("item %zu: %zu tokens\n", i, out.len);
    if (out.failure) std::printf("failure: %.*s\n", int(out.failure_len), out.failure);
    for (std::size_t k = 0; k < out.len; ++k) {
      const bk::Token& t = out.tokens[k];
      std::printf("%u %u %u %u %u %.*s\n", unsigned(t.kind), unsigned(t.sub), t.span, t.source, t.extent,
                  int(t.text_len), t.text_ptr);
    }
    bk_free(out.owner);
  }
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool dumping = argc > 1 && std::string(argv[1]) == "--dump";
  if (dumping) {
    ++argv;
    --argc;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: generator_bench FILE [ROUNDS] | generator_bench --dump FILE\n");
    return 2;
  }
  int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  if (rounds < 1) rounds = 1;
  std::string src;
  if (!read_file(argv[1], src)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  bk::TokenStream all, root;
  bk::LexError err;
  static const std::string root_text = "::bufkit";
  if (!bk::lex(src, all, nullptr, &err) || !bk::lex(root_text, root, nullptr, &err)) {
    std::fprintf(stderr, "%s:%u:%u: %s\n", argv[1], err.at.line, err.at.col, err.message.c_str());
    return 2;
  }
  std::vector<Item> items = split_items(src, all, root);
  if (items.empty()) {
    std::fprintf(stderr, "no items in %s\n", argv[1]);
    return 2;
  }
  if (dumping) {
    dump(items);
    return 0;
  }

  std::size_t in_tokens = 0, out_tokens = 0, failures = 0;
  for (const Item& it : items) {
    in_tokens += it.wire.size();
    BkOutput out;
    bk_expand(it.wire.data(), it.wire.size(), it.root_start, BK_DERIVE_SHADER_TYPE, &out);
    out_tokens += out.len;
    if (out.failure) {
      if (failures++ == 0) std::fprintf(stderr, "internal failure: %.*s\n", int(out.failure_len), out.failure);
    }
    bk_free(out.owner);
  }

  std::vector<double> gen, lex;
  std::size_t sink = 0;
  for (int r = 0; r < rounds + 1; ++r) {  // round 0 warms up
    double t0 = now();
    for (const Item& it : items) {
      BkOutput out;
      bk_expand(it.wire.data(), it.wire.size(), it.root_start, BK_DERIVE_SHADER_TYPE, &out);
      sink += out.len;
      bk_free(out.owner);
    }
    double t1 = now();
    for (const Item& it : items) {
      bk::TokenStream ts;
      bk::lex(it.text, ts, nullptr, &err);
      sink += ts.size();
    }
    double t2 = now();
    if (r > 0) {
      gen.push_back(t1 - t0);
      lex.push_back(t2 - t1);
    }
  }
  double g = median(gen), l = median(lex);
  std::size_t n = items.size();
  std::printf("%zu structs, %zu tokens in, %zu tokens out, %d rounds%s\n", n, in_tokens, out_tokens, rounds,
              failures ? " (INTERNAL FAILURES, see above)" : "");
  std::printf("  generator per struct       %10.2f us   (%.2f%% of the 0.5 ms budget per derive)\n", g / n * 1e6,
              g / n / 0.5e-3 * 100);
  std::printf("  generator per output token %10.1f ns\n", out_tokens ? g / out_tokens * 1e9 : 0.0);
  std::printf("  lexing the struct's text   %10.2f us   per struct\n", l / n * 1e6);
  std::printf("  ratio generator / lexing   %10.2f\n", g / l);
  if (sink == 0) std::printf(" \n");
  return failures ? 1 : 0;
}
