// exchange-expand FILE: runs our derives on every derive call of a Rust source file through the generator's C
// entry (`bk_expand`, `bk_free`), as the Rust half of the exchange calls it: the item and the root path
// `::bufkit` in one array, entry k with span k + 1, literal kinds left for the entry to read. For each call,
// standard output gets `== NAME DERIVE` and one line with the expansion as canonical token text, or
// `failure: MESSAGE` for an internal failure. scripts/toolchains links it with the archive that the crate's
// build script writes on each platform and compares its output with this machine's.
//
// Exit status: 0, or 2 when the file cannot be read or lexed.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "exchange.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"
#include "tools/derive_calls.h"
#include "tools/lf_output.h"

namespace {

std::uint32_t wire_derive(bk::DeriveKind kind) {
  switch (kind) {
    case bk::DeriveKind::ShaderType: return BK_DERIVE_SHADER_TYPE;
    case bk::DeriveKind::WgslStruct: return BK_DERIVE_WGSL_STRUCT;
    case bk::DeriveKind::VertexLayout: return BK_DERIVE_VERTEX_LAYOUT;
  }
  return BK_DERIVE_SHADER_TYPE;
}

}  // namespace

int main(int argc, char** argv) {
  bk::tool::lf_output();
  if (argc != 2) {
    std::fprintf(stderr, "usage: exchange-expand FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "exchange-expand: cannot read %s\n", argv[1]);
    return 2;
  }
  bk::Arena arena;
  bk::TokenStream file;
  bk::LexError err;
  if (!bk::lex(src, file, nullptr, &err, 1, &arena)) {
    std::fprintf(stderr, "%s:%u:%u: error: %s\n", argv[1], err.at.line, err.at.col, err.message.c_str());
    return 2;
  }
  for (const bk::tool::DeriveCall& call : bk::tool::find_derive_calls(file)) {
    bk::TokenStream wire = call.input;
    const std::size_t root_start = wire.size();
    bk::TokenStream root;
    if (!bk::lex("::bufkit", root, nullptr, &err, 1, &arena)) return 2;
    wire.append(root.slice());
    for (std::size_t k = 0; k < wire.size(); ++k) {
      wire.tokens[k].span = static_cast<bk::SpanId>(k + 1);
      if (wire.tokens[k].kind == bk::TokenKind::Literal) wire.tokens[k].sub = 0;
    }
    BkOutput out{};
    bk_expand(wire.tokens.data(), wire.size(), root_start, wire_derive(call.kind), &out);
    std::printf("== %.*s %s\n", static_cast<int>(call.name->text().size()), call.name->text().data(),
                bk::tool::derive_name(call.kind));
    if (out.failure) {
      std::printf("failure: %.*s\n", static_cast<int>(out.failure_len), out.failure);
    } else {
      bk::TokenSlice tokens{out.tokens, out.tokens + out.len};
      std::printf("%s\n", bk::to_canonical(tokens).c_str());
    }
    bk_free(out.owner);
  }
  return 0;
}
