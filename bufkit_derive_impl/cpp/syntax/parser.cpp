// The derive-input parser. It reads the compiler's token trees without copying them: every piece of the
// result is a slice of the input. Three habits run through it:
//  - invisible groups (what `macro_rules` puts around a substituted fragment) are one unit that is whatever
//    its whole content parses as; they are never flattened, because flattening changes meaning
//    (`& N<dyn A + B>` is valid, `& dyn A + B` is not);
//  - `<` and `>` are single tokens, so `>>`, `>=` and `>>=` close one angle level per `>`; only `::`, `->`
//    and `...` are glued, and only across joint spacing, as the compiler does;
//  - expressions (array lengths, const arguments, defaults, discriminants) are delimited, never parsed.
// Every descent into a type, an argument list or a binder counts its depth, so hostile nesting ends in a diagnostic
// instead of exhausting the stack.
#include "syntax/parser.h"

#include <string>
#include <string_view>

#include "syntax/lexer.h"
#include "syntax/literal.h"

namespace bk {

namespace {

bool colon2(Cursor c) { return c.punct(':') && c->joint() && c.next().punct(':'); }
bool single_colon(Cursor c) { return c.punct(':') && !colon2(c); }
bool arrow(Cursor c) { return c.punct('-') && c->joint() && c.next().punct('>'); }
bool dots3(Cursor c) {
  if (!c.punct('.') || !c->joint()) return false;
  Cursor d = c.next();
  return d.punct('.') && d->joint() && d.next().punct('.');
}
// `..` filling a whole group (return-type notation, `m(..)`).
bool only_dots2(Cursor c) { return c.punct('.') && c->joint() && c.next().punct('.') && c.next().next().eof(); }

// Strict keywords that are never a path segment in any edition, and `_`. `crate`, `self`, `Self`, `super`
// are segments; `dyn`, `async`, `await`, `try`, `gen` are plain names in some editions, and the reserved
// words are refused by the compiler before a derive sees them.
bool never_a_segment(std::string_view s) {
  const Keyword k = keyword_of(s);
  return k == Keyword::Strict || k == Keyword::Underscore;
}

// Names that no raw prefix makes usable.
bool forbidden_raw(std::string_view s) { return s.size() > 2 && s[0] == 'r' && s[1] == '#' && never_raw(s.substr(2)); }

// Words that name no field, parameter or item: those that are never a path segment, and those that can
// only start a path.
bool never_a_name(std::string_view s) {
  const Keyword k = keyword_of(s);
  return k == Keyword::Strict || k == Keyword::Underscore || k == Keyword::PathStart || s == "$crate";
}

// Whether a literal token's text is one the compiler could have produced: exactly one literal, as the lexer
// reads them. Tokens built by hand (tests, other macros) may be anything.
bool literal_well_formed(std::string_view t) {
  LitKind kind;
  return classify_literal(t, kind);
}

struct PathInfo {
  int segments = 0;
  bool global = false;  // leading `::`
  bool args = false;    // some segment has `<...>` or `(...)` arguments
  bool sugar = false;   // some segment has `(...)` arguments
  const Token* last = nullptr;
};

struct BoundsInfo {
  int count = 0;
  int traits = 0;
  bool relaxed = false;  // a `?Trait`
  bool plus = false;     // a `+` appeared
};

enum class VisPlace { Item, NamedField, TupleField };

// Whether a type may go on with `+ Bound`: a bare trait object, `dyn A + B`. The compiler takes a single
// bound where a type stands after `&`, `*const`, `*mut`, `->` or `as`.
enum class Plus : bool { Refused, Allowed };

class Parser {
 public:
  explicit Parser(Diagnostic& err) : err_(err) {}

  bool fail(SpanId span, const char* message) {
    if (!failed_) {
      err_ = error_at(span, message);
      failed_ = true;
    }
    return false;
  }

  // ---- nesting ----

  class Depth {
   public:
    Depth(Parser& p, SpanId span) : p_(p) {
      ok_ = ++p_.depth_ <= kMaxNesting;
      if (!ok_) p_.fail_depth(span);
    }
    ~Depth() { --p_.depth_; }
    bool ok() const { return ok_; }

   private:
    Parser& p_;
    bool ok_;
  };

  void fail_depth(SpanId span) {
    if (failed_) return;
    err_ = error_at(span, "nesting exceeds the limit of " + std::to_string(kMaxNesting) + " levels");
    failed_ = true;
  }

  // ---- lifetimes ----

  // At a lifetime: `'` joined to an identifier, or an invisible group holding exactly one.
  static bool at_lifetime(Cursor c) {
    bool whole = false;
    while (c.group(Delimiter::None)) {  // each step goes one group inward: bounded by the input
      c = c.inside();
      whole = true;
    }
    if (!c.punct('\'') || !c->joint()) return false;
    Cursor n = c.next();
    return n.ident() && (!whole || n.next().eof());
  }

  bool lifetime(Cursor& c, const Token** name = nullptr) {
    if (!at_lifetime(c)) {
      if (c.punct('\'')) return fail(c.span(), "expected lifetime: `'` joined to an identifier");
      return fail(c.span(), "expected lifetime");
    }
    Cursor in = c;
    while (in.group(Delimiter::None)) in = in.inside();
    if (name) *name = in.next().ptr();
    if (c.group(Delimiter::None))
      c = c.next();
    else
      c = c.next().next();
    return true;
  }

  // ---- attributes ----

