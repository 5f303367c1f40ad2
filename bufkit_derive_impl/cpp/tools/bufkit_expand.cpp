// bufkit-expand [--root PATH] [--input] FILE: runs the derive on every struct, enum and union of a Rust source file
// that carries `#[derive(...)]` naming `ShaderType`, at any depth (modules, function bodies, impl blocks,
// macro bodies alike: the file is scanned as token trees, not parsed as items).
//
// For each such item, in source order, standard output gets `== NAME` and one line with the expansion as
// canonical token text. Every compile-error invocation in an expansion is reported on standard error as
// `FILE:LINE:COL: error: MESSAGE` at its start span; tokens the derive writes itself (the call site) are
// placed where the compiler places them: at the path naming `ShaderType` in the item's derive attribute
// (at `bufkit` in `#[derive(bufkit::ShaderType)]`).
//
// With `--input`, each item's line shows instead the tokens the derive would be handed (the item without
// the derive attributes that name `ShaderType`), and nothing is expanded.
//
// Exit status: 0 when no item produced an error, 1 when any did, 2 when the file cannot be read or lexed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "derive.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/literal.h"
#include "syntax/printer.h"
#include "syntax/token_stream.h"

namespace {

using bk::Cursor;
using bk::Delimiter;
using bk::LineCol;
using bk::SpanId;
using bk::Token;
using bk::TokenSlice;
using bk::TokenStream;

bool read_file(const char* path, std::string& out, std::string& why) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  if (!ok) why = std::strerror(errno);
  std::fclose(f);
  return ok;
}

// One item to expand: where it is in the file's tokens, which attributes to leave out, and the
// `ShaderType` word that stands for the call site.
struct Item {
  const Token* begin = nullptr;
  const Token* end = nullptr;
  std::vector<const Token*> removed;  // the `#` of each derive attribute naming ShaderType
  const Token* name = nullptr;
  const Token* shader_type = nullptr;  // the start of the derive's path that names it: the call site
};

