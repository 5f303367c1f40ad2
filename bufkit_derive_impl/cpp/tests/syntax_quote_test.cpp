/*
 * Exercises the token quoting layer: templates written as text are parsed by Template, filled with
 * named bindings by emit, and compared as canonical text or token by token. The small builders at
 * the top make bindings with spans and sources that cannot be mistaken for the template's own, and
 * fill joins emitting, a structural check of groups and printing into one step. Later tests cover
 * what must be refused, either while a template is built or while it is emitted, and that several
 * threads can share one template. The last two tests check the literal makers, which use an arena
 * instead of a template.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "syntax/check.h"
#include "syntax/printer.h"
#include "syntax/quote.h"

namespace bk {
namespace {

// Must stay below the spans given to bound tokens (100 and up by default, 200 and up in
// SpansAndSources), so that a span alone tells template tokens from bound ones.
constexpr SpanId kSpan = 77;

// Identifiers as a caller would bind them: user-like tokens with spans and sources of their own.
TokenStream idents(std::initializer_list<const char*> names, SpanId first_span = 100) {
  // Spans count up from first_span. The source is read after the increment, so it is the span plus
  // one: with 300, the first token has span 300 and source 301. No token gets source 0, which is
  // what template tokens carry.
  TokenStream s;
  SpanId span = first_span;
  for (const char* n : names) {
    Token t = make_ident(n, span++);
    t.source = span;
    s.push(t);
  }
  return s;
}

// One stream per token of `s`.
std::vector<TokenStream> each(const TokenStream& s) {
  // The vector is sized up front, so an empty stream gives an empty list, which is how a
  // repetition with zero passes is bound.
  std::vector<TokenStream> out(s.size());
  for (std::size_t k = 0; k < s.size(); ++k) out[k].push(s.tokens[k]);
  return out;
}

// Same list as each, but as views: the slices point into s.tokens, so s must outlive them and must
// not grow while they are in use.
std::vector<TokenSlice> each_slice(const TokenStream& s) {
  std::vector<TokenSlice> out;
  // The loop variable has to be a reference, since its address is stored; each slice is the
  // half-open range of that one token.
  for (const Token& t : s.tokens) out.push_back({&t, &t + 1});
  return out;
}

// Every group's extent lands on an End of the same delimiter, and no End is left over.
void expect_well_formed(const TokenStream& s) {
  // Indices of the groups still open, innermost last, so each End can be matched with the group it
  // has to close.
  std::vector<std::size_t> open;
  for (std::size_t k = 0; k < s.size(); ++k) {
    const Token& t = s.tokens[k];
    if (t.is_group()) {
      // The extent counts the opening entry, the contents and the End: `( x )` has extent 3, so
      // its End is at k + 2. This is asserted, not just expected, because the next line indexes
      // with it.
      ASSERT_LT(k + t.extent - 1, s.size());
      const Token& end = s.tokens[k + t.extent - 1];
      ASSERT_TRUE(end.is_end());
      EXPECT_EQ(end.sub, t.sub);
      open.push_back(k);
    } else if (t.is_end()) {
      // Guards the back() below, which needs an open group. A failed ASSERT returns from this
      // helper only, so the caller still goes on.
      ASSERT_FALSE(open.empty());
      EXPECT_EQ(open.back() + s.tokens[open.back()].extent - 1, k);
      open.pop_back();
    }
  }
  EXPECT_TRUE(open.empty());
}

std::string fill(const Template& t, std::initializer_list<Binding> bindings) {
  TokenStream out;
  // Each call starts from an empty stream, so the returned text holds this one emit and nothing
  // from earlier cases.
  t.emit(out, kSpan, bindings);
  expect_well_formed(out);
  return to_canonical(out);
}

TEST(Quote, RepetitionsOverLists) {
  static const Template impl(
      "impl $impl_generics $private :: ShaderSize for $ident $ty_generics where $( $ty : $private :: ShaderSize , )* { }");
  // The comma stands between `)` and `*`, so it goes only between items: three names give `a , b ,
  // c`. In the template above it is part of the body and follows every item, the last included.
  // The comma after `Self` is outside the repetition and stays even for an empty list.
  static const Template comma("m ! ( Self , $( $field ),* )");
  static const Template semi("{ $( let $field = $ty );* }");
  const TokenStream priv = idents({"bufkit"});
  const TokenStream none;
  const TokenStream name = idents({"S"});
  struct Case {
    std::initializer_list<const char*> types;
    const char* impl;
    const char* comma;
    const char* semi;
  };
  const Case cases[] = {
      {{}, "impl bufkit :: ShaderSize for S where { }", "m ! ( Self , )", "{ }"},
      {{"a"},
       "impl bufkit :: ShaderSize for S where a : bufkit :: ShaderSize , { }",
       "m ! ( Self , a )",
       "{ let a = a }"},
      {{"a", "b", "c"},
       "impl bufkit :: ShaderSize for S where a : bufkit :: ShaderSize , b : bufkit :: ShaderSize , "
       "c : bufkit :: ShaderSize , { }",
       "m ! ( Self , a , b , c )",
       "{ let a = a ; let b = b ; let c = c }"},
  };
  for (const Case& c : cases) {
    // Has to live as long as slices, which point into its tokens; streams holds its own copies.
    const TokenStream list = idents(c.types);
    const std::vector<TokenStream> streams = each(list);
    const std::vector<TokenSlice> slices = each_slice(list);
    // `private` is a single binding inside the repetition over `ty`, so it is written again on
    // each pass, while the empty generics leave no trace in the text.
    EXPECT_EQ(
        fill(impl,
             {{"impl_generics", none}, {"private", priv}, {"ident", name}, {"ty_generics", none}, {"ty", streams}}),
        c.impl);
    EXPECT_EQ(fill(comma, {{"field", slices}}), c.comma);
    // Two lists of one length in one repetition, one as streams and one as slices.
    EXPECT_EQ(fill(semi, {{"field", slices}, {"ty", streams}}), c.semi);
  }
}

// A template whose every placeholder is bound to one identifier spelled like the placeholder prints back as
// the template text: lexing, joint spacing (`>>`, `::`, `->`, `'__`, `+=`, `||`) and groups all survive.
TEST(Quote, TemplatesPrintBackAsWritten) {
  const char* const texts[] = {
      "const _ : fn ( ) = || { } ;",
      "impl $impl_generics $private :: CalculateSizeFor for $ident $ty_generics where Self : $private :: "
      "ShaderType < ExtraMetadata = $private :: StructMetadata < $n >> , $last_ty : $private :: CalculateSizeFor , "
      "{ fn calculate_size_for ( nr_of_el : :: core :: primitive :: u64 ) -> :: core :: num :: NonZeroU64 { let mut "
      "offset = < Self as $private :: ShaderType > :: METADATA . last_offset ( ) ; offset += < $last_ty as $private "
      ":: CalculateSizeFor > :: calculate_size_for ( nr_of_el ) . get ( ) ; $private :: SizeValue :: new ( < Self as "
      "$private :: ShaderType > :: METADATA . alignment ( ) . round_up ( offset ) ) . 0 } }",
      "# [ allow ( clippy :: extra_unused_lifetimes ) ] fn check $impl_generics ( ) $where_clause { fn assert_impl "
      "< T : ? :: core :: marker :: Sized + $bound > ( ) { } assert_impl :: < $ty > ( ) ; }",
      "$private :: concat_assert ! ( alignment <= $attr_value , \"shader(align) attribute value must be at least \" "
      ", alignment , \" (field's type alignment)\" )",
      "impl < '__ > X for & '__ $ty { }",
  };
  // The order matters: the position of a name here is its index in h and the argument of name()
  // below.
  static const char* const kNames[] = {"$impl_generics", "$private",      "$ident", "$ty_generics", "$n",
                                       "$last_ty",       "$where_clause", "$bound", "$ty",          "$attr_value"};
  // Holds each placeholder as one identifier that includes its `$`, so emitting it writes the
  // placeholder's own spelling.
  TokenStream h;
  for (const char* n : kNames) h.ident(n, 5);
  // Bindings are looked up without the `$`: token `$n` is bound under the name `n`, and `$n` in
  // the template is replaced by a token that prints as `$n`.
  auto name = [&](std::size_t k) { return h.tokens[k].text().substr(1); };
  for (const char* text : texts) {
    const Template t(text);
    TokenStream out;
    // The same ten bindings serve every text, though none of the texts uses all of them; names a
    // template does not mention are ignored.
    t.emit(out, kSpan,
           {{name(0), h.tokens[0]},
            {name(1), h.tokens[1]},
            {name(2), h.tokens[2]},
            {name(3), h.tokens[3]},
            {name(4), h.tokens[4]},
            {name(5), h.tokens[5]},
            {name(6), h.tokens[6]},
            {name(7), h.tokens[7]},
            {name(8), h.tokens[8]},
            {name(9), h.tokens[9]}});
    EXPECT_EQ(to_canonical(out), text);
  }
}

TEST(Quote, SpansAndSources) {
  static const Template t("fn f ( $a ) -> [ $( $b , )* ] { $c }");
  TokenStream a;
  // A bound group whose opening, content and End have three different spans, so the checks below
  // can tell whether each was kept. The returned index ties close_group to this group.
  const std::size_t g = a.open_group(Delimiter::Parenthesis, 200);
  a.ident("x", 201);
  a.close_group(g, 202);
  a.tokens[0].source = 9;
  const TokenStream b = idents({"p", "q"}, 300);
  const std::vector<TokenStream> bs = each(b);
  TokenStream out;
  out.ident("before", 1);  // emit appends: earlier entries stay and group indices are offset
  // `c` is bound to a single token, the same `q` that is also the second item of `b`, so `q`
  // appears twice in the result.
  t.emit(out, kSpan, {{"a", a}, {"b", bs}, {"c", b.tokens[1]}});
  expect_well_formed(out);
  EXPECT_EQ(to_canonical(out), "before fn f ( ( x ) ) -> [ p , q , ] { q }");

  std::size_t bound = 0;
  // Starts at 1 to skip `before`, which was there before the emit and has span 1.
  for (std::size_t k = 1; k < out.size(); ++k) {
    const Token& tok = out.tokens[k];
    // Bound tokens are only counted here. Everything else came from the template and must have the
    // span passed to emit and source 0.
    if (tok.span >= 200) {
      ++bound;
      continue;
    }
    EXPECT_EQ(tok.span, kSpan) << "entry " << k << " " << tok.text();
    EXPECT_EQ(tok.source, 0u) << "entry " << k << " " << tok.text();
  }
  EXPECT_EQ(bound, 6u);  // ( x ) p q q
  // Bound tokens are copied as they are.
  EXPECT_EQ(out.tokens[4].span, 200u);
  // The entries are `before fn f ( (`, so index 4 is the bound parenthesis, 5 is `x` and 6 its
  // End. After `)`, the two puncts of `->` and `[`, index 11 is `p`.
  EXPECT_EQ(out.tokens[4].source, 9u);
  EXPECT_EQ(out.tokens[6].span, 202u);
  EXPECT_EQ(out.tokens[11].span, 300u);
  EXPECT_EQ(out.tokens[11].source, b.tokens[0].source);
}

struct FillCase {
  const char* name;
  const char* text;
  const char* expected;
};

// All cases share one set of bindings: a single token, an empty stream, a two-item list and a name
// that no case uses.
TEST(Quote, PlaceholderForms) {
  const TokenStream priv = idents({"bufkit"});
  const TokenStream empty;
  const TokenStream ab = idents({"a", "b"});
  const std::vector<TokenStream> fields = each(ab);
  const FillCase cases[] = {
      {"empty binding leaves nothing", "{ $empty $empty }", "{ }"},
      {"placeholder used twice", "$one = $one", "bufkit = bufkit"},
      {"single binding repeated with the list", "$( $one :: $f , )*", "bufkit :: a , bufkit :: b ,"},
      {"list used in two repetitions", "$( $f )* ; $( $f ),*", "a b ; a , b"},
      {"repetition inside groups", "( [ $( { $f } )* ] )", "( [ { a } { b } ] )"},
      {"repetition body with groups and a separator", "$( ( $f ) );*", "( a ) ; ( b )"},
      {"joint punct before a placeholder does not glue to it", "&&$one", "&& bufkit"},
      {"unbound extra names are ignored", "x", "x"},
  };
  for (const FillCase& c : cases) {
    const Template t(c.text);
    EXPECT_EQ(fill(t, {{"one", priv}, {"empty", empty}, {"f", fields}, {"unused", empty}}), c.expected) << c.name;
  }
}

TEST(Quote, MalformedTemplatesAreInternalErrors) {
  const char* const texts[] = {
      "a $",             // nothing after `$`
      "$ 1",             // `$` before a literal
      "$ [ a ]",         // `$` before a bracket
      "$( $a )",         // no `*`
      "$( $a ) ,",       // separator without `*`
      "$( $a ) + *",     // separator that is not `,` or `;`
      "$( a )*",         // repetition naming nothing
      "$( $( $a )* )*",  // nesting
      "( a",             // unbalanced
      "\"open",          // unterminated literal
  };
  // The constructor alone must throw, so a bad template is refused before any binding is seen.
  for (const char* text : texts) EXPECT_THROW(Template t(text), InternalError) << text;

  std::string deep;
  // Runs kMaxDepth + 1 times, one level over the limit. The second loop closes every group, so
  // depth is the only thing wrong with the text.
  for (std::size_t k = 0; k <= Template::kMaxDepth; ++k) deep += "( ";
  for (std::size_t k = 0; k <= Template::kMaxDepth; ++k) deep += ") ";
  EXPECT_THROW(Template t(deep), InternalError);
  std::string many;
  // The number makes each name distinct, giving kMaxNames + 1 different names, one over the limit.
  for (std::size_t k = 0; k <= Template::kMaxNames; ++k) many += "$n" + std::to_string(k) + " ";
  EXPECT_THROW(Template t(many), InternalError);
}

TEST(Quote, AFailedCheckNamesItsPlaceInTheSources) {
  // The folder and the file, not the path the generator was built from.
  try {
    Template t("$( $( $a )* )*");
    ADD_FAILURE() << "a nested repetition was taken";
  } catch (const InternalError& e) {
    const std::string what = e.what();
    // rfind from position 0 compares only the start of the message. The line number after the
    // colon is left open, so edits to the compiler source do not break the test.
    EXPECT_EQ(what.rfind("template nests a repetition inside another (syntax/template_compiler.cpp:", 0), 0u) << what;
    EXPECT_EQ(what.back(), ')') << what;
  }
}

TEST(Quote, BadBindingsAreInternalErrors) {
  static const Template rep("x $( $a $b ),* $one");
  const TokenStream one = idents({"o"});
  const TokenStream abc = idents({"a", "b", "c"});
  const std::vector<TokenStream> three = each(abc);
  // The temporary vectors are gone after this line, but the copied slices point into abc, which
  // stays alive.
  const std::vector<TokenSlice> two = {each_slice(abc)[0], each_slice(abc)[1]};
  TokenStream out;
  // Baseline: a proper set works, so the failures below are down to the binding alone.
  EXPECT_NO_THROW(rep.emit(out, kSpan, {{"a", three}, {"b", three}, {"one", one}}));
  EXPECT_THROW(rep.emit(out, kSpan, {{"a", three}, {"b", three}}), InternalError);                  // missing
  // Three items against two: the lists of one repetition must agree on the number of passes.
  EXPECT_THROW(rep.emit(out, kSpan, {{"a", three}, {"b", two}, {"one", one}}), InternalError);      // lengths
  // With single bindings only, nothing says how often the body is to be repeated.
  EXPECT_THROW(rep.emit(out, kSpan, {{"a", one}, {"b", one}, {"one", one}}), InternalError);        // no list
  // The mirror case: a list bound to `$one`, which stands outside any repetition.
  EXPECT_THROW(rep.emit(out, kSpan, {{"a", three}, {"b", three}, {"one", three}}), InternalError);  // outside
  // The name `a` is bound twice, which is refused even though the first binding would fit.
  EXPECT_THROW(rep.emit(out, kSpan, {{"a", three}, {"b", three}, {"one", one}, {"a", one}}), InternalError);
  // A binding that views `out` would dangle once `out` grows.
  const TokenSlice inside{out.tokens.data(), out.tokens.data() + 1};
  // This relies on the baseline emit having filled out, so that the slice covers a real token.
  EXPECT_THROW(rep.emit(out, kSpan, {{"a", three}, {"b", three}, {"one", inside}}), InternalError);
}

// Templates are function-local statics shared by the compiler's threads: emitting must not write to them.
TEST(Quote, ConcurrentEmitsAgree) {
  static const Template t("fn f ( ) { $( let $x = $x ; )* }");
  const TokenStream xs = idents({"a", "b", "c", "d"});
  const std::vector<TokenStream> list = each(xs);
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < results.size(); ++k)
    threads.emplace_back([&, k] {
      // Many rounds make overlapping emits likely. Each round overwrites the one before, so the
      // comparison after the joins sees the last result.
      for (int n = 0; n < 200; ++n) {
        TokenStream out;
        t.emit(out, kSpan, {{"x", list}});
        results[k] = to_canonical(out);
      }
    });
  // Joining comes before results is read, and before the locals the threads hold by reference go
  // out of scope.
  for (std::thread& th : threads) th.join();
  for (const std::string& r : results) EXPECT_EQ(r, "fn f ( ) { let a = a ; let b = b ; let c = c ; let d = d ; }");
}

TEST(Quote, IntegerLiterals) {
  Arena arena;
  struct Case {
    Token token;
    const char* text;
  };
  // The third value is the largest that fits in 64 bits, 20 digits long. The suffix follows the
  // maker, not the size of the number.
  const Case cases[] = {
      {usize_literal(arena, 0), "0usize"},
      {usize_literal(arena, 3), "3usize"},
      {usize_literal(arena, 18446744073709551615u), "18446744073709551615usize"},
      {u64_literal(arena, 16), "16u64"},
      {u64_literal(arena, 1000000007), "1000000007u64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.token.text(), c.text);
    EXPECT_TRUE(c.token.is_literal());
    EXPECT_EQ(c.token.lit_kind(), LitKind::Integer);
    // Without a span argument the literal gets the call site's span; the two checks after the loop
    // pass one explicitly.
    EXPECT_EQ(c.token.span, kCallSite);
    EXPECT_EQ(c.token.source, 0u);
  }
  EXPECT_EQ(usize_literal(arena, 2, 42).span, 42u);
  EXPECT_EQ(u64_literal(arena, 1, 43).span, 43u);
}

TEST(Quote, StringLiterals) {
  Arena arena;
  struct Case {
    // A std::string and not a char pointer, so that a value can contain a NUL: `nul`, the zero
    // byte and `end` need the explicit length 7.
    std::string value;
    const char* text;
  };
  const Case cases[] = {
      {"", R"q("")q"},
      {"offset of field '", R"q("offset of field '")q"},
      {" (field's type size)", R"q(" (field's type size)")q"},
      {"say \"hi\" \\ there", R"q("say \"hi\" \\ there")q"},
      {"a\nb\rc\td", R"q("a\nb\rc\td")q"},
      {std::string("nul\0end", 7), R"q("nul\0end")q"},
      {"\x01\x1f\x7f", R"q("\u{1}\u{1f}\u{7f}")q"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Bytes that are not UTF-8 (a stray byte, a truncated sequence, an overlong form, a surrogate).
      {"a\xff"
       "b",
       R"q("a\u{fffd}b")q"},
      {"\xe2\x82", R"q("\u{fffd}\u{fffd}")q"},
      {"\xc0\xaf", R"q("\u{fffd}\u{fffd}")q"},
      {"\xed\xa0\x80", R"q("\u{fffd}\u{fffd}\u{fffd}")q"},
  };
  for (const Case& c : cases) {
    const Token t = string_literal(arena, c.value, 9);
    EXPECT_EQ(t.text(), c.text) << c.value;
    EXPECT_EQ(t.lit_kind(), LitKind::Str);
    EXPECT_EQ(t.span, 9u);
  }
}

}  // namespace
}  // namespace bk
