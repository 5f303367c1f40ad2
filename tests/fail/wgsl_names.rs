// Names a WGSL shader cannot take, each reported at the name; the attribute errors of a struct that derives
// both are reported once.
use bufkit::{ShaderType, WgslStruct};

#[derive(ShaderType, WgslStruct)]
struct Keywords {
    r#loop: u32,
//~ ^ `loop` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
    var: u32,
//~ ^ `var` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
    r#struct: f32,
//~ ^ `struct` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
    alias: u32,
//~ ^ `alias` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
    discard: u32,
//~ ^ `discard` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
}

#[derive(ShaderType, WgslStruct)]
struct Reserved {
    active: u32,
//~ ^ `active` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it
    r#type: u32,
//~ ^ `type` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it
    attribute: f32,
//~ ^ `attribute` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it
    NULL: u32,
//~ ^ `NULL` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it
    demote_to_helper: u32,
//~ ^ `demote_to_helper` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it
}

#[derive(ShaderType, WgslStruct)]
struct NotIdentifiers {
    __hidden: u32,
//~ ^ `__hidden` is not a WGSL identifier (WGSL keeps names starting with `__` to itself) and cannot name a member of a WGSL struct; rename it
    fine_name: u32,
}

#[derive(ShaderType, WgslStruct)]
struct common {
//~    ^ `common` is a reserved word in WGSL and cannot name a WGSL struct; rename it
    a: u32,
}

#[derive(ShaderType, WgslStruct)]
struct vec4 {
//~    ^ `vec4` is a type that WGSL predeclares, and a struct of that name would stand for it in every declaration that spells it; rename it
    f32: u32,
}

#[derive(ShaderType, WgslStruct)]
struct Generic<T: bufkit::ShaderType + bufkit::ShaderSize, const N: usize> {
//~            ^ WGSL has no generics: `WgslStruct` takes a struct without type or const parameters
    a: [T; N],
}

#[derive(ShaderType, WgslStruct)]
struct BadAttribute {
    #[shader(align(3))]
//~                 ^ expected a power of 2 u32 literal
    a: u32,
}

fn main() {}
