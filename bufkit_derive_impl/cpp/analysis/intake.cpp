#include "analysis/intake.h"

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

}  // namespace bk
