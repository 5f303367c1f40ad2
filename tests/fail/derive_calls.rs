// Our two derives named together or apart, plainly or by a qualified path: each call's own errors at the
// path naming it, and an error both calls make shown once.
use bufkit::{ShaderType, WgslStruct};

#[derive(ShaderType, bufkit::WgslStruct)]
//~      ^ Only non empty structs with named fields are supported!
//~                  ^ Only non empty structs with named fields are supported!
enum Both {
    A,
}

#[derive(Debug)]
#[derive(::bufkit::WgslStruct)]
//~      ^ Only non empty structs with named fields are supported!
struct Tuple(u32);

#[derive(bufkit::ShaderType)]
#[derive(Clone, Copy, WgslStruct)]
struct r#override {
//~    ^ `override` is a WGSL keyword and cannot name a WGSL struct; rename it
    a: u32,
    r#enable: u32,
//~ ^ `enable` is a WGSL keyword and cannot name a member of a WGSL struct; rename it
}

#[derive(WgslStruct)]
#[derive(bufkit::ShaderType)]
struct Attribute {
    #[shader(alignment(4))]
//~          ^ unknown shader attribute, expected `align` or `size`
    a: u32,
}

fn main() {}
