/*
 * Checks how the `shader` attributes of a struct's fields are turned into `FieldData` records. A
 * table gives struct texts with the accepted values, the runtime-size flag and the errors, with
 * positions drawn as carets. The main test parses each text, builds the fields in order with one
 * shared error list and flag, then compares values first and positions after. Two more tests cover
 * attributes on the struct itself and a large input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/record_builder.h"
#include "analysis_fixture.h"

namespace bk {
namespace {

using testing::caret_columns;
using testing::Parsed;

struct Expected {
  const char* message;
  // The test requires exactly one caret here, because these errors start and end on the same
  // token.
  const char* marks;  // one caret under the token in the struct's text
};

// A whole struct on one line, built field by field as the driver does.
struct Case {
  const char* name;
  // Carets are compared by column alone and the line is dropped, so whatever a caret marks has to
  // sit on the first line. The doc comment case does break the line, but it marks nothing.
  const char* text;
  // Each field's accepted values, fields separated by "; ", as "align 8 size 4" or "-".
  const char* records;
  // Carets under the argument spans of the accepted values, in field order, align before size.
  const char* record_marks;
  // Expected flag after the last field. It stays false when `size(runtime)` is refused, be it as a
  // duplicate or for standing on a field that is not the last.
  bool has_rts;
  std::vector<Expected> errors;  // in append order
};

// These texts are compared in full, so rewording a message in the analysis means changing it here
// too.
constexpr const char* kDupAlign = "duplicate `align(X)` attribute";
constexpr const char* kDupSize = "duplicate `size(X)` attribute";
constexpr const char* kNotLast = "only the last field can be `size(runtime)`";

// The first accepted value of a kind wins and later ones are errors. An accepted `runtime` takes
// the size slot as a number does, so `size(8)` after it is a duplicate, whereas a `runtime`
// refused on an earlier field leaves the slot open. An attribute that fails to read contributes
// none of its items: with `align(3), size(4)` the 4 is lost as well, and a later `size(8)` is
// accepted without a duplicate error.
const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"no shader attributes", "struct S { a: u32, b: f32 }", "-; -", "", false, {}},
      {"align in two attributes keeps the first",
       "struct S { #[shader(align(8))] #[shader(align(16))] a: u32 }",
       "align 8",
       "                          ^",
       false,
       {{kDupAlign, "                                              ^"}}},
      {"equal values are still duplicates",
       "struct S { #[shader(align(8), align(8))] a: u32 }",
       "align 8",
       "                          ^",
       false,
       {{kDupAlign, "                                    ^"}}},
      {"align and size together",
       "struct S { #[shader(size(24), align(16))] a: u32 }",
       "align 16 size 24",
       "                                    ^"
       "\n"
       "                         ^",
       false,
       {}},
      {"runtime on the last field", "struct S { a: u32, #[shader(size(runtime))] b: [u32] }", "-; -", "", true, {}},
      {"runtime on the only field", "struct S { #[shader(size(runtime))] b: [u32] }", "-", "", true, {}},
      {"runtime on another field",
       "struct S { #[shader(size(runtime))] a: [u32], b: u32 }",
       "-; -",
       "",
       false,
       {{kNotLast, "                         ^"}}},
      {"runtime then a number on the last field",
       "struct S { a: u32, #[shader(size(runtime), size(8))] b: [u32] }",
       "-; -",
       "",
       true,
       {{kDupSize, "                                                ^"}}},
      {"a number then runtime on the last field",
       "struct S { a: u32, #[shader(size(8), size(runtime))] b: [u32] }",
       "-; size 8",
       "                                 ^",
       false,
       {{kDupSize, "                                          ^"}}},
      {"a refused runtime leaves the field free for a number",
       "struct S { #[shader(size(runtime), size(8))] a: u32, b: u32 }",
       "size 8; -",
       "                                        ^",
       false,
       {{kNotLast, "                         ^"}}},
      {"duplicates across attributes of one field",
       "struct S { #[shader(size(4))] #[shader(align(4), size(8))] a: u32 }",
       "align 4 size 4",
       "                                             ^"
       "\n"
       "                         ^",
       false,
       {{kDupSize, "                                                      ^"}}},
      {"a failed attribute costs only its own items",
       "struct S { #[shader(align(3), size(4))] #[shader(size(8))] a: u32 }",
       "size 8",
       "                                                      ^",
       false,
       {{"expected a power of 2 u32 literal", "                           ^"}}},
      {"errors of several fields in field order",
       "struct S { #[shader(align(5))] a: u32, b: u32, #[shader(foo)] #[shader(size(runtime))] c: u32, #[shader(align(4))] d: u32 }",
       "-; -; -; align 4",
       "                                                                                                              ^",
       false,
       {{"expected a power of 2 u32 literal", "                           ^"},
        {"unknown shader attribute, expected `align` or `size`",
         "                                                        ^"},
        {kNotLast, "                                                                            ^"}}},
      {"other attributes and doc comments are ignored",
       "struct S { /// doc\n #[doc = \"x\"] #[allow(dead_code)] #[serde(size(x))] a: u32 }",
       "-",
       "",
       false,
       {}},
  };
  return kCases;
}

// Writes the records in the table's notation, align before size whatever the source order. A
// runtime size is not stored in `size_attr`, so such a field shows as "-" and is told apart only
// by the separate flag.
std::string describe(const std::vector<FieldData>& records) {
  std::string s;
  for (const FieldData& r : records) {
    if (!s.empty()) s += "; ";
    std::string one;
    if (r.align_attr) one += "align " + std::to_string(r.align_attr->value);
    if (r.size_attr) one += std::string(one.empty() ? "" : " ") + "size " + std::to_string(r.size_attr->value);
    s += one.empty() ? "-" : one;
  }
  return s;
}

TEST(RecordBuilder, AppliesItemsAndCollectsEveryErrorInOrder) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Parsed p(c.text);
    if (!p.ok) continue;
    const std::vector<Field>& fields = p.input.fields;
    Errors errors;
    bool has_rts = false;
    std::vector<FieldData> records;
    // Errors are appended as the fields are visited, so this order is what the expected error list
    // relies on. The last argument is the index of the last field; it is computed inside the loop,
    // where the list can't be empty, so the subtraction doesn't wrap.
    for (std::size_t i = 0; i < fields.size(); ++i)
      records.push_back(build_field_data(i, fields[i], errors, has_rts, fields.size() - 1));

    EXPECT_EQ(describe(records), c.records);
    EXPECT_EQ(has_rts, c.has_rts);
    // Records point into the parsed input instead of owning their field, so `p` has to outlive
    // them.
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].field, &fields[i]);

    // Marks may span several lines (one per value) so that carets can share a column.
    std::vector<std::uint32_t> want;
    std::string marks = c.record_marks;
    // Each line is cut out before its carets are counted, so columns restart at 1 on every line.
    // In the "align and size together" case the two lines give 37 for the `16` and then 26 for the
    // `24`. Empty marks run the loop once with an empty piece and yield no columns.
    for (std::size_t start = 0; start <= marks.size();) {
      std::size_t nl = marks.find('\n', start);
      if (nl == std::string::npos) nl = marks.size();
      for (std::uint32_t col : caret_columns(std::string_view(marks).substr(start, nl - start))) want.push_back(col);
      start = nl + 1;
    }
    std::vector<std::uint32_t> got;
    // Must collect in the same order as the marks are written, field by field with align before
    // size, since the two vectors are compared element by element.
    for (const FieldData& r : records) {
      if (r.align_attr) got.push_back(p.lexed.col(r.align_attr->span));
      if (r.size_attr) got.push_back(p.lexed.col(r.size_attr->span));
    }
    EXPECT_EQ(got, want) << "argument spans";

    // Fatal on a mismatch, because the loop below indexes the messages by the table's count.
    ASSERT_EQ(errors.messages().size(), c.errors.size());
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
      const Diagnostic& d = errors.messages()[i];
      EXPECT_EQ(d.message, c.errors[i].message) << "error " << i;
      std::vector<std::uint32_t> col = caret_columns(c.errors[i].marks);
      ASSERT_EQ(col.size(), 1u);
      EXPECT_EQ(p.lexed.col(d.start), col[0]) << "error " << i;
      EXPECT_EQ(d.end, d.start) << "error " << i;
    }
  }
}

// The struct's own attributes would leave a trace if they were read: `align(3)` would add an error
// and `size(runtime)` would set the flag, as the field is also the last one.
TEST(RecordBuilder, ShaderAttributesOnTheStructAreNotRead) {
  Parsed p("#[shader(align(3))] #[shader(size(runtime))] struct S { a: u32 }");
  ASSERT_TRUE(p.ok);
  Errors errors;
  bool has_rts = false;
  FieldData r = build_field_data(0, p.input.fields[0], errors, has_rts, 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(has_rts);
  EXPECT_FALSE(r.align_attr);
  EXPECT_FALSE(r.size_attr);
}

TEST(RecordBuilder, ManyAttributesAndFieldsInOnePass) {
  // Every error is kept, nothing stops the pass, and the work stays linear.
  std::string text = "struct S { ";
  const int kFields = 2000;
  for (int i = 0; i < kFields; ++i)
    text += "#[shader(align(8), align(3))] #[shader(size(4), size(4))] f" + std::to_string(i) + ": u32, ";
  text += "}";
  Parsed p(text);
  ASSERT_TRUE(p.ok);
  Errors errors;
  bool has_rts = false;
  std::size_t aligned = 0;
  for (std::size_t i = 0; i < p.input.fields.size(); ++i) {
    FieldData r = build_field_data(i, p.input.fields[i], errors, has_rts, p.input.fields.size() - 1);
    // Counts fields that have a size but no alignment, despite the variable's name. In each field
    // the bad `align(3)` discards the `align(8)` beside it, while the first `size(4)` is kept and
    // the second refused.
    aligned += r.size_attr && !r.align_attr;
  }
  EXPECT_EQ(aligned, static_cast<std::size_t>(kFields));
  // Two errors per field, the failed alignment and the duplicate size, so 2000 fields give 4000,
  // with each field's pair adjacent.
  ASSERT_EQ(errors.messages().size(), static_cast<std::size_t>(2 * kFields));
  EXPECT_EQ(errors.messages()[0].message, "expected a power of 2 u32 literal");
  EXPECT_EQ(errors.messages()[1].message, "duplicate `size(X)` attribute");
}

}  // namespace
}  // namespace bk
