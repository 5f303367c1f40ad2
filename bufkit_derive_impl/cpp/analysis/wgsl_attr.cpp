/*
 * Finds the WGSL name given by a list of attributes: each `wgsl` attribute is read item by item
 * with read_string_item, the first name found is kept, and a malformed or unknown item ends the
 * reading of its own attribute alone.
 */
#include "analysis/wgsl_attr.h"

#include "analysis/shader_attr.h"
#include "analysis/string_item.h"

namespace bk {

namespace {

constexpr const char* kWgslNameExpected = "expected `name = \"...\"`: the name in WGSL, as a string";

}  // namespace

bool read_wgsl_name(const std::vector<Attribute>& attrs, WgslNameAttr& out, Errors& errors) {
  bool given = false;
  for (const Attribute& attr : attrs) {
    const Token* path = nullptr;
    Cursor args;
    if (!split_helper_attr(attr, "wgsl", path, args)) continue;
    Cursor c;
    Diagnostic err;
    if (!helper_attr_list(attr, "wgsl", c, err)) {
      errors.append(std::move(err));
      continue;
    }
    while (!c.eof()) {
      StringItem value;
      const ItemRead read = read_string_item(c, "name", value, kWgslNameExpected, err);
      if (read != ItemRead::Read) {
        errors.append(read == ItemRead::Failed ? std::move(err)
                                               : error_at(value.key != nullptr ? value.key->span : c.span(),
                                                          "unknown wgsl attribute, expected `name = \"...\"`"));
        // A failed read leaves the cursor where it was, so going round again would report the same
        // item for ever.
        break;
      }
      if (given) {
        errors.append(error_at(value.value->span, "duplicate `name` attribute"));
      } else {
        out.value = value.value;
        out.name = std::move(value.text);
        given = true;
      }
    }
  }
  return given;
}

}  // namespace bk
