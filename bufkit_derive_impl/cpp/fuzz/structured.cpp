// The whole generator on inputs that look like structs: the fuzzer's bytes choose the pieces of a struct
// (attributes, visibility, generics, where clauses, `#[shader(...)]` lists with random contents, types nested
// deep), written as source text and lexed, so that the runs reach the attribute reader and the emitters
// instead of stopping at the parser.
//
// When the first byte is odd, pieces are also wrapped in invisible groups, as `macro_rules` wraps a
// substituted `$t:ty`, `$l:literal`, `$p:path`, `$m:meta`, `$v:vis` or `$e:expr` (sometimes twice, as
// fragments passed on through several macros are). Source text cannot spell such groups: the generator
// writes marker identifiers, and the lexed tokens are rebuilt with the groups in their place.
//
// The items are handed over as the exchange hands the compiler's tokens (entry k has span id and source
// k + 1, the root path right after the item), and every expansion must be one that the Rust half can turn
// back into compiler tokens (fuzz/output_checks.h).
//
// `BK_FUZZ_PRINT=1 fuzz_structured <file>` prints the item that a saved input stands for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "derive.h"
#include "fuzz/output_checks.h"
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

template <std::size_t N>
const char* pick(Bytes& b, const char* const (&words)[N]) {
  return words[b.below(N)];
}

// Tables, laid out by hand.
// clang-format off
const char* const kScalars[] = {"u32", "i32", "f32", "bool", "u8", "ArrayLength", "bufkit::ArrayLength", "T", "U",
                                "Self", "crate::Inner", "Vec3<f32>", "Mat4x4<f32>", "_", "!", "N", "B",
                                "::bufkit::private::ArrayLength", "<T as Tr>::Assoc", "Self::Assoc", "'a",
                                "dyn Send", "impl Copy", "r#type", "$crate::X", "m!()", "[T; N]"};
const char* const kAttrWords[] = {"align", "size", "runtime", "offset", "type", "r#align", "_", "Runtime", "alignment",
                                  "Size", "self"};
const char* const kAttrValues[] = {"0", "1", "4", "16", "3", "12", "0x10", "0b100", "0o20", "1_6u8", "-4", "4.0",
                                   "1e3", "true", "'a'", "b'x'", "\"s\"", "4294967295", "4294967296",
                                   "2147483648", "runtime", "x", "runtime::x", "()", "[]", "{}", "-", "- 4",
                                   "18446744073709551616", "340282366920938463463374607431768211456", "0x",
                                   "1u128", "'a", "N", "{ 4 }", "runtime<T>", "::runtime", "16i8", "0xFFFF_FFFF",
                                   "c\"s\"", "br\"x\"", "0_0"};
const char* const kNames[] = {"a", "b", "reader", "writer", "offset", "r#type", "padding", "extra", "B", "T",
                              "alignment", "size", "min_alignment", "prev_offset", "check", "assert_impl",
                              "Self_", "é", "r#async", "METADATA"};
const char* const kOtherAttrs[] = {"#[repr(C)]", "#[doc = \"d\"]", "#[doc(hidden)]", "#[allow(dead_code)]",
                                   "#[cfg_attr(all(), shader(align(4)))]", "#[serde(rename = \"x\")]",
                                   "#[rustfmt::skip]", "#[shader::align(4)]", "#[::shader(align(4))]",
                                   "#[unsafe(no_mangle)]", "#[deprecated = \"x\"]"};
const char* const kVis[] = {"pub ", "pub(crate) ", "pub(super) ", "pub(self) ", "pub(in crate::a) ", "crate "};
const char* const kBounds[] = {"Copy", "Clone + Send", "?Sized", "'a", "for<'b> Fn(&'b u32)", "Tr<Assoc = u32>",
                               "bufkit::ShaderType", "~const Tr", "(Copy)", "'a + 'static"};
// clang-format on

class Gen {
 public:
  Gen(Bytes& b, bool invisible) : b_(b), invisible_(invisible) {}

  // Writes the piece that `write` produces, sometimes inside one or two invisible groups.
  template <typename F>
  void maybe_wrapped(unsigned percent, F write) {
    unsigned layers = invisible_ && b_.chance(percent) ? 1 + (b_.chance(20) ? 1 : 0) : 0;
    for (unsigned i = 0; i < layers; ++i) out += " __bk_open__ ";
    write();
    for (unsigned i = 0; i < layers; ++i) out += " __bk_close__ ";
  }

  void type(int depth) {
    maybe_wrapped(25, [&] { bare_type(depth); });
  }