  bool attribute(Cursor& c, Attribute* out) {
    Cursor start = c;
    const Token* pound = c.ptr();
    c = c.next();
    if (c.punct('!')) return fail(c.span(), "inner attributes are not allowed here");
    if (!c.group(Delimiter::Bracket)) return fail(c.span(), "expected `[` after `#`");
    const Token* bracket = c.ptr();
    Cursor in = c.inside();
    c = c.next();
    // `$m:meta` arrives as an invisible group holding the whole body; `unsafe( ... )` wraps one too.
    for (;;) {
      if (in.group(Delimiter::None) && in.next().eof()) {
        in = in.inside();
      } else if (in.ident("unsafe") && in.next().group(Delimiter::Parenthesis) && in.next().next().eof()) {
        in = in.next().inside();
      } else {
        break;
      }
    }
    Cursor path_start = in;
    if (in.group(Delimiter::None)) {
      in = in.next();  // a `$p:path`
    } else {
      if (colon2(in)) in = in.next().next();
      if (!in.ident()) return fail(in.span(), "expected attribute path");
      in = in.next();
      while (colon2(in)) {
        in = in.next().next();
        if (!in.ident()) return fail(in.span(), "expected identifier after `::`");
        in = in.next();
      }
    }
    Cursor args = in;
    if (in.eof()) {
    } else if ((in.group(Delimiter::Parenthesis) || in.group(Delimiter::Bracket) || in.group(Delimiter::Brace)) &&
               in.next().eof()) {
      in = in.next();
    } else if (in.punct('=')) {
      in = in.next();
      if (in.eof()) return fail(in.span(), "expected a value after `=`");
      in = Cursor(in.limit(), in.limit(), in.end_span());
    } else {
      return fail(in.span(), "expected `(`, `[`, `{`, `=` or the end of the attribute");
    }
    if (out) {
      out->tokens = start.until(c);
      out->pound = pound;
      out->bracket = bracket;
      out->path = path_start.until(args);
      out->args = args.rest();
    }
    return true;
  }

  bool attributes(Cursor& c, std::vector<Attribute>* out) {
    while (c.punct('#')) {
      Attribute a;
      if (!attribute(c, out ? &a : nullptr)) return false;
      if (out) out->push_back(a);
    }
    return true;
  }

  // ---- visibility ----

  bool simple_path(Cursor& c) {
    if (c.group(Delimiter::None)) {
      c = c.next();
      return true;
    }
    if (colon2(c)) c = c.next().next();
    if (!c.ident()) return fail(c.span(), "expected path");
    c = c.next();
    while (colon2(c)) {
      c = c.next().next();
      if (!c.ident()) return fail(c.span(), "expected identifier after `::`");
      c = c.next();
    }
    return true;
  }

  bool visibility(Cursor& c, TokenSlice& out, VisPlace place) {
    Cursor start = c;
    if (c.group(Delimiter::None)) {
      Cursor in = c.inside();
      if (in.eof()) {  // a `$v:vis` that matched nothing
        c = c.next();
        out = start.until(c);
        return true;
      }
      if (!in.ident("pub")) {
        out = TokenSlice{c.ptr(), c.ptr()};
        return true;  // not a visibility: a type (tuple fields) or an error the caller reports
      }
      TokenSlice inner;
      if (!visibility(in, inner, VisPlace::Item)) return false;
      if (!in.eof()) return fail(in.span(), "unexpected token in visibility");
      c = c.next();
      out = start.until(c);
      return true;
    }
    if (c.ident("pub")) {
      c = c.next();
      if (c.group(Delimiter::Parenthesis)) {
        Cursor in = c.inside();
        bool word = (in.ident("crate") || in.ident("self") || in.ident("super")) && in.next().eof();
        if (word) {
          c = c.next();
        } else if (in.ident("in")) {
          in = in.next();
          if (in.eof()) return fail(in.span(), "expected path after `in`");
          if (!simple_path(in)) return false;
          if (!in.eof()) return fail(in.span(), "expected `)`");
          c = c.next();
        } else if (place != VisPlace::TupleField) {
          // In a tuple field `pub (u8, u16)` is `pub` and a type; elsewhere the group must restrict.
          return fail(in.span(), "expected `crate`, `self`, `super` or `in path` in a visibility restriction");
        }
      }
    }
    out = start.until(c);
    return true;
  }

  // ---- generic parameters and binders ----

  bool lifetime_bounds(Cursor& c) {
    int count = 0;
    for (;;) {
      if (!at_lifetime(c)) {
        if (c.punct('\'')) return lifetime(c);
        if (c.ident() || c.group(Delimiter::Parenthesis) || c.punct('?') || colon2(c) || (count > 0 && c.punct('+')))
          return fail(c.span(), "expected lifetime");
        return true;  // empty (`'a:`) or after a trailing `+`
      }
      if (!lifetime(c)) return false;
      ++count;
      if (!c.punct('+')) return true;
      c = c.next();
    }
  }

  // A single-tree constant: a literal, `-` literal, a block, `true`/`false`, an identifier or an
  // invisible group. Longer expressions need braces.
  bool const_arg(Cursor& c) {
    if (c.punct('-')) {
      Cursor n = c.next();
      if (!n.eof() && n->is_literal()) {
        if (!literal_well_formed(n->text())) return fail(n.span(), "malformed literal");
        c = n.next();
        return true;
      }
      return fail(n.span(), "expected a literal after `-`");
    }
    if (!c.eof() && c->is_literal()) {
      if (!literal_well_formed(c->text())) return fail(c.span(), "malformed literal");
      c = c.next();
      return true;
    }
    if (c.group(Delimiter::Brace) || c.group(Delimiter::None)) {
      if (c.group(Delimiter::None) && c.inside().eof()) return fail(c.span(), "expected a constant value");
      c = c.next();
      return true;
    }
    if (c.ident() && !never_a_segment(c->text())) {
      c = c.next();
      return true;
    }
    if (c.ident("true") || c.ident("false")) {
      c = c.next();
      return true;
    }
    return fail(c.span(), "expected a constant value (write other expressions in braces)");
  }

