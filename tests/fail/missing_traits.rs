// A field whose type lacks a trait the layout needs is reported at that field's type; the implementations'
// where clauses, which name the same bounds, are rejected at the derive as well.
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

// expect: 5:10: `bool: ShaderSize`
// expect: 8:11: `bool: ShaderSize`
// expect: 12:10: `Vec<u32>: ShaderSize`
// expect: 14:8: `Vec<u32>: ShaderSize`
// expect: 18:10: `u32: CalculateSizeFor`
// expect: 18:10: `u32: RuntimeSizedArray`
// expect: 22:8: `u32: RuntimeSizedArray`
