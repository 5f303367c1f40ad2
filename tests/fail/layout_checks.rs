// Attribute values below what the field's type needs fail while the compiler evaluates the checks, at the
// attribute's value; equal values pass.
use bufkit::{ShaderType, Vec4};

#[derive(ShaderType)]
struct TooSmall {
    #[shader(align(4))]
    a: Vec4<f32>,
    #[shader(size(8))]
    b: Vec4<f32>,
    #[shader(align(16), size(16))]
    exact: Vec4<f32>,
}

fn main() {}

// expect: 7:20: shader(align) attribute value must be at least 16 (field's type alignment)
// expect: 9:19: size attribute value must be at least 16 (field's type size)