  static bool const_arg_start(Cursor c) {
    return (!c.eof() && c->is_literal()) || c.punct('-') || c.group(Delimiter::Brace) || c.ident("true") ||
           c.ident("false");
  }

  // `< params >` at a `<`. `out` may be null (binders keep nothing).
  bool generic_params(Cursor& c, std::vector<GenericParam>* out, const Token** gt) {
    c = c.next();
    for (;;) {
      if (c.punct('>')) {
        if (gt) *gt = c.ptr();
        c = c.next();
        return true;
      }
      GenericParam p;
      Cursor start = c;
      if (!attributes(c, nullptr)) return false;
      p.attrs = start.until(c);
      if (at_lifetime(c) || c.punct('\'')) {
        p.kind = GenericParamKind::Lifetime;
        Cursor ns = c;
        const Token* id = nullptr;
        if (!lifetime(c, &id)) return false;
        if (id->text() == "static" || id->text() == "_")
          return fail(id->span, "`'static` and `'_` cannot be declared as lifetime parameters");
        p.name = ns.until(c);
        if (single_colon(c)) {
          p.colon = c.ptr();
          c = c.next();
          Cursor bs = c;
          if (!lifetime_bounds(c)) return false;
          p.bounds = bs.until(c);
        }
      } else if (c.ident("const") && c.next().ident()) {
        p.kind = GenericParamKind::Const;
        c = c.next();
        if (!name_ok(c)) return false;
        p.name = TokenSlice{c.ptr(), c.ptr() + 1};
        c = c.next();
        if (!single_colon(c)) return fail(c.span(), "expected `:` and the type of the const parameter");
        p.colon = c.ptr();
        c = c.next();
        Cursor ts = c;
        Type t;
        if (!type(c, t, Plus::Allowed)) return false;
        p.const_type = ts.until(c);
        if (c.punct('=')) {
          p.eq = c.ptr();
          c = c.next();
          Cursor ds = c;
          if (!const_arg(c)) return false;
          p.default_value = ds.until(c);
        }
      } else if (c.ident()) {
        p.kind = GenericParamKind::Type;
        if (!name_ok(c)) return false;
        p.name = TokenSlice{c.ptr(), c.ptr() + 1};
        c = c.next();
        if (single_colon(c)) {
          p.colon = c.ptr();
          c = c.next();
          Cursor bs = c;
          BoundsInfo bi;
          if (!bounds(c, bi)) return false;
          p.bounds = bs.until(c);
        }
        if (c.punct('=')) {
          p.eq = c.ptr();
          c = c.next();
          Cursor ds = c;
          Type t;
          if (!type(c, t, Plus::Allowed)) return false;
          p.default_value = ds.until(c);
        }
      } else {
        return fail(c.span(), "expected generic parameter");
      }
      p.tokens = start.until(c);
      if (out) out->push_back(p);
      if (c.punct(',')) {
        c = c.next();
        continue;
      }
      if (!c.punct('>')) return fail(c.span(), "expected `,` or `>`");
    }
  }

  bool name_ok(Cursor c) {
    if (!c.ident()) return fail(c.span(), "expected identifier");
    std::string_view s = c->text();
    if (forbidden_raw(s)) return fail(c.span(), "this raw identifier is not allowed");
    if (never_a_name(s)) return fail(c.span(), "expected identifier, found keyword");
    return true;
  }

  bool binder(Cursor& c) {  // at `for` followed by `<`
    Depth d(*this, c.span());
    if (!d.ok()) return false;
    c = c.next();
    return generic_params(c, nullptr, nullptr);
  }

  static bool at_binder(Cursor c) { return c.ident("for") && c.next().punct('<'); }

  // ---- bounds ----

  static bool can_start_bound(Cursor c) {
    if (c.eof()) return false;
    if (c.punct('\'') || c.punct('?') || c.punct('!') || c.punct('~') || colon2(c)) return true;
    if (c->is_ident()) return true;
    return c.group(Delimiter::Parenthesis) || c.group(Delimiter::Bracket) || c.group(Delimiter::None);
  }

  // `Bound ( + Bound )* +?`, possibly empty.
  bool bounds(Cursor& c, BoundsInfo& bi) {
    for (;;) {
      if (!can_start_bound(c)) {
        if (c.punct('+')) return fail(c.span(), "expected bound");
        return true;
      }
      if (!bound(c, bi)) return false;
      if (!c.punct('+')) return true;
      bi.plus = true;
      c = c.next();
      if (c.punct('+')) return fail(c.span(), "expected bound between `+` and `+`");
    }
  }

  bool bound(Cursor& c, BoundsInfo& bi) {
    if (at_lifetime(c) || c.punct('\'')) {
      if (!lifetime(c)) return false;
      ++bi.count;
      return true;
    }
    if (c.group(Delimiter::Parenthesis)) {
      Cursor in = c.inside();
      if (at_lifetime(in) || in.punct('\'')) return fail(in.span(), "lifetime bounds cannot be parenthesised");
      if (!trait_bound(in, bi)) return false;
      if (!in.eof()) return fail(in.span(), "expected `)`");
      c = c.next();
      return true;
    }
    if (c.group(Delimiter::None)) {
      Depth d(*this, c.span());
      if (!d.ok()) return false;
      Cursor in = c.inside();
      if (in.eof()) return fail(c.span(), "expected bound");
      BoundsInfo inner;
      if (!bound(in, inner)) return false;
      if (!in.eof()) return fail(in.span(), "unexpected token in bound");
      bi.count += inner.count;
      bi.traits += inner.traits;
      bi.relaxed = bi.relaxed || inner.relaxed;
      c = c.next();
      return true;
    }
    if (c.ident("use") && c.next().punct('<')) {  // precise capturing: `use<'a, T>`
      c = c.next().next();
      for (;;) {
        if (c.punct('>')) {
          c = c.next();
          break;
        }
        if (at_lifetime(c) || c.punct('\'')) {
          if (!lifetime(c)) return false;
        } else if (c.ident()) {
          c = c.next();
        } else {
          return fail(c.span(), "expected lifetime or parameter name");
        }
        if (c.punct(',')) {
          c = c.next();
        } else if (!c.punct('>')) {
          return fail(c.span(), "expected `,` or `>`");
        }
      }
      ++bi.count;
      return true;
    }
    return trait_bound(c, bi);
  }

