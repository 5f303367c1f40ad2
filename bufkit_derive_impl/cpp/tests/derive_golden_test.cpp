// Whole expansions, as canonical text, against the emitted code as reviewed: every item of a successful
// derive for structs of one to three fields, generic and runtime-sized structs, attributes; and every user
// error of the driver and the intake, which replace the whole output.
//
// Each `tests/data/golden/NAME.rs` is an item under `#[derive(...)]`; its expansion is made as bufkit-expand
// makes it (tools/derive_calls.h finds the calls and what each is handed): every call of our derives, in
// order, the outputs one after the other.
//
// Bless mode (tests/bless.h): `BK_BLESS=1 target/cpp/release/bufkit_tests --gtest_filter='Structs/*'`
// rewrites every `tests/data/golden/*.expanded` from what the emitters make now (and writes the missing
// ones for a new `NAME.rs`), laid out one statement a line, keeping each `//` comment above the line it
// stood above; then review the change with `git diff`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "derive.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/printer.h"
#include "tests/bless.h"
#include "tools/derive_calls.h"

namespace bk {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Expected expansions are written one statement a line, with `//` comment lines, and `$private` standing for
// the path through which the emitted code names the runtime library. Tokens are compared as canonical text.
std::string normalize(std::string_view text) {
  std::string joined;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line.substr(first, 2) == "//") continue;
    joined.append(line);
    joined.push_back(' ');
  }
  std::string out;
  for (std::size_t k = 0; k < joined.size();) {
    if (joined.compare(k, 8, "$private") == 0) {
      out += ":: bufkit :: private";
      k += 8;
      continue;
    }
    const char c = joined[k++];
    const bool blank = c == ' ' || c == '\t' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The two texts around where they part, which a long expansion would otherwise hide.
std::string first_difference(const std::string& got, const std::string& want) {
  std::size_t k = 0;
  while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
  const std::size_t from = k > 120 ? k - 120 : 0;
  return "\nfirst difference at " + std::to_string(k) + ":\n  got:  ..." + got.substr(from, 240) + "\n  want: ..." +
         want.substr(from, 240);
}

// ---- bless mode: the expansion laid out for review ----

using testing_support::blessing;

// The canonical text's words: what the printer separates by a space. String literals stay whole.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t k = 0;
  while (k < text.size()) {
    if (text[k] == ' ') {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < text.size() && text[end] != ' ') {
      if (text[end] == '"') {
        ++end;
        while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      }
      ++end;
    }
    if (end > text.size()) end = text.size();
    words.push_back(text.substr(k, end - k));
    k = end;
  }
  // The runtime's path as the golden files write it.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i + 3 < words.size() && words[i] == "::" && words[i + 1] == "bufkit" && words[i + 2] == "::" &&
        words[i + 3] == "private") {
      out.push_back("$private");
      i += 3;
      continue;
    }
    out.push_back(words[i]);
  }
  return out;
}

bool opens(const std::string& w) { return w == "(" || w == "[" || w == "{"; }
bool closes(const std::string& w) { return w == ")" || w == "]" || w == "}"; }

// One statement a line, two spaces of indent per block: a brace group holding statements (a top-level `;`,
// a block, or attributes first) is a block; a bracket group with top-level commas is a list, one element a line;
// everything else stays on its line. An `impl` header longer than a line puts its where-clause's
// predicates one a line.
class Layout {
 public:
  explicit Layout(std::vector<std::string> words) : w_(std::move(words)) {}

  std::vector<std::string> lines() {
    block(0, w_.size(), 0);
    return std::move(lines_);
  }

 private:
  std::size_t close_of(std::size_t open) const {
    int depth = 0;
    for (std::size_t k = open; k < w_.size(); ++k) {
      if (opens(w_[k])) ++depth;
      if (closes(w_[k]) && --depth == 0) return k;
    }
    return w_.size() - 1;
  }

  bool is_block(std::size_t open) const {
    if (w_[open] != "{") return false;
    const std::size_t close = close_of(open);
    if (open + 1 < close && w_[open + 1] == "#") return true;
    for (std::size_t k = open + 1; k < close; k = opens(w_[k]) ? close_of(k) + 1 : k + 1)
      if (w_[k] == ";" || is_block(k)) return true;
    return false;
  }

