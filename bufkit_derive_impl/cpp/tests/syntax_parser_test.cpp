/*
 * Spells small Rust items as text, lexes them, runs the derive-input parser and examines the
 * resulting tree or diagnostic. One helper ties these steps together and owns the tokens that the
 * tree's slices and pointers lead into, so both have to live equally long. Tests of accepted input
 * compare slices as text without spaces, while tests of refused input compare a part of the
 * message and the token its span names. Other tests read fixtures, alter tokens by hand into
 * streams no source could give, and push nesting depth and item size to extremes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "marked_source.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/printer.h"

namespace bk {
namespace {

// Source text made into tokens, with invisible groups and `$crate` spelled as marked_source.h says.
class Source {
 public:
  // The text is already lexed when the constructor returns, so callers ask `lexed()` before they
  // rely on the tokens.
  explicit Source(std::string text) : marked_(text) {}

  bool lexed() const { return marked_.ok; }
  const std::string& lex_error() const { return marked_.error.message; }
  TokenStream& tokens() { return marked_.tokens; }

  // The token a span points at, as a reader would name it.
  std::string describe(SpanId span) const {
    if (span == kCallSite) return "<call site>";
    // Span n is entry n - 1 of the stream as it was lexed. The parser reads another stream,
    // `marked_.tokens`, so a span cannot be used as an index into that one.
    if (span - 1 >= marked_.lexed.tokens.size()) return "<unknown span>";
    const Token& t = marked_.lexed.tokens[span - 1];
    // Indexed by the delimiter number that `sub` holds for opening and closing entries:
    // parenthesis, brace, bracket.
    static const char kOpen[] = "({[";
    static const char kClose[] = ")}]";
    if (t.is_group()) return std::string(1, kOpen[t.sub]);
    if (t.is_end()) return std::string(1, kClose[t.sub]);
    return std::string(t.text());
  }

 private:
  bk::testing::MarkedSource marked_;
};

// The tree in `input` points into the tokens of `src`, so it may be used only while this object
// lives, and a copy's tree would still point into the original.
struct Parsed {
  explicit Parsed(std::string text) : src(std::move(text)) {
    // Text that does not lex is never parsed and leaves `ok` false, the same as a parse failure.
    // Tests therefore assert `src.lexed()` first to tell the two apart.
    if (src.lexed()) ok = parse_derive_input(src.tokens().cursor(), input, err);
  }
  std::string error() const { return err.message + " at " + src.describe(err.start); }
  Source src;
  DeriveInput input;
  Diagnostic err;
  bool ok = false;
};

// Token text without the spaces between tokens: the parser tests check which tokens a piece holds, not
// how the printer spaces them.
std::string flat(std::string_view s) {
  std::string out;
  // Spaces inside string literals go as well. Both sides of a comparison are treated alike, so it
  // still works, but it cannot tell `" doc"` from `"doc"`.
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}
std::string text(TokenSlice s) { return flat(to_canonical(s)); }
// A macro, so that a failure names the line of the test. The expected text goes through flat too
// and can be spaced for reading.
#define EXPECT_TOKENS(slice, expected) EXPECT_EQ(text(slice), flat(expected))

// A file that cannot be opened reads as an empty string. That yields an empty corpus, which the
// tests turn into `fixture not found`.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct NamedCase {
  std::string name, text;
};

// The fixture's `// case:` sections.
std::vector<NamedCase> corpus(const std::string& file) {
  std::string all = read_file(std::string(BK_TEST_DATA_DIR) + "/parser/" + file);
  std::vector<NamedCase> out;
  const std::string marker = "// case: ";
  // Anything before the first marker is ignored. The marker is found wherever it occurs, not only
  // at the start of a line, so the text of a case must not contain it.
  std::size_t at = all.find(marker);
  while (at != std::string::npos) {
    std::size_t name_end = all.find('\n', at);
    std::size_t next = all.find(marker, name_end);
    // The name is the rest of the marker's line. The text runs from the next line up to the
    // following marker, or to the end of the file for the last case.
    out.push_back({all.substr(at + marker.size(), name_end - at - marker.size()),
                   all.substr(name_end + 1, next == std::string::npos ? std::string::npos : next - name_end - 1)});
    at = next;
  }
  return out;
}

// Every type the parser found must parse alone to exactly the same tokens and shape: this catches a type
// that swallowed its separator or stopped early while the field loop happened to recover.
void expect_types_reparse(const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    // Fatal failures in this helper return from the helper only, and the calling test goes on with
    // its next step.
    ASSERT_FALSE(f.ty.tokens.empty());
    // The type alone, as the one field of `struct S(TYPE);`.
    TokenStream alone;
    alone.ident("struct", 0);
    alone.ident("S", 0);
    // open_group returns the index of its entry, which close_group needs to complete the group.
    const std::size_t paren = alone.open_group(Delimiter::Parenthesis, 0);
    alone.append(f.ty.tokens);
    alone.close_group(paren, 0);
    alone.punct(';', Spacing::Alone, 0);
    DeriveInput d;
    Diagnostic err;
    ASSERT_TRUE(parse_derive_input(alone.cursor(), d, err)) << text(f.ty.tokens) << ": " << err.message;
    ASSERT_EQ(d.fields.size(), 1u) << text(f.ty.tokens);
    const Type& again = d.fields[0].ty;
    EXPECT_EQ(again.tokens.size(), f.ty.tokens.size()) << text(f.ty.tokens);
    // The shape is compared besides the token count because the same tokens could be read as
    // another form of type.
    EXPECT_EQ(again.shape, f.ty.shape) << text(f.ty.tokens);
    // The same last segment: at the same place among the type's tokens.
    const Token* const first = alone.tokens.data() + 3;
    // Pointers into two different streams cannot be compared, so each is turned into an offset
    // from the start of its own type. The copied type starts at entry 3, after `struct`, `S` and
    // `(`. A type without a last segment gives -1 on both sides.
    EXPECT_EQ(again.last_segment ? again.last_segment - first : -1,
              f.ty.last_segment ? f.ty.last_segment - f.ty.tokens.begin : -1)
        << text(f.ty.tokens);
  }
}

TEST(Parser, AcceptsEveryValidCorpusItem) {
  std::vector<NamedCase> cases = corpus("valid.rs");
  // Without this an absent or empty fixture would let the loop run zero times and the test pass.
  ASSERT_FALSE(cases.empty()) << "fixture not found";
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p(c.text);
    ASSERT_TRUE(p.src.lexed()) << p.src.lex_error();
    ASSERT_TRUE(p.ok) << p.error();
    expect_types_reparse(p.input.fields);
    // An enum keeps its fields in the variants, so those have to be visited separately.
    for (const Variant& v : p.input.variants) expect_types_reparse(v.fields);
    if (p.input.fields_kind == FieldsKind::Named) {
      // Only named fields are sure to have an identifier, and the code that uses one dereferences
      // the pointer.
      for (const Field& f : p.input.fields) EXPECT_NE(f.ident, nullptr);
    }
  }
}

// The same steps as for the valid corpus, but on inputs with the token forms that macro expansion
// leaves, and with the types of the top-level fields alone parsed again.
TEST(Parser, AcceptsInputsMadeByMacroRules) {
  std::vector<NamedCase> cases = corpus("macro_made.rs");
  ASSERT_FALSE(cases.empty()) << "fixture not found";
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p(c.text);
    ASSERT_TRUE(p.src.lexed()) << p.src.lex_error();
    ASSERT_TRUE(p.ok) << p.error();
    expect_types_reparse(p.input.fields);
  }
}

TEST(Parser, ReadsEveryPartOfAStruct) {
  // One item that uses as many optional parts as possible, so that a part which takes a token too
  // many or too few shifts its neighbour and shows up in a comparison below.
  Parsed p(
      "/// doc\n#[repr(C)] #[shader = 1] #[a::b[x]] pub(crate) struct S<'a: 'b, #[helper] T: Copy + 'a = u8, "
      "const N: usize = 3> where T: Clone, { #[shader(align(16))] pub a: &'a T, b: [T; N], c: u8 = 7 }");
  ASSERT_TRUE(p.ok) << p.error();
  const DeriveInput& d = p.input;
  // The doc comment counts as an attribute and comes first, before the three written ones.
  ASSERT_EQ(d.attrs.size(), 4u);
  EXPECT_TOKENS(d.attrs[0].path, "doc");
  // `args` is whatever follows the path, including its `=` or its delimiters, so the form of the
  // attribute can still be told.
  EXPECT_TOKENS(d.attrs[0].args, "= \" doc\"");
  EXPECT_TOKENS(d.attrs[1].path, "repr");
  EXPECT_TOKENS(d.attrs[1].args, "( C )");
  EXPECT_TOKENS(d.attrs[2].args, "= 1");
  EXPECT_TOKENS(d.attrs[3].path, "a::b");
  EXPECT_TOKENS(d.attrs[3].args, "[ x ]");
  EXPECT_TOKENS(d.attrs[1].tokens, "# [ repr ( C ) ]");
  EXPECT_TRUE(d.attrs[1].pound->is_punct('#'));
  EXPECT_TRUE(d.attrs[1].bracket->is_group(Delimiter::Bracket));
  EXPECT_TOKENS(d.vis, "pub ( crate )");
  EXPECT_EQ(d.kind, DataKind::Struct);
  EXPECT_TRUE(d.keyword->is_ident("struct"));
  EXPECT_TRUE(d.ident->is_ident("S"));

  const Generics& g = d.generics;
  // Both are pointers that the next lines dereference, and an item without parameters has no angle
  // brackets to point at.
  ASSERT_TRUE(g.lt && g.gt);
  EXPECT_TRUE(g.lt->is_punct('<'));
  EXPECT_TRUE(g.gt->is_punct('>'));
  ASSERT_EQ(g.params.size(), 3u);
  EXPECT_EQ(g.params[0].kind, GenericParamKind::Lifetime);
  EXPECT_TOKENS(g.params[0].name, "'a");
  EXPECT_TOKENS(g.params[0].bounds, "'b");
  EXPECT_EQ(g.params[1].kind, GenericParamKind::Type);
  EXPECT_TOKENS(g.params[1].attrs, "# [ helper ]");
  EXPECT_TOKENS(g.params[1].name, "T");
  EXPECT_TRUE(g.params[1].colon->is_punct(':'));
  EXPECT_TOKENS(g.params[1].bounds, "Copy + 'a");
  EXPECT_TRUE(g.params[1].eq->is_punct('='));
  EXPECT_TOKENS(g.params[1].default_value, "u8");
  // A parameter's `tokens` run from its attributes to the end of its default and leave out the
  // comma that separates it from the next.
  EXPECT_TOKENS(g.params[1].tokens, "# [ helper ] T : Copy + 'a = u8");
  EXPECT_EQ(g.params[2].kind, GenericParamKind::Const);
  EXPECT_TOKENS(g.params[2].name, "N");
  EXPECT_TOKENS(g.params[2].const_type, "usize");
  EXPECT_TOKENS(g.params[2].default_value, "3");
  EXPECT_TRUE(g.where_token->is_ident("where"));
  // The predicates keep their trailing comma and stop before the body's brace.
  EXPECT_TOKENS(g.where_predicates, "T : Clone ,");

  EXPECT_EQ(d.fields_kind, FieldsKind::Named);
  ASSERT_TRUE(d.body && d.body->is_group(Delimiter::Brace));
  ASSERT_EQ(d.fields.size(), 3u);
  const Field& a = d.fields[0];
  ASSERT_EQ(a.attrs.size(), 1u);
  EXPECT_TOKENS(a.attrs[0].path, "shader");
  EXPECT_TOKENS(a.attrs[0].args, "( align ( 16 ) )");
  EXPECT_TOKENS(a.vis, "pub");
  EXPECT_TRUE(a.ident->is_ident("a"));
  EXPECT_TRUE(a.colon->is_punct(':'));
  EXPECT_TOKENS(a.ty.tokens, "&'a T");
  // The field's slice likewise covers attributes, visibility, name and type, but not the comma
  // after it.
  EXPECT_TOKENS(a.tokens, "# [ shader ( align ( 16 ) ) ] pub a : &'a T");
  EXPECT_TOKENS(d.fields[1].ty.tokens, "[ T ; N ]");
  EXPECT_TRUE(d.fields[1].vis.empty());
  EXPECT_TOKENS(d.fields[2].default_value, "7");
  EXPECT_TRUE(d.fields[2].eq->is_punct('='));
}

// Pairs each item keyword with the bodies it may have. A braced body without fields is Named and
// `()` is Unnamed, so neither is confused with the Unit form `struct S;`. A where clause stands
// after the parentheses of a tuple struct.
TEST(Parser, ItemKindsAndBodies) {
  struct Case {
    const char* src;
    DataKind kind;
    FieldsKind fields;
    std::size_t count;  // fields, or variants for an enum
  };
  const Case cases[] = {
      {"struct S;", DataKind::Struct, FieldsKind::Unit, 0},
      {"struct S {}", DataKind::Struct, FieldsKind::Named, 0},
      {"struct S();", DataKind::Struct, FieldsKind::Unnamed, 0},
      {"struct S(u8, pub u16,);", DataKind::Struct, FieldsKind::Unnamed, 2},
      {"struct S<T>(T) where T: Copy;", DataKind::Struct, FieldsKind::Unnamed, 1},
      {"struct S where u8: Copy;", DataKind::Struct, FieldsKind::Unit, 0},
      {"union U { a: u8, b: u16 }", DataKind::Union, FieldsKind::Named, 2},
      {"enum E { A, B(u8), C { x: u8 } = 3 }", DataKind::Enum, FieldsKind::Unit, 3},
      {"enum E {}", DataKind::Enum, FieldsKind::Unit, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    Parsed p(c.src);
    ASSERT_TRUE(p.ok) << p.error();
    EXPECT_EQ(p.input.kind, c.kind);
    // For an enum the count is that of the variants, and the `fields` column of its row is not
    // read.
    if (c.kind == DataKind::Enum) {
      EXPECT_EQ(p.input.variants.size(), c.count);
    } else {
      EXPECT_EQ(p.input.fields_kind, c.fields);
      EXPECT_EQ(p.input.fields.size(), c.count);
    }
  }
}

TEST(Parser, EnumVariantsAndExpressionEnds) {
  // A comma ends an expression unless it lies inside closure bars or the angle brackets of a type.
  // `<` therefore has two readings: in `1 < 2 && 3 > 2` it compares, while after `as`, after `::`
  // or at the start of `<u8 as Tr>::N` it opens a list.
  Parsed p(
      "enum E { A = 1 << 2, B(u8, pub u16) = (3 + 4), C { x: Vec<u8>= Vec::new(), y: u8 = Ok::<u8, ()>(1) }, "
      "D = |a, b| a + b, F = 1 < 2 && 3 > 2, G = <u8 as Tr>::N as isize, H = 0 as Vec<u8, A>, "
      "I = f::<fn() -> u8, u8>() }");
  ASSERT_TRUE(p.ok) << p.error();
  const std::vector<Variant>& v = p.input.variants;
  ASSERT_EQ(v.size(), 8u);
  EXPECT_TOKENS(v[0].discriminant, "1 << 2");
  EXPECT_EQ(v[1].fields_kind, FieldsKind::Unnamed);
  ASSERT_EQ(v[1].fields.size(), 2u);
  EXPECT_TOKENS(v[1].fields[1].vis, "pub");
  EXPECT_TOKENS(v[1].discriminant, "( 3 + 4 )");
  EXPECT_EQ(v[2].fields_kind, FieldsKind::Named);
  ASSERT_EQ(v[2].fields.size(), 2u);
  // In `Vec<u8>= Vec::new()` the `>` touches the `=`. It still has to close the angle bracket and
  // leave the `=` to start the default value, and must not be read as `>=`.
  EXPECT_TOKENS(v[2].fields[0].ty.tokens, "Vec < u8 >");
  EXPECT_TOKENS(v[2].fields[0].default_value, "Vec::new ( )");
  EXPECT_TOKENS(v[2].fields[1].default_value, "Ok::< u8 , ( ) > ( 1 )");
  // C has defaults on its fields but no value of its own, and the one must not be mistaken for the
  // other.
  EXPECT_TRUE(v[2].discriminant.empty());
  EXPECT_TOKENS(v[3].discriminant, "| a , b | a + b");
  EXPECT_TOKENS(v[4].discriminant, "1 < 2 && 3 > 2");
  EXPECT_TOKENS(v[5].discriminant, "< u8 as Tr >::N as isize");
  EXPECT_TOKENS(v[6].discriminant, "0 as Vec < u8 , A >");
  EXPECT_TRUE(v[6].ident->is_ident("H"));
  EXPECT_TOKENS(v[7].discriminant, "f::<fn() -> u8, u8>()");  // `->` closes no angle
}

// After `pub` in a tuple field, a parenthesis can open a restriction or the type itself.
// `(crate)`, `(self)` and `(in path)` are restrictions, while `(crate::m::T)` goes on after
// `crate` and is a parenthesised type, as is `(u8, u16)` a tuple. An invisible group after `pub`
// belongs to the type, and one before the type may hold the visibility or nothing.
TEST(Parser, TupleFieldVisibilityRule) {
  Parsed p(
      "pub struct T(pub (u8, u16), pub(crate) (u8,), pub (crate::m::T), pub(self) u8, pub ((u8)), "
      "pub(in a::b) u8, pub «(u8, u16)», «pub» u8, «» u8, «u8»);");
  ASSERT_TRUE(p.ok) << p.error();
  struct Want {
    const char* vis;
    const char* ty;
  };
  const Want want[] = {{"pub", "( u8 , u16 )"},
                       {"pub ( crate )", "( u8 , )"},
                       {"pub", "( crate::m::T )"},
                       {"pub ( self )", "u8"},
                       {"pub", "( ( u8 ) )"},
                       {"pub ( in a::b )", "u8"},
                       {"pub", "( u8 , u16 )"},
                       {"pub", "u8"},
                       {"", "u8"},
                       {"", "u8"}};
  // Checked before the loop because a restriction read as a type, or the reverse, can change how
  // many fields are found.
  ASSERT_EQ(p.input.fields.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TOKENS(p.input.fields[i].vis, want[i].vis);
    EXPECT_TOKENS(p.input.fields[i].ty.tokens, want[i].ty);
  }
  // The invisible groups themselves are kept, not flattened.
  EXPECT_TRUE(p.input.fields[6].ty.tokens.begin->is_group(Delimiter::None));
  // The text comparison above does not show invisible groups, so the entry itself has to be
  // examined.
  EXPECT_TRUE(p.input.fields[7].vis.begin->is_group(Delimiter::None));
  EXPECT_EQ(p.input.fields[8].vis.size(), 2u);  // an empty invisible group: its entry and its end
  EXPECT_EQ(p.input.fields[9].ty.shape, TypeShape::Group);
}

// Besides its outer form, a type records the form found under any invisible groups.
// `««ArrayLength»»` is a Group whose inner shape is Path, and its last segment is still found.
// `(T)` is Paren, whereas `(T,)` and `()` are Tuple.
TEST(Parser, TypeShapes) {
  struct Case {
    const char* ty;
    TypeShape shape;
    TypeShape inner;
    const char* last;  // last segment, or "" for none
    bool parens;       // must be parenthesised after `&`, `*const`, `->`
  };
  using S = TypeShape;
  // Parentheses are needed where a `+` stands at the type's own top level, as in `dyn Send +
  // Sync`. One bound alone needs none, and neither does `Box<dyn A + B>`, whose `+` is enclosed in
  // the angle brackets.
  const Case cases[] = {
      {"u8", S::Path, S::Path, "u8", false},
      {"bufkit::ArrayLength", S::Path, S::Path, "ArrayLength", false},
      {"::a::ArrayLength<u8>", S::Path, S::Path, "ArrayLength", false},
      {"<T as Tr>::ArrayLength", S::QualifiedPath, S::QualifiedPath, "ArrayLength", false},
      {"<T>::A::ArrayLength", S::QualifiedPath, S::QualifiedPath, "ArrayLength", false},
      {"«bufkit::ArrayLength»", S::Group, S::Path, "ArrayLength", false},
      {"««ArrayLength»»", S::Group, S::Path, "ArrayLength", false},
      {"&ArrayLength", S::Reference, S::Reference, "", false},
      {"*const ArrayLength", S::RawPointer, S::RawPointer, "", false},
      {"[ArrayLength; 2]", S::Array, S::Array, "", false},
      {"[ArrayLength]", S::Slice, S::Slice, "", false},
      {"(ArrayLength)", S::Paren, S::Paren, "", false},
      {"(ArrayLength,)", S::Tuple, S::Tuple, "", false},
      {"()", S::Tuple, S::Tuple, "", false},
      {"!", S::Never, S::Never, "", false},
      {"_", S::Infer, S::Infer, "", false},
      {"fn(u8) -> u8", S::FnPtr, S::FnPtr, "", false},
      {"for<'a> fn(&'a u8)", S::FnPtr, S::FnPtr, "", false},
      {"dyn Send", S::TraitObject, S::TraitObject, "", false},
      {"dyn Send + Sync", S::TraitObject, S::TraitObject, "", true},
      {"dyn Fn() -> u8 + Send", S::TraitObject, S::TraitObject, "", true},
      {"«dyn Send + Sync»", S::Group, S::TraitObject, "", true},
      {"Send + Sync", S::TraitObject, S::TraitObject, "", true},
      {"impl Copy", S::ImplTrait, S::ImplTrait, "", false},
      {"impl Copy + 'static", S::ImplTrait, S::ImplTrait, "", true},
      {"ty!(ArrayLength)", S::Macro, S::Macro, "", false},
      {"unsafe<'a> &'a u8", S::UnsafeBinder, S::UnsafeBinder, "", false},
      {"Box<dyn A + B>", S::Path, S::Path, "Box", false},
      // Edition 2015: `dyn` before `::` (or nothing that can start a bound) is a name.
      {"dyn::Foo", S::Path, S::Path, "Foo", false},
      {"dyn", S::Path, S::Path, "dyn", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ty);
    Parsed p(std::string("struct S { f: ") + c.ty + " }");
    ASSERT_TRUE(p.ok) << p.error();
    const Type& t = p.input.fields[0].ty;
    EXPECT_EQ(t.shape, c.shape);
    EXPECT_EQ(t.shape_inner, c.inner);
    // A missing last segment is a null pointer, so it is turned into an empty string before the
    // comparison.
    EXPECT_EQ(t.last_segment ? std::string(t.last_segment->text()) : std::string(), c.last);
    EXPECT_EQ(t.needs_parens_after_prefix, c.parens);
  }
}

// The keyword table's classes as the parser reads them, in every edition at once: a word as a field name, as
// a raw field name, and as a later segment of a path.
TEST(Parser, KeywordsByClass) {
  struct Case {
    // `name` is for the bare word as a field name, `raw_name` for the word after `r#`, and
    // `segment` for the word after `m::`. Path words such as `self` are refused as names in both
    // forms but accepted as segments.
    const char* word;
    bool name, raw_name, segment;
  };
  const Case cases[] = {
      {"fn", false, true, false},     {"while", false, true, false},  // strict
      {"_", false, false, false},                                     // no `r#_` either
      {"self", false, false, true},   {"Self", false, false, true},   // path starts
      {"crate", false, false, true},  {"super", false, false, true},
      {"async", true, true, true},    {"dyn", true, true, true},    // names in edition 2015
      {"try", true, true, true},      {"gen", true, true, true},    // reserved in later editions only
      {"abstract", true, true, true}, {"yield", true, true, true},  // the compiler refuses these itself
      {"union", true, true, true},    {"name", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(Parsed(std::string("struct S { ") + c.word + ": u8 }").ok, c.name);
    Parsed raw(std::string("struct S { r#") + c.word + ": u8 }");
    // Either stage may refuse a raw name: `r#_` and `r#crate` already fail in the lexer, so a
    // failed lex counts as a plain false here and not as a broken test.
    EXPECT_EQ(raw.src.lexed() && raw.ok, c.raw_name);
    EXPECT_EQ(Parsed(std::string("struct S { f: m::") + c.word + " }").ok, c.segment);
  }
}

// A default value runs to the field's comma, past the commas inside the generic arguments of a type in it.
TEST(Parser, FieldDefaultsEndAtTheFieldsComma) {
  // The rows with `->` matter because its `>` must not count as closing an angle bracket. In `f as
  // fn() -> Map<u8, u8> as usize` the type after `as` ends and the expression goes on. In `|a, b|
  // a < b` the `<` is a comparison and opens nothing.
  const char* const defaults[] = {
      "|a| -> Vec<u8, u8> { a }",
      "|| -> Vec<u8, u8> { Vec::new() }",
      "move |a, b| -> Result<Vec<u8>, (u8, u8)> { a }",
      "0 as Vec<u8, A>",
      "f as fn(u8, u8) -> Vec<u8, u8>",
      "f as fn() -> Map<u8, u8> as usize",
      "<T as Tr<u8, u8>>::N",
      "Ok::<u8, ()>(1)",
      "|a, b| a < b",
      "a || |x| -> Map<u8, u8> { x }",
      "async || -> Vec<u8, u8> { Vec::new() }",
      "async move |a| -> Map<u8, u8> { a }",
      "async < b",  // edition 2015: `async` is a name, here compared
      "1 < 2 && 3 > 2",
  };
  for (const char* value : defaults) {
    SCOPED_TRACE(value);
    // The field `g` marks the right place to stop. A value cut at an inner comma would leave
    // tokens that do not form a field, and one that ran too far would swallow `g`.
    Parsed p(std::string("struct S { f: u8 = ") + value + ", g: u8 }");
    ASSERT_TRUE(p.ok) << p.error();
    ASSERT_EQ(p.input.fields.size(), 2u);
    EXPECT_TOKENS(p.input.fields[0].default_value, value);
    EXPECT_TRUE(p.input.fields[1].ident->is_ident("g"));
  }
}

// `>>` arrives as two puncts, the first closing the inner list and the second the outer one. Only
// then does the comma separate fields.
TEST(Parser, ATypeStopsAtItsEnd) {
  Parsed p("struct S(Vec<Vec<u8>>, u8);");
  ASSERT_TRUE(p.ok) << p.error();
  ASSERT_EQ(p.input.fields.size(), 2u);
  EXPECT_TOKENS(p.input.fields[0].ty.tokens, "Vec < Vec < u8 >>");
  EXPECT_TOKENS(p.input.fields[1].ty.tokens, "u8");
}

// Invisible groups are atomic: what is valid wrapped may be invalid flattened, and the other way round.
TEST(Parser, InvisibleGroupsAreNeverFlattened) {
  struct Case {
    const char* src;
    bool ok;
  };
  // `&'a dyn Send + Sync` is ambiguous as plain tokens, yet valid once the object type is wrapped.
  // Conversely `«u8 u16»` is refused because a group in the place of a type must hold exactly one.
  // An empty group may stand for an absent visibility but not for a type.
  const Case cases[] = {
      {"struct S<'a> { f: &'a «dyn Send + Sync» }", true},
      {"struct S<'a> { f: &'a dyn Send + Sync }", false},
      {"struct S { f: *const «dyn Send + Sync» }", true},
      {"struct S { f: fn() -> «dyn Send + Sync» }", true},
      {"struct S { f: «u8 u16» }", false},
      {"struct S { f: «» }", false},
      {"struct S { f: Vec<«u8», «»> }", false},
      {"struct S { f: [u8; «1 + 2»], g: ArrN<«1 + 2»>, h: ArrN<«-1»> }", true},
      {"«pub(crate)» struct S;", true},
      {"«» struct S;", true},
      {"struct S { «pub» a: u8, «» b: u8 }", true},
      {"struct S { «pub(foo)» a: u8 }", false},
      {"struct S<«'a T»>;", false},
      {"struct S<«'a»: «'a»>;", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    Parsed p(c.src);
    ASSERT_TRUE(p.src.lexed());
    EXPECT_EQ(p.ok, c.ok) << p.error();
  }
}

TEST(Parser, InvisibleAttributeBodiesAndLifetimes) {
  // Here the group surrounds the inside of an attribute, a lifetime or a bound, places where a
  // macro can put a captured fragment.
  Parsed p("#[«doc = r\" x\"»] #[«repr(C)»] struct S<«'x», T: «'x» + «Clone»> where «'x»: «'x» { a: &«'x» T }");
  ASSERT_TRUE(p.ok) << p.error();
  ASSERT_EQ(p.input.attrs.size(), 2u);
  EXPECT_TOKENS(p.input.attrs[0].path, "doc");
  // The value keeps its raw-string spelling and is not turned into a plain string.
  EXPECT_TOKENS(p.input.attrs[0].args, "= r\" x\"");
  EXPECT_TOKENS(p.input.attrs[1].path, "repr");
  const GenericParam& lt = p.input.generics.params[0];
  EXPECT_EQ(lt.kind, GenericParamKind::Lifetime);
  ASSERT_EQ(lt.name.size(), 4u);  // one invisible group holding `'` and `x`
  EXPECT_TRUE(lt.name.begin->is_group(Delimiter::None));
  // Each bound has its own group, yet the text shows none of them. That is why the entries of the
  // lifetime's name are checked above.
  EXPECT_TOKENS(p.input.generics.params[1].bounds, "'x + Clone");
}

struct Rejection {
  const char* src;
  const char* message;  // a part of the diagnostic
  const char* at;       // the token it points at
};

// Takes the table as a half-open range, so tables of different lengths can share these checks.
void expect_rejections(const Rejection* begin, const Rejection* end) {
  for (const Rejection* r = begin; r != end; ++r) {
    SCOPED_TRACE(r->src);
    Parsed p(r->src);
    // Makes sure that the refusal under test comes from the parser and not from the lexer.
    ASSERT_TRUE(p.src.lexed()) << p.src.lex_error();
    ASSERT_FALSE(p.ok);
    // Looks for a part of the message, so its wording around that part can change without touching
    // the tables.
    EXPECT_NE(p.err.message.find(r->message), std::string::npos) << p.err.message;
    EXPECT_EQ(p.src.describe(p.err.start), r->at) << p.err.message;
    // The diagnostics in these tables mark a single token, never a range.
    EXPECT_EQ(p.err.start, p.err.end);
  }
}

TEST(Parser, RejectsInvalidBoundsAndObjects) {
  // A fault of the object type as a whole, such as having only a lifetime, is reported at `dyn`; a
  // misplaced `+` at the sign. In `fn() -> u8 + Send` the return type is a plain path, so the `+`
  // is merely not the comma expected there and not an ambiguity.
  const Rejection cases[] = {
      {"struct S<'a> { f: &'a dyn A + B }", "ambiguous `+`", "+"},
      {"struct S<'a> { f: &'a mut dyn Fn() -> u8 + Send }", "ambiguous `+`", "+"},
      {"struct S { f: fn() -> u8 + Send }", "expected `,`", "+"},
      {"struct S { f: *const dyn Send + Sync }", "ambiguous `+`", "+"},
      {"struct S { f: Box<dyn ?Sized> }", "`?Trait` is not permitted", "dyn"},
      {"struct S { f: Box<dyn 'static> }", "at least one trait", "dyn"},
      {"struct S { f: Box<dyn + Send> }", "expected bound", "+"},
      {"struct S<T: + Copy>(T);", "expected bound", "+"},
      {"struct S<T: Copy + + Clone>(T);", "expected bound", "+"},
      {"struct S<T: Copy Clone>(T);", "expected `,` or `>`", "Clone"},
      {"struct S<T: ?for<'a> Sized>(T);", "cannot follow `?`", "for"},
      {"struct S<'a, T: ('a)>(&'a T);", "cannot be parenthesised", "'"},
      {"struct S { f: dyn for<'a> 'a }", "expected trait path", "'"},
  };
  expect_rejections(std::begin(cases), std::end(cases));
}

TEST(Parser, RejectsInvalidVisibilityAndParameters) {
  // A lifetime is two tokens, and a forbidden name such as `'static` is reported at the word after
  // the quote. A named field's `pub(foo)` has to be a restriction, since no type can follow `pub`
  // there, so the error points inside the parentheses. A const default ends after `1`, and the `+`
  // behind it is refused.
  const Rejection cases[] = {
      {"struct S { pub(foo) f: u8 }", "visibility restriction", "foo"},
      {"struct S { pub(in) f: u8 }", "expected path after `in`", ")"},
      {"struct S<const N>;", "expected `:`", ">"},
      {"struct S<T = >(T);", "expected type", ">"},
      {"struct S<'static>(&'static u8);", "cannot be declared as lifetime parameters", "static"},
      {"struct S<'_>(&'static u8);", "cannot be declared as lifetime parameters", "_"},
      {"struct S<'a: 'b + T>(&'a u8);", "expected lifetime", "T"},
      {"struct S<T, U V>(T);", "expected `,` or `>`", "V"},
      {"struct S<const N: usize = 1 + 2>;", "expected `,` or `>`", "+"},
  };
  expect_rejections(std::begin(cases), std::end(cases));
}

TEST(Parser, RejectsInvalidFieldLists) {
  // Where something is missing at the end of a group, the error names the closing delimiter: `[u8;
  // ]` points at `]`. With one `>` too many, `Vec<u8>>` ends at the first and the second is the
  // unexpected token. An expression with an unclosed `::<` or closure bar is reported where that
  // construct begins, not at the end of the body.
  const Rejection cases[] = {
      {"struct S { f: [u8; ] }", "expected array length", "]"},
      {"struct S { f: [u8; 3; 4] }", "unexpected `;`", ";"},
      {"struct S { f: u8,, g: u8 }", "expected field name", ","},
      {"struct S { , f: u8 }", "expected field name", ","},
      {"struct S { f u8 }", "expected `:`", "u8"},
      {"struct S { f: }", "expected type", "}"},
      {"struct S { f: u8 g: u8 }", "expected `,`", "g"},
      {"struct S { f: Vec<u8 }", "expected `,` or `>`", "}"},
      {"struct S { f: Vec<u8>> }", "expected `,`", ">"},
      {"struct S { f: Vec<u8,,> }", "expected generic argument", ","},
      {"struct S { f: (u8 u8) }", "expected `,` or `)`", "u8"},
      {"struct S { f: u8 as u16 }", "expected `,`", "as"},
      {"struct S<T>(T,,);", "expected type", ","},
      {"struct S { f: u8 = }", "expected expression", "}"},
      {"struct S { f: u8 = Vec::<u8, g: u8 }", "unsupported expression", "Vec"},
      {"enum E { A = |a, b }", "unsupported expression", "|"},
  };
  expect_rejections(std::begin(cases), std::end(cases));
}

TEST(Parser, RejectsInvalidTypeForms) {
  // `ArrN<1 + 2>` fails at the `+` because a const argument written bare stops after its literal,
  // whereas the same sum inside an invisible group is accepted. After `...` no further parameter
  // may come, so the error names the one that does.
  const Rejection cases[] = {
      {"struct S { f: <u8 as> }", "expected path segment", ">"},
      {"struct S { f: <u8>::as }", "found keyword", "as"},
      {"struct S { f: <u8> }", "expected `::`", "}"},
      {"struct S { f: ::<u8> }", "expected path segment", "<"},
      {"struct S { f: &'a mut mut u8 }", "expected type", "mut"},
      {"struct S { f: *u8 }", "expected `const` or `mut`", "u8"},
      {"struct S { f: unsafe Vec<u8> }", "expected `fn` or `extern` after `unsafe`", "Vec"},
      {"struct S { f: extern \"C\" }", "expected `fn`", "}"},
      {"struct S { f: extern 1 fn() }", "expected an ABI string", "1"},
      {"struct S { f: fn(u8, ..., u8) }", "variadic", "u8"},
      {"struct S { f: fn(: u8) }", "expected parameter name", ":"},
      {"struct S<const N: usize> { f: ArrN<1 + 2> }", "expected `,` or `>`", "+"},
      {"struct S { f: Fn(u8 u8) }", "expected `,` or `)`", "u8"},
  };
  expect_rejections(std::begin(cases), std::end(cases));
}

TEST(Parser, RejectsInvalidNamesAndAttributes) {
  // In `a::f: u8` the first colon touches a second one, so it is a path separator and cannot serve
  // as the field's colon. `unsafe` is accepted only after the visibility, and the error points at
  // the `pub` that comes too late.
  const Rejection cases[] = {
      {"struct S { self: u8 }", "found keyword", "self"},
      {"struct S { 'a: u8 }", "expected field name", "'"},
      {"struct S { crate::f: u8 }", "found keyword", "crate"},
      {"struct S { a::f: u8 }", "expected `:`", ":"},
      {"struct S { #[] f: u8 }", "expected attribute path", "]"},
      {"struct S { # f: u8 }", "expected `[` after `#`", "f"},
      {"struct S { #[a b] f: u8 }", "expected `(`, `[`, `{`, `=`", "b"},
      {"struct S { #[a =] f: u8 }", "expected a value after `=`", "]"},
      {"#![inner] struct S;", "inner attributes", "!"},
      {"struct S { unsafe pub f: u8 }", "after the visibility", "pub"},
      {"struct Self;", "found keyword", "Self"},
      {"enum E { self }", "found keyword", "self"},
  };
  expect_rejections(std::begin(cases), std::end(cases));
}

TEST(Parser, RejectsInvalidItemShapes) {
  // Where the stream ends too early there is no token left to blame, and the diagnostic falls back
  // to the call site. A second item is refused even when it is valid on its own, as the input must
  // hold exactly one.
  const Rejection cases[] = {
      {"struct S(u8) where u8: Copy", "expected `;`", "<call site>"},
      {"struct S<T>(T) where T: Copy { }", "expected `;`", "{"},
      {"struct S { f: u8 } extra", "unexpected token after the item", "extra"},
      {"struct S; struct T;", "unexpected token after the item", "struct"},
      {"union U;", "expected `{`", ";"},
      {"union U(u8);", "expected `{`", "("},
      {"enum E;", "expected `{`", ";"},
      {"struct S where T: Copy [u8];", "expected `,`", "["},
      {"struct S<T> where T: Copy Clone {}", "expected `,`", "Clone"},
      {"", "expected `struct`, `enum` or `union`", "<call site>"},
      {"#[a] #[b]", "expected `struct`, `enum` or `union`", "<call site>"},
      {"pub fn f() {}", "expected `struct`, `enum` or `union`", "fn"},
      {"struct 1;", "expected identifier", "1"},
  };
  expect_rejections(std::begin(cases), std::end(cases));
}

// Streams that no source text produces, but that tokens built by other macros can hold.
TEST(Parser, RejectsSyntheticStreams) {
  struct Case {
    // The source has to lex normally first; the test then changes one token in place and expects
    // the error to point at it.
    const char* src;
    const char* token;  // the token to change
    int occurrence;     // which one of them (0-based)
    enum { MakeAlone, Text } change;
    const char* new_text;
    const char* message;
  };
  // Occurrence 1 of `'` is the quote in the field's type, not the one in the parameter list.
  // Occurrence 1 of `:` is the first half of `::`, after the field's own colon. Once they are
  // Alone, `::` and `->` no longer form one operator and a quote no longer starts a lifetime.
  const Case cases[] = {
      {"struct S<'a> { f: &'a u8 }", "'", 1, Case::MakeAlone, nullptr, "expected lifetime"},
      {"struct S { f: core::u8 }", ":", 1, Case::MakeAlone, nullptr, "expected `,`"},
      {"struct S { f: fn() -> u8 }", "-", 0, Case::MakeAlone, nullptr, "expected `,`"},
      {"struct S { f: ArrN<\"x\"> }", "\"x\"", 0, Case::Text, "\"x", "malformed literal"},
      {"struct S { f: ArrN<\"x\"> }", "\"x\"", 0, Case::Text, "z\"x\"", "malformed literal"},
      {"struct S { f: ArrN<-1> }", "1", 0, Case::Text, "'", "malformed literal"},
      {"struct S { f: extern \"C\" fn() }", "\"C\"", 0, Case::Text, "\"C", "expected an ABI string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.src) + " / " + c.token);
    Source src(c.src);
    ASSERT_TRUE(src.lexed());
    Token* target = nullptr;
    int seen = 0;
    // The counter goes up only on tokens whose text matches, because `&&` skips the increment for
    // the others. With occurrence 1 the first match raises it to 1 and the second is chosen. The
    // pointer stays valid as no token is added afterwards.
    for (Token& t : src.tokens().tokens)
      if (t.text() == c.token && seen++ == c.occurrence) target = &t;
    ASSERT_NE(target, nullptr);
    if (c.change == Case::MakeAlone) {
      // For a punct `sub` holds the spacing, the same byte that gives the delimiter of a group
      // entry.
      target->sub = static_cast<std::uint8_t>(Spacing::Alone);
    } else {
      // The token only borrows its text, and a string literal lives long enough for that. The
      // length has to change together with the pointer.
      target->text_ptr = c.new_text;
      target->text_len = static_cast<std::uint32_t>(std::string_view(c.new_text).size());
    }
    DeriveInput d;
    Diagnostic err;
    ASSERT_FALSE(parse_derive_input(src.tokens().cursor(), d, err));
    EXPECT_NE(err.message.find(c.message), std::string::npos) << err.message;
    EXPECT_EQ(err.start, target->span) << err.message;
  }
  // A `'` followed by a literal instead of an identifier.
  TokenStream s;
  // The spans are given by hand in stream order, so the number expected at the end identifies one
  // token.
  s.ident("struct", 1);
  s.ident("S", 2);
  std::size_t body = s.open_group(Delimiter::Brace, 3);
  s.ident("f", 4);
  s.punct(':', Spacing::Alone, 5);
  s.punct('&', Spacing::Joint, 6);
  // Joint, as in a real lifetime, so only the kind of the token after it is wrong. The error has
  // to name the quote, span 7, and not the literal.
  s.punct('\'', Spacing::Joint, 7);
  s.literal("1", LitKind::Integer, 8);
  s.ident("u8", 9);
  s.close_group(body, 10);
  DeriveInput d;
  Diagnostic err;
  ASSERT_FALSE(parse_derive_input(s.cursor(), d, err));
  EXPECT_EQ(err.start, 7u);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Parser, DeepNestingEndsInADiagnosticNamingTheLimit) {
  struct Case {
    const char* name;
    std::string open, close;  // wrapped around `u8` n times
  };
  // Each row nests through a different part of the type grammar, so a path that forgot to count
  // its depth would show up by name. Some repeats open more than one level: 50 times `Box<dyn Tr<`
  // is already 100 angle lists.
  const Case cases[] = {
      {"generic arguments", "Vec<", ">"},
      {"parentheses", "(", ")"},
      {"tuples", "(", ",)"},
      {"arrays", "[", "; 1]"},
      {"references", "&", ""},
      {"invisible groups", "«", "»"},
      {"fn returns", "fn() -> ", ""},
      {"fn parameters", "fn(", ")"},
      {"trait objects", "Box<dyn Tr<", ">>"},
      {"sugar", "Box<dyn Fn(", ")>"},
      {"qualified paths", "<", " as Tr>::A"},
      // Binders inside binders: reading a binder twice to look past it makes these take 2^depth steps.
      {"binders before fn pointers", "for<T: Tr<", ">> fn()"},
      {"binders before bare traits", "for<T: Tr<", ">> Tr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Deep but within the limit: accepted.
    {
      // Shows that the limit leaves room for deep input that is still plausible, so that the
      // refusal below is not won by a limit set too low.
      Parsed p("struct S { f: " + repeat(c.open, 50) + "u8" + repeat(c.close, 50) + " }");
      ASSERT_TRUE(p.src.lexed()) << p.src.lex_error();
      EXPECT_TRUE(p.ok) << p.error();
    }
    // At 10000 repeats the parser has to stop by its own count and report that, before the
    // recursion uses up the native stack.
    Parsed p("struct S { f: " + repeat(c.open, 10000) + "u8" + repeat(c.close, 10000) + " }");
    ASSERT_TRUE(p.src.lexed()) << p.src.lex_error();
    ASSERT_FALSE(p.ok);
    // Finding the limit's number in the message proves that the refusal is about depth and not
    // some other fault in the long text.
    EXPECT_NE(p.err.message.find(std::to_string(kMaxNesting)), std::string::npos) << p.err.message;
  }
  // Bounds nest through binders and parameter lists as well.
  Parsed p("struct S<T: " + repeat("for<U: ", 10000) + "Copy" + repeat(">", 10000) + " Copy>(T);");
  ASSERT_TRUE(p.src.lexed());
  ASSERT_FALSE(p.ok);
  EXPECT_NE(p.err.message.find(std::to_string(kMaxNesting)), std::string::npos) << p.err.message;
}

// Size in breadth, as opposed to depth. Siblings must not add up towards the nesting limit, so a
// level that was entered but not left again would make this input fail. Both lists end with a
// trailing comma.
TEST(Parser, ManyFieldsAndParameters) {
  std::string src = "struct Big<";
  for (int i = 0; i < 1000; ++i) src += "'l" + std::to_string(i) + ", ";
  for (int i = 0; i < 1000; ++i) src += "T" + std::to_string(i) + ": Copy = u8, ";
  src += "> {";
  for (int i = 0; i < 100000; ++i) src += " #[shader(align(4))] f" + std::to_string(i) + ": [T0; 2],";
  src += " }";
  Parsed p(src);
  ASSERT_TRUE(p.ok) << p.error();
  // 1000 lifetimes come first and 1000 types after them, which puts `T999` at index 1999.
  ASSERT_EQ(p.input.generics.params.size(), 2000u);
  EXPECT_TOKENS(p.input.generics.params[1999].name, "T999");
  // Fatal, since the last field is read by its index next. Checking that one is enough to notice a
  // shift anywhere before it.
  ASSERT_EQ(p.input.fields.size(), 100000u);
  EXPECT_TRUE(p.input.fields[99999].ident->is_ident("f99999"));
  EXPECT_TOKENS(p.input.fields[99999].ty.tokens, "[ T0 ; 2 ]");
  EXPECT_EQ(p.input.fields[99999].attrs.size(), 1u);
}

}  // namespace
}  // namespace bk