  bool trait_bound(Cursor& c, BoundsInfo& bi) {
    if (at_binder(c) && !binder(c)) return false;
    // Constness (nightly): `const`, `[const]`, `~const`.
    if (c.ident("const")) {
      c = c.next();
    } else if (c.group(Delimiter::Bracket) && c.inside().ident("const") && c.inside().next().eof()) {
      c = c.next();
    } else if (c.punct('~') && c.next().ident("const")) {
      c = c.next().next();
    }
    if (c.ident("async") && (c.next().ident() || colon2(c.next()))) c = c.next();
    if (c.punct('?')) {
      bi.relaxed = true;
      c = c.next();
      if (at_binder(c)) return fail(c.span(), "`for<...>` cannot follow `?`");
    } else if (c.punct('!')) {
      c = c.next();
    }
    if (at_lifetime(c) || c.punct('\'')) return fail(c.span(), "expected trait path");
    if (c.group(Delimiter::None)) {  // a `$p:path`
      Cursor in = c.inside();
      PathInfo pi;
      if (!path(in, pi)) return false;
      if (!in.eof()) return fail(in.span(), "unexpected token in trait path");
      c = c.next();
    } else {
      if (!(c.ident() || colon2(c))) return fail(c.span(), "expected trait path");
      PathInfo pi;
      if (!path(c, pi)) return false;
    }
    ++bi.traits;
    ++bi.count;
    return true;
  }

  // ---- paths ----

  // One segment's name and its arguments.
  bool segment(Cursor& c, PathInfo& info) {
    if (!c.ident()) return fail(c.span(), "expected path segment");
    std::string_view s = c->text();
    if (never_a_segment(s)) return fail(c.span(), "expected path segment, found keyword");
    if (forbidden_raw(s)) return fail(c.span(), "this raw identifier is not allowed");
    info.last = c.ptr();
    ++info.segments;
    c = c.next();
    Cursor a = c;
    if (colon2(a)) {  // turbofish: `Vec::<u8>`, even `Fn::(u8)`
      Cursor b = a.next().next();
      if (b.punct('<') || b.group(Delimiter::Parenthesis)) c = b;
    }
    if (c.punct('<')) {
      info.args = true;
      return generic_args(c);
    }
    if (c.group(Delimiter::Parenthesis)) {
      info.args = info.sugar = true;
      Cursor in = c.inside();
      c = c.next();
      if (only_dots2(in)) return true;  // return-type notation
      while (!in.eof()) {
        Type t;
        if (!type(in, t, Plus::Allowed)) return false;
        if (in.punct(',')) {
          in = in.next();
        } else if (!in.eof()) {
          return fail(in.span(), "expected `,` or `)`");
        }
      }
      if (arrow(c)) {
        c = c.next().next();
        Type r;
        return type(c, r, Plus::Refused);
      }
    }
    return true;
  }

  // After a segment: more `:: segment`s.
  bool path_rest(Cursor& c, PathInfo& info) {
    while (colon2(c) && c.next().next().ident()) {
      c = c.next().next();
      if (!segment(c, info)) return false;
    }
    return true;
  }

  bool path(Cursor& c, PathInfo& info) {
    if (colon2(c)) {
      info.global = true;
      c = c.next().next();
    }
    if (!segment(c, info)) return false;
    return path_rest(c, info);
  }

  bool generic_args(Cursor& c) {  // at `<`
    Depth d(*this, c.span());
    if (!d.ok()) return false;
    c = c.next();
    for (;;) {
      if (c.punct('>')) {
        c = c.next();
        return true;
      }
      if (!generic_arg(c)) return false;
      if (c.punct(',')) {
        c = c.next();
      } else if (!c.punct('>')) {
        return fail(c.span(), "expected `,` or `>`");
      }
    }
  }

  bool generic_arg(Cursor& c) {
    if (c.eof() || c.punct(',')) return fail(c.span(), "expected generic argument");
    if (at_lifetime(c) || c.punct('\'')) return lifetime(c);
    if (const_arg_start(c)) return const_arg(c);
    if (c.group(Delimiter::None)) return invisible_arg(c);
    Type t;
    PathInfo pi;
    if (!type(c, t, Plus::Allowed, &pi)) return false;
    bool simple = t.shape == TypeShape::Path && pi.segments == 1 && !pi.global;
    if (simple && c.punct('=')) {  // `Item = u8`, `N = 3`, `G<'a> = &'a u8`
      c = c.next();
      if (const_arg_start(c)) return const_arg(c);
      Type r;
      return type(c, r, Plus::Allowed);
    }
    if (simple && single_colon(c)) {  // `Item: Copy`
      c = c.next();
      BoundsInfo bi;
      return bounds(c, bi);
    }
    return true;
  }

  // An invisible group as a generic argument is a type or, from a `$e:expr`, a constant expression; both
  // are one unit, so it is taken whole without being read.
  bool invisible_arg(Cursor& c) {
    if (c.inside().eof()) return fail(c.span(), "expected generic argument");
    c = c.next();
    return true;
  }

  // ---- types ----

  static bool dyn_is_name(Cursor after) {  // edition-2015 `dyn` as an identifier
    return after.eof() || colon2(after) || single_colon(after) || after.punct('<') || after.punct(',') ||
           after.punct('>') || after.punct(';') || after.punct('=');
  }