  bool is_list(std::size_t open) const {
    if (w_[open] != "[") return false;
    const std::size_t close = close_of(open);
    for (std::size_t k = open + 1; k < close; k = opens(w_[k]) ? close_of(k) + 1 : k + 1)
      if (w_[k] == ",") return true;
    return false;
  }

  void put(const std::string& word) {
    if (!line_.empty() && line_.back() != ' ') line_ += ' ';
    line_ += word;
  }
  void start(int indent) {
    flush();
    line_.assign(static_cast<std::size_t>(indent), ' ');
  }
  void flush() {
    if (line_.find_first_not_of(' ') != std::string::npos) lines_.push_back(line_);
    line_.clear();
  }

  // Statements from `from` to `to`, each starting a line at `indent`.
  void block(std::size_t from, std::size_t to, int indent) {
    std::size_t k = from;
    while (k < to) {
      start(indent);
      // A run of attributes opens the statement on a line of its own.
      if (w_[k] == "#" && k + 1 < to && w_[k + 1] == "[") {
        while (k + 1 < to && w_[k] == "#" && w_[k + 1] == "[") {
          const std::size_t close = close_of(k + 1);
          for (; k <= close; ++k) put(w_[k]);
        }
        continue;
      }
      k = statement(k, to, indent);
    }
    flush();
  }

  // One statement from `k`; returns where the next one starts.
  std::size_t statement(std::size_t k, std::size_t to, int indent) {
    if (w_[k] == "impl") k = impl_header(k, to, indent);
    while (k < to) {
      const std::string& word = w_[k];
      if (word == ";") {
        put(word);
        return k + 1;
      }
      if (opens(word)) {
        const std::size_t close = close_of(k);
        group(k, close, indent);
        k = close + 1;
        // A brace group ends the statement unless something continues it.
        if (word == "{" && !(k < to && (w_[k] == ";" || w_[k] == "," || w_[k] == "." || w_[k] == ")" ||
                                        w_[k] == "else" || w_[k] == "as")))
          return k;
        continue;
      }
      put(word);
      ++k;
    }
    return k;
  }

  // The group from `open` to `close`: a block or a list over lines of their own, anything else on the line
  // (with the blocks and lists inside it still laid out).
  void group(std::size_t open, std::size_t close, int indent) {
    put(w_[open]);
    if (is_block(open) || is_list(open)) {
      if (is_block(open)) {
        block(open + 1, close, indent + 2);
      } else {
        list(open + 1, close, indent + 2);
      }
      start(indent);
    } else {
      for (std::size_t k = open + 1; k < close;) {
        if (opens(w_[k])) {
          const std::size_t inner = close_of(k);
          group(k, inner, indent);
          k = inner + 1;
          continue;
        }
        put(w_[k]);
        ++k;
      }
    }
    put(w_[close]);
  }

  // Elements up to and including their commas, one a line.
  void list(std::size_t from, std::size_t to, int indent) {
    std::size_t k = from;
    int angles = 0;
    while (k < to) {
      start(indent);
      while (k < to) {
        if (opens(w_[k])) {
          const std::size_t close = close_of(k);
          group(k, close, indent);
          k = close + 1;
          continue;
        }
        angles += angle_change(w_[k]);
        put(w_[k]);
        if (w_[k++] == "," && angles == 0) break;
      }
    }
    flush();
  }

  // What a word does to the depth of angle brackets: the `<` and `>` it begins with (`>>` closes two,
  // `->` and `<=` none).
  static int angle_change(const std::string& word) {
    int change = 0;
    for (std::size_t i = 0; i < word.size() && (word[i] == '<' || word[i] == '>'); ++i) {
      if (i + 1 < word.size() && word[i + 1] == '=') break;
      change += word[i] == '<' ? 1 : -1;
    }
    return change;
  }

