// The generator's limits, through the whole entry: nesting of types (and the generic argument lists,
// binders and invisible groups inside them) stops at 256 levels with one compile error at the token that
// reaches level 257; groups the generator copies without reading (attribute arguments, array lengths,
// defaults) and the invisible groups around attribute bodies and their literals are not limited; the
// number of fields, attributes and generic parameters and the length of literals and names are not
// limited either, and cost time in proportion to the input.
//
// The deepest nestings within the limit also run on a thread with a small stack: 512 KiB in an optimised
// build (which needs under 128 KiB), 8 MiB (the compiler's main thread) in a debug or AddressSanitizer build,
// whose frames are many times larger (up to 4 MiB there). A stack overflow fails the whole test binary.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <string>
#include <vector>

#include "derive.h"
#include "marked_source.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/literal.h"
#include "syntax/parser.h"
#include "syntax/printer.h"

namespace bk {
namespace {

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct Error {
  std::string message;
  LineCol at;  // where the message's start span points
};

// One expansion of source text, invisible groups spelled as marked_source.h says.
struct Expansion {
  explicit Expansion(const std::string& source) : marked(source) {
    lexed_ok = marked.ok;
    lex_error = marked.error.message;
    if (!lexed_ok) return;
    LexError err;
    TokenStream root;
    lex("::bufkit", root, nullptr, &err, static_cast<SpanId>(marked.lexed.size() + 1));
    expand_derive(marked.tokens.slice(), root.slice(), marked.arena, out);
    text = to_canonical(out);
    // `:: core :: compile_error ! { "message" }`, the path at the message's start span.
    for (std::size_t k = 0; k + 6 < out.tokens.size(); ++k) {
      const Token* t = &out.tokens[k];
      if (!t[0].is_punct(':') || !t[2].is_ident("core") || !t[5].is_ident("compile_error")) continue;
      std::string message;
      EXPECT_TRUE(unescape_string(t[8].text(), message)) << t[8].text();
      Error e{message, {}};
      if (t[0].span < marked.positions.size()) e.at = marked.positions[t[0].span];
      errors.push_back(e);
    }
  }

  bool expanded() const { return errors.empty() && text.find(":: ShaderType for S") != std::string::npos; }

