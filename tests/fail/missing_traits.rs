// A field whose type lacks a trait the layout needs is reported at that field's type; the implementations'
// where clauses, which name the same bounds, are rejected at the derive as well.
use bufkit::ShaderType;

#[derive(ShaderType)]
//~      ^ `bool: ShaderSize`
struct NotHostShareable {
    a: u32,
    flag: bool,
//~       ^ `bool: ShaderSize`
    c: f32,
}

#[derive(ShaderType)]
//~      ^ `Vec<u32>: ShaderSize`
struct RuntimeSizedInTheMiddle {
    a: Vec<u32>,
//~    ^ `Vec<u32>: ShaderSize`
    b: u32,
}

#[derive(ShaderType)]
//~      ^ `u32: CalculateSizeFor`
//~      ^ `u32: RuntimeSizedArray`
struct NotAnArray {
    a: u32,
    #[shader(size(runtime))]
    b: u32,
//~    ^ `u32: RuntimeSizedArray`
}

fn main() {}