  // `impl ... where P, Q, {`: on one line when it fits, else the predicates one a line under it.
  std::size_t impl_header(std::size_t k, std::size_t to, int indent) {
    std::size_t body = k;
    std::size_t width = static_cast<std::size_t>(indent);
    while (body < to && w_[body] != "{") {
      width += w_[body].size() + 1;
      body = opens(w_[body]) ? close_of(body) + 1 : body + 1;
    }
    std::size_t where = k;
    while (where < body && w_[where] != "where") ++where;
    if (width <= kWidth || where == body) return k;
    for (; k <= where; ++k) put(w_[k]);
    int angles = 0;
    start(indent + 4);
    while (k < body) {
      if (opens(w_[k])) {
        const std::size_t close = close_of(k);
        group(k, close, indent + 4);
        k = close + 1;
        continue;
      }
      const std::string& word = w_[k++];
      angles += angle_change(word);
      put(word);
      if (word == "," && angles == 0 && k < body) start(indent + 4);
    }
    return k;
  }

  static constexpr std::size_t kWidth = 120;
  const std::vector<std::string> w_;
  std::vector<std::string> lines_;
  std::string line_;
};

std::string trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const std::size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

// The new layout of `text`, with the comments of `old` above the lines they stood above: the same line
// (the same occurrence of it), or else the next line that begins like it.
std::string bless_text(const std::string& text, const std::string& old, std::vector<std::string>& unplaced) {
  std::vector<std::string> lines = Layout(words_of(text)).lines();
  struct Comment {
    std::vector<std::string> text;
    std::string anchor;
    int occurrence = 0;
  };
  std::vector<Comment> comments;
  std::vector<std::string> old_lines;
  {
    std::vector<std::string> pending;
    std::size_t pos = 0;
    while (pos < old.size()) {
      std::size_t eol = old.find('\n', pos);
      if (eol == std::string::npos) eol = old.size();
      const std::string line = trimmed(old.substr(pos, eol - pos));
      pos = eol + 1;
      if (line.rfind("//", 0) == 0) {
        pending.push_back(line);
      } else if (!line.empty()) {
        int occurrence = 0;
        for (const std::string& l : old_lines) occurrence += l == line;
        old_lines.push_back(line);
        if (!pending.empty()) comments.push_back({std::move(pending), line, occurrence});
        pending.clear();
      }
    }
    if (!pending.empty()) comments.push_back({std::move(pending), "", 0});
  }
  std::vector<std::vector<std::string>> above(lines.size() + 1);
  std::size_t cursor = 0;
  for (Comment& c : comments) {
    std::size_t at = lines.size();
    int seen = 0;
    for (std::size_t k = 0; k < lines.size() && at == lines.size(); ++k)
      if (trimmed(lines[k]) == c.anchor && seen++ == c.occurrence) at = k;
    for (std::size_t k = cursor; k < lines.size() && at == lines.size(); ++k) {
      const std::string line = trimmed(lines[k]);
      if (!c.anchor.empty() && (line.rfind(c.anchor, 0) == 0 || c.anchor.rfind(line, 0) == 0)) at = k;
    }
    if (at == lines.size() && !c.anchor.empty()) {
      for (const std::string& l : c.text) unplaced.push_back(l);
      at = 0;
    }
    cursor = at;
    for (std::string& l : c.text) above[at].push_back(std::move(l));
  }
  std::string out;
  for (std::size_t k = 0; k <= lines.size(); ++k) {
    const std::string indent = k < lines.size() ? lines[k].substr(0, lines[k].find_first_not_of(' ')) : std::string();
    for (const std::string& c : above[k]) out += indent + c + "\n";
    if (k < lines.size()) out += lines[k] + "\n";
  }
  return out;
}

struct Expanded {
  std::string text;
  bool lexed = false;
};

Expanded expand(const std::string& src) {
  Expanded r;
  Arena arena;
  TokenStream item;
  LexError err;
  if (!lex(src, item, nullptr, &err, 1, &arena)) {
    ADD_FAILURE() << "fixture does not lex: " << err.message;
    return r;
  }
  TokenStream root;
  const std::string root_text = ":: bufkit";
  EXPECT_TRUE(lex(root_text, root, nullptr, &err, 1000000));
  TokenStream out;
  expand_derive(item.slice(), root.slice(), arena, out);
  r.text = to_canonical(out);
  r.lexed = true;
  return r;
}

