#include "syntax/printer.h"

namespace bk {

namespace {

char open_char(std::uint8_t delimiter) {
  switch (static_cast<Delimiter>(delimiter)) {
    case Delimiter::Parenthesis: return '(';
    case Delimiter::Brace: return '{';
    case Delimiter::Bracket: return '[';
    default: return 0;
  }
}

char close_char(std::uint8_t delimiter) {
  switch (static_cast<Delimiter>(delimiter)) {
    case Delimiter::Parenthesis: return ')';
    case Delimiter::Brace: return '}';
    case Delimiter::Bracket: return ']';
    default: return 0;
  }
}

}  // namespace

// One pass over the flat entries: End entries say where a group closes, so nesting needs no stack and no
// recursion, however deep the input is.
std::string to_canonical(TokenSlice tokens) {
  std::string out;
  std::size_t estimate = 0;
  for (const Token* t = tokens.begin; t != tokens.end; ++t) estimate += t->text_len + 2;
  out.reserve(estimate);

  // Whether a space goes before the next printed piece: always, except at the start and right after a
  // joint punct, whose glue lasts only until the group it sits in closes. An invisible group's opening keeps
  // the glue (its first token is the next token of the same group as printed), its closing drops it.
  bool space = false;
  auto piece = [&](const char* text, std::size_t len) {
    if (space) out.push_back(' ');
    out.append(text, len);
  };

  for (const Token* t = tokens.begin; t != tokens.end; ++t) {
    switch (t->kind) {
      case TokenKind::Group: {
        const char c = open_char(t->sub);
        if (c == 0) continue;  // invisible: its contents alone
        piece(&c, 1);
        space = true;
        break;
      }
      case TokenKind::End: {
        const char c = close_char(t->sub);
        if (c != 0) {
          space = !out.empty();
          piece(&c, 1);
        }
        space = !out.empty();
        break;
      }
      case TokenKind::Punct:
        piece(t->text_ptr, t->text_len);
        space = !t->joint();
        break;
      default:
        piece(t->text_ptr, t->text_len);
        space = true;
        break;
    }
  }
  return out;
}

}  // namespace bk
