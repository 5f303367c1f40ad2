// A template's own names, renamable names and written bindings: what an emit settles from the template
// alone, what it must still read from the bound tokens around a name, and parts written in place.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "syntax/printer.h"
#include "syntax/quote.h"

namespace bk {
namespace {

constexpr SpanId kSpan = 77;
constexpr SpanId kOwnSpan = 88;
constexpr std::string_view kX[] = {"x"};  // the own name of most templates here

// Name lists and written bindings keep addresses: they take named objects and refuse temporaries, which
// would be gone before the emit reads them.
static_assert(std::is_constructible_v<NameList, const std::string_view (&)[2]>);
static_assert(!std::is_constructible_v<NameList, std::string_view (&&)[2]>);
template <class F, class = void>
struct WrittenTakes : std::false_type {};
template <class F>
struct WrittenTakes<F, std::void_t<decltype(Binding::written("w", std::declval<F>()))>> : std::true_type {};
using Writer = void (*)(TokenStream&);
static_assert(WrittenTakes<const Writer&>::value);
static_assert(!WrittenTakes<Writer&&>::value);

TokenStream tokens(std::initializer_list<Token> list) {
  TokenStream s;
  for (const Token& t : list) s.push(t);
  return s;
}

// The spans of the output's identifiers spelled `name`, in order.
std::vector<SpanId> spans_of(const TokenStream& out, std::string_view name) {
  std::vector<SpanId> spans;
  for (const Token& t : out.tokens)
    if (t.is_ident(name)) spans.push_back(t.span);
  return spans;
}

// Every group's extent lands on an End of the same delimiter.
void expect_well_formed(const TokenStream& s) {
  for (std::size_t k = 0; k < s.size(); ++k) {
    const Token& t = s.tokens[k];
    if (!t.is_group()) continue;
    ASSERT_LT(k + t.extent - 1, s.size());
    EXPECT_TRUE(s.tokens[k + t.extent - 1].is_end());
    EXPECT_EQ(s.tokens[k + t.extent - 1].sub, t.sub);
  }
}

struct OwnCase {
  const char* name;
  const char* text;
  std::vector<SpanId> want;  // the spans of the identifiers `x`, in order
};

// `$dot` ends in `.`, `$path` in `::`, `$plain` in neither, `$empty` is nothing: after a placeholder the
// emit must look at what was bound, and an empty binding shows what stands before it.
TEST(QuoteNames, OwnNamesAreToldFromFieldsAndPathSegments) {
  const TokenStream dot = tokens({make_ident("a", 500), make_punct('.', Spacing::Alone, 501)});
  const TokenStream path =
      tokens({make_ident("a", 500), make_punct(':', Spacing::Joint, 501), make_punct(':', Spacing::Alone, 502)});
  const TokenStream plain = tokens({make_ident("a", 500)});
  const TokenStream empty;
  const OwnCase cases[] = {
      {"first token", "x", {kOwnSpan}},
      {"after template tokens", "let x = y . x + a :: x ; ( x )", {kOwnSpan, kSpan, kSpan, kOwnSpan}},
      {"one colon is no path", "a : x", {kOwnSpan}},
      {"after a group", "( ) x", {kOwnSpan}},
      {"bound `.` before it", "$dot x", {kSpan}},
      {"bound `::` before it", "$path x", {kSpan}},
      {"bound `:` after a template `:`", "a : $path x", {kSpan}},
      {"template `:` after a bound `:`", "$dot : x", {kOwnSpan}},
      {"bound plain tokens before it", "$plain x", {kOwnSpan}},
      {"empty binding after a template `.`", "a . $empty x", {kSpan}},
      {"empty binding at the start", "$empty x", {kOwnSpan}},
      {"repetition body after a template `.`", "a . $( x $f ),*", {kSpan, kOwnSpan}},
      {"after a repetition", "$( $f . )* x", {kSpan}},
      {"after an empty repetition", "a $( $g . )* x", {kOwnSpan}},
  };
  const std::vector<TokenStream> two(2, plain);
  const std::vector<TokenStream> none;
  for (const OwnCase& c : cases) {
    const Template t(c.text, TemplateNames{kX});
    TokenStream out;
    out.ident("before", 1);  // the emit's own tokens begin after it
    out.punct('.', Spacing::Alone, 1);
    t.emit(out, TemplateSpans{kSpan, kOwnSpan},
           {{"dot", dot}, {"path", path}, {"plain", plain}, {"empty", empty}, {"f", two}, {"g", none}});
    EXPECT_EQ(spans_of(out, "x"), c.want) << c.name;
    expect_well_formed(out);
  }
}

// The `::` before `core` decides the edition `::core` resolves in (a 2015 crate's root has no `core`): it
// takes the own span, the path's other tokens the one given.
TEST(QuoteNames, TheRootOfACorePathHasTheOwnSpan) {
  const Template t("fn f < T : ? :: core :: marker :: Sized > ( ) -> :: core :: num :: NonZeroU64 { }");
  TokenStream out;
  t.emit(out, TemplateSpans{kSpan, kOwnSpan}, {});
  ASSERT_EQ(to_canonical(out), "fn f < T : ? :: core :: marker :: Sized > ( ) -> :: core :: num :: NonZeroU64 { }");
  std::vector<std::size_t> own;
  for (std::size_t k = 0; k < out.size(); ++k)
    if (out.tokens[k].span == kOwnSpan) own.push_back(k);
  EXPECT_EQ(own, (std::vector<std::size_t>{6, 7, 20, 21}));
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (out.tokens[k].is_ident("core")) {
      EXPECT_EQ(out.tokens[k].span, kSpan);
    }
  }
}

TEST(QuoteNames, PlainEmitGivesOwnNamesTheTemplateSpan) {
  const Template t("let x = 1 ;", TemplateNames{kX});
  TokenStream out;
  t.emit(out, kSpan, {});
  EXPECT_EQ(spans_of(out, "x"), std::vector<SpanId>{kSpan});
}

TEST(QuoteNames, RenamableNamesTakeTheTextsGiven) {
  static constexpr std::string_view kRenamable[] = {"B", "l"};
  const Template t("fn f < B : X , 'l > ( b : & 'l B ) { }", TemplateNames{{}, kRenamable});
  static constexpr std::string_view kEmpty[] = {"", ""}, kB[] = {"__B", ""}, kL[] = {"", "__l"}, kC[] = {"C"};
  struct Case {
    NameList renamed;
    const char* want;
  };
  const Case cases[] = {
      {{}, "fn f < B : X , 'l > ( b : & 'l B ) { }"},     {kEmpty, "fn f < B : X , 'l > ( b : & 'l B ) { }"},
      {kB, "fn f < __B : X , 'l > ( b : & 'l __B ) { }"}, {kL, "fn f < B : X , '__l > ( b : & '__l B ) { }"},
      {kC, "fn f < C : X , 'l > ( b : & 'l C ) { }"},  // fewer texts than names: the rest keep theirs
  };
  for (const Case& c : cases) {
    TokenStream out;
    t.emit(out, TemplateSpans{kSpan, kOwnSpan, c.renamed}, {});
    EXPECT_EQ(to_canonical(out), c.want);
    for (const Token& tok : out.tokens) EXPECT_EQ(tok.span, kSpan) << tok.text();
  }
  // Bound tokens are never renamed.
  static constexpr std::string_view kJustB[] = {"B"};
  const Template bound("$b B", TemplateNames{{}, kJustB});
  const TokenStream b = tokens({make_ident("B", 300)});
  TokenStream out;
  bound.emit(out, TemplateSpans{kSpan, kOwnSpan, kC}, {{"b", b}});
  EXPECT_EQ(to_canonical(out), "B C");
}

// A written part lands where its placeholder stands, as the same tokens bound as a stream would, also
// when it emits templates of its own into the output and when the output grows under it.
TEST(QuoteNames, WrittenBindingsMatchBoundStreams) {
  static const Template outer("impl X { fn f ( ) { $body } $( const $n : u8 = 0 ; )* } $tail");
  static const Template inner("let x = [ $v ] ;", TemplateNames{kX});
  const TokenStream v = tokens({make_ident("v", 600)});
  const TokenStream tail = tokens({make_ident("tail", 700)});
  const std::vector<TokenStream> names(3, tokens({make_ident("N", 800)}));
  auto body = [&](TokenStream& o) {
    for (int k = 0; k < 50; ++k) inner.emit(o, TemplateSpans{kSpan, kOwnSpan}, {{"v", v}});
  };
  TokenStream built;
  body(built);

  TokenStream by_stream;
  outer.emit(by_stream, kSpan, {{"body", built}, {"n", names}, {"tail", tail}});
  TokenStream written;
  written.tokens.shrink_to_fit();  // starts without room, so the writer's emits reallocate it
  outer.emit(written, kSpan, {Binding::written("body", body), {"n", names}, {"tail", tail}});

  ASSERT_EQ(written.size(), by_stream.size());
  for (std::size_t k = 0; k < written.size(); ++k) {
    const Token& a = written.tokens[k];
    const Token& b = by_stream.tokens[k];
    EXPECT_TRUE(a.kind == b.kind && a.sub == b.sub && a.span == b.span && a.source == b.source &&
                a.extent == b.extent && a.text() == b.text())
        << "entry " << k << ": " << a.text() << " / " << b.text();
  }
  expect_well_formed(written);

  // Inside a repetition the writer runs once per element.
  static const Template rep("$( $w $n ),*");
  int calls = 0;
  auto count = [&](TokenStream& o) { o.ident(++calls == 1 ? "one" : "more", 5); };
  TokenStream out;
  rep.emit(out, kSpan, {Binding::written("w", count), {"n", names}});
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(to_canonical(out), "one N , more N , more N");
}

}  // namespace
}  // namespace bk