  // One type at the cursor; `pi_out`, when given, receives what a plain path type's path holds.
  bool type(Cursor& c, Type& out, Plus plus, PathInfo* pi_out = nullptr) {
    Depth d(*this, c.span());
    if (!d.ok()) return false;
    if (c.eof()) return fail(c.span(), "expected type");
    const Cursor start = c;
    out = Type{};
    if (c.group(Delimiter::None)) {
      if (!invisible_type(c, out, plus)) return false;
    } else {
      if (!visible_type(c, out, plus, pi_out)) return false;
      out.shape_inner = out.shape;
    }
    out.tokens = start.until(c);
    return true;
  }

  // An invisible group holding exactly one type: a substituted `$t:ty`. It is one type as a whole, so the
  // shape of what it holds shows through (`shape_inner`), and in a position that takes bounds it may be
  // the first bound of a bare trait object.
  bool invisible_type(Cursor& c, Type& out, Plus plus) {
    Cursor in = c.inside();
    if (in.eof()) return fail(c.span(), "expected type, found an empty invisible group");
    Type inner;
    if (!type(in, inner, Plus::Allowed)) return false;
    if (!in.eof()) return fail(in.span(), "expected the end of the type");
    c = c.next();
    out.shape = TypeShape::Group;
    out.shape_inner = inner.shape_inner;
    out.last_segment = inner.last_segment;
    out.needs_parens_after_prefix = inner.needs_parens_after_prefix;
    if (plus == Plus::Allowed && c.punct('+') && inner.shape_inner == TypeShape::Path) {
      c = c.next();
      BoundsInfo bi;
      if (!bounds(c, bi)) return false;
      out.shape = out.shape_inner = TypeShape::TraitObject;
      out.last_segment = nullptr;
      out.needs_parens_after_prefix = true;
    }
    return true;
  }

  // Any other type, told by its first token.
  bool visible_type(Cursor& c, Type& out, Plus plus, PathInfo* pi_out) {
    const Token& t = *c;
    if (t.is_group(Delimiter::Parenthesis)) return parenthesised_type(c, out);
    if (t.is_group(Delimiter::Bracket)) return array_or_slice_type(c, out);
    if (t.is_punct('!')) {
      out.shape = TypeShape::Never;
      c = c.next();
      return true;
    }
    if (t.is_punct('&')) return reference_type(c, out);
    if (t.is_punct('*')) return raw_pointer_type(c, out);
    if (t.is_punct('<')) return qualified_path_type(c, out);
    if (t.is_ident("_")) {
      out.shape = TypeShape::Infer;
      c = c.next();
      return true;
    }
    if ((t.is_ident("dyn") && !dyn_is_name(c.next())) || t.is_ident("impl")) {
      return object(c, out, plus, t.is_ident("dyn"));
    }
    if (t.is_ident("fn") || t.is_ident("extern") || (t.is_ident("unsafe") && !c.next().punct('<'))) {
      return fn_ptr(c, out);
    }
    if (t.is_ident("unsafe")) return unsafe_binder_type(c, out, plus);
    if (at_binder(c)) return binder_type(c, out, plus);
    if (t.is_ident() || colon2(c)) return path_type(c, out, plus, pi_out);
    return fail(t.span, "expected type");
  }

  // `()`, `(T)`, `(T,)`, `(T, U)`.
  bool parenthesised_type(Cursor& c, Type& out) {
    Cursor in = c.inside();
    c = c.next();
    if (in.eof()) {
      out.shape = TypeShape::Tuple;
      return true;
    }
    Type first;
    if (!type(in, first, Plus::Allowed)) return false;
    if (in.eof()) {
      out.shape = TypeShape::Paren;
      return true;
    }
    if (!in.punct(',')) return fail(in.span(), "expected `,` or `)`");
    out.shape = TypeShape::Tuple;
    in = in.next();
    while (!in.eof()) {
      Type e;
      if (!type(in, e, Plus::Allowed)) return false;
      if (in.punct(',')) {
        in = in.next();
      } else if (!in.eof()) {
        return fail(in.span(), "expected `,` or `)`");
      }
    }
    return true;
  }

  // `[T]` and `[T; length]`; the length is kept as it stands.
  bool array_or_slice_type(Cursor& c, Type& out) {
    Cursor in = c.inside();
    c = c.next();
    Type elem;
    if (!type(in, elem, Plus::Allowed)) return false;
    if (in.eof()) {
      out.shape = TypeShape::Slice;
      return true;
    }
    if (!in.punct(';')) return fail(in.span(), "expected `;` or `]`");
    out.shape = TypeShape::Array;
    in = in.next();
    if (in.eof()) return fail(in.span(), "expected array length");
    for (Cursor s = in; !s.eof(); s = s.next())
      if (s.punct(';')) return fail(s.span(), "unexpected `;` in array length");
    return true;
  }

  // `&'a mut T`: the target takes no `+`.
  bool reference_type(Cursor& c, Type& out) {
    out.shape = TypeShape::Reference;
    c = c.next();
    if ((at_lifetime(c) || c.punct('\'')) && !lifetime(c)) return false;
    if (c.ident("mut")) c = c.next();
    Type target;
    return type(c, target, Plus::Refused);
  }

  // `*const T`, `*mut T`: the target takes no `+`.
  bool raw_pointer_type(Cursor& c, Type& out) {
    out.shape = TypeShape::RawPointer;
    c = c.next();
    if (!c.ident("const") && !c.ident("mut")) return fail(c.span(), "expected `const` or `mut` after `*`");
    c = c.next();
    Type target;
    return type(c, target, Plus::Refused);
  }

