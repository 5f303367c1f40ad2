// bufkit-expand [--root PATH] [--input] FILE: runs our derives (`ShaderType`, `WgslStruct`, `VertexLayout`) on every
// struct, enum and union of a Rust source file whose `#[derive(...)]` names them, at any depth (modules, function
// bodies, impl blocks, macro bodies alike: the file is scanned as token trees, not parsed as items).
//
// For each call, in the order the compiler makes them (items in source order; an item's derive attributes
// top to bottom, each one's paths left to right), standard output gets `== NAME DERIVE` and one line with
// the expansion as canonical token text. Every compile-error invocation in an expansion is reported on
// standard error as `FILE:LINE:COL: error: MESSAGE` at its start span; tokens the derive writes itself (the
// call site) are placed where the compiler places them: at the path naming that derive in the item's derive
// attribute (at `bufkit` in `#[derive(bufkit::WgslStruct)]`). The compiler shows a diagnostic made twice
// (same place, same message: both derives refusing one attribute) once, and so does the tool.
//
// With `--input`, each call's line shows instead the tokens that derive would be handed (the item without
// its derive attribute and the ones above it), and nothing is expanded.
//
// Exit status: 0 when no item produced an error, 1 when any did, 2 when the file cannot be read or lexed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "derive.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/literal.h"
#include "syntax/printer.h"
#include "syntax/token_stream.h"
#include "tools/derive_calls.h"
#include "tools/lf_output.h"

namespace {

using bk::Delimiter;
using bk::LineCol;
using bk::SpanId;
using bk::Token;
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

struct Reporter {
  const char* file;
  const std::vector<LineCol>& positions;
  SpanId root_first;  // spans from here on belong to the root path, which has the call site's span
  LineCol call_site;
  std::set<std::string>& shown;  // every diagnostic printed so far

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
    std::string line = std::string(r.file) + ":" + std::to_string(at.line) + ":" + std::to_string(at.col) +
                       ": error: " + message + "\n";
    if (r.shown.insert(line).second) std::fputs(line.c_str(), stderr);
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
  std::set<std::string> shown;
  for (const bk::tool::DeriveCall& call : bk::tool::find_derive_calls(file)) {
    const std::string header = "== " + std::string(call.name->text()) + " " + bk::tool::derive_name(call.kind) + "\n";
    if (show_input) {
      std::printf("%s%s\n", header.c_str(), bk::to_canonical(call.input).c_str());
      continue;
    }
    Reporter reporter{path, positions, root_first, positions[call.call_site->span], shown};
    bk::Arena arena;
    TokenStream out;
    try {
      bk::expand_derive(call.input.slice(), root.slice(), arena, out, call.kind);
    } catch (const std::exception& e) {
      std::printf("%s\n", header.c_str());
      std::fprintf(stderr, "%s:%u:%u: error: bufkit: internal error in the derive: %s\n", path, reporter.call_site.line,
                   reporter.call_site.col, e.what());
      any_error = true;
      continue;
    }
    std::string text = bk::to_canonical(out);
    std::printf("%s%s\n", header.c_str(), text.c_str());
    std::fflush(stdout);
    if (report_compile_errors(out, reporter) > 0) any_error = true;
  }
  return any_error ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  bk::tool::lf_output();
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bufkit-expand: %s\n", e.what());
    return 2;
  }
}
