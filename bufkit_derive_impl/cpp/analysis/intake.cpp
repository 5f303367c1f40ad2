#include "analysis/intake.h"

#include "analysis/shader_attr.h"
#include "syntax/check.h"

namespace bk {

const std::vector<Field>* get_named_struct_fields(const DeriveInput& input, Diagnostic& err) {
  if (input.kind == DataKind::Struct && input.fields_kind == FieldsKind::Named && !input.fields.empty()) {
    // Every later step names fields by their identifiers; a named field without one is the parser's fault.
    for (const Field& f : input.fields) BK_CHECK(f.ident != nullptr, "named field without an identifier");
    return &input.fields;
  }
  // The call site is where the compiler shows the derive invocation itself: the struct as a whole is
  // what is wrong, not one of its tokens.
  err = error_at(kCallSite, "Only non empty structs with named fields are supported!");
  return nullptr;
}

void check_not_packed(const DeriveInput& input, Errors& errors) {
  for (const Attribute& attr : input.attrs) {
    const Token* path = nullptr;
    Cursor args;
    if (!split_helper_attr(attr, "repr", path, args)) continue;
    if (args.group(Delimiter::None) && args.next().eof()) args = unwrap_invisible(args);
    if (args.eof() || !args.group(Delimiter::Parenthesis)) continue;
    for (Cursor c = args.inside(); !c.eof(); c.bump()) {
      const Cursor hint = c.group(Delimiter::None) ? unwrap_invisible(c) : c;
      if (!hint.ident("packed")) continue;
      errors.append(error_at(hint.span(),
                             "`repr(packed)` is not supported: the derived code borrows every field, which a packed "
                             "struct does not allow, and the buffers lay the struct out by WGSL's rules whatever its "
                             "Rust layout; remove `packed`"));
      return;
    }
  }
}

}  // namespace bk