  // `<T as Trait>::Name...` and `<T>::Name...`.
  bool qualified_path_type(Cursor& c, Type& out) {
    out.shape = TypeShape::QualifiedPath;
    c = c.next();
    Type self_ty;
    if (!type(c, self_ty, Plus::Allowed)) return false;
    PathInfo pi;
    if (c.ident("as")) {
      c = c.next();
      if (!path(c, pi)) return false;
    }
    if (!c.punct('>')) return fail(c.span(), "expected `>`");
    c = c.next();
    if (!colon2(c)) return fail(c.span(), "expected `::` after a qualified path");
    c = c.next().next();
    PathInfo rest;
    if (!segment(c, rest) || !path_rest(c, rest)) return false;
    out.last_segment = rest.last;
    return true;
  }

  // The unsafe binder `unsafe<'a> &'a u8`.
  bool unsafe_binder_type(Cursor& c, Type& out, Plus plus) {
    out.shape = TypeShape::UnsafeBinder;
    c = c.next();
    if (!generic_params(c, nullptr, nullptr)) return false;
    Type inner;
    return type(c, inner, plus);
  }

  // `for<'a>` before a fn pointer or a bare trait object.
  bool binder_type(Cursor& c, Type& out, Plus plus) {
    // The binder is read once and what follows is read from after it: reading it again for the fn
    // pointer or the bound would double the work at every level of binders nested in binders.
    if (!binder(c)) return false;
    if (c.ident("fn") || c.ident("unsafe") || c.ident("extern")) return fn_ptr(c, out);
    out.shape = TypeShape::TraitObject;
    BoundsInfo bi;
    if (!trait_bound(c, bi)) return false;
    if (plus == Plus::Allowed && c.punct('+')) {
      bi.plus = true;
      c = c.next();
      if (!bounds(c, bi)) return false;
    }
    out.needs_parens_after_prefix = bi.plus;
    return true;
  }

  // A path, which may turn out to be a macro call (`ty!(...)`) or, where `+` is allowed, the first bound of
  // a bare trait object (`Send + Sync`).
  bool path_type(Cursor& c, Type& out, Plus plus, PathInfo* pi_out) {
    if (c.ident() && never_a_segment(c->text())) return fail(c.span(), "expected type");
    PathInfo pi;
    if (!path(c, pi)) return false;
    if (c.punct('!') && !pi.args &&
        (c.next().group(Delimiter::Parenthesis) || c.next().group(Delimiter::Bracket) ||
         c.next().group(Delimiter::Brace))) {
      out.shape = TypeShape::Macro;
      c = c.next().next();
      return true;
    }
    if (plus == Plus::Allowed && c.punct('+')) {
      out.shape = TypeShape::TraitObject;
      c = c.next();
      BoundsInfo bi;
      out.needs_parens_after_prefix = true;
      return bounds(c, bi);
    }
    out.shape = TypeShape::Path;
    out.last_segment = pi.last;
    if (pi_out) *pi_out = pi;
    return true;
  }

  // `dyn Bounds` / `impl Bounds`. Where the grammar takes no `+` (after `&`, `*const`, `->`), exactly one
  // bound, and a following `+` is the classic ambiguity that must be parenthesised.
  bool object(Cursor& c, Type& out, Plus plus, bool is_dyn) {
    SpanId kw = c->span;
    out.shape = is_dyn ? TypeShape::TraitObject : TypeShape::ImplTrait;
    c = c.next();
    BoundsInfo bi;
    if (plus == Plus::Allowed) {
      if (!bounds(c, bi)) return false;
    } else {
      if (!can_start_bound(c)) return fail(c.span(), "expected bound");
      if (!bound(c, bi)) return false;
      if (c.punct('+')) return fail(c.span(), "ambiguous `+` in a type: put the trait object in parentheses");
    }
    if (bi.count == 0) return fail(c.span(), "expected bound");
    if (is_dyn && bi.traits == 0) return fail(kw, "a trait object needs at least one trait");
    if (is_dyn && bi.relaxed) return fail(kw, "`?Trait` is not permitted in trait object types");
    out.needs_parens_after_prefix = bi.plus;
    return true;
  }

  bool fn_ptr(Cursor& c, Type& out) {
    out.shape = TypeShape::FnPtr;
    if (at_binder(c) && !binder(c)) return false;
    bool was_unsafe = false;
    if (c.ident("unsafe")) {
      was_unsafe = true;
      c = c.next();
    }
    if (c.ident("extern")) {
      c = c.next();
      if (!c.eof() && c->is_literal()) {
        LitKind k = c->lit_kind();
        if ((k != LitKind::Str && k != LitKind::RawStr) || !literal_well_formed(c->text()))
          return fail(c.span(), "expected an ABI string");
        c = c.next();
      }
      if (!c.ident("fn")) return fail(c.span(), "expected `fn`");
    }
    if (!c.ident("fn"))
      return fail(c.span(), was_unsafe ? "expected `fn` or `extern` after `unsafe`" : "expected `fn`");
    c = c.next();
    if (!c.group(Delimiter::Parenthesis)) return fail(c.span(), "expected `(`");
    if (!fn_params(c.inside())) return false;
    c = c.next();
    if (arrow(c)) {
      c = c.next().next();
      Type r;
      if (!type(c, r, Plus::Refused)) return false;
    }
    return true;
  }

