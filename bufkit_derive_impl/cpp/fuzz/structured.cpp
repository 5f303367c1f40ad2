// The whole generator on inputs that look like structs: the fuzzer's bytes choose the pieces of a struct
// (attributes, visibility, generics, where clauses, `#[shader(...)]` lists with random contents, types nested
// deep), written as source text and lexed, so that the runs reach the attribute reader and the emitters
// instead of stopping at the parser. Every expansion must come out with balanced groups.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "derive.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"

namespace {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  unsigned next() { return p_ == end_ ? 0 : *p_++; }
  unsigned below(unsigned n) { return n == 0 ? 0 : next() % n; }
  // Once the bytes run out every choice is "no", so that loops over optional pieces end.
  bool chance(unsigned percent) { return !empty() && below(100) < percent; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

const char* const kScalars[] = {"u32", "i32", "f32", "bool", "u8", "ArrayLength", "bufkit::ArrayLength", "T", "U",
                                "Self", "crate::Inner", "Vec3<f32>", "Mat4x4<f32>", "_", "!"};
const char* const kAttrWords[] = {"align", "size", "runtime", "offset", "type", "r#align", "_", "Runtime", "alignment"};
const char* const kAttrValues[] = {"0", "1", "4", "16", "3", "12", "0x10", "0b100", "0o20", "1_6u8", "-4", "4.0",
                                   "1e3", "true", "'a'", "b'x'", "\"s\"", "4294967295", "4294967296",
                                   "2147483648", "runtime", "x", "runtime::x", "()", "[]", "{}"};
const char* const kNames[] = {"a", "b", "reader", "writer", "offset", "r#type", "padding", "extra", "B", "T"};

class Gen {
 public:
  explicit Gen(Bytes& b) : b_(b) {}

  void type(int depth) {
    if (depth > 400 || b_.empty()) {
      out += kScalars[b_.below(sizeof kScalars / sizeof *kScalars)];
      return;
    }
    switch (b_.below(12)) {
      case 0: out += "["; type(depth + 1); out += "; "; out += std::to_string(b_.below(5)); out += "]"; break;
      case 1: out += "["; type(depth + 1); out += "]"; break;
      case 2: out += "&'a "; type(depth + 1); break;
      case 3: out += "("; type(depth + 1); out += ", "; type(depth + 1); out += ")"; break;
      case 4: out += "Vec<"; type(depth + 1); out += ">"; break;
      case 5: out += "<"; type(depth + 1); out += " as Tr>::ArrayLength"; break;
      case 6: out += "fn("; type(depth + 1); out += ") -> "; type(depth + 1); break;
      case 7: out += "dyn Tr<"; type(depth + 1); out += "> + Send"; break;
      case 8: out += "[u32; N]"; break;
      case 9: out += "Option<Vec<Vec<"; type(depth + 1); out += ">>>"; break;
      default: out += kScalars[b_.below(sizeof kScalars / sizeof *kScalars)]; break;
    }
  }

  void shader_attr() {
    unsigned form = b_.below(20);
    if (form == 0) {
      out += "#[shader = 1]";
      return;
    }
    if (form == 1) {
      out += "#[shader]";
      return;
    }
    const bool brackets = form == 2;
    out += brackets ? "#[shader[" : "#[shader(";
    unsigned items = b_.below(4);
    for (unsigned i = 0; i < items; ++i) {
      out += kAttrWords[b_.below(sizeof kAttrWords / sizeof *kAttrWords)];
      unsigned shape = b_.below(10);
      if (shape < 7) {
        out += "(";
        unsigned n = b_.below(3);
        for (unsigned j = 0; j < n; ++j) {
          if (j) out += " ";
          out += kAttrValues[b_.below(sizeof kAttrValues / sizeof *kAttrValues)];
        }
        out += ")";
      } else if (shape == 7) {
        out += " = 4";
      } else if (shape == 8) {
        out += "[4]";
      }
      if (i + 1 < items || b_.chance(20)) out += b_.chance(90) ? ", " : " ";
    }
    out += brackets ? "]]" : ")]";
  }

  void fields() {
    unsigned n = b_.below(8);
    for (unsigned i = 0; i < n; ++i) {
      while (b_.chance(30)) shader_attr();
      if (b_.chance(10)) out += "/// doc\n";
      if (b_.chance(20)) out += "pub ";
      out += kNames[b_.below(sizeof kNames / sizeof *kNames)];
      out += std::to_string(i);
      if (b_.chance(5)) out.resize(out.size() - 1);  // duplicate-looking names are the compiler's to reject
      out += ": ";
      type(0);
      out += ",\n";
    }
  }

  void item() {
    if (b_.chance(20)) out += "#[repr(C)]\n";
    if (b_.chance(10)) shader_attr();
    if (b_.chance(30)) out += "pub(crate) ";
    unsigned kind = b_.below(20);
    out += kind == 0 ? "enum" : kind == 1 ? "union" : "struct";
    out += " S";
    if (b_.chance(40)) {
      out += "<";
      if (b_.chance(50)) out += "'a, ";
      if (b_.chance(60)) out += "T: Copy, ";
      if (b_.chance(30)) out += "B, ";
      if (b_.chance(30)) out += "const N: usize = 3";
      out += ">";
    }
    if (b_.chance(20)) out += " where T: Clone";
    unsigned body = b_.below(10);
    if (body == 0) {
      out += ";";
    } else if (body == 1) {
      out += "(u32, f32);";
    } else {
      out += " {\n";
      fields();
      out += "}";
    }
  }

  std::string out;

 private:
  Bytes& b_;
};

bool balanced(const bk::TokenStream& s) {
  std::size_t depth = 0;
  for (const bk::Token& t : s.tokens) {
    if (t.is_group()) {
      ++depth;
    } else if (t.is_end()) {
      if (depth == 0) return false;
      --depth;
    }
  }
  return depth == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(data, size);
  Gen gen(bytes);
  gen.item();
  bk::TokenStream item;
  bk::LexError err;
  bk::Arena arena;
  if (!bk::lex(gen.out, item, nullptr, &err, 1, &arena)) return 0;
  bk::TokenStream root;
  bk::lex("::bufkit", root, nullptr, &err, static_cast<bk::SpanId>(item.size() + 1));
  bk::TokenStream out;
  try {
    bk::expand_derive(item.slice(), root.slice(), arena, out);
  } catch (...) {
    __builtin_trap();
  }
  if (!balanced(out)) __builtin_trap();
  return 0;
}
