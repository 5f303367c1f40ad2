// Splitting a struct's generics for an `impl` header. Everything copied keeps the user's tokens (and with
// them their spans); only the angle brackets and separating commas are ours, at the call site.
#include "syntax/generics.h"

namespace bk {

namespace {

// A parameter as the implementation declares it: no attributes (helper attributes are not in scope on an
// impl) and no default (defaults are an error there).
TokenSlice impl_side(const GenericParam& p) {
  const Token* begin = p.attrs.end ? p.attrs.end : p.tokens.begin;
  const Token* end = p.eq ? p.eq : p.tokens.end;
  return {begin, end};
}

void open(TokenStream& out) { out.punct('<', Spacing::Alone, kCallSite); }
void close(TokenStream& out) { out.punct('>', Spacing::Alone, kCallSite); }
void comma(TokenStream& out) { out.punct(',', Spacing::Alone, kCallSite); }

// The last top-level tree of a slice, or null when it is empty.
const Token* last_tree(TokenSlice s) {
  const Token* last = nullptr;
  for (const Token* t = s.begin; t != s.end; t = t->after()) last = t;
  return last;
}

}  // namespace

SplitGenerics split_for_impl(const Generics& g) {
  SplitGenerics s;
  if (!g.params.empty()) {
    open(s.impl_generics);
    open(s.ty_generics);
    for (std::size_t i = 0; i < g.params.size(); ++i) {
      if (i > 0) {
        comma(s.impl_generics);
        comma(s.ty_generics);
      }
      s.impl_generics.append(impl_side(g.params[i]));
      s.ty_generics.append(g.params[i].name);
    }
    close(s.impl_generics);
    close(s.ty_generics);
  }
  if (g.where_token && !g.where_predicates.empty()) {
    s.where_clause.push(*g.where_token);
    s.where_clause.append(g.where_predicates);
    s.where_predicates.append(g.where_predicates);
    const Token* last = last_tree(g.where_predicates);
    if (!(last && last->is_punct(','))) comma(s.where_predicates);
  }
  return s;
}

TokenStream lifetime_impl_generics(const Generics& g) {
  TokenStream out;
  bool any = false;
  for (const GenericParam& p : g.params) {
    if (p.kind != GenericParamKind::Lifetime) continue;
    if (!any) {
      open(out);
      any = true;
    } else {
      comma(out);
    }
    out.append(impl_side(p));
  }
  if (any) close(out);
  return out;
}

}  // namespace bk
