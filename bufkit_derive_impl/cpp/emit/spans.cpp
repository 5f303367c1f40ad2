#include "emit/spans.h"

namespace bk {

namespace {

// The quoter gives every template token one span. Emitting at this placeholder span and settling it
// afterwards tells the template's own tokens apart from the bound ones, which never carry it: user tokens
// have their source spans, and generated sequences are settled before they are bound.
constexpr SpanId kTemplateSpan = 0xFFFFFFFDu;

bool listed(std::string_view text, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (n == text) return true;
  return false;
}

}  // namespace

void emit_template(const Template& t, TokenStream& out, SpanId span, const OwnNames& names,
                   std::initializer_list<Binding> bindings) {
  const std::size_t from = out.tokens.size();
  t.emit(out, kTemplateSpan, bindings);
  Token* tok = out.tokens.data();
  const std::size_t end = out.tokens.size();
  for (std::size_t k = from; k < end; ++k) {
    Token& cur = tok[k];
    if (cur.span != kTemplateSpan || cur.source != 0) continue;
    cur.span = span;
    if (cur.kind != TokenKind::Ident) continue;
    const bool after_dot = k > from && tok[k - 1].is_punct('.');
    const bool after_path = k > from + 1 && tok[k - 1].is_punct(':') && tok[k - 2].is_punct(':') && tok[k - 2].joint();
    const bool after_dot_or_path = after_dot || after_path;
    if (!names.buffer_param.empty() && cur.text() == "B") {
      cur.text_ptr = names.buffer_param.data();
      cur.text_len = static_cast<std::uint32_t>(names.buffer_param.size());
    } else if (!names.bound_lifetime.empty() && cur.text() == "__" && k > from && tok[k - 1].is_punct('\'')) {
      cur.text_ptr = names.bound_lifetime.data();
      cur.text_len = static_cast<std::uint32_t>(names.bound_lifetime.size());
    } else if (!after_dot_or_path && listed(cur.text(), names.locals)) {
      cur.span = kMixedSite;
    }
  }
}

}  // namespace bk
