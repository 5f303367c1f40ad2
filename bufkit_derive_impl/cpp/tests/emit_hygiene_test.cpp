// The emitted code's own locals and parameters carry the mixed-site span, so that user names cannot clash
// with them; fields, methods and path segments of the same spelling keep their item's span.
#include <gtest/gtest.h>

#include "tests/emit_test_support.h"

namespace bk {
namespace {

using testing_support::expand;

enum class Want { Mixed, CallSite, User };

struct SpanCase {
  const char* name;
  std::vector<std::string_view> seq;  // a run of output tokens
  std::size_t pos;                    // the token of the run that is checked
  Want want;
  std::string_view user_token = {};  // for Want::User: the input token whose span it carries
  int nth = 0;                       // which of the input tokens with that text
};

// A field called `reader` and a constant named like the layout's locals inside a field's type must neither
// capture nor be captured by the emitted names.
constexpr const char* kStruct =
    "struct S { offset: [u32; offset], #[shader(align(16))] reader: f32, "
    "#[shader(size(runtime))] extra: Vec<u32> }";

const SpanCase kCases[] = {
    {"MetadataOffsetLocal", {"let", "mut", "offset", "=", "0"}, 2, Want::Mixed},
    {"MetadataOffsetsStore", {"offsets", "[", "1usize", "]"}, 0, Want::Mixed},
    {"MetadataPaddingLocal", {"let", "padding", "="}, 1, Want::Mixed},
    {"MetadataPaddingsStore", {"paddings", "[", "0usize", "]", "=", "padding"}, 5, Want::Mixed},
    {"MetadataExtraRead", {"extra", ".", "offsets", "["}, 0, Want::Mixed},
    {"MetadataOffsetsField", {"extra", ".", "offsets", "["}, 2, Want::CallSite},
    {"MetadataAlignmentFieldName", {"{", "alignment", ":", "struct_alignment"}, 1, Want::CallSite},
    {"MetadataAlignmentLocal", {"{", "alignment", ":", "struct_alignment"}, 3, Want::Mixed},
    {"MetadataMinSizeShorthand", {",", "min_size", ",", "is_pod"}, 1, Want::Mixed},
    {"MetadataExtraShorthand", {"false", ",", "extra", ",", "}"}, 2, Want::Mixed},
    {"MetadataOffsetsShorthand", {"{", "offsets", ",", "paddings", "}"}, 1, Want::Mixed},
    // The user's own `offset`, inside the field's type, keeps its own span.
    {"UserConstantInType", {"[", "u32", ";", "offset", "]"}, 3, Want::User, "offset", 1},
    {"SizeMethodName", {"fn", "size", "(", "&", "self", ")"}, 1, Want::CallSite},
    {"SizeMethodLocal", {"let", "mut", "offset", "=", "Self", ":", ":", "METADATA"}, 2, Want::Mixed},
    {"AlignCheckLocal", {"let", "alignment", "="}, 1, Want::Mixed},
    {"AlignCheckMethod", {".", "alignment", "(", ")", ".", "get"}, 1, Want::User, "16"},
    {"AlignCheckAssertion", {"(", "alignment", "<", "="}, 1, Want::Mixed},
    {"UniformBinding", {"Some", "(", "min_alignment", ")"}, 2, Want::Mixed},
    {"UniformOffsetLocal", {"let", "offset", "=", "<", "Self"}, 1, Want::Mixed},
    {"UniformOffsetMethod", {".", "offset", "(", "1usize", ")"}, 1, Want::User, "reader"},
    {"UniformPrevSize", {"let", "prev_size", "=", "min_alignment"}, 1, Want::Mixed},
    {"UniformDiff", {"let", "diff", "=", "offset", "-", "prev_offset"}, 5, Want::Mixed},
    {"WriterParameter", {"(", "&", "self", ",", "writer", ":"}, 4, Want::Mixed},
    {"WriterUse", {"writer", ".", "ctx", "."}, 0, Want::Mixed},
    {"ReaderParameterOfCreateFrom", {"(", "reader", ":", "&", "mut"}, 1, Want::Mixed},
    // `let reader = ...` binds the user's field name; the call beside it still reads the parameter.
    {"FieldNamedReaderBinding", {"let", "reader", "="}, 1, Want::User, "reader"},
    {"ReaderArgumentOfCreateFrom",
     {"let", "reader", "=", ":", ":", "bufkit", ":", ":", "private", ":", ":", "CreateFrom", ":", ":", "create_from",
      "(", "reader", ")"},
     16,
     Want::Mixed},
    {"BuildStructArgument", {",", "offset", ",", "reader", ",", "extra", ")"}, 3, Want::User, "reader"},
    {"CalculateSizeForParameter", {"(", "nr_of_el", ":"}, 1, Want::Mixed},
    {"CalculateSizeForArgument", {"calculate_size_for", "(", "nr_of_el", ")"}, 2, Want::Mixed},
};

class OwnNameSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(OwnNameSpans, AreHygienicWhereTheyAreLocals) {
  const SpanCase& c = GetParam();
  auto e = expand(kStruct);
  const auto hits = e->find(c.seq);
  ASSERT_FALSE(hits.empty()) << "no such run in " << e->text();
  SpanId want = kCallSite;
  if (c.want == Want::Mixed) want = kMixedSite;
  if (c.want == Want::User) want = e->input_span(c.user_token, c.nth);
  for (std::size_t k : hits) {
    const Token& t = e->out.tokens[k + c.pos];
    EXPECT_EQ(t.span, want) << "at output entry " << k + c.pos;
    if (c.want != Want::User) {
      EXPECT_EQ(t.source, 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, OwnNameSpans, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

// A struct that declares a `B` or a `'__` keeps its own names; the buffer parameter and the bound lifetime
// of the I/O implementations take fresh ones, and nothing else changes.
TEST(OwnGenericNames, YieldToTheStructsOwnParameters) {
  auto plain = expand("struct S<T> { a: T }");
  auto with_b = expand("struct S<B> { a: B }");
  auto with_both = expand("struct S<'__, B, __B> { a: &'__ B, b: __B }");

  EXPECT_EQ(plain->find({"fn", "write_into", "<", "B", ":"}).size(), 1u);
  EXPECT_EQ(plain->find({"for", "<", "'", "__", ">"}).size(), 3u);

  EXPECT_EQ(with_b->find({"fn", "write_into", "<", "__B", ":"}).size(), 1u);
  EXPECT_EQ(with_b->find({"fn", "read_from", "<", "__B", ":"}).size(), 1u);
  EXPECT_EQ(with_b->find({"fn", "create_from", "<", "__B", ":"}).size(), 1u);
  EXPECT_EQ(with_b->find({"Writer", "<", "__B", ">"}).size(), 1u);
  EXPECT_EQ(with_b->find({"Reader", "<", "__B", ">"}).size(), 2u);
  // The struct's own `B` is still written as `B`.
  EXPECT_EQ(with_b->find({"for", "S", "<", "B", ">"}).size(), 5u);

  EXPECT_EQ(with_both->find({"fn", "write_into", "<", "__B1", ":"}).size(), 1u);
  EXPECT_EQ(with_both->find({"for", "<", "'", "__bound", ">"}).size(), 6u);
  EXPECT_EQ(with_both->find({"for", "<", "'", "__", ">"}).size(), 0u);
}

// A const parameter named like a local: the derive's own uses of that name take one the struct does not
// declare; the parameter and the user's tokens keep theirs, and so do the other locals.
TEST(OwnGenericNames, LocalsYieldToConstParametersOfTheirName) {
  auto e = expand("struct S<const offset: usize, const __offset: usize> { a: [u32; offset], b: [u32; __offset] }");
  EXPECT_EQ(e->find({"let", "mut", "__offset1", "=", "0"}).size(), 1u) << e->text();
  EXPECT_EQ(e->find({"let", "mut", "offset", "="}).size(), 0u);
  EXPECT_EQ(e->find({"let", "padding", "="}).size(), 1u);
  // What is still spelled `offset` is the parameter in the user's tokens, or the method `. offset ( i )`.
  for (std::size_t k : e->find({"offset"})) EXPECT_NE(e->out.tokens[k].span, kMixedSite) << "entry " << k;
  EXPECT_FALSE(e->find({"[", "u32", ";", "offset", "]"}).empty());
  for (std::size_t k : e->find({"__offset1"})) EXPECT_EQ(e->out.tokens[k].span, kMixedSite);
  // Another struct keeps the names as written.
  auto plain = expand("struct S<const N: usize> { a: [u32; N], b: u32 }");
  EXPECT_EQ(plain->find({"let", "mut", "offset", "=", "0"}).size(), 1u);
}

}  // namespace
}  // namespace bk