// The expansion of a golden file, as bufkit-expand makes it.
Expanded expand_file(const std::string& src) {
  Expanded r;
  Arena arena;
  TokenStream file;
  LexError err;
  if (!lex(src, file, nullptr, &err, 1, &arena)) {
    ADD_FAILURE() << "fixture does not lex: " << err.message;
    return r;
  }
  const std::vector<tool::DeriveCall> calls = tool::find_derive_calls(file);
  if (calls.empty()) {
    ADD_FAILURE() << "the fixture's item is under no `#[derive(...)]` naming ShaderType, WgslStruct or VertexLayout";
    return r;
  }
  TokenStream root;
  const std::string root_text = ":: bufkit";
  EXPECT_TRUE(lex(root_text, root, nullptr, &err, 1000000));
  TokenStream out;
  for (const tool::DeriveCall& call : calls) expand_derive(call.input.slice(), root.slice(), arena, out, call.kind);
  r.text = to_canonical(out);
  r.lexed = true;
  return r;
}

std::string data_path(const std::string& name) { return std::string(BK_TEST_DATA_DIR) + "/golden/" + name; }

// Every `golden/NAME.rs` with its `NAME.expanded` (bless mode writes the ones missing).
std::vector<std::string> golden_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(BK_TEST_DATA_DIR) + "/golden"))
    if (entry.path().extension() == ".rs") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class GoldenExpansion : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenExpansion, EqualsTheEmittedCodeWrittenOut) {
  const std::string name = GetParam();
  const std::string src = read_file(data_path(name + ".rs"));
  if (blessing()) {
    const Expanded got = expand_file(src);
    ASSERT_TRUE(got.lexed);
    std::vector<std::string> unplaced;
    std::string old;
    if (std::filesystem::exists(data_path(name + ".expanded"))) old = read_file(data_path(name + ".expanded"));
    const std::string text = bless_text(got.text, old, unplaced);
    std::ofstream(data_path(name + ".expanded"), std::ios::binary) << text;
    for (const std::string& c : unplaced)
      std::fprintf(stderr, "%s.expanded: comment moved to the top, its line is gone: %s\n", name.c_str(), c.c_str());
  }
  const std::string expected = normalize(read_file(data_path(name + ".expanded")));
  ASSERT_FALSE(expected.empty());
  const Expanded got = expand_file(src);
  ASSERT_TRUE(got.lexed);
  EXPECT_EQ(got.text, expected) << first_difference(got.text, expected);
}