  void bare_type(int depth) {
    if (depth > 400 || b_.empty()) {
      out += pick(b_, kScalars);
      return;
    }
    switch (b_.below(16)) {
      case 0:
        out += "[";
        type(depth + 1);
        out += "; ";
        array_length();
        out += "]";
        break;
      case 1:
        out += "[";
        type(depth + 1);
        out += "]";
        break;
      case 2:
        out += "&'a ";
        type(depth + 1);
        break;
      case 3:
        out += "(";
        type(depth + 1);
        out += ", ";
        type(depth + 1);
        out += ")";
        break;
      case 4:
        out += "Vec<";
        type(depth + 1);
        out += ">";
        break;
      case 5:
        out += "<";
        type(depth + 1);
        out += " as Tr>::ArrayLength";
        break;
      case 6:
        out += "fn(";
        type(depth + 1);
        out += ") -> ";
        type(depth + 1);
        break;
      case 7:
        out += "dyn Tr<";
        type(depth + 1);
        out += "> + Send";
        break;
      case 8: out += "[u32; N]"; break;
      case 9:
        out += "Option<Vec<Vec<";
        type(depth + 1);
        out += ">>>";
        break;
      case 10:
        out += "(";
        type(depth + 1);
        out += ")";
        break;
      case 11:
        out += "for<'b> fn(&'b ";
        type(depth + 1);
        out += ")";
        break;
      case 12:
        out += "*const ";
        type(depth + 1);
        break;
      case 13:
        out += "a::b::";
        out += b_.chance(50) ? "ArrayLength" : "Vec";
        out += "<'a, ";
        type(depth + 1);
        out += ", 3>";
        break;
      default: out += pick(b_, kScalars); break;
    }
  }

  void array_length() {
    maybe_wrapped(40, [&] {
      switch (b_.below(4)) {
        case 0: out += "N"; break;
        case 1: out += "{ N + 1 }"; break;
        case 2: out += "Self::LEN"; break;
        default: out += std::to_string(b_.below(5)); break;
      }
    });
  }

  void attr_value() {
    maybe_wrapped(30, [&] { out += pick(b_, kAttrValues); });
  }

  void shader_items(bool last) {
    unsigned items = b_.below(4);
    for (unsigned i = 0; i < items; ++i) {
      maybe_wrapped(10, [&] { shader_item(last); });
      if (i + 1 < items || b_.chance(20)) out += b_.chance(90) ? ", " : b_.chance(50) ? " " : ",, ";
    }
  }

  // Half the items are well formed, so that whole structs get through to the emitters, runtime-sized
  // ones among them.
  void shader_item(bool last) {
    if (b_.chance(50)) {
      static const char* const kGood[] = {"align(16)", "align(4)", "align(256)", "size(32)", "size(12)", "size(0)"};
      if (last && b_.chance(40)) {
        out += "size(runtime)";
      } else {
        out += pick(b_, kGood);
      }
    } else {
      out += pick(b_, kAttrWords);
      unsigned shape = b_.below(10);
      if (shape < 7) {
        out += "(";
        unsigned n = b_.below(3);
        for (unsigned j = 0; j < n; ++j) {
          if (j) out += b_.chance(20) ? ", " : " ";
          attr_value();
        }
        out += ")";
      } else if (shape == 7) {
        out += " = 4";
      } else if (shape == 8) {
        out += "[4]";
      }
    }
  }

  void shader_attr(bool last = false) {
    unsigned form = b_.below(20);
    if (form == 0) {
      out += "#[shader = 1]";
      return;
    }
    if (form == 1) {
      out += "#[shader]";
      return;
    }
    out += "#[";
    // `$m:meta` holds the whole attribute body, `$p:path` the path, and a `$t:tt` could be the arguments.
    maybe_wrapped(30, [&] {
      const char* open = form == 2 ? "[" : form == 3 ? "{" : "(";
      const char* close = form == 2 ? "]" : form == 3 ? "}" : ")";
      maybe_wrapped(10, [&] { out += b_.chance(5) ? "r#shader" : "shader"; });
      maybe_wrapped(10, [&] {
        out += open;
        shader_items(last);
        out += close;
      });
      if (b_.chance(3)) out += b_.chance(50) ? " x" : " = 1";
    });
    out += "]";
  }

  void attrs(bool last = false) {
    while (b_.chance(30)) {
      if (b_.chance(80))
        shader_attr(last);
      else
        out += pick(b_, kOtherAttrs);
      out += " ";
    }
    if (b_.chance(10)) out += "/// doc \"q\"\n";
  }