  // Parameters of a function pointer. A name is whatever comes before a single `:` at angle depth 0 (the
  // compiler parses patterns there and refuses them later).
  bool fn_params(Cursor in) {
    while (!in.eof()) {
      if (!attributes(in, nullptr)) return false;
      Cursor colon;
      bool named = false;
      int angle = 0;
      bool after_minus = false;
      for (Cursor s = in; !s.eof(); s = s.next()) {
        if (angle == 0 && s.punct(',')) break;
        if (s.punct('<')) ++angle;
        if (s.punct('>') && !after_minus && angle > 0) --angle;
        after_minus = s.punct('-') && s->joint();
        if (colon2(s)) {
          s = s.next();
          continue;
        }
        if (angle == 0 && s.punct(':')) {
          colon = s;
          named = true;
          break;
        }
      }
      if (named) {
        if (colon.ptr() == in.ptr()) return fail(in.span(), "expected parameter name");
        in = colon.next();
      }
      if (dots3(in)) {
        in = in.next().next().next();
        if (in.punct(',')) in = in.next();
        if (!in.eof()) return fail(in.span(), "a variadic `...` must be the last parameter");
        return true;
      }
      Type t;
      if (!type(in, t, Plus::Allowed)) return false;
      if (in.punct(',')) {
        in = in.next();
      } else if (!in.eof()) {
        return fail(in.span(), "expected `,` or `)`");
      }
    }
    return true;
  }

  // ---- expressions ----

  // An expression up to the next `,` at depth 0 or the end of the group: a field default or a
  // discriminant. Angle brackets nest only where they cannot be comparisons: after `::` (turbofish) and at
  // the start or after an operator (a qualified path); closure parameter lists `|a, b|` hide their commas.
  // The types after `as` and after a closure's `->` are read as types, whose generic arguments hold commas
  // of their own (`x as Vec<u8, A>`, `|a| -> Vec<u8, A> { a }`).
  bool expression(Cursor& c, TokenSlice& out) {
    Cursor start = c;
    int angle = 0;
    bool operand = false;  // the previous tree ends an operand, so `<` there compares or shifts
    bool closure = false;  // inside `|...|`
    bool after_minus = false;
    const Token* prev = nullptr;
    while (!c.eof()) {
      const Token& t = *c;
      if (angle == 0 && !closure && t.is_punct(',')) break;
      bool joint_next_same = t.is_punct() && t.joint() && !c.next().eof() && c.next()->is_punct(t.punct_char());
      bool closure_params_end = false;  // `|` closing a parameter list, or the empty list `||`
      if (t.is_punct('<')) {
        bool path_args = prev && prev->is_punct(':');
        if (angle > 0 || path_args || !operand) {
          ++angle;
        } else if (joint_next_same) {
          c = c.next();  // `<<` shift
        }
        operand = false;
      } else if (t.is_punct('>')) {
        if (angle > 0 && !after_minus) {
          --angle;
          operand = true;  // closed arguments end a path
        } else {
          operand = false;
        }
      } else if (t.is_punct('|')) {
        if (closure) {
          closure = false;
          closure_params_end = true;
        } else if (joint_next_same) {
          closure_params_end = !operand;  // an empty parameter list, or else a logical or
          c = c.next();
        } else if (!operand) {
          closure = true;
        }
        operand = false;
      } else if (t.is_ident("as")) {
        c = c.next();
        Type target;
        if (!type(c, target, Plus::Refused)) return false;
        operand = true;
        after_minus = false;
        prev = nullptr;
        continue;
      } else if (t.is_ident() || t.is_literal() || t.is_group()) {
        // `async` before a closure (`async |a| ..`, `async move || ..`) starts it; elsewhere (a name in
        // edition 2015) it is an operand like any other. An edition-2015 `async | b` is taken for a closure
        // and refused as unsupported.
        const bool closure_prefix = t.is_ident("async") && (c.next().punct('|') || c.next().ident("move"));
        operand = !(t.is_ident("move") || t.is_ident("return") || t.is_ident("in") || t.is_ident("if") ||
                    t.is_ident("match") || t.is_ident("while") || t.is_ident("else") || closure_prefix);
      } else if (t.is_punct(':') || t.is_punct('\'')) {
        // path separators and lifetime quotes keep the state of what they join
      } else {
        operand = false;
      }
      after_minus = t.is_punct('-') && t.joint();
      prev = c.ptr();
      c = c.next();
      if (closure_params_end && arrow(c)) {  // a return type, then the closure's block
        c = c.next().next();
        Type result;
        if (!type(c, result, Plus::Refused)) return false;
        prev = nullptr;
      }
    }
    if (angle != 0 || closure) return fail(start.span(), "unsupported expression");
    out = start.until(c);
    if (out.empty()) return fail(c.span(), "expected expression");
    return true;
  }

  // ---- fields, variants, items ----

  bool field_name(Cursor c) {
    if (!c.ident()) return fail(c.span(), "expected field name");
    std::string_view s = c->text();
    if (forbidden_raw(s)) return fail(c.span(), "this raw identifier is not allowed");
    if (never_a_name(s)) return fail(c.span(), "expected field name, found keyword");
    return true;
  }

  bool named_fields(Cursor in, std::vector<Field>& out) {
    while (!in.eof()) {
      Field f;
      Cursor start = in;
      if (!attributes(in, &f.attrs)) return false;
      if (!visibility(in, f.vis, VisPlace::NamedField)) return false;
      if (in.ident("unsafe") && in.next().ident()) {
        if (in.next().ident("pub")) return fail(in.next().span(), "`unsafe` must come after the visibility");
        f.unsafe_token = in.ptr();
        in = in.next();
      }
      if (!field_name(in)) return false;
      f.ident = in.ptr();
      in = in.next();
      if (!single_colon(in)) return fail(in.span(), "expected `:`");
      f.colon = in.ptr();
      in = in.next();
      if (!type(in, f.ty, Plus::Allowed)) return false;
      if (in.punct('=')) {
        f.eq = in.ptr();
        in = in.next();
        if (!expression(in, f.default_value)) return false;
      }
      f.tokens = start.until(in);
      out.push_back(std::move(f));
      if (in.eof()) break;
      if (!in.punct(',')) return fail(in.span(), "expected `,`");
      in = in.next();
    }
    return true;
  }

