// A field whose type lacks a trait the layout needs is reported at that field's type, and a type that is no
// shader type at all, in a field that is not last, over the whole field as well; the implementations that
// need the struct's own `ShaderType`, which cannot hold then, are rejected at the derive after them. A field
// marked `size(runtime)` that is no runtime-sized array is reported at the field alone.
use bufkit::ShaderType;

#[derive(ShaderType)]
//~      ^ `bool` is not a shader type of fixed size
struct NotHostShareable {
    a: u32,
    flag: bool,
//~       ^ first: `bool` is not a shader type of fixed size
//~ ^ `bool` is not a type that a shader can share with the host
    c: f32,
}

#[derive(ShaderType)]
//~      ^ `Vec<u32>` is not a shader type of fixed size
struct RuntimeSizedInTheMiddle {
    a: Vec<u32>,
//~    ^ `Vec<u32>` is not a shader type of fixed size
    b: u32,
}

#[derive(ShaderType)]
struct NotAnArray {
    a: u32,
    #[shader(size(runtime))]
    b: u32,
//~    ^ `u32` is not a runtime-sized array
//~ ^ `u32` is not a runtime-sized array
}

fn main() {}