  void visibility() {
    if (b_.chance(20)) {
      maybe_wrapped(40, [&] { out += pick(b_, kVis); });
    } else if (invisible_ && b_.chance(10)) {
      out += " __bk_open__ __bk_close__ ";  // an empty `$v:vis`
    }
  }

  void fields() {
    unsigned n = b_.below(9);
    for (unsigned i = 0; i < n; ++i) {
      attrs(i + 1 == n);
      visibility();
      out += pick(b_, kNames);
      out += std::to_string(i);
      if (b_.chance(5)) out.resize(out.size() - 1);  // duplicate-looking names are the compiler's to reject
      out += ": ";
      type(0);
      if (b_.chance(3)) out += " = Default::default()";
      if (i + 1 < n || b_.chance(60)) out += ",\n";
    }
  }

  void bound() {
    maybe_wrapped(25, [&] { out += pick(b_, kBounds); });
  }

  void generics() {
    out += "<";
    if (b_.chance(50)) out += "'a, ";
    if (b_.chance(20)) out += "'b: 'a, ";
    if (b_.chance(60)) {
      out += "T";
      if (b_.chance(60)) {
        out += ": ";
        bound();
      }
      out += ", ";
    }
    if (b_.chance(30)) out += "B, ";
    if (b_.chance(15)) out += "__B, ";
    if (b_.chance(10)) out += "'__, ";
    if (b_.chance(20)) out += "U = u32, ";
    if (b_.chance(30)) out += b_.chance(50) ? "const N: usize = 3" : "const N: usize";
    out += ">";
  }

  void where_clause() {
    out += " where ";
    unsigned n = 1 + b_.below(3);
    for (unsigned i = 0; i < n; ++i) {
      switch (b_.below(4)) {
        case 0:
          out += "T: ";
          bound();
          break;
        case 1: out += "'a: 'static"; break;
        case 2: out += "for<'c> &'c T: Copy"; break;
        default:
          type(0);
          out += ": Tr";
          break;
      }
      out += ", ";
    }
  }

  void item() {
    attrs();
    if (b_.chance(30)) out += "pub(crate) ";
    unsigned kind = b_.below(20);
    out += kind == 0 ? "enum" : kind == 1 ? "union" : "struct";
    out += " S";
    if (b_.chance(40)) generics();
    if (b_.chance(20)) where_clause();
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
  bool invisible_;
};

// The lexed item with its markers turned into invisible groups; false when they do not pair up within
// the groups around them.
bool rebuild(const bk::TokenStream& lexed, bk::TokenStream& out) {
  struct Open {
    std::size_t index;
    bool invisible;
  };
  std::vector<Open> open;
  for (const bk::Token& t : lexed.tokens) {
    const bool inv_open = t.is_ident("__bk_open__");
    const bool inv_close = t.is_ident("__bk_close__");
    if (inv_open || t.is_group()) {
      open.push_back({out.open_group(inv_open ? bk::Delimiter::None : t.delimiter(), t.span), inv_open});
    } else if (inv_close || t.is_end()) {
      if (open.empty() || open.back().invisible != inv_close) return false;
      out.close_group(open.back().index, t.span);
      open.pop_back();
    } else {
      out.push(t);
    }
  }
  return open.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(data, size);
  const bool invisible = (bytes.next() & 1) != 0;
  Gen gen(bytes, invisible);
  gen.item();
  static const bool print = std::getenv("BK_FUZZ_PRINT") != nullptr;
  if (print) std::fprintf(stderr, "%s%s\n", invisible ? "(markers become invisible groups)\n" : "", gen.out.c_str());
  bk::TokenStream lexed;
  bk::LexError err;
  bk::Arena arena;
  if (!bk::lex(gen.out, lexed, nullptr, &err, 1, &arena)) return 0;
  bk::TokenStream input;
  if (!rebuild(lexed, input)) __builtin_trap();  // the generator wrote a marker out of place
  const std::size_t item_len = input.size();
  bk::TokenStream root;
  if (!bk::lex("::bufkit", root, nullptr, &err, 1)) __builtin_trap();
  input.append(root);
  // Entry k is the compiler's token k, as the exchange numbers them.
  for (std::size_t k = 0; k < input.size(); ++k) {
    input.tokens[k].span = static_cast<bk::SpanId>(k + 1);
    input.tokens[k].source = static_cast<std::uint32_t>(k + 1);
  }
  const bk::TokenSlice all = input.slice();
  bk::fuzz::expand_every_derive_soundly(all, item_len, arena);
  return 0;
}