INSTANTIATE_TEST_SUITE_P(Structs, GoldenExpansion, ::testing::ValuesIn(golden_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The list above is read from the folder: make sure it found the files.
TEST(GoldenFiles, AreFound) { EXPECT_GE(golden_names().size(), 6u); }

std::string compile_error(std::string_view message) {
  return ":: core :: compile_error ! { \"" + std::string(message) + "\" }";
}

constexpr std::string_view kIntake = "Only non empty structs with named fields are supported!";
constexpr std::string_view kNeedsRuntimeArray =
    "`ArrayLength` type can only be used within a struct containing a runtime-sized array marked as "
    "`#[shader(size(runtime))]`!";
constexpr std::string_view kOnlyOne = "only one field can use the `ArrayLength` type!";
constexpr std::string_view kPacked =
    "`repr(packed)` is not supported: the derived code borrows every field, which a packed struct does not allow, "
    "and the buffers lay the struct out by WGSL's rules whatever its Rust layout; remove `packed`";

struct ErrorCase {
  const char* name;
  const char* src;
  std::vector<std::string_view> messages;  // the whole output, in order
};

class ErrorExpansion : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorExpansion, IsTheCompileErrorsAlone) {
  const ErrorCase& c = GetParam();
  std::string expected;
  for (std::string_view m : c.messages) {
    if (!expected.empty()) expected += ' ';
    expected += compile_error(m);
  }
  const Expanded got = expand(c.src);
  ASSERT_TRUE(got.lexed);
  EXPECT_EQ(got.text, expected);
}

const ErrorCase kErrorCases[] = {
    {"Enum", "enum E { A, B(u32) }", {kIntake}},
    {"TupleStruct", "struct S(u32, f32);", {kIntake}},
    {"UnitStruct", "struct S;", {kIntake}},
    {"EmptyStruct", "struct S {}", {kIntake}},
    {"Union", "union U { a: u32, b: f32 }", {kIntake}},
    // The intake comes first: faulty attributes of a struct it refuses are never read.
    {"TupleStructWithFaultyAttributes", "struct S(#[shader(align(3))] u32, #[shader(size(runtime))] u32);", {kIntake}},
    {"ArrayLengthWithoutRuntimeArray", "struct S { a: u32, n: ArrayLength }", {kNeedsRuntimeArray}},
    // Only the first matching field can get the message about the runtime-sized array.
    {"TwoArrayLengthsWithoutRuntimeArray",
     "struct S { a: ArrayLength, b: bufkit::ArrayLength, c: u32 }",
     {kNeedsRuntimeArray, kOnlyOne}},
    {"TwoArrayLengthsWithRuntimeArray",
     "struct S { a: ArrayLength, b: ArrayLength, #[shader(size(runtime))] c: Vec<u32> }",
     {kOnlyOne}},
    {"ThreeArrayLengthsWithRuntimeArray",
     "struct S { a: ArrayLength, b: ArrayLength, c: ::bufkit::ArrayLength, #[shader(size(runtime))] d: [u32] }",
     {kOnlyOne, kOnlyOne}},
    // Longer paths, generic arguments on the last segment and qualified paths count; references, arrays,
    // slices, tuples and parenthesised types do not.
    {"ArrayLengthPathForms",
     "struct S { a: &ArrayLength, b: [ArrayLength; 2], c: [ArrayLength], d: (ArrayLength,), "
     "e: (ArrayLength), f: a::b::ArrayLength<u8>, g: <X as Y>::ArrayLength, h: ArrayLengthX }",
     {kNeedsRuntimeArray, kOnlyOne}},
    // A packed struct's fields cannot be borrowed, which the derived code does: an error at `packed`, with the
    // fields' errors after it.
    {"ReprPacked",
     "#[derive(ShaderType)] #[repr(C, packed(2))] #[repr(align(16))] struct S { #[shader(align(3))] a: u32 }",
     {kPacked, "expected a power of 2 u32 literal"}},
    {"ReprPackedAlone", "#[repr(packed)] struct S { a: u32 }", {kPacked}},
    // An `AtomicCount`, the count a shader bumps, is the other field that gives the array its length.
    {"AtomicCountWithoutRuntimeArray",
     "struct S { a: u32, n: AtomicCount }",
     {"`AtomicCount` type can only be used within a struct containing a runtime-sized array marked as "
      "`#[shader(size(runtime))]`!"}},
    {"AtomicCountAndArrayLength",
     "struct S { n: bufkit::AtomicCount, m: ArrayLength, o: AtomicCount, #[shader(size(runtime))] c: Vec<u32> }",
     {"only one field can give the runtime-sized array its length: an `ArrayLength` or an `AtomicCount`",
      "only one field can use the `AtomicCount` type!"}},
    // Attribute errors of all fields come first, in field order, then the ArrayLength errors.
    {"AttributeErrorsBeforeArrayLength",
     "struct S { #[shader(align(8))] #[shader(align(16))] a: u32, n: ArrayLength, "
     "#[shader(size(runtime))] b: u32, c: ArrayLength, d: u32 }",
     {"duplicate `align(X)` attribute", "only the last field can be `size(runtime)`", kNeedsRuntimeArray, kOnlyOne}},
};

INSTANTIATE_TEST_SUITE_P(Errors, ErrorExpansion, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// An item that is no derive input gets the parser's own error, at the parser's location, and nothing else.
TEST(ParseFailure, IsTheParserErrorAlone) {
  const std::string src = "struct S { a u32 }";
  TokenStream item;
  LexError lex_err;
  ASSERT_TRUE(lex(src, item, nullptr, &lex_err, 1));
  DeriveInput input;
  Diagnostic parse_err;
  ASSERT_FALSE(parse_derive_input(Cursor(item.slice(), kCallSite), input, parse_err));

  TokenStream root;
  ASSERT_TRUE(lex(":: bufkit", root, nullptr, &lex_err, 1000000));
  Arena arena;
  TokenStream out;
  expand_derive(item.slice(), root.slice(), arena, out);
  EXPECT_EQ(to_canonical(out), compile_error(parse_err.message));
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out.tokens[0].span, parse_err.start);
  EXPECT_EQ(out.tokens[9].span, parse_err.end);
}

}  // namespace
}  // namespace bk

