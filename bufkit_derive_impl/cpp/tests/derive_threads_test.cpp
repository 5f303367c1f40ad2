// The compiler may run derives on several threads at once: the generator keeps no mutable state of its own,
// so expansions running side by side give exactly what one alone gives. (Run under ThreadSanitizer by the
// test command.)
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "derive.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace bk {
namespace {

std::string expand_text(const char* src) {
  TokenStream item, root;
  LexError err;
  Arena arena;
  EXPECT_TRUE(lex(src, item, nullptr, &err, 1, &arena));
  lex("::bufkit", root, nullptr, &err, static_cast<SpanId>(item.size() + 1));
  TokenStream out;
  expand_derive(item.slice(), root.slice(), arena, out);
  return to_canonical(out);
}

TEST(DeriveThreads, ExpansionsOnManyThreadsAgreeWithOneAlone) {
  const char* const inputs[] = {
      "struct A { a: u32, b: [u32; 3], c: f32 }",
      "struct G<'a, T: Copy, const N: usize> where T: Clone { #[shader(align(16))] a: u32, #[shader(size(runtime))] b: Vec<T> }",
      "struct E { #[shader(align(3))] a: u32, b: ArrayLength }",
      "enum X { A }",
  };
  constexpr std::size_t kInputs = sizeof inputs / sizeof *inputs;
  constexpr int kThreads = 16;
  // The threads start before any expansion has run, so that the one-time construction of the templates
  // races too (the test command runs this test alone under ThreadSanitizer).
  std::vector<std::vector<std::string>> results(kThreads, std::vector<std::string>(kInputs));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round)
        for (std::size_t k = 0; k < kInputs; ++k) {
          std::size_t i = (k + static_cast<std::size_t>(t)) % kInputs;
          std::string text = expand_text(inputs[i]);
          if (round > 0 && text != results[t][i]) text = "mismatch between rounds";
          results[t][i] = std::move(text);
        }
    });
  }
  for (std::thread& th : threads) th.join();
  for (std::size_t i = 0; i < kInputs; ++i) {
    EXPECT_FALSE(results[0][i].empty()) << inputs[i];
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(results[t][i], results[0][i]) << inputs[i];
  }
}

}  // namespace
}  // namespace bk