// The first token of the path in `derive(...)`'s parentheses that names `ShaderType` (its last segment
// reads so: `ShaderType`, `bufkit::ShaderType`, `::bufkit::ShaderType`), or null. The compiler places the
// derive's call site on that whole path, so errors at the call site start where the path starts.
const Token* shader_type_in_derive(const Token* bracket) {
  Cursor in(bracket + 1, bracket->group_end(), bracket->group_end()->span);
  // The attribute's path: `derive`, or any path ending in it.
  const Token* last = nullptr;
  while (!in.eof() && (in->is_ident() || in->is_punct(':'))) {
    if (in->is_ident()) last = in.ptr();
    in = in.next();
  }
  if (!last || !last->is_ident("derive") || !in.group(Delimiter::Parenthesis) || !in.next().eof()) return nullptr;
  Cursor list = in.inside();
  const Token* first = nullptr;    // the current path's first token
  const Token* segment = nullptr;  // its last identifier so far
  for (; !list.eof(); list = list.next()) {
    if (list->is_punct(',')) {
      if (segment && segment->is_ident("ShaderType")) return first;
      first = segment = nullptr;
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
  return segment && segment->is_ident("ShaderType") ? first : nullptr;
}

bool is_outer_attribute(Cursor c) { return c.punct('#') && !c.next().eof() && c.next().group(Delimiter::Bracket); }

// Tries to read an item at `c`, the first of a run of outer attributes. On success `item` covers the
// attributes through the item's body.
bool read_item(Cursor c, Item& item) {
  item = Item();
  item.begin = c.ptr();
  while (is_outer_attribute(c)) {
    const Token* pound = c.ptr();
    c = c.next();
    if (const Token* st = shader_type_in_derive(c.ptr())) {
      item.removed.push_back(pound);
      if (!item.shader_type) item.shader_type = st;
    }
    c = c.next();
  }
  if (!item.shader_type) return false;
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

struct Reporter {
  const char* file;
  const std::vector<LineCol>& positions;
  SpanId root_first;  // spans from here on belong to the root path, which has the call site's span
  LineCol call_site;

  LineCol where(SpanId span) const {
    if (span == bk::kCallSite || span >= root_first || span >= positions.size() || positions[span].line == 0)
      return call_site;
    return positions[span];
  }
};

// Reports each `:: core :: compile_error ! { "message" }` of `out`, at any depth. Returns how many.
std::size_t report_compile_errors(const TokenStream& out, const Reporter& r) {
  std::size_t count = 0;
  const Token* begin = out.tokens.data();
  const Token* end = begin + out.tokens.size();
  for (const Token* t = begin; t != end; ++t) {
    const Token* p = t;
    auto take = [&](auto pred) {
      if (p == end || !pred(*p)) return false;
      ++p;
      return true;
    };
    auto colon2 = [&] {
      return take([](const Token& x) { return x.is_punct(':') && x.joint(); }) &&
             take([](const Token& x) { return x.is_punct(':'); });
    };
    const Token* start = p;
    if (p->is_punct(':') && !colon2()) continue;
    if (!take([](const Token& x) { return x.is_ident("core"); }) || !colon2() ||
        !take([](const Token& x) { return x.is_ident("compile_error"); }) ||
        !take([](const Token& x) { return x.is_punct('!'); }))
      continue;
    if (p == end || !(p->is_group(Delimiter::Brace) || p->is_group(Delimiter::Parenthesis)) || p->extent != 3 ||
        !p[1].is_literal())
      continue;
    std::string message;
    if (!bk::unescape_string(p[1].text(), message)) message.assign(p[1].text());
    LineCol at = r.where(start->span);
    std::fprintf(stderr, "%s:%u:%u: error: %s\n", r.file, at.line, at.col, message.c_str());
    ++count;
    t = p + 2;
  }
  return count;
}

int usage() {
  std::fprintf(stderr, "usage: bufkit-expand [--root PATH] [--input] FILE\n");
  return 2;
}

int run(int argc, char** argv) {
  std::string root_text = "::bufkit";
  const char* path = nullptr;
  bool show_input = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--root") {
      if (++i == argc) return usage();
      root_text = argv[i];
    } else if (arg == "--input") {
      show_input = true;
    } else if (arg.rfind("--root=", 0) == 0) {
      root_text = arg.substr(7);
    } else if (arg == "--") {
      if (i + 2 != argc || path) return usage();
      path = argv[i + 1];
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage();
    } else if (path) {
      return usage();
    } else {
      path = argv[i];
    }
  }
  if (!path) return usage();

  std::string src, why;
  if (!read_file(path, src, why)) {
    std::fprintf(stderr, "bufkit-expand: cannot read %s: %s\n", path, why.c_str());
    return 2;
  }
  // The compiler reads CRLF line ends as LF, inside literals too; columns do not change.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < src.size(); ++i)
    if (!(src[i] == '\r' && i + 1 < src.size() && src[i + 1] == '\n')) src[kept++] = src[i];
  src.resize(kept);
  bk::Arena file_arena;
  TokenStream file;
  std::vector<LineCol> positions;
  bk::LexError err;
  if (!bk::lex(src, file, &positions, &err, 1, &file_arena)) {
    std::fprintf(stderr, "%s:%u:%u: error: %s\n", path, err.at.line, err.at.col, err.message.c_str());
    return 2;
  }
  const SpanId root_first = static_cast<SpanId>(file.size() + 1);
  TokenStream root;
  std::vector<LineCol> root_positions;
  if (!bk::lex(root_text, root, &root_positions, &err, root_first, &file_arena)) {
    std::fprintf(stderr, "bufkit-expand: --root %s: %u:%u: %s\n", root_text.c_str(), err.at.line, err.at.col,
                 err.message.c_str());
    return 2;
  }

  bool any_error = false;
  for (const Item& item : find_items(file)) {
    TokenStream input;
    for (const Token* t = item.begin; t != item.end;) {
      bool removed = false;
      for (const Token* r : item.removed) removed = removed || r == t;
      if (removed) {
        t = t->after()->after();  // the `#` and its bracket
        continue;
      }
      input.append(TokenSlice{t, t->after()});
      t = t->after();
    }
    std::string name(item.name->text());
    if (show_input) {
      std::printf("== %s\n%s\n", name.c_str(), bk::to_canonical(input).c_str());
      continue;
    }
    Reporter reporter{path, positions, root_first, positions[item.shader_type->span]};
    bk::Arena arena;
    TokenStream out;
    try {
      bk::expand_derive(input.slice(), root.slice(), arena, out);
    } catch (const std::exception& e) {
      std::printf("== %s\n\n", name.c_str());
      std::fprintf(stderr, "%s:%u:%u: error: bufkit: internal error in the derive: %s\n", path,
                   reporter.call_site.line, reporter.call_site.col, e.what());
      any_error = true;
      continue;
    }
    std::string text = bk::to_canonical(out);
    std::printf("== %s\n%s\n", name.c_str(), text.c_str());
    std::fflush(stdout);
    if (report_compile_errors(out, reporter) > 0) any_error = true;
  }
  return any_error ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bufkit-expand: %s\n", e.what());
    return 2;
  }
}
