// Names a WGSL shader cannot take, each reported at the name; the attribute errors of a struct that derives
// both are reported once.
use bufkit::{ShaderType, WgslStruct};

#[derive(ShaderType, WgslStruct)]
struct Keywords {
    r#loop: u32,
    var: u32,
    r#struct: f32,
    alias: u32,
    discard: u32,
}

#[derive(ShaderType, WgslStruct)]
struct Reserved {
    active: u32,
    r#type: u32,
    attribute: f32,
    NULL: u32,
    demote_to_helper: u32,
}

#[derive(ShaderType, WgslStruct)]
struct NotIdentifiers {
    __hidden: u32,
    fine_name: u32,
}

#[derive(ShaderType, WgslStruct)]
struct common {
    a: u32,
}

#[derive(ShaderType, WgslStruct)]
struct Generic<T: bufkit::ShaderType + bufkit::ShaderSize, const N: usize> {
    a: [T; N],
}

#[derive(ShaderType, WgslStruct)]
struct BadAttribute {
    #[shader(align(3))]
    a: u32,
}

fn main() {}

// expect: 7:5: `loop` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
// expect: 8:5: `var` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
// expect: 9:5: `struct` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
// expect: 10:5: `alias` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
// expect: 11:5: `discard` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
// expect: 16:5: `active` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it
// expect: 17:5: `type` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it
// expect: 18:5: `attribute` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it
// expect: 19:5: `NULL` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it
// expect: 20:5: `demote_to_helper` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it
// expect: 25:5: `__hidden` is not a WGSL identifier (WGSL keeps names starting with `__` to itself) and cannot name a member of a WGSL struct; rename it
// expect: 30:8: `common` is a reserved word in WGSL and cannot name a WGSL struct; rename it
// expect: 35:16: WGSL has no generics: `WgslStruct` takes a struct without type or const parameters
// expect: 41:21: expected a power of 2 u32 literal
