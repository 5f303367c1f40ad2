#include "analysis/crate_path.h"

#include <string>

#include "analysis/shader_attr.h"
#include "analysis/string_item.h"
#include "syntax/lexer.h"

namespace bk {

namespace {

constexpr const char* kCratePathExpected = "expected `crate = \"...\"`: the path of the bufkit crate, as a string";
constexpr const char* kNotACratePath =
    "expected a path to the bufkit crate, such as \"::bufkit\", \"my_bufkit\" or \"my_engine::bufkit\"";

bool is_path_separator(const TokenStream& t, std::size_t k) {
  return k + 1 < t.size() && t.tokens[k].is_punct(':') && t.tokens[k].joint() && t.tokens[k + 1].is_punct(':');
}

// A segment of a path that names a crate or module: a plain name, or `crate`, `self` or `super` where a path
// may start with them.
bool is_segment(const Token& t, bool first) {
  if (!t.is_ident()) return false;
  const std::string_view text = t.text();
  if (text.substr(0, 2) == "r#") return !never_raw(text.substr(2));
  const Keyword k = keyword_of(text);
  if (k == Keyword::None || k == Keyword::Reserved2024) return true;
  return first && k == Keyword::PathStart && text != "Self";
}

// `text` as the tokens of a path (`::`? segment (`::` segment)*, no generic arguments), or false.
bool lex_path(std::string_view text, Arena& arena, TokenStream& path) {
  TokenStream lexed;
  LexError lex_error;
  const std::string_view src = arena.save(text);
  if (!lex(src, lexed, nullptr, &lex_error, 1, &arena)) return false;
  std::size_t k = 0;
  const bool leading = is_path_separator(lexed, 0);
  if (leading) k = 2;
  for (bool first = !leading;; first = false) {
    // `super` may follow `self` or `super`; the compiler judges such paths, the check here is of their shape.
    if (k >= lexed.size() || !is_segment(lexed.tokens[k], first || lexed.tokens[k].is_ident("super"))) return false;
    ++k;
    if (k == lexed.size()) break;
    if (!is_path_separator(lexed, k)) return false;
    k += 2;
  }
  for (Token t : lexed.tokens) {
    t.span = kCallSite;
    t.source = 0;
    path.push(t);
  }
  return true;
}

}  // namespace

bool read_crate_path(const std::vector<Attribute>& attrs, std::string_view helper, Arena& arena, TokenStream& root,
                     Errors& errors) {
  bool given = false;
  for (const Attribute& attr : attrs) {
    const Token* name = nullptr;
    Cursor args;
    if (!split_helper_attr(attr, helper, name, args)) continue;
    if (args.group(Delimiter::None) && args.next().eof()) args = unwrap_invisible(args);
    if (args.eof() || !args->is_group() || args.group(Delimiter::None)) continue;
    Cursor c = args.inside();
    while (!c.eof()) {
      StringItem value;
      Diagnostic err;
      const ItemRead read = read_string_item(c, "crate", value, kCratePathExpected, err);
      if (read == ItemRead::Failed) {
        errors.append(std::move(err));
        return given;
      }
      if (read == ItemRead::Other) continue;
      if (given) {
        errors.append(error_at(value.value->span, "duplicate `crate` attribute"));
      } else if (!lex_path(value.text, arena, root)) {
        errors.append(error_at(value.value->span, kNotACratePath));
      } else {
        given = true;
      }
    }
  }
  return given;
}

}  // namespace bk