namespace bk {
namespace {

// The driver's own errors run over the whole field type: from its first token to its last.
TEST(ArrayLengthErrors, SpanTheFieldsWholeType) {
  const std::string src = "struct S { a: u32, n: bufkit::ArrayLength<u8>, m: ArrayLength }";
  Arena arena;
  TokenStream item;
  LexError err;
  ASSERT_TRUE(lex(src, item, nullptr, &err, 1, &arena));
  TokenStream root;
  ASSERT_TRUE(lex(":: bufkit", root, nullptr, &err, 1000000));
  TokenStream out;
  expand_derive(item.slice(), root.slice(), arena, out);
  ASSERT_EQ(out.size(), 20u) << to_canonical(out);

  auto span_of = [&](std::string_view text, int nth) {
    for (const Token& t : item.tokens)
      if (t.is_punct() || t.is_ident())
        if (t.text() == text && nth-- == 0) return t.span;
    ADD_FAILURE() << text;
    return kCallSite;
  };
  const SpanId n_first = span_of("bufkit", 0);
  const SpanId n_last = span_of(">", 0);
  const SpanId m_only = span_of("ArrayLength", 1);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(out.tokens[k].span, n_first) << k;  // `:: core :: compile_error !`
  for (int k = 7; k < 10; ++k) EXPECT_EQ(out.tokens[k].span, n_last) << k;  // `{ "..." }`
  for (int k = 10; k < 20; ++k) EXPECT_EQ(out.tokens[k].span, m_only) << k;
}

// Large structs and long generic lists expand in one pass, without recursion: every field gets its items.
TEST(LargeInputs, ExpandCompletely) {
  std::string src = "struct S<";
  for (int i = 0; i < 1000; ++i) src += "T" + std::to_string(i) + ", ";
  src += "B> {";
  const int fields = 5000;
  for (int i = 0; i < fields; ++i) src += " #[shader(align(16))] f" + std::to_string(i) + ": [T7; 2],";
  src += " #[shader(size(runtime))] last: Vec<u32> }";
  Arena arena;
  TokenStream item;
  LexError err;
  ASSERT_TRUE(lex(src, item, nullptr, &err, 1, &arena));
  TokenStream root;
  ASSERT_TRUE(lex(":: bufkit", root, nullptr, &err, 100000000));
  TokenStream out;
  expand_derive(item.slice(), root.slice(), arena, out);
  std::size_t inert = 0, checks = 0, advances = 0, renamed = 0;
  for (std::size_t k = 0; k + 2 < out.tokens.size(); ++k) {
    const Token& t = out.tokens[k];
    if (t.is_ident("write_into") && out.tokens[k + 1].is_punct('<') && out.tokens[k + 2].is_ident("__B")) ++renamed;
    if (t.is_ident("check_uniform_member") && out.tokens[k + 1].is_punct(':')) ++checks;
    if (t.is_ident("advance") && out.tokens[k + 1].is_group(Delimiter::Parenthesis)) ++advances;
    if (t.is_punct('|') && out.tokens[k + 1].is_punct('|') && out.tokens[k + 2].is_group(Delimiter::Brace) &&
        out.tokens[k + 2].extent == 2)
      ++inert;
  }
  EXPECT_EQ(inert, fields + 1u);           // one inert constraint item per field
  EXPECT_EQ(checks, fields + 1u);          // one nested uniform check per field
  EXPECT_EQ(advances, 3u * (fields + 1));  // write, read and create
  // The struct's `B` is taken: the buffer parameter gets another name.
  EXPECT_EQ(renamed, 1u);
}

}  // namespace
}  // namespace bk