  bk::testing::MarkedSource marked;
  bool lexed_ok = false;
  std::string lex_error;
  TokenStream out;
  std::string text;
  std::vector<Error> errors;
};

// Source columns count characters; the markers `«` `»` take one each, like any other character.
std::uint32_t column_of(const std::string& text, std::size_t byte) {
  std::uint32_t col = 1;
  for (std::size_t i = 0; i < byte; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++col;
  return col;
}

const std::string kNestingMessage = "nesting exceeds the limit of " + std::to_string(kMaxNesting) + " levels";

TEST(DeriveLimits, TypesNestUpToTheLimitAndStopAtTheTokenThatGoesPastIt) {
  // `head` + `open` × n + `inner` + `close` × n + `tail` is one struct on one line. Every type is a level,
  // and so is every generic argument list and every binder while it is read, so `most` (the most `open`s
  // that stay within the limit) depends on the shape. One more, or 10,000, end in the error, pointing at the
  // token that begins level 257: `lead` characters into the `open` at index `reach` (or at `inner` when
  // there are exactly `reach` of them).
  struct Case {
    const char* name;
    std::string head, open, inner, close, tail;
    std::size_t most, reach, lead;
  };
  const std::string field = "struct S { a: ";
  const std::size_t limit = static_cast<std::size_t>(kMaxNesting);
  const std::size_t one = limit - 1, two = (limit - 1) / 2, four = (limit - 1) / 4;
  const Case cases[] = {
      // One level per `open`, one for `inner`.
      {"parentheses", field, "(", "u32", ")", " }", one, limit, 0},
      {"slices", field, "[", "u32", "]", " }", one, limit, 0},
      {"arrays", field, "[", "u32", "; 2]", " }", one, limit, 0},
      {"references", field, "&'a ", "u32", "", " }", one, limit, 0},
      {"raw pointers", field, "*const ", "u32", "", " }", one, limit, 0},
      {"fn returns", field, "fn() -> ", "u32", "", " }", one, limit, 0},
      {"fn parameters", field, "fn(", "u32", ")", " }", one, limit, 0},
      {"qualified paths", field, "<", "u32", " as A>::B", " }", one, limit, 0},
      {"Fn sugar", field, "F(", "u32", ")", " }", one, limit, 0},
      {"invisible groups", field, "«", "u32", "»", " }", one, limit, 0},
      {"parameter defaults", "struct S<T = ", "(", "u8", ")", "> { a: u32 }", one, limit, 0},
      // The binder is a level above its fn pointer while its parameters are read: the 256th `for` reaches
      // level 257.
      {"binders", field, "for<'b> fn(", "u32", ")", " }", one, limit - 1, 0},
      // A type and its argument list: two levels per `open`.
      {"generic arguments", field, "Vec<", "u32", ">", " }", two, limit / 2, 0},
      // A tuple's first element is a level below it: the `u8` of the 256th `(u8, ` reaches level 257.
      {"tuples", field, "(u8, ", "u32", ")", " }", one, limit - 1, 1},
      // The name before `=` is read as a type below the argument list: in the 128th `A<Item = `, `Item`
      // reaches level 257.
      {"associated type arguments", field, "A<Item = ", "u32", ">", " }", two, limit / 2 - 1, 2},
      // A type, its argument list, a trait object and its trait's argument list.
      {"trait objects", field, "Box<dyn A<", "u32", ">>", " }", four, limit / 4, 0},
      // Bounds start at the argument list (the bound itself is no level), so the last level is `inner`'s
      // and the first level past the limit is the `<` of an `A<`.
      {"parameter bounds", "struct S<T: ", "A<", "B", ">", "> { a: u32 }", limit / 2, limit / 2, 1},
      {"where clauses", "struct S<T> where T: ", "A<", "B", ">", " { a: u32 }", limit / 2, limit / 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto src = [&](std::size_t n) { return c.head + repeat(c.open, n) + c.inner + repeat(c.close, n) + c.tail; };
    {
      Expansion e(src(c.most));
      ASSERT_TRUE(e.lexed_ok) << e.lex_error;
      EXPECT_TRUE(e.expanded()) << (e.errors.empty() ? e.text.substr(0, 200) : e.errors[0].message);
    }
    for (std::size_t n : {c.most + 1, std::size_t{10000}}) {
      SCOPED_TRACE(n);
      const std::string s = src(n);
      Expansion e(s);
      ASSERT_TRUE(e.lexed_ok) << e.lex_error;
      ASSERT_EQ(e.errors.size(), 1u) << e.text.substr(0, 300);
      EXPECT_EQ(e.errors[0].message, kNestingMessage);
      EXPECT_EQ(e.errors[0].at.line, 1u);
      EXPECT_EQ(e.errors[0].at.col, column_of(s, c.head.size() + c.reach * c.open.size() + c.lead));
      // The error is the whole output.
      EXPECT_EQ(e.text.rfind(":: core :: compile_error", 0), 0u);
      EXPECT_EQ(e.text.find("impl"), std::string::npos);
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define BK_LARGE_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BK_LARGE_FRAMES 1
#endif
#endif
#if !defined(BK_LARGE_FRAMES) && !defined(NDEBUG)
#define BK_LARGE_FRAMES 1
#endif

#ifdef BK_LARGE_FRAMES
constexpr std::size_t kStackBudget = 8u << 20;
#else
constexpr std::size_t kStackBudget = 512u << 10;
#endif

TEST(DeriveLimits, TheDeepestNestingFitsInAStackBudget) {
  const std::size_t most = static_cast<std::size_t>(kMaxNesting) - 1;
  struct Run {
    std::string src;
    bool expanded = false;
  };
  // The shapes whose levels cost the most stack.
  Run runs[] = {
      {"struct S { a: " + repeat("fn(", most) + "u32" + repeat(")", most) + " }"},
      {"struct S { a: " + repeat("<", most) + "u32" + repeat(" as A>::B", most) + " }"},
      {"struct S { a: " + repeat("for<'b> fn(", most) + "u32" + repeat(")", most) + " }"},
      {"struct S { a: " + repeat("Box<dyn A<", most / 4) + "u32" + repeat(">>", most / 4) + " }"},
      {"struct S<T: " + repeat("A<", most / 2) + "B" + repeat(">", most / 2) + "> { a: u32 }"},
  };
  for (Run& r : runs) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kStackBudget), 0);
    pthread_t thread;
    auto body = [](void* p) -> void* {
      Run& run = *static_cast<Run*>(p);
      run.expanded = Expansion(run.src).expanded();
      return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &r), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(r.expanded) << r.src.substr(0, 40);
  }
}

TEST(DeriveLimits, GroupsThatAreCopiedWithoutBeingReadNestWithoutLimit) {
  // The parser delimits these without descending into them, and every copy of them is a flat append.
  const std::string deep_braces = repeat("{", 10000) + "1" + repeat("}", 10000);
  const std::string deep_parens = repeat("(", 10000) + repeat(")", 10000);
  struct Case {
    const char* name;
    std::string src;
    std::string copied;  // a piece of the input that the expansion must hold whole
  };
  const Case cases[] = {
      {"array length", "struct S { a: [u32; " + deep_braces + "] }", "[ u32 ;"},
      {"other attribute's arguments", "struct S { #[doc" + deep_parens + "] a: u32 }", ""},
      {"field default", "struct S { a: u32 = " + deep_braces + " }", ""},
      {"const parameter default", "struct S<const N: usize = " + deep_braces + "> { a: [u32; N] }", ""},
      {"const generic argument", "struct S { a: A<" + deep_braces + "> }", "A <"},
      // Invisible groups around a whole attribute body and around a literal are looked through in a loop.
      {"invisible attribute body",
       "struct S { #[" + repeat("«", 10000) + "shader(align(16))" + repeat("»", 10000) + "] a: u32 }", "16u64"},
      {"invisible literal",
       "struct S { #[shader(align(" + repeat("«", 10000) + "16" + repeat("»", 10000) + "))] a: u32 }", "16u64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion e(c.src);
    ASSERT_TRUE(e.lexed_ok) << e.lex_error;
    EXPECT_TRUE(e.expanded()) << (e.errors.empty() ? e.text.substr(0, 200) : e.errors[0].message);
    EXPECT_NE(e.text.find(c.copied), std::string::npos);
  }
  // The array length is copied whole wherever the field's type goes.
  Expansion e("struct S { a: [u32; " + deep_braces + "] }");
  EXPECT_NE(e.text.find("[ u32 ; " + to_canonical(TokenSlice{e.marked.tokens.tokens.data() + 8,
                                                             e.marked.tokens.tokens.data() + 8 + 20001})),
            std::string::npos);
}

std::string numbered(const std::string& pattern, std::size_t n) {
  // `pattern` with every `$` replaced by the item's number, n times.
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    for (char ch : pattern) {
      if (ch == '$')
        out += std::to_string(i);
      else
        out += ch;
    }
  return out;
}

TEST(DeriveLimits, ManyFieldsAreAllExpanded) {
  // A full expansion of 10,000 fields (WGSL itself allows 1,023 members); 100,000 fields go through the
  // records and the attribute reader to the one error on the last.
  {
    Expansion e("struct S { " + numbered("f$: u32, ", 10000) + "}");
    ASSERT_TRUE(e.expanded());
    EXPECT_NE(e.text.find("StructMetadata < 10000usize >"), std::string::npos);
    EXPECT_NE(e.text.find("self . f9999 ,"), std::string::npos);
  }
  const std::string src =
      "struct S { " + numbered("#[shader(align(16))] f$: u32, ", 99999) + "#[shader(align(3))] last: u32 }";
  Expansion e(src);
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.errors[0].message, "expected a power of 2 u32 literal");
  EXPECT_EQ(e.errors[0].at.col, column_of(src, src.rfind("3))]") + 1));
}

TEST(DeriveLimits, ManyAttributesAreAllRead) {
  // 30,000 attributes on one field: every later `align` is a duplicate, each reported at its value.
  {
    const std::string src = "struct S { " + repeat("#[shader(align(16))] ", 30000) + "a: u32 }";
    Expansion e(src);
    ASSERT_EQ(e.errors.size(), 29999u);
    EXPECT_EQ(e.errors[0].message, "duplicate `align(X)` attribute");
    EXPECT_EQ(e.errors.back().at.col, column_of(src, src.rfind("16")));
  }
  {
    Expansion e("struct S { " + repeat("#[doc = \"d\"] ", 100000) + "#[shader(size(8))] a: u32 }");
    EXPECT_TRUE(e.expanded());
    EXPECT_NE(e.text.find("8u64"), std::string::npos);
  }
  // 30,000 items in one attribute: one attribute, one reading, all duplicates after the first.
  Expansion e("struct S { #[shader(" + repeat("size(8), ", 30000) + ")] a: u32 }");
  EXPECT_EQ(e.errors.size(), 29999u);
}

TEST(DeriveLimits, ManyGenericParametersAreAllKept) {
  {
    Expansion e("struct S<" + numbered("'l$, ", 1000) + numbered("T$: Copy, ", 10000) +
                numbered("const N$: usize, ", 1000) + "> { a: [u32; N999] }");
    ASSERT_TRUE(e.expanded());
    EXPECT_NE(e.text.find("T9999 : Copy , const N0 : usize"), std::string::npos);
    EXPECT_NE(e.text.find("for S < 'l0 , 'l1 ,"), std::string::npos);
  }
  // The buffer parameter of the I/O methods takes a name the struct does not declare, however many of the
  // names tried first it does.
  Expansion e("struct S<B, __B, " + numbered("__B$, ", 1000).substr(6) + "> { a: u32 }");
  ASSERT_TRUE(e.expanded());
  EXPECT_NE(e.text.find("write_into < __B1000 :"), std::string::npos);
  EXPECT_EQ(e.text.find("write_into < __B999 :"), std::string::npos);
}

TEST(DeriveLimits, LongLiteralsAndNamesAreReadWhole) {
  const std::string zeros(1000000, '0');
  struct Case {
    const char* name;
    std::string src;
    std::string error;  // empty: the expansion holds `expect`
    std::string expect;
  };
  const Case cases[] = {
      {"a million leading zeros", "struct S { #[shader(align(" + zeros + "16))] a: u32 }", "", "16u64"},
      {"a suffix after them", "struct S { #[shader(size(0x" + zeros + "10_u8))] a: u32 }", "", "16u64"},
      {"a million digits", "struct S { #[shader(align(" + std::string(1000000, '9') + "))] a: u32 }",
       "expected a power of 2 u32 literal", ""},
      {"a ten-megabyte string", "struct S { #[doc = \"" + std::string(10000000, 'x') + "\"] a: u32 }", "",
       "ShaderType for S"},
      {"a megabyte name", "struct S { " + std::string(1000000, 'x') + ": u32 }", "",
       "\"" + std::string(1000000, 'x') + "\""},
      {"a megabyte array length", "struct S { a: [u32; " + zeros + "1] }", "", zeros + "1 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion e(c.src);
    ASSERT_TRUE(e.lexed_ok) << e.lex_error;
    if (c.error.empty()) {
      EXPECT_TRUE(e.errors.empty()) << e.errors[0].message;
      EXPECT_NE(e.text.find(c.expect), std::string::npos);
    } else {
      ASSERT_EQ(e.errors.size(), 1u);
      EXPECT_EQ(e.errors[0].message, c.error);
    }
  }
}

}  // namespace
}  // namespace bk
