// The attribute check items and the uniform check elements: where their errors appear, and where a check of
// a field whose type names the struct's parameters runs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/emit_test_support.h"

namespace bk {
namespace {

using testing_support::expand;
using testing_support::Expansion;

// The template's tokens of a check item, all at the attribute value's span: everything but the copied type,
// `$private` (the root path and `:: private` at the call site), the value literal (call site) and the
// item's own local (mixed site).
void expect_item_at(const Expansion& e, std::size_t start, SpanId attr, std::string_view literal,
                    std::string_view local) {
  const Token* t = &e.out.tokens[start];
  const Token* brace = t + 6;  // `const _ : ( ) = {`
  ASSERT_TRUE(brace->is_group(Delimiter::Brace));
  const Token* end = brace->after() + 1;
  ASSERT_TRUE((end - 1)->is_punct(';'));
  int at_attr = 0;
  for (; t != end; ++t) {
    const std::string_view text = Expansion::text_of(*t);
    if (t->source != 0) continue;  // the copied type and the root path
    if (t->is_ident("private") || ((t + 1)->is_ident("private") || (t + 2)->is_ident("private"))) {
      EXPECT_EQ(t->span, kCallSite) << text;
    } else if (text == literal) {
      EXPECT_EQ(t->span, kCallSite) << text;
    } else if (text == local && !(t - 1)->is_punct('.')) {
      EXPECT_EQ(t->span, kMixedSite) << text;
    } else {
      EXPECT_EQ(t->span, attr) << "token `" << text << "`";
      ++at_attr;
    }
  }
  EXPECT_GT(at_attr, 40);
}

TEST(AttributeCheckItems, CarryTheAttributeValuesSpan) {
  auto e = expand("struct S { #[shader(size(8))] a: u32, #[shader(align(16))] b: [f32; 2] }");
  const auto items = e->find({"const", "_", ":", "(", ")", "=", "{"});
  ASSERT_EQ(items.size(), 2u);
  // The align check of `b` comes first, then the size check of `a`.
  EXPECT_EQ(e->find({"alignment", "<", "=", "16u64"}).size(), 1u);
  EXPECT_LT(e->find({"alignment", "<", "=", "16u64"})[0], items[1]);
  expect_item_at(*e, items[0], e->input_span("16"), "16u64", "alignment");
  expect_item_at(*e, items[1], e->input_span("8"), "8u64", "size");
}

TEST(AttributeCheckItems, DeclareOnlyTheStructsLifetimes) {
  struct Case {
    const char* src;
    const char* head;
  };
  const Case cases[] = {
      {"struct S<'a, 'b: 'a, T, const N: usize> { #[shader(align(8))] a: Ref<'a, u32>, b: [T; N] }",
       "const fn check < 'a , 'b : 'a > ( )"},
      {"struct S<T> { #[shader(size(8))] a: u32, b: T }", "const fn check ( )"},
      {"struct S { #[shader(align(8))] a: u32 }", "const fn check ( )"},
  };
  for (const Case& c : cases) {
    auto e = expand(c.src);
    EXPECT_NE(e->text().find(c.head), std::string::npos) << e->text();
  }
}

// A standalone item cannot name `T` or `N`: the check of such a field runs first thing in `METADATA`, where
// the implementation's generics are in scope; every other field keeps its standalone item.
TEST(AttributeCheckItems, OfFieldsNamingTheStructsParametersRunInMetadata) {
  auto e = expand(
      "struct S<T, const N: usize> { #[shader(align(16))] a: T, #[shader(size(32))] b: [u32; N], "
      "#[shader(align(8), size(8))] c: u32, #[shader(size(64))] d: Wrap<r#T> }");
  const std::string text = e->text();
  const std::string p = ":: bufkit :: private";
  const auto check = [&](const std::string& trait, const std::string& local, const std::string& value,
                         const std::string& message, const std::string& ty) {
    const std::string read =
        trait == "ShaderType" ? "> :: METADATA . alignment ( ) . get ( )" : "> :: SHADER_SIZE . get ( )";
    return "{ # [ track_caller ] const fn check < T : ? :: core :: marker :: Sized + " + p + " :: " + trait +
           " > ( ) { let " + local + " = < T as " + p + " :: " + trait + " " + read + " ; " + p +
           " :: concat_assert ! ( " + local + " <= " + value + " , " + message + " ) } check :: < " + ty +
           " > ( ) ; } ";
  };
  const std::string metadata_start =
      "const METADATA : " + p + " :: Metadata < Self :: ExtraMetadata > = { " +
      check("ShaderType", "alignment", "16u64",
            "\"shader(align) attribute value must be at least \" , alignment , \" (field's type alignment)\"", "T") +
      check("ShaderSize", "size", "32u64",
            "\"size attribute value must be at least \" , size , \" (field's type size)\"", "[ u32 ; N ]") +
      check("ShaderSize", "size", "64u64",
            "\"size attribute value must be at least \" , size , \" (field's type size)\"", "Wrap < r#T >") +
      "let struct_alignment =";
  EXPECT_NE(text.find(metadata_start), std::string::npos) << text;
  // Only `c` has standalone items: its align check, then its size check.
  const auto items = e->find({"const", "_", ":", "(", ")", "=", "{"});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(e->find({"alignment", "<", "=", "8u64"}).size(), 1u);
  EXPECT_EQ(e->find({"size", "<", "=", "8u64"}).size(), 1u);
  // The statements carry their attribute values' spans too, the call that reports a failure included.
  const auto call = e->find({"check", ":", ":", "<", "T", ">", "(", ")", ";"});
  ASSERT_EQ(call.size(), 1u);
  for (std::size_t k : {0, 1, 3, 5, 6, 7, 8}) EXPECT_EQ(e->out.tokens[call[0] + k].span, e->input_span("16"));
}

TEST(UniformCheckElement, PointsAtTheFieldsTypeAndIdentifier) {
  auto e = expand("struct S { a: u32, b: [f32; 2] }");
  const SpanId b_ident = e->input_span("b");
  const SpanId b_type = e->input_span("[");

  // Nested check of `b`, which runs its type's checks with its name on the path: at its type; the comma after
  // it at the call site.
  const auto nested = e->find({"check_uniform_member", ":", ":", "<"});
  ASSERT_EQ(nested.size(), 2u);
  EXPECT_EQ(e->out.tokens[nested[1]].span, b_type);
  // (The second is the field's entry in the checks for constant evaluation.)
  const auto named = e->find({"(", "\"b\"", ")", ","});
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(e->out.tokens[named[0]].span, b_type);
  EXPECT_EQ(e->out.tokens[named[0] + 3].span, kCallSite);

  // Offset check of `b`: its tokens at the identifier, the index literal at the call site.
  const auto offset = e->find({"offset", "(", "1usize", ")", ";"});
  ASSERT_EQ(offset.size(), 2u);  // the offset check and the gap check
  for (std::size_t k : offset) {
    EXPECT_EQ(e->out.tokens[k].span, b_ident);
    EXPECT_EQ(e->out.tokens[k + 2].span, kCallSite);
    EXPECT_EQ(e->out.tokens[k + 4].span, b_ident);
  }
  // Gap check of `b`: `1usize - 1`, the `1` at the identifier.
  const auto prev = e->find({"(", "1usize", "-", "1", ")"});
  ASSERT_EQ(prev.size(), 1u);
  EXPECT_EQ(e->out.tokens[prev[0] + 1].span, kCallSite);
  EXPECT_EQ(e->out.tokens[prev[0] + 2].span, b_ident);
  EXPECT_EQ(e->out.tokens[prev[0] + 3].span, b_ident);
  EXPECT_EQ(e->out.tokens[prev[0] + 3].lit_kind(), LitKind::Integer);

  // The first field's gap check is `( )` at the call site.
  const auto unit =
      e->find({",", "(", ")", ",", ":", ":", "bufkit", ":", ":", "private", ":", ":", "check_uniform_member"});
  ASSERT_EQ(unit.size(), 1u);
  EXPECT_EQ(e->out.tokens[unit[0] + 1].span, kCallSite);
  EXPECT_EQ(e->out.tokens[unit[0] + 2].span, kCallSite);
}

// A raw identifier is named as written.
TEST(UniformCheckElement, NamesARawFieldAsWritten) {
  auto e = expand("struct S { r#type: u32, b: u32 }");
  const std::string text = e->text();
  EXPECT_NE(text.find("\"offset of field '\" , \"r#type\" ,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"offset between fields '\" , \"r#type\" , \"' and '\" , \"b\" ,"), std::string::npos);
}

// The runtime's `concat_assert!` fails the derive's checks through one call per kind of check (its fast
// arms, which match the message pieces literally) and everything else through a general arm that costs far
// more check time. A message reworded on one side only would silently move every derived check to the
// general arm: so every `concat_assert!` the emitters write must match a fast arm, read from the macro's
// source, and every fast arm must be taken by some emitted check.
struct Arm {
  std::vector<std::vector<const Token*>> elements;  // comma-separated: a literal, or `$ name : fragment`
  std::string text;
  bool taken = false;
};

// The elements of a token list split at its top-level commas (a trailing comma ends the last one).
std::vector<std::vector<const Token*>> split_at_commas(const Token* begin, const Token* end) {
  std::vector<std::vector<const Token*>> parts(1);
  for (const Token* t = begin; t != end; t = t->after()) {
    if (t->is_punct(',')) {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(t);
  }
  if (parts.back().empty()) parts.pop_back();
  return parts;
}

// The arms of `macro_rules! concat_assert` that take the message pieces literally. The general arm, a
// repetition, is left out.
std::vector<Arm> fast_arms(const TokenStream& source) {
  std::vector<Arm> arms;
  const auto& ts = source.tokens;
  for (std::size_t k = 0; k + 3 < ts.size(); ++k) {
    if (!(ts[k].is_ident("macro_rules") && ts[k + 1].is_punct('!') && ts[k + 2].is_ident("concat_assert") &&
          ts[k + 3].is_group(Delimiter::Brace)))
      continue;
    const Token* body = &ts[k + 3];
    for (const Token* t = body + 1; t != body->group_end();) {
      const Token* matcher = t;  // `( ... ) => { ... } ;`
      t = t->after();
      while (t != body->group_end() && !t->is_group()) t = t->after();  // `=>`
      if (t != body->group_end()) t = t->after();                       // the transcriber
      if (t != body->group_end() && t->is_punct(';')) t = t->after();
      const Token* end = matcher->group_end();
      // `$(,)?` after the last piece: an optional trailing comma.
      if (end - matcher > 6 && (end - 1)->is_punct('?') && (end - 5)->is_punct('$')) end -= 5;
      bool repetition = false;
      for (const Token* m = matcher + 1; m != end; m = m->after())
        repetition = repetition || (m->is_punct('$') && m->after()->is_group());
      if (repetition) continue;
      Arm arm;
      arm.elements = split_at_commas(matcher + 1, end);
      for (const Token* m = matcher + 1; m != end; ++m) arm.text += std::string(Expansion::text_of(*m)) + " ";
      arms.push_back(std::move(arm));
    }
  }
  return arms;
}

// Whether an invocation's arguments match an arm: a literal piece must be that literal, `$x:literal` any
// one literal, any other fragment any non-empty run of tokens.
bool matches(const Arm& arm, const std::vector<std::vector<const Token*>>& args) {
  if (arm.elements.size() != args.size()) return false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& want = arm.elements[i];
    const auto& got = args[i];
    if (got.empty()) return false;
    if (want.size() == 1 && want[0]->is_literal()) {
      if (got.size() != 1 || !got[0]->is_literal() || got[0]->text() != want[0]->text()) return false;
    } else if (want.size() == 4 && want[0]->is_punct('$') && want[3]->is_ident("literal")) {
      if (got.size() != 1 || !got[0]->is_literal()) return false;
    }
  }
  return true;
}

TEST(ConcatAssert, EveryEmittedCheckTakesAFastArmOfTheRuntimesMacro) {
  std::ifstream in(std::string(BK_TEST_DATA_DIR) + "/../../../../bufkit/src/assert.rs", std::ios::binary);
  ASSERT_TRUE(in.good()) << "cannot read bufkit/src/assert.rs";
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Arena arena;
  TokenStream macro_source;
  LexError err;
  ASSERT_TRUE(lex(source, macro_source, nullptr, &err, 1, &arena)) << err.message;
  std::vector<Arm> arms = fast_arms(macro_source);
  ASSERT_GE(arms.size(), 4u);

  // Every check the emitters write: attribute checks as items and, for fields naming the struct's
  // parameters, as statements in `METADATA`; offset and gap checks of the uniform rules; raw and
  // non-ASCII field names.
  const char* const structs[] = {
      "struct S { #[shader(size(8))] a: u32, #[shader(align(16))] r#type: [f32; 2] }",
      "struct S<T, const N: usize> { #[shader(align(16))] a: T, #[shader(size(32))] b: [u32; N], c: u32 }",
      "struct S { #[shader(align(8), size(8))] \u00e9t\u00e9: u32, #[shader(size(runtime))] d: Vec<u32> }",
  };
  std::size_t checks = 0;
  for (const char* src : structs) {
    auto e = expand(src);
    const auto& ts = e->out.tokens;
    for (std::size_t k = 0; k + 2 < ts.size(); ++k) {
      if (!(ts[k].is_ident("concat_assert") && ts[k + 1].is_punct('!') && ts[k + 2].is_group())) continue;
      ++checks;
      const Token* group = &ts[k + 2];
      const auto args = split_at_commas(group + 1, group->group_end());
      bool found = false;
      for (Arm& arm : arms) {
        if (!matches(arm, args)) continue;
        arm.taken = found = true;
        break;
      }
      std::string text;
      for (const Token* t = group; t != group->after(); ++t) text += std::string(Expansion::text_of(*t)) + " ";
      EXPECT_TRUE(found) << "matches no fast arm of concat_assert!: " << text;
    }
  }
  EXPECT_GE(checks, 12u);
  for (const Arm& arm : arms) EXPECT_TRUE(arm.taken) << "no emitted check takes the arm " << arm.text;
}

}  // namespace
}  // namespace bk
