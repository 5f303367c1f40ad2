// WGSL names given by `#[wgsl(name = "...")]`: a reserved word keeps its Rust name under another in WGSL; a
// given name WGSL does not take, two members of one name and malformed attributes are errors at their tokens.
use bufkit::{ShaderType, WgslStruct};

#[derive(ShaderType, WgslStruct)]
#[wgsl(name = "Filter_")]
#[allow(non_camel_case_types)]
struct filter {
    #[wgsl(name = "target_")]
    target: u32,
    #[wgsl(name = "layout_")]
    layout: f32,
}

#[derive(ShaderType, WgslStruct)]
struct Renamed {
    #[wgsl(name = "loop")]
//~               ^ `loop` is a WGSL keyword and cannot name a member of a WGSL struct; choose another name
    a: u32,
    b: u32,
    #[wgsl(name = "b")]
//~               ^ `b` already names a member of this WGSL struct; give this one another name
    c: u32,
    #[wgsl(rename = "d_")]
//~        ^ unknown wgsl attribute, expected `name = "..."`
    d: u32,
    shared: u32,
//~ ^ `shared` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it, or give it another name in WGSL with `#[wgsl(name = "...")]`
}

const _: &str = <filter as bufkit::WgslStruct>::WGSL_NAME;

fn main() {
    assert_eq!(<filter as WgslStruct>::WGSL_NAME, "Filter_");
}
