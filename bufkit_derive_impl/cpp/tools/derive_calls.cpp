#include "tools/derive_calls.h"

namespace bk {
namespace tool {

namespace {

bool is_outer_attribute(Cursor c) { return c.punct('#') && !c.next().eof() && c.next().group(Delimiter::Bracket); }

// The parenthesised list of `#[derive(...)]` (the attribute's path may be qualified: any path ending in
// `derive`), given the attribute's bracket; eof when the attribute is no derive.
bool derive_list(const Token* bracket, Cursor& list) {
  Cursor in(bracket + 1, bracket->group_end(), bracket->group_end()->span);
  const Token* last = nullptr;
  while (!in.eof() && (in->is_ident() || in->is_punct(':'))) {
    if (in->is_ident()) last = in.ptr();
    in = in.next();
  }
  if (!last || !last->is_ident("derive") || !in.group(Delimiter::Parenthesis) || !in.next().eof()) return false;
  list = in.inside();
  return true;
}

struct Named {
  DeriveKind kind;
  const Token* first;  // the path's first token: the compiler places the call site on the whole path
};

bool ours(const Token* segment, DeriveKind& kind) {
  if (!segment) return false;
  if (segment->is_ident("ShaderType")) {
    kind = DeriveKind::ShaderType;
  } else if (segment->is_ident("WgslStruct")) {
    kind = DeriveKind::WgslStruct;
  } else if (segment->is_ident("VertexLayout")) {
    kind = DeriveKind::VertexLayout;
  } else {
    return false;
  }
  return true;
}

// The paths of the list that name one of our derives, left to right.
std::vector<Named> our_derives(Cursor list) {
  std::vector<Named> found;
  const Token* first = nullptr;    // the current path's first token
  const Token* segment = nullptr;  // its last identifier so far
  auto end_path = [&] {
    DeriveKind kind;
    if (ours(segment, kind)) found.push_back({kind, first});
    first = segment = nullptr;
  };
  for (; !list.eof(); list = list.next()) {
    if (list->is_punct(',')) {
      end_path();
    } else if (list->is_ident() || list->is_punct(':')) {
      if (!first) first = list.ptr();
      if (list->is_ident()) segment = list.ptr();
    } else {
      // Not a plain path (generic arguments and the like): it names no derive.
      first = segment = nullptr;
      while (!list.eof() && !list->is_punct(',')) list = list.next();
      if (list.eof()) break;
    }
  }
  end_path();
  return found;
}

struct Item {
  const Token* begin = nullptr;
  const Token* end = nullptr;
  const Token* name = nullptr;
  std::vector<const Token*> derives;  // the `#` of each derive attribute, top to bottom
  struct Call {
    Named named;
    std::size_t attribute;  // index into `derives`
  };
  std::vector<Call> calls;
};

// Tries to read an item at `c`, the first of a run of outer attributes. On success `item` covers the
// attributes through the item's body.
bool read_item(Cursor c, Item& item) {
  item = Item();
  item.begin = c.ptr();
  while (is_outer_attribute(c)) {
    const Token* pound = c.ptr();
    c = c.next();
    Cursor list;
    if (derive_list(c.ptr(), list)) {
      for (const Named& n : our_derives(list)) item.calls.push_back({n, item.derives.size()});
      item.derives.push_back(pound);
    }
    c = c.next();
  }
  if (item.calls.empty()) return false;
  // Visibility: `pub`, `pub(...)`, or an invisible group a macro left there.
  if (c.ident("pub")) {
    c = c.next();
    if (c.group(Delimiter::Parenthesis)) c = c.next();
  } else if (c.group(Delimiter::None)) {
    c = c.next();
  }
  if (!(c.ident("struct") || c.ident("enum") || c.ident("union"))) return false;
  c = c.next();
  if (!c.ident()) return false;
  item.name = c.ptr();
  c = c.next();
  // The body ends the item: a brace group outside the generics, or a `;` (unit and tuple structs).
  int angles = 0;
  const Token* prev = nullptr;
  while (!c.eof()) {
    const Token* t = c.ptr();
    c = c.next();
    if (t->is_punct('<')) {
      ++angles;
    } else if (t->is_punct('>') && !(prev && prev->is_punct('-') && prev->joint())) {
      if (angles > 0) --angles;
    } else if (angles == 0 && (t->is_punct(';') || t->is_group(Delimiter::Brace))) {
      break;
    }
    prev = t;
  }
  item.end = c.ptr();
  return true;
}

// Every item in source order, found by walking all token trees with an explicit stack.
std::vector<Item> find_items(const TokenStream& file) {
  std::vector<Item> items;
  struct Level {
    Cursor c;
    bool after_attribute;  // the trees before this one at this level end with an outer attribute
  };
  std::vector<Level> stack;
  stack.push_back({file.cursor(), false});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.c.eof()) {
      stack.pop_back();
      continue;
    }
    Cursor c = level.c;
    if (is_outer_attribute(c)) {
      // Only the first attribute of a run starts an item; the others are part of it.
      Item item;
      if (!level.after_attribute && read_item(c, item)) items.push_back(item);
      level.c = c.next().next();
      level.after_attribute = true;
      stack.push_back({c.next().inside(), false});
      continue;
    }
    level.c = c.next();
    level.after_attribute = false;
    if (c->is_group()) stack.push_back({c.inside(), false});
  }
  return items;
}

}  // namespace

const char* derive_name(DeriveKind kind) {
  switch (kind) {
    case DeriveKind::WgslStruct: return "WgslStruct";
    case DeriveKind::VertexLayout: return "VertexLayout";
    case DeriveKind::ShaderType: break;
  }
  return "ShaderType";
}

std::vector<DeriveCall> find_derive_calls(const TokenStream& file) {
  std::vector<DeriveCall> calls;
  for (const Item& item : find_items(file)) {
    for (const Item::Call& call : item.calls) {
      DeriveCall& out = calls.emplace_back();
      out.kind = call.named.kind;
      out.name = item.name;
      out.call_site = call.named.first;
      // The derive attributes through this call's own have been expanded by the time it runs.
      const Token* const* gone = item.derives.data();
      const Token* const* gone_end = gone + call.attribute + 1;
      for (const Token* t = item.begin; t != item.end;) {
        if (gone != gone_end && t == *gone) {
          ++gone;
          t = t->after()->after();  // the `#` and its bracket
          continue;
        }
        out.input.append(TokenSlice{t, t->after()});
        t = t->after();
      }
    }
  }
  return calls;
}

}  // namespace tool
}  // namespace bk