  bool tuple_fields(Cursor in, std::vector<Field>& out) {
    while (!in.eof()) {
      Field f;
      Cursor start = in;
      if (!attributes(in, &f.attrs)) return false;
      if (!visibility(in, f.vis, VisPlace::TupleField)) return false;
      if (!type(in, f.ty, Plus::Allowed)) return false;
      f.tokens = start.until(in);
      out.push_back(std::move(f));
      if (in.eof()) break;
      if (!in.punct(',')) return fail(in.span(), "expected `,`");
      in = in.next();
    }
    return true;
  }

  bool variants(Cursor in, std::vector<Variant>& out) {
    while (!in.eof()) {
      Variant v;
      Cursor start = in;
      if (!attributes(in, &v.attrs)) return false;
      if (!visibility(in, v.vis, VisPlace::NamedField)) return false;
      if (!field_name(in)) return false;
      v.ident = in.ptr();
      in = in.next();
      if (in.group(Delimiter::Brace)) {
        v.fields_kind = FieldsKind::Named;
        v.body = in.ptr();
        if (!named_fields(in.inside(), v.fields)) return false;
        in = in.next();
      } else if (in.group(Delimiter::Parenthesis)) {
        v.fields_kind = FieldsKind::Unnamed;
        v.body = in.ptr();
        if (!tuple_fields(in.inside(), v.fields)) return false;
        in = in.next();
      }
      if (in.punct('=')) {
        v.eq = in.ptr();
        in = in.next();
        if (!expression(in, v.discriminant)) return false;
      }
      v.tokens = start.until(in);
      out.push_back(std::move(v));
      if (in.eof()) break;
      if (!in.punct(',')) return fail(in.span(), "expected `,`");
      in = in.next();
    }
    return true;
  }

  // `where` predicates up to the item's body or `;`.
  bool where_clause(Cursor& c, Generics& g) {
    g.where_token = c.ptr();
    c = c.next();
    Cursor start = c;
    for (;;) {
      if (c.eof() || c.punct(';') || c.group(Delimiter::Brace)) break;
      if (!attributes(c, nullptr)) return false;
      if (at_lifetime(c) || c.punct('\'')) {
        if (!lifetime(c)) return false;
        if (!single_colon(c)) return fail(c.span(), "expected `:`");
        c = c.next();
        if (!lifetime_bounds(c)) return false;
      } else {
        if (at_binder(c)) {
          // A binder before the bounded type, unless it begins a fn pointer type.
          Cursor after = c;
          if (!binder(after)) return false;
          if (!(after.ident("fn") || after.ident("unsafe") || after.ident("extern"))) c = after;
        }
        Type t;
        if (!type(c, t, Plus::Allowed)) return false;
        if (!single_colon(c)) return fail(c.span(), "expected `:`");
        c = c.next();
        BoundsInfo bi;
        if (!bounds(c, bi)) return false;
      }
      if (c.punct(',')) {
        c = c.next();
        continue;
      }
      if (!(c.eof() || c.punct(';') || c.group(Delimiter::Brace))) return fail(c.span(), "expected `,`");
    }
    g.where_predicates = start.until(c);
    return true;
  }

  bool derive_input(Cursor c, DeriveInput& out) {
    if (!attributes(c, &out.attrs)) return false;
    if (!visibility(c, out.vis, VisPlace::Item)) return false;
    if (c.ident("struct")) {
      out.kind = DataKind::Struct;
    } else if (c.ident("enum")) {
      out.kind = DataKind::Enum;
    } else if (c.ident("union")) {
      out.kind = DataKind::Union;
    } else {
      return fail(c.span(), "expected `struct`, `enum` or `union`");
    }
    out.keyword = c.ptr();
    c = c.next();
    if (!c.ident()) return fail(c.span(), "expected identifier");
    if (!name_ok(c)) return false;
    out.ident = c.ptr();
    c = c.next();
    if (c.punct('<')) {
      out.generics.lt = c.ptr();
      if (!generic_params(c, &out.generics.params, &out.generics.gt)) return false;
    }
    if (c.ident("where") && !where_clause(c, out.generics)) return false;
    switch (out.kind) {
      case DataKind::Struct:
        if (c.group(Delimiter::Brace)) {
          out.fields_kind = FieldsKind::Named;
          out.body = c.ptr();
          if (!named_fields(c.inside(), out.fields)) return false;
          c = c.next();
        } else if (c.group(Delimiter::Parenthesis) && !out.generics.where_token) {
          out.fields_kind = FieldsKind::Unnamed;
          out.body = c.ptr();
          if (!tuple_fields(c.inside(), out.fields)) return false;
          c = c.next();
          if (c.ident("where") && !where_clause(c, out.generics)) return false;
          if (!c.punct(';')) return fail(c.span(), "expected `;`");
          c = c.next();
        } else if (c.punct(';')) {
          out.fields_kind = FieldsKind::Unit;
          c = c.next();
        } else {
          return fail(c.span(), out.generics.where_token ? "expected `{` or `;`" : "expected `{`, `(` or `;`");
        }
        break;
      case DataKind::Enum:
        if (!c.group(Delimiter::Brace)) return fail(c.span(), "expected `{`");
        out.body = c.ptr();
        if (!variants(c.inside(), out.variants)) return false;
        c = c.next();
        break;
      case DataKind::Union:
        if (!c.group(Delimiter::Brace)) return fail(c.span(), "expected `{`");
        out.fields_kind = FieldsKind::Named;
        out.body = c.ptr();
        if (!named_fields(c.inside(), out.fields)) return false;
        c = c.next();
        break;
    }
    if (!c.eof()) return fail(c.span(), "unexpected token after the item");
    return true;
  }

 private:
  Diagnostic& err_;
  bool failed_ = false;
  int depth_ = 0;
};

}  // namespace

bool parse_derive_input(Cursor input, DeriveInput& out, Diagnostic& err) {
  out = DeriveInput{};
  Parser p(err);
  return p.derive_input(input, out);
}

}  // namespace bk
