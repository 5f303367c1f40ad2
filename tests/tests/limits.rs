//! The generator's limits as the real compiler meets them: the nesting limit's error at its token when the
//! tokens come from the compiler (also inside a `macro_rules` fragment, whose invisible group is a level
//! of its own), and what stays within the limits compiling with the layout it should have: the deepest
//! type, long literals, a thousand fields (WGSL's own limit is 1,023 members), a thousand parameters.
//!
//! The fixtures are written here (their lines are long), each expected error as an annotation under its
//! line, and checked by the harness of `tests/src/lib.rs` like the fixture files.

use bufkit_tests::{annotation, check, write_fixtures};

const LIMIT: usize = 256;
const MESSAGE: &str = "nesting exceeds the limit of 256 levels";

fn nested(open: &str, inner: &str, close: &str, n: usize) -> String {
    format!("{}{inner}{}", open.repeat(n), close.repeat(n))
}

fn fixtures() -> Vec<(&'static str, String)> {
    let head = "#![allow(unused_parens, dead_code)]\nuse bufkit::ShaderType;\n";
    let mut list = Vec::new();

    // 255 parentheses and the u32 inside: 256 levels. The struct compiles and is a u32.
    list.push((
        "at_the_limit",
        format!(
            "{head}#[derive(ShaderType)]\nstruct S {{\n    a: {},\n}}\n\
             const _: () = assert!(<S as ShaderType>::METADATA.min_size().get() == 4);\nfn main() {{}}\n",
            nested("(", "u32", ")", LIMIT - 1)
        ),
    ));

    // One more, and 10,000: the error at the token that begins level 257 (the u32, then the 257th `(`),
    // and nothing else. The field's type starts at column 8.
    let past = |n: usize| {
        format!(
            "{head}#[derive(ShaderType)]\nstruct S {{\n    a: {},\n{}\n}}\nfn main() {{}}\n",
            nested("(", "u32", ")", n),
            annotation(8 + LIMIT as u64, MESSAGE),
        )
    };
    list.push(("past_the_limit", past(LIMIT)));
    list.push(("far_past_the_limit", past(10_000)));

    // Through `$t:ty` the type arrives in an invisible group, one level more: 254 parentheses fit, 255 do
    // not, and the error points at the u32 where the macro was called.
    list.push((
        "through_a_macro",
        format!(
            "{head}macro_rules! s {{ ($name:ident, $t:ty) => {{ #[derive(ShaderType)] struct $name {{ a: $t }} }} }}\n\
             s!(A, {});\ns!(B, {});\n{}\n\
             const _: () = assert!(<A as ShaderType>::METADATA.min_size().get() == 4);\nfn main() {{}}\n",
            nested("(", "u32", ")", LIMIT - 2),
            nested("(", "u32", ")", LIMIT - 1),
            annotation(7 + (LIMIT - 1) as u64, MESSAGE),
        ),
    ));

    // A megabyte of documentation and an attribute value of 100,000 digits.
    list.push((
        "long_literals",
        format!(
            "{head}#[derive(ShaderType)]\nstruct S {{\n    #[doc = \"{}\"]\n    #[shader(align({}16))]\n    a: u32,\n}}\n\
             const _: () = assert!(<S as ShaderType>::METADATA.alignment().get() == 16);\nfn main() {{}}\n",
            "x".repeat(1 << 20),
            "0".repeat(100_000),
        ),
    ));

    // A thousand fields, laid out one after another.
    let fields: String = (0..1000).map(|i| format!("    f{i}: u32,\n")).collect();
    list.push((
        "a_thousand_fields",
        format!(
            "{head}#[derive(ShaderType)]\nstruct S {{\n{fields}}}\n\
             const _: () = assert!(<S as ShaderType>::METADATA.min_size().get() == 4000);\n\
             const _: () = assert!(<S as ShaderType>::METADATA.extra.offsets[999] == 3996);\nfn main() {{}}\n"
        ),
    ));

    // A thousand const parameters.
    let params: Vec<String> = (0..1000).map(|i| format!("const N{i}: usize")).collect();
    list.push((
        "a_thousand_parameters",
        format!(
            "{head}#[derive(ShaderType)]\nstruct S<{}> {{\n    a: [u32; N999],\n}}\n\
             fn main() {{}}\n",
            params.join(", ")
        ),
    ));
    list
}

#[test]
fn the_compiler_meets_the_limits_where_they_are() {
    check("bufkit-limit-fixtures", &write_fixtures("bufkit-limit-fixtures", &fixtures()), "");
}
