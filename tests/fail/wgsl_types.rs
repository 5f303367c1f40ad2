// A field whose type has no WGSL spelling, and a WGSL struct without its layout, are errors at the field's
// type and at the derive.
use bufkit::{ShaderType, WgslStruct};

#[derive(ShaderType)]
struct Plain {
    a: u32,
}

#[derive(ShaderType, WgslStruct)]
struct UsesPlain {
    inner: Plain,
//~        ^ `Plain` has no WGSL spelling
    many: [Plain; 2],
//~       ^ `Plain` has no WGSL spelling
}

#[derive(WgslStruct)]
struct NoLayout {
//~    ^ `NoLayout` is not a type that a shader can share with the host
    a: u32,
}

fn main() {}
