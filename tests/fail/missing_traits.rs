// A field whose type lacks a trait the layout needs is reported at that field's type.
use bufkit::ShaderType;

#[derive(ShaderType)]
struct NotHostShareable {
    a: u32,
    flag: bool,
    c: f32,
}

#[derive(ShaderType)]
struct RuntimeSizedInTheMiddle {
    a: Vec<u32>,
    b: u32,
}

#[derive(ShaderType)]
struct NotAnArray {
    a: u32,
    #[shader(size(runtime))]
    b: u32,
}

fn main() {}

// expect: 7:11: bool
// expect: 13:8: ShaderSize
// expect: 21:8: RuntimeSizedArray
