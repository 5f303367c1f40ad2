// bufkit-survey FILE...: runs the derive-input parser over every struct, enum and union definition in the
// given Rust files (at any depth: modules, function bodies, impl blocks; not inside macro bodies, whose
// tokens need not be Rust items) and reports how many parse. Each
// failure is printed as `FILE:LINE:COL: MESSAGE` (at the parser's diagnostic) so that it can be looked at.
// A file that does not lex is counted and skipped. Exit status 0 when every item parsed, 1 otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"

namespace {

bool read_file(const char* path, std::string& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

struct Counts {
  std::size_t files = 0, unlexable = 0, items = 0, parsed = 0;
};

// Where the item that owns the keyword at `k` starts: back over its visibility and outer attributes.
// `trees` holds the trees of the level before the keyword.
const bk::Token* item_start(const std::vector<const bk::Token*>& trees, const bk::Token* k) {
  std::size_t i = trees.size();
  if (i >= 2 && trees[i - 1]->is_group(bk::Delimiter::Parenthesis) && trees[i - 2]->is_ident("pub"))
    i -= 2;
  else if (i >= 1 && trees[i - 1]->is_ident("pub"))
    i -= 1;
  while (i >= 2 && trees[i - 1]->is_group(bk::Delimiter::Bracket) && trees[i - 2]->is_punct('#')) i -= 2;
  return i == trees.size() ? k : trees[i];
}

// Where the item ends: after its body (the first brace group after the name outside angle brackets, or
// the `;` of a unit or tuple struct). Brace groups that are const arguments (`<{ N * 2 }>`), defaults
// (`= { 3 }`) or macro bodies (`ty!{u8}`) are passed over.
const bk::Token* item_end(const bk::Token* k, const bk::Token* level_end) {
  const bk::Token* prev = k;
  int angles = 0;
  for (const bk::Token* q = k->after(); q < level_end; prev = q, q = q->after()) {
    if (q->is_punct(';') && angles <= 0) return q->after();
    if (q->is_punct('<')) ++angles;
    if (q->is_punct('>') && !(prev->is_punct('-') && prev->joint())) --angles;
    bool argument = angles > 0 || prev->is_punct('=') || prev->is_punct('!');
    if (q->is_group(bk::Delimiter::Brace) && !argument) return q->after();
  }
  return level_end;
}

void survey_level(const bk::Token* begin, const bk::Token* end, const char* path, const std::vector<bk::LineCol>& pos,
                  Counts& c, bool show) {
  // An explicit work list instead of recursion: files nest groups deeply.
  std::vector<std::pair<const bk::Token*, const bk::Token*>> work{{begin, end}};
  while (!work.empty()) {
    auto [b, e] = work.back();
    work.pop_back();
    std::vector<const bk::Token*> trees;
    for (const bk::Token* t = b; t < e; trees.push_back(t), t = t->after()) {
      // Macro bodies (`m! { ... }`, `macro_rules! m { ... }`) hold tokens, not items.
      bool macro_body = t > b && (t[-1].is_punct('!') || (t - b >= 2 && t[-1].is_ident() && t[-2].is_punct('!')));
      if (t->is_group() && !macro_body) work.push_back({t + 1, t->group_end()});
      bool keyword = t->is_ident("struct") || t->is_ident("enum") ||
                     (t->is_ident("union") && t->after() < e && t->after()->is_ident() && t->after()->after() < e &&
                      (t->after()->after()->is_group(bk::Delimiter::Brace) || t->after()->after()->is_punct('<') ||
                       t->after()->after()->is_ident("where")));
      if (!keyword || t->after() >= e || !t->after()->is_ident()) continue;
      // `struct` as a path segment or after `$` in a macro body is no item.
      if (t > b && (t[-1].is_punct('$') || t[-1].is_punct(':'))) continue;
      const bk::Token* s = item_start(trees, t);
      const bk::Token* f = item_end(t, e);
      ++c.items;
      bk::DeriveInput input;
      bk::Diagnostic err;
      bk::TokenSlice slice{s, f};
      if (bk::parse_derive_input(bk::Cursor(slice, f < e ? f->span : bk::kCallSite), input, err)) {
        ++c.parsed;
      } else if (show) {
        bk::LineCol at = err.start < pos.size() ? pos[err.start] : bk::LineCol{};
        std::printf("%s:%u:%u: %s\n", path, at.line, at.col, err.message.c_str());
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Counts c;
  bool show = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--quiet") {
      show = false;
      continue;
    }
    std::string src;
    if (!read_file(argv[i], src)) {
      std::fprintf(stderr, "%s: cannot read\n", argv[i]);
      continue;
    }
    ++c.files;
    bk::TokenStream tokens;
    std::vector<bk::LineCol> pos;
    bk::LexError err;
    bk::Arena arena;
    if (!bk::lex(src, tokens, &pos, &err, 1, &arena)) {
      ++c.unlexable;
      if (show) std::printf("%s:%u:%u: (lex) %s\n", argv[i], err.at.line, err.at.col, err.message.c_str());
      continue;
    }
    survey_level(tokens.tokens.data(), tokens.tokens.data() + tokens.size(), argv[i], pos, c, show);
  }
  std::printf("files: %zu (not lexed: %zu); items: %zu; parsed: %zu; failed: %zu\n", c.files, c.unlexable, c.items,
              c.parsed, c.items - c.parsed);
  return c.parsed == c.items ? 0 : 1;
}
