#include "emit/locals.h"

#include <string>
#include <string_view>
#include <vector>

#include "syntax/sorted_names.h"

namespace bk {

namespace {

// The identifier that names a parameter (also inside an invisible group).
std::string_view declared_name(const GenericParam& p) {
  for (const Token* t = p.name.begin; t != p.name.end; ++t)
    if (t->is_ident()) return unraw(t->text());
  return {};
}

}  // namespace

void rename_locals_named_like_const_params(const Generics& generics, std::size_t from, Arena& arena, TokenStream& out) {
  std::vector<std::string_view> consts;
  std::vector<std::string_view> declared;  // every type and const parameter: a fresh name avoids them all
  for (const GenericParam& p : generics.params) {
    if (p.kind == GenericParamKind::Lifetime) continue;
    declared.push_back(declared_name(p));
    if (p.kind == GenericParamKind::Const) consts.push_back(declared_name(p));
  }
  if (consts.empty()) return;
  sort_names(consts);
  sort_names(declared);

  // Each colliding name's replacement, made when first met: `__offset`, or `__offset1`, ... when the struct
  // declares that too.
  std::vector<std::pair<std::string_view, std::string_view>> renamed;
  auto fresh = [&](std::string_view name) {
    for (const auto& r : renamed)
      if (r.first == name) return r.second;
    std::string candidate = "__" + std::string(name);
    for (std::size_t k = 1; sorted_names_contain(declared, candidate); ++k)
      candidate = "__" + std::string(name) + std::to_string(k);
    const std::string_view saved = arena.save(candidate);
    renamed.emplace_back(name, saved);
    return saved;
  };
  auto collides = [&](const Token& t) {
    return t.is_ident() && t.span == kMixedSite && sorted_names_contain(consts, unraw(t.text()));
  };

  bool any = false;
  for (std::size_t k = from; k < out.tokens.size() && !any; ++k) any = collides(out.tokens[k]);
  if (!any) return;

  // Rebuilt into a new sequence, as a shorthand gains two entries: the groups around it are re-measured.
  std::vector<Token> rebuilt(out.tokens.begin(), out.tokens.begin() + static_cast<std::ptrdiff_t>(from));
  rebuilt.reserve(out.tokens.size() + 16);
  std::vector<std::size_t> open;  // indices in `rebuilt` of the groups entered and not yet left
  for (std::size_t k = from; k < out.tokens.size(); ++k) {
    Token t = out.tokens[k];
    if (t.is_end()) {
      const std::size_t g = open.back();
      open.pop_back();
      rebuilt.push_back(t);
      rebuilt[g].extent = static_cast<std::uint32_t>(rebuilt.size() - g);
      continue;
    }
    if (collides(t)) {
      // Inside braces, between `{` or `,` and `,` or `}`: a field-init shorthand. (A local is never the first
      // or the last entry of an item.)
      const bool in_braces = !open.empty() && rebuilt[open.back()].is_group(Delimiter::Brace);
      const bool shorthand = in_braces && k > from && k + 1 < out.tokens.size() &&
                             (out.tokens[k - 1].is_group(Delimiter::Brace) || out.tokens[k - 1].is_punct(',')) &&
                             (out.tokens[k + 1].is_punct(',') || out.tokens[k + 1].is_end());
      if (shorthand) {
        rebuilt.push_back(make_ident(t.text(), kCallSite));
        rebuilt.push_back(make_punct(':', Spacing::Alone, kCallSite));
      }
      const std::string_view name = fresh(unraw(t.text()));
      t.text_ptr = name.data();
      t.text_len = static_cast<std::uint32_t>(name.size());
    }
    if (t.is_group()) open.push_back(rebuilt.size());
    rebuilt.push_back(t);
  }
  out.tokens = std::move(rebuilt);
}

}  // namespace bk
